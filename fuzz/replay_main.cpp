// Runs a fuzz target over saved inputs without libFuzzer, so that the
// corpus also serves as a regression test with any compiler.
//
//   <target>_replay PATH...
// Each PATH is an input file or a folder of them (not recursive). A failed
// property aborts with the property's message; the exit code is 0 when every
// input passed and 2 when a path cannot be read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace {

bool RunFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // A copy of its own, exactly as long as the input, so that a read past the
  // end shows under a sanitizer.
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(data.data(), data.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t ran = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg = argv[i];
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::directory_iterator(arg, ec))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) {
        if (!RunFile(f)) {
          std::fprintf(stderr, "cannot read %s\n", f.string().c_str());
          return 2;
        }
        ++ran;
      }
    } else if (RunFile(arg)) {
      ++ran;
    } else {
      std::fprintf(stderr, "cannot read %s\n", arg.string().c_str());
      return 2;
    }
  }
  std::printf("%zu inputs passed\n", ran);
  return 0;
}
