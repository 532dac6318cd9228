// Round trip: an exchange file read into the store and written back with no
// override and no change gives its entities again, in read order, with the
// attribute records they need and their numbers re-formatted.
//
// Each NAME.txt under roundtrip/ is a selection as the host sends it;
// NAME.expected is the file the writer must produce from it, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jww/JwwGaibu.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDir = fs::path(JWW_TEST_DATA) / "roundtrip";

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find("\r\n", start);
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

std::vector<fs::path> Fixtures() {
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(kDir)) {
    if (e.path().extension() == ".txt") names.push_back(e.path());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class RoundTrip : public testing::TestWithParam<fs::path> {
 protected:
  void SetUp() override { temp_ = folder_.Path(); }
  TTempFolder folder_{"jww-roundtrip-"};
  fs::path temp_;
};

TEST_P(RoundTrip, WritesTheSelectionBack) {
  const fs::path input = GetParam();
  fs::path expectedPath = input;
  expectedPath.replace_extension(".expected");
  ASSERT_TRUE(fs::exists(expectedPath)) << expectedPath;

  JwwInit();
  ASSERT_TRUE(JwwReadFile(input));
  JwwResetAttr();
  JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, nullptr);
  const fs::path output = temp_ / "JWC_TEMP.TXT";
  ASSERT_TRUE(JwwWriteFile(output));
  JwwDone();

  const std::string got = ReadBytes(output);
  const std::string want = ReadBytes(expectedPath);
  // Lines first, for a readable report; then the bytes, line ends included.
  EXPECT_EQ(SplitLines(got), SplitLines(want));
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, testing::ValuesIn(Fixtures()),
                         [](const testing::TestParamInfo<fs::path>& p) {
                           return p.param.stem().string();
                         });

}  // namespace
