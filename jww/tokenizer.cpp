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

bool JwwQuotedRest(const char* const d, const std::size_t from, const std::size_t n,
                   std::string_view& token) {
  // The rest of the line is the token, as it stands when it holds no byte
  // that is dropped (a control byte or 0xFE, 0xFF outside a two-byte
  // character); a lead byte at its end is dropped.
  std::size_t j = SkipWords<true>(reinterpret_cast<const unsigned char*>(d), from, n);
  while (j < n) {
    const auto c = static_cast<unsigned char>(d[j]);
    if (c < 0x20 || c >= 0xFE) return false;
    j += IsLead(c) ? 2 : 1;
  }
  token = std::string_view(d + from, n - from - (j > n ? 1 : 0));
  return true;
}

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

// The real of the token [s, e) of the line d, e > s: its short decimal where
// the token is one (a length of e - s from JwwShortDecimalLength means the
// number fills the token, and its value is TextToFloat's), else
// TextToFloat's, and 0 at once for a first byte that begins no number.
double TokenReal(const char* const d, const std::size_t s, const std::size_t e) {
  const auto c = static_cast<unsigned char>(d[s]);
  if (static_cast<unsigned char>(c - '0') >= 10 && c != '-' && c != '.' && c != '+') return 0;
  double v = 0;
  if (JwwShortDecimalLength(d + s, v) == e - s) return v;
  return TextToFloat(std::string_view(d + s, e - s));
}

// The common line, bytes from 0x21 to 0x7F and blanks only, without a
// double quote or an equals sign, split at its blanks; also when a double
// quote at a token's start begins a text that runs to the line's end. The
// tokens are found from the masks of blanks, 64 bytes at a time, and then
// read, each on its own, so that the reads of a line do not wait for one
// another. False, with `out` unusable, at any other byte.
//
// The general tokenizer on such a line: a blank ends a token when the token
// holds a byte, so a run of blanks is one cut and blanks before the first
// token cut nothing; a line that ends in a blank, or holds no token, ends
// with an empty token; after the 32nd token the rest of the line is
// dropped, that empty token too. At a double quote splitting stops and the
// quote is dropped: the rest of the line joins the token the quote begins.
bool SplitPlainLine(const char* const d, const std::size_t n, TJwwTokens& out, int before) {
  int count = 0;            // tokens set
  std::size_t text = n;     // where the text after a double quote begins, n for none
  bool trailing = false;    // the tokens end before the line's end (a blank, or none at all)
  std::size_t lastEnd = 0;  // where the last token ended
  const auto put = [&](std::size_t s, std::size_t e) {
    ++count;
    out.T[count] = std::string_view(d + s, e - s);
    out.R[count] = TokenReal(d, s, e);
  };
  if (n < 64) {
    // The common line, in one set of masks: n < 64 bytes hold at most 32
    // tokens (each takes a byte and a blank but the last), so none is cut.
    // d[n] is a control byte and JwwTokenPad bytes from it readable, so
    // the 64 bytes at d are.
    const TJwwByteMasks m = JwwByteMasks64(d);
    std::size_t end = n;  // the plain part: up to the line's end or the text
    if (const std::uint64_t odd = m.Odd & ((std::uint64_t{1} << n) - 1); odd != 0) {
      const auto q = static_cast<unsigned>(std::countr_zero(odd));
      if (d[q] != '"' || (q != 0 && ((m.Blank >> (q - 1)) & 1) == 0)) return false;
      text = end = q;
    }
    const std::uint64_t in = (std::uint64_t{1} << end) - 1;  // end < 64
    const std::uint64_t blank = m.Blank & in;
    const std::uint64_t kept = ~blank & in;
    std::uint64_t starts = kept & ((blank << 1) | 1);
    // A token ends at the blank after it, or at `end` when its last byte is
    // the one before (the byte before a text is a blank).
    std::uint64_t ends = (blank | (std::uint64_t{1} << end)) & (kept << 1);
    trailing = end == 0 || ((kept >> (end - 1)) & 1) == 0;
    for (; starts != 0; starts &= starts - 1, ends &= ends - 1) {
      lastEnd = static_cast<std::size_t>(std::countr_zero(ends));
      put(static_cast<std::size_t>(std::countr_zero(starts)), lastEnd);
    }
  } else {
    // A longer line, 64 bytes at a time: the starts and ends of its first
    // 32 tokens, then the tokens.
    std::uint32_t first[JwwMaxTokens], last[JwwMaxTokens];
    int starts = 0, ends = 0;
    std::uint64_t carry = 1;  // the byte before the 64 is a blank (or the line begins)
    for (std::size_t at = 0; at < n; at += 64) {
      const TJwwByteMasks m = JwwByteMasks64(d + at);
      std::uint64_t in = n - at >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (n - at)) - 1;
      std::uint64_t blank = m.Blank & in;
      if (const std::uint64_t odd = m.Odd & in; odd != 0) {
        const auto q = static_cast<unsigned>(std::countr_zero(odd));
        const std::uint64_t afterBlank = (blank << 1) | carry;  // bit j: d[at + j - 1] is a blank
        if (d[at + q] != '"' || ((afterBlank >> q) & 1) == 0) return false;
        text = at + q;
        in = (std::uint64_t{1} << q) - 1;  // q < 64
        blank &= in;
      }
      const std::uint64_t kept = ~blank & in;
      std::uint64_t s = kept & ((blank << 1) | carry);
      // Tokens end at the blank after them; one that runs to the end of
      // these bytes is ended below or in the next 64.
      std::uint64_t e = blank & ((kept << 1) | (carry ^ 1));
      for (; s != 0 && starts < JwwMaxTokens; s &= s - 1)
        first[starts++] = static_cast<std::uint32_t>(at + std::countr_zero(s));
      for (; e != 0 && ends < JwwMaxTokens; e &= e - 1)
        last[ends++] = static_cast<std::uint32_t>(at + std::countr_zero(e));
      if (text != n || (starts == JwwMaxTokens && ends == JwwMaxTokens)) break;
      carry = blank >> 63;
    }
    // A token still open when the bytes ran out ends at the line's end (a
    // text's start always follows a blank).
    trailing = ends == starts;
    if (!trailing) last[ends++] = static_cast<std::uint32_t>(n);
    for (int k = 0; k < starts; ++k) put(first[k], last[k]);
    if (starts != 0) lastEnd = last[starts - 1];
  }
  if (count < JwwMaxTokens) {
    if (text != n) {
      std::string_view token;
      if (!JwwQuotedRest(d, text + 1, n, token)) {
        if (count > out.N) out.N = count;  // so that the full walk clears what was set
        return false;
      }
      ++count;
      out.T[count] = token;
      out.R[count] = RealOf(token);
    } else if (trailing) {
      // No token, or the line ends in a blank: an empty token.
      ++count;
      out.T[count] = std::string_view(d + lastEnd, 0);
      out.R[count] = 0;
    }
  }
  out.N = count;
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
