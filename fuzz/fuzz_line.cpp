// One line, any bytes, through the tokenizer and the record rules into a
// fresh store, and what the store writer makes of it.
//
// Checks: the tokenizer agrees with a plain reading of the line syntax
// (blanks and tabs split while the quote switch is on, a double quote turns
// the switch off and vanishes, an equals sign turns it off and stays, a
// two-byte character is taken whole and a lone lead byte at the end is
// dropped, control bytes and 0xFE/0xFF are dropped); the large-file
// reader's in-place split gives the same tokens and reals; the store keeps its
// invariants; the output list passes the entry and number checks; and once
// written, the entity records read back and written again come out the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_target.h"
#include "jww/JwwGaibu.h"
#include "jww/internal/tokenizer.h"

namespace {

struct TRefTokens {
  std::vector<std::string> T{std::string()};  // T[0] is token 1
};

TRefTokens RefTokenize(std::string_view line) {
  TRefTokens r;
  bool on = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    auto c = static_cast<unsigned char>(line[i]);
    std::string& cur = r.T.back();
    if (fuzz::IsLead(c)) {
      if (i + 1 == line.size()) break;
      cur += line[i];
      cur += line[++i];
    } else if (c == '"' && on) {
      on = false;
    } else if (c == '=' && on) {
      cur += '=';
      on = false;
    } else if ((c == ' ' || c == '\t') && on) {
      if (!cur.empty()) r.T.emplace_back();
    } else if (c >= 0x20 && c <= 0xFD) {
      cur += line[i];
    }
  }
  return r;
}

void CheckTokenizer(std::string_view line) {
  TRefTokens ref = RefTokenize(line);
  const int n = static_cast<int>(ref.T.size());
  if (n > JwwMaxTokens) return;  // what happens past 32 tokens is the reader's own choice
  std::string scratch;
  TJwwTokens t;
  JwwTokenize(line, scratch, t);
  FUZZ_CHECK(t.N == n, "token count differs from the line syntax", line);
  for (int i = 1; i <= n; ++i)
    FUZZ_CHECK(t.T[i] == ref.T[static_cast<std::size_t>(i - 1)],
               "token differs from the line syntax", line);
}

// The large-file reader's split, in place and with the reals read on the
// way, gives the tokens of the tokenizer and the reals of TextToFloat, bit
// for bit.
void CheckSplitInPlace(std::string_view line) {
  std::string scratch;
  TJwwTokens want;
  JwwTokenize(line, scratch, want);
  JwwReadReals(want);
  std::string buf(line);
  buf.push_back('\n');
  buf.append(JwwTokenPad, '\0');
  TJwwTokens got;
  JwwTokenizeReals(buf.data(), line.size(), got);
  FUZZ_CHECK(got.N == want.N, "the in-place split counts other tokens", line);
  for (int i = 1; i <= want.N && i <= JwwMaxTokens; ++i) {
    FUZZ_CHECK(got.T[i] == want.T[i], "the in-place split gives another token", line);
    FUZZ_CHECK(std::memcmp(&got.R[i], &want.R[i], sizeof(double)) == 0,
               "the in-place split reads another real", line);
  }
}

// The output list as the file's lines (a text header joined with its string).
std::vector<std::string> AsLines(const std::vector<std::string>& entries) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string l = entries[i];
    if (fuzz::EndsInQuote(l) && i + 1 < entries.size()) l += entries[++i];
    lines.push_back(l);
  }
  return lines;
}

std::vector<std::string> WriteStore() {
  JwwClearOut();
  JwwResetAttr();
  JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, nullptr);
  std::vector<std::string> out = fuzz::OutEntries();
  fuzz::CheckEntries(out);
  return out;
}

// A fresh store from written lines, and what the store writer makes of it.
std::vector<std::string> ReadBack(const std::vector<std::string>& written) {
  JwwInit();
  for (const std::string& l : AsLines(written)) JwwParseLine(l);
  fuzz::CheckStore();
  return WriteStore();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  CheckTokenizer(line);
  CheckSplitInPlace(line);

  JwwInit();
  JwwParseLine(line);
  fuzz::CheckStore();
  const std::vector<std::string> out0 = WriteStore();

  // From what was written the numbers are 15-digit texts that read back to
  // themselves, so writing is idempotent from here: the second write gives
  // the entity records of the first. (The line itself may hold numbers that
  // 15 digits do not keep, and a test against a tolerance may then turn out
  // differently once written.)
  const std::vector<std::string> out1 = ReadBack(out0);
  const std::vector<std::string> out2 = ReadBack(out1);
  FUZZ_CHECK_SAME(fuzz::EntityPart(out1), fuzz::EntityPart(out2),
                  "entity records change when read back and written again", line);
  JwwDone();
  return 0;
}
