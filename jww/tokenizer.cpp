// The tokenizer: a line split into tokens by the byte classes below, and
// the reals of its tokens.
#include "tokenizer.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"

namespace {

// Byte classes of the tokenizer.
enum : unsigned char {
  kDrop,   // control bytes, 0xFE, 0xFF
  kLit,    // taken as it is
  kLead,   // opens a two-byte Shift-JIS character
  kQuote,  // " turns splitting off and is dropped
  kEqual,  // = turns splitting off and is kept
  kSpace,  // ends a token while splitting, literal after
  kTab,    // ends a token while splitting, dropped after
};

constexpr std::array<unsigned char, 256> MakeByteClasses() {
  std::array<unsigned char, 256> cls{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    unsigned char k = kDrop;
    if (b >= 0x20 && b <= 0xFD) k = kLit;
    if (IsLeadByte(b)) k = kLead;
    if (b == '"') k = kQuote;
    if (b == '=') k = kEqual;
    if (b == ' ') k = kSpace;
    if (b == '\t') k = kTab;
    cls[c] = k;
  }
  return cls;
}

constexpr std::array<unsigned char, 256> kByteClass = MakeByteClasses();

// Bytes taken as they are once splitting is off.
constexpr std::array<bool, 256> MakeLiteral() {
  std::array<bool, 256> lit{};
  for (int c = 0; c < 256; ++c) {
    const unsigned char k = kByteClass[c];
    lit[c] = k == kLit || k == kSpace || k == kQuote || k == kEqual;
  }
  return lit;
}

constexpr std::array<bool, 256> kLiteral = MakeLiteral();

constexpr bool IsLead(unsigned char c) {
  return kByteClass[c] == kLead;
}

// From u[i], skips whole words of eight plain ASCII bytes and stops at or
// before the first byte that may need a rule: any byte with its high bit
// set, a control byte, and while splitting a blank, a double quote or an
// equals sign. The borrow tricks below flag the lowest such byte exactly;
// flags above it may be false alarms and are never used. The caller's byte
// loop goes on from the result.
// u[n] must be a control byte and u[n + 1] .. u[n + 7] readable (kPad
// bytes in all): the last word of a line then stops at or before its end,
// and short tails need no byte loop. The bytes past u[n] may be anything,
// since only the lowest flag counts.
constexpr std::size_t kPad = JwwTokenPad;

template <bool Literal>
std::size_t SkipWords(const unsigned char* u, std::size_t i, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    while (i < n) {
      std::uint64_t v;
      std::memcpy(&v, u + i, 8);
      std::uint64_t stop = v | ((v - kOnes * (Literal ? 0x20 : 0x21)) & ~v);  // high, or below
      if constexpr (!Literal) {
        const std::uint64_t quote = v ^ (kOnes * '"');
        const std::uint64_t equal = v ^ (kOnes * '=');
        stop |= ((quote - kOnes) & ~quote) | ((equal - kOnes) & ~equal);
      }
      stop &= kHighs;
      if (stop != 0) return i + static_cast<std::size_t>(std::countr_zero(stop) >> 3);
      i += 8;
    }
  }
  return i;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tokenizer

void JwwTokenizeInPlace(char* const d, const std::size_t n, TJwwTokens& out) {
  // The line is split where it lies: a token is a view of the line's bytes.
  // A token begins where its first kept byte is, so the blanks between
  // tokens cost no move; bytes are only moved within a token, once a byte
  // inside it was dropped.
  const auto* u = reinterpret_cast<const unsigned char*>(d);
  // Tokens past N are empty; only those the last line filled need clearing.
  const int before = out.N < 0 || out.N > JwwMaxTokens ? JwwMaxTokens : out.N;

  int cur = 1;
  std::size_t start = 0;  // of the current token
  std::size_t w = 0;      // bytes kept so far; never ahead of i
  std::size_t i = 0;      // next byte of the line

  // A token that holds nothing yet may begin at the byte about to be kept.
  auto begin = [&] {
    if (w == start) start = w = i;
  };
  // Keeps the run [i, j) of bytes taken as they are.
  auto keep = [&](std::size_t j) {
    begin();
    if (w != i) std::memmove(d + w, d + i, j - i);
    w += j - i;
    i = j;
  };

  // While splitting.
  while (i < n) {
    std::size_t j = SkipWords<false>(u, i, n);
    while (j < n && kByteClass[u[j]] == kLit) ++j;
    if (j != i) {
      keep(j);
      if (i >= n) break;
    }
    switch (kByteClass[u[i]]) {
      case kSpace:
      case kTab:
        ++i;
        if (w > start) {
          out.T[cur] = std::string_view(d + start, w - start);
          if (cur == JwwMaxTokens) goto full;  // the rest of the line is dropped
          ++cur;
          start = w;
        }
        continue;
      case kLead:
        if (i + 1 >= n) {
          i = n;  // a lead byte at the end of the line is dropped
          break;
        }
        begin();
        d[w] = d[i];
        d[w + 1] = d[i + 1];
        w += 2;
        i += 2;
        continue;
      case kQuote:
        ++i;
        goto literal;
      case kEqual:
        begin();
        d[w++] = '=';
        ++i;
        goto literal;
      default:
        ++i;
        continue;
    }
  }
  goto done;

literal:
  // After a double quote or an equals sign the rest of the line joins the
  // current token: blanks, quotes and equals signs literally.
  while (i < n) {
    std::size_t j = SkipWords<true>(u, i, n);
    while (j < n && kLiteral[u[j]]) ++j;
    if (j != i) {
      keep(j);
      if (i >= n) break;
    }
    if (kByteClass[u[i]] == kLead) {
      if (i + 1 >= n) break;
      begin();
      d[w] = d[i];
      d[w + 1] = d[i + 1];
      w += 2;
      i += 2;
    } else {
      ++i;  // dropped
    }
  }

done:
  out.T[cur] = std::string_view(d + start, w - start);
full:
  out.N = cur;
  out.T[0] = std::string_view();
  for (int k = cur + 1; k <= before; ++k) out.T[k] = std::string_view();
}

// Splits a line into tokens. `scratch` holds the token bytes; it must outlive
// the result. Tokens past N are empty. Reusing `out` and `scratch` from line
// to line costs no allocation once the scratch holds the longest line.
void JwwTokenize(std::string_view line, std::string& scratch, TJwwTokens& out) {
  // The line is copied into the scratch and split there. The scratch only
  // grows, so no line clears or allocates.
  const std::size_t n = line.size();
  if (scratch.size() < n + kPad) scratch.resize(n + kPad);
  char* const d = scratch.data();
  if (n != 0) std::memmove(d, line.data(), n);
  std::memset(d + n, 0, kPad);  // for SkipWords
  JwwTokenizeInPlace(d, n, out);
}

// Reads every token as a real: R[k] := TextToFloat(T[k]) for k = 1..N, 0
// past N. A keyword or a text fails at its first bytes, so this costs little
// more than the reads that the rules make.
void JwwReadReals(TJwwTokens& t) {
  const int n = t.N < 0 ? 0 : t.N > JwwMaxTokens ? JwwMaxTokens : t.N;
  t.R[0] = 0;
  for (int k = 1; k <= n; ++k) t.R[k] = TextToFloat(t.T[k]);
  for (int k = n + 1; k <= JwwMaxTokens; ++k) t.R[k] = 0;
}

namespace {

// TextToFloat(t), without the call for a text whose first byte no number
// begins with (a keyword, most texts): TextToFloat skips blanks, then takes
// a sign, digits and a point, and reads 0 for a text with no digit there.
double RealOf(std::string_view t) {
  if (t.empty()) return 0;
  const char c = t[0];
  if ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == ' ') return TextToFloat(t);
  return 0;
}

// The common line, bytes from 0x21 to 0x7F and blanks only, without a
// double quote or an equals sign, split at its blanks in one walk that
// reads each token as a short decimal on the way (the rest go through
// TextToFloat); also when a double quote after a blank begins a text that
// runs to the line's end. False, with `out` unusable, at any other byte.
bool SplitPlainLine(const char* const d, const std::size_t n, TJwwTokens& out, int before) {
  int cur = 1;
  std::size_t i = 0;
  std::size_t lastEnd = 0;  // where the last token ended
  for (;;) {
    while (i < n && d[i] == ' ') ++i;
    if (i == n) break;  // the current token stays empty
    if (d[i] == '"') {
      // A double quote after a blank, as texts are written: the rest of
      // the line is the token, as it stands when it holds no byte that is
      // dropped (a control byte or 0xFE, 0xFF outside a two-byte
      // character); a lead byte at its end is dropped.
      std::size_t j = i + 1;
      while (j < n) {
        const auto c = static_cast<unsigned char>(d[j]);
        if (c < 0x20 || c >= 0xFE) {
          if (cur > out.N) out.N = cur;
          return false;
        }
        j += IsLead(c) ? 2 : 1;
      }
      const std::string_view token(d + i + 1, n - (i + 1) - (j > n ? 1 : 0));
      out.T[cur] = token;
      out.R[cur] = RealOf(token);
      out.N = cur;
      goto clear;
    }
    const std::size_t s = i;
    double shortValue;
    if (JwwShortDecimalAt(d, i, shortValue) && (i == n || d[i] == ' ')) {
      // A short decimal that the blank or the line's end ends: the walk
      // below would find it a number of 1 to 15 digits and give it this
      // value, by the same arithmetic.
      out.T[cur] = std::string_view(d + s, i - s);
      out.R[cur] = shortValue;
    } else {
      i = s;
      const bool negative = d[i] == '-';
      if (negative) ++i;
      std::uint64_t m = 0;
      std::size_t digits = 0;
      std::size_t point = 0;  // 1 + the point's place, 0 for none
      bool number = true;
      for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(d[i]);
        const unsigned digit = c - unsigned{'0'};
        if (digit < 10) {
          m = m * 10 + digit;
          ++digits;
        } else if (c == ' ') {
          break;
        } else if (c == '.' && point == 0) {
          point = i + 1;
        } else if (c < 0x21 || c >= 0x80 || c == '"' || c == '=') {
          if (cur > out.N) out.N = cur;  // so that the full walk clears what was set
          return false;
        } else {
          number = false;
        }
      }
      const std::string_view token(d + s, i - s);
      out.T[cur] = token;
      out.R[cur] = number && digits >= 1 && digits <= 15
                       ? ShortDecimalValue(negative, m, point == 0 ? 0 : i - point)
                       : RealOf(token);
    }
    lastEnd = i;
    if (i == n) {  // ended by the line's end
      out.N = cur;
      goto clear;
    }
    ++i;
    if (cur == JwwMaxTokens) {  // the rest of the line is dropped
      out.N = cur;
      goto clear;
    }
    ++cur;
  }
  out.T[cur] = std::string_view(d + lastEnd, 0);
  out.R[cur] = 0;
  out.N = cur;
clear:
  out.T[0] = std::string_view();
  out.R[0] = 0;
  for (int k = out.N + 1; k <= before; ++k) {
    out.T[k] = std::string_view();
    out.R[k] = 0;
  }
  return true;
}

}  // namespace

void JwwTokenizeReals(char* const d, const std::size_t n, TJwwTokens& out) {
  const int before = out.N < 0 || out.N > JwwMaxTokens ? JwwMaxTokens : out.N;
  if (SplitPlainLine(d, n, out, before)) return;
  JwwTokenizeInPlace(d, n, out);
  JwwReadReals(out);
}
