// Properties the fuzz targets check beside "no crash, no sanitizer report".
//
// - every entry of the output list is at most 255 bytes and does not end
//   inside a two-byte Shift-JIS character;
// - every number written is in the exchange file's number format (never
//   "nan", "inf" or "-0") and reads back to itself;
// - the store keeps its invariants: one read-order entry per stored record,
//   each kind's entries in index order;
// - the file writer writes exactly the list, joined and ended as the format
//   says.
// A failed property prints what failed and aborts, which libFuzzer reports
// as a crash with the input that caused it.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, std::string_view detail, const char* file,
                              int line) {
  std::fprintf(stderr, "\nproperty failed at %s:%d: %s\n  [", file, line, what);
  for (unsigned char c : detail) {
    if (c >= 0x20 && c < 0x7F)
      std::fputc(c, stderr);
    else
      std::fprintf(stderr, "\\x%02X", c);
  }
  std::fprintf(stderr, "]\n");
  std::abort();
}

#define FUZZ_CHECK(cond, what, detail)                           \
  do {                                                           \
    if (!(cond)) ::fuzz::Fail(what, detail, __FILE__, __LINE__); \
  } while (0)

inline bool IsLead(unsigned char c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFD);
}

// True when `s`, walked from its start, ends inside a two-byte character.
inline bool EndsInsideTwoByte(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) i += IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1;
  return i > s.size();
}

inline std::vector<std::string> OutEntries() {
  std::vector<std::string> v;
  v.reserve(static_cast<std::size_t>(Jww.Out.Count()));
  Jww.Out.ForEach([&](std::string_view e) {
    v.emplace_back(e);
    return true;
  });
  return v;
}

inline bool EndsInQuote(std::string_view e) {
  return !e.empty() && e.back() == '"';
}

// A real or an integer as the writer writes it: an optional minus sign, an
// integer part without leading zeros, an optional fraction without trailing
// zeros, an optional exponent "E" with an optional minus sign; never -0.
inline bool IsWrittenNumber(std::string_view t) {
  std::size_t i = 0, n = t.size();
  if (i < n && t[i] == '-') ++i;
  auto digit = [&](std::size_t k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
  if (!digit(i)) return false;
  if (t[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < n && t[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
    if (t[i - 1] == '0') return false;
  }
  if (i < n && t[i] == 'E') {
    ++i;
    if (i < n && t[i] == '-') ++i;
    if (!digit(i) || t[i] == '0') return false;
    while (digit(i)) ++i;
  }
  if (i != n) return false;
  // Zero is written "0" alone, in no other form and never with a sign.
  bool allZero = true;
  for (char c : t)
    if (c >= '1' && c <= '9') allZero = false;
  if (allZero && t != "0") return false;
  return true;
}

// A number token must also read back to the same text.
// (Next to the largest double the 15-digit text may lie beyond the range of
// a double, where no reader can take it back; such a number is not checked.)
inline void CheckNumberToken(std::string_view tok, std::string_view entry) {
  FUZZ_CHECK(IsWrittenNumber(tok), "number token not in the number format", entry);
  double parsed = 0;
  if (std::from_chars(tok.data(), tok.data() + tok.size(), parsed).ec ==
      std::errc::result_out_of_range)
    return;
  double v = TextToFloat(tok);
  char buf[64];
  std::size_t len = JwwFloatStr(v, buf);
  FUZZ_CHECK(std::string_view(buf, len) == tok, "number does not read back to itself", entry);
}

inline bool IsUpperHex(std::string_view t) {
  if (t.empty() || (t.size() > 1 && t[0] == '0')) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

inline std::vector<std::string_view> SplitBlanks(std::string_view e) {
  std::vector<std::string_view> v;
  std::size_t i = 0;
  while (i <= e.size()) {
    std::size_t j = e.find(' ', i);
    if (j == std::string_view::npos) j = e.size();
    v.push_back(e.substr(i, j - i));
    i = j + 1;
  }
  return v;
}

// Checks the numbers of one record entry (not a string entry).
inline void CheckRecordNumbers(std::string_view e) {
  if (e.rfind("cn\"$", 0) == 0) return;  // a font record: a name, no numbers
  std::vector<std::string_view> tok = SplitBlanks(e);
  for (std::string_view t : tok) FUZZ_CHECK(!t.empty() || e.empty(), "empty token", e);
  std::string_view first = tok[0];
  std::size_t from = 1;
  if (!first.empty() && (first[0] == '-' || (first[0] >= '0' && first[0] <= '9'))) {
    from = 0;  // a line segment: numbers only
  } else if (first.size() > 2 && (first.rfind("lg", 0) == 0 || first.rfind("ly", 0) == 0)) {
    FUZZ_CHECK(IsUpperHex(first.substr(2)), "layer number not in upper-case hexadecimal", e);
  } else if (first.size() > 2 && (first.rfind("lc", 0) == 0 || first.rfind("lt", 0) == 0 ||
                                  first.rfind("lw", 0) == 0 || first.rfind("cn", 0) == 0 ||
                                  first.rfind("cc", 0) == 0 || first.rfind("pn", 0) == 0)) {
    FUZZ_CHECK(IsWrittenNumber(first.substr(2)), "attribute value not a decimal integer", e);
  }
  std::size_t to = tok.size();
  if (EndsInQuote(e)) {
    // A text or dimension header: keyword, four numbers, then the quote.
    FUZZ_CHECK(tok.size() == 6 && tok[5] == "\"", "text header not keyword, 4 numbers, quote", e);
    to = 5;
  }
  for (std::size_t i = from; i < to; ++i) CheckNumberToken(tok[i], e);
}

// Every entry: size, two-byte characters, and the numbers of record entries.
// An entry that ends in a double quote takes the next entry onto its line:
// that must be a text or dimension header and its string, or a font record
// (whose name may end in a double quote) and an empty entry.
inline bool IsFontRecord(std::string_view e) {
  return e.rfind("cn\"$", 0) == 0;
}

inline void CheckEntries(const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    FUZZ_CHECK(e.size() <= JwwMaxEntry, "entry longer than 255 bytes", e);
    FUZZ_CHECK(!EndsInsideTwoByte(e), "entry ends inside a two-byte character", e);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& e = entries[i];
    CheckRecordNumbers(e);
    if (!EndsInQuote(e)) continue;
    if (IsFontRecord(e) && i + 1 < entries.size())
      FUZZ_CHECK(entries[i + 1].empty(), "a record is joined onto the font record's line",
                 entries[i + 1]);
    ++i;  // the string of a text, or the empty entry after a font record
  }
}

// The lines the file must hold for `entries`: an entry ending in a double
// quote is joined with the next one.
inline std::string ExpectedFile(const std::vector<std::string>& entries) {
  if (entries.empty()) return "hq\r\n";
  std::string f;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    f += entries[i];
    if (EndsInQuote(entries[i])) {
      if (i + 1 == entries.size()) return f;  // the file ends with it
      f += entries[++i];
    }
    f += "\r\n";
  }
  return f;
}

// The entity part of an output list from position `from` on: entity records
// (texts joined with their strings), dimension and polyline brackets; the
// attribute, flag and header records are left out, since the attribute state
// in force decides which of them are needed, and so are empty polyline
// brackets.
inline std::vector<std::string> EntityPart(const std::vector<std::string>& entries,
                                           std::size_t from = 0) {
  static constexpr std::string_view kAttr[] = {"lg", "ly", "lc", "lt", "lw", "cn", "cc", "pn"};
  std::vector<std::string> v;
  for (std::size_t i = from; i < entries.size(); ++i) {
    const std::string& e = entries[i];
    if (IsFontRecord(e)) {
      if (EndsInQuote(e)) ++i;  // and the empty entry that ends its line
      continue;
    }
    if (EndsInQuote(e)) {
      v.push_back(e + (i + 1 < entries.size() ? entries[i + 1] : std::string()));
      ++i;
      continue;
    }
    bool skip = e == "bz" || e == "hd" || (e.size() == 2 && e[0] == 'z');
    for (std::string_view a : kAttr)
      if (e.rfind(a, 0) == 0) skip = true;
    if (skip) continue;
    // A polyline whose segments all had zero length leaves an empty
    // bracket, which reads back as nothing.
    if (e == "#" && !v.empty() && v.back() == "pl") {
      v.pop_back();
      continue;
    }
    v.push_back(e);
  }
  return v;
}

// Two lists of records must be equal; on a difference prints the first one.
inline void CheckSameRecords(const std::vector<std::string>& a, const std::vector<std::string>& b,
                             const char* what, std::string_view input, const char* file, int line) {
  if (a == b) return;
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::fprintf(stderr, "\nfirst difference at record %zu of %zu / %zu:\n", i, a.size(), b.size());
  for (std::size_t k = i >= 2 ? i - 2 : 0; k < i + 3; ++k) {
    std::fprintf(stderr, "  %zu: [%s] [%s]\n", k, k < a.size() ? a[k].c_str() : "-",
                 k < b.size() ? b[k].c_str() : "-");
  }
  Fail(what, input, file, line);
}

#define FUZZ_CHECK_SAME(a, b, what, input) \
  ::fuzz::CheckSameRecords(a, b, what, input, __FILE__, __LINE__)

// The store's own invariants after reading.
inline void CheckStore() {
  const int32_t counts[16] = {0,
                              Jww.LineCount,
                              Jww.CircleCount,
                              Jww.ArcCount,
                              Jww.TextCount,
                              Jww.PointCount,
                              Jww.PointExCount,
                              Jww.DimCount,
                              Jww.BlkCount,
                              Jww.Sl2Count,
                              Jww.Sl3Count,
                              Jww.Sl4Count,
                              Jww.ScCount,
                              Jww.SeCount,
                              Jww.SoCount,
                              Jww.SgCount};
  int32_t next[16] = {};
  int32_t sum = 0;
  for (int k = 1; k < 16; ++k) sum += counts[k];
  FUZZ_CHECK(sum == Jww.RefCount, "read-order list and tables disagree", "");
  for (int32_t i = 0; i < Jww.RefCount; ++i) {
    const TJwwEntRef r = Jww.Refs[i];  // by value: the list holds codes, not pairs
    FUZZ_CHECK(r.Kind >= 1 && r.Kind <= 15, "read-order entry of no kind", "");
    FUZZ_CHECK(r.Index == next[r.Kind], "read-order entries of a kind out of index order", "");
    ++next[r.Kind];
  }
  for (int32_t i = 0; i < Jww.TextCount; ++i) {
    FUZZ_CHECK(Jww.Texts[i].Str.size() <= JwwMaxEntry, "text longer than 255 bytes",
               Jww.Texts[i].Str);
    FUZZ_CHECK(Jww.Texts[i].Font.size() <= JwwMaxEntry, "font name longer than 255 bytes",
               Jww.Texts[i].Font);
  }
  for (int32_t i = 0; i < Jww.DimCount; ++i)
    FUZZ_CHECK(Jww.Dims[i].Text.Str.size() <= JwwMaxEntry, "dimension text longer than 255 bytes",
               Jww.Dims[i].Text.Str);
}

}  // namespace fuzz
