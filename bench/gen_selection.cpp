// gen_selection ENTITIES OUTPUT [SEED]
//
// Writes a realistic exchange file of ENTITIES entity records (100k, 1M,
// 10M, or a count with a k or M suffix) to OUTPUT, and prints one line with
// the entity, line and byte counts. The same arguments give the same file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "selection_gen.h"

namespace {

bool ParseCount(const char* s, std::uint64_t& out) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(s, &end, 10);
  if (end == s) return false;
  if (*end == 'k' || *end == 'K') {
    v *= 1000;
    ++end;
  } else if (*end == 'M' || *end == 'm') {
    v *= 1000000;
    ++end;
  }
  if (*end != '\0') return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t count = 0, seed = 20240611;
  if (argc < 3 || argc > 4 || !ParseCount(argv[1], count) ||
      (argc == 4 && !ParseCount(argv[3], seed))) {
    std::fprintf(stderr, "usage: gen_selection ENTITIES OUTPUT [SEED]\n");
    return 2;
  }
  TSelectionStats st;
  if (!WriteSelection(argv[2], count, seed, &st)) {
    std::fprintf(stderr, "gen_selection: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %llu entities, %llu lines, %llu bytes\n", argv[2],
              static_cast<unsigned long long>(st.Entities),
              static_cast<unsigned long long>(st.Lines), static_cast<unsigned long long>(st.Bytes));
  return 0;
}
