// The reader of the exchange file.
//
// The file is read in blocks into one buffer; the lines of a block are split
// into tokens where they lie (no copy of a line), their numbers read on the
// way, and each line goes straight to the record rules, in file order. The
// start of a line that the block cut is moved to the buffer's front and the
// next block is read behind it.
//
// The rules of the file (batch_reader.h): lines end at LF or CR LF, a lone
// CR is dropped (OneLine, the one place that cuts lines), 0x1A ends the
// file, a line may be of any length (a line longer than the buffer grows it
// until its LF), and a read that fails keeps every line completed before it
// and loses the one it cut. The common line, a plain segment, is read where
// it lies before its line end is looked for (FourDecimals).
//
// Memory: one buffer of a block and the tokenizer's pad, reused for the whole
// file; a long line costs its own size and the buffer's doubling, no copy.
#include "batch_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "file_io.h"
#include "record_rules.h"
#include "tokenizer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPad = JwwTokenPad;

// The first LF or CR in [p, e), or e. With SSE2, 64 bytes at a time: the
// flags of the bytes equal to LF or CR as one word, so that a line below
// 64 bytes takes one step and no mispredicted exit; the bytes past e that
// these loads see are readable (the reader keeps JwwTokenPad bytes after
// every block) and a flag at or past e gives e (in the reader's blocks e
// follows an LF or the zero pad, so none is found there). Else eight bytes at a
// time: a byte equal to LF or CR becomes zero after the xor, and the lowest
// zero byte of a word is found exactly by the borrow trick (higher ones may
// be false alarms, which are never looked at).
char* FindLineEnd(char* p, char* const e) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; p < e; p += 64) {
    std::uint64_t hits = 0;
    for (int at = 0; at < 64; at += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      hits |= std::uint64_t{static_cast<unsigned>(
                  _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr))))}
              << at;
    }
    if (hits != 0) {
      char* const x = p + std::countr_zero(hits);
      return x < e ? x : e;
    }
  }
  return e;
#else
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    while (e - p >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      const std::uint64_t lf = v ^ (kOnes * '\n');
      const std::uint64_t cr = v ^ (kOnes * '\r');
      const std::uint64_t hit = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs;
      if (hit != 0) return p + (std::countr_zero(hit) >> 3);
      p += 8;
    }
  }
  while (p < e && *p != '\n' && *p != '\r') ++p;
  return p;
#endif
}

// The line end rule, the one place that cuts the file into lines. Calls
// f(line, n) for the line that begins at p, which ends at the first LF in
// [p, e) or at e, which is then a control byte; returns where the next line
// begins. The line comes without its CRs (a CR just before the LF belongs
// to the line end, any other is dropped: the kept bytes move down over it,
// and the CRs gather at the line's end), so line[n] is a control byte, as
// the tokenizer needs.
template <class F>
char* OneLine(char* p, char* const e, F&& f) {
  char* const x = FindLineEnd(p, e);
  if (x == e || *x == '\n') {  // LF, or the file's end without a CR
    f(p, static_cast<std::size_t>(x - p));
    return x == e ? e : x + 1;
  }
  if (x + 1 < e && x[1] == '\n') {  // CR LF
    f(p, static_cast<std::size_t>(x - p));
    return x + 2;
  }
  // A lone CR: every CR up to the LF is dropped.
  auto* const lf = static_cast<char*>(std::memchr(x, '\n', static_cast<std::size_t>(e - x)));
  char* const end = lf != nullptr ? lf : e;
  char* w = x;
  for (char* r = x; r < end; ++r) {
    if (*r != '\r') *w++ = *r;
  }
  const auto n = static_cast<std::size_t>(w - p);
  while (w < end) *w++ = '\r';
  f(p, n);
  return lf != nullptr ? lf + 1 : e;
}

constexpr std::size_t kNone = ~std::size_t{0};

// The common record, a line segment of four short decimals ("1 2.5 -3 .5"),
// read without the token list: blanks before and between the four numbers,
// each an optional minus, 1 to 15 digits and at most one point. Returns
// where the fourth number ends, kNone when d does not begin so; v holds the
// four values (and anything when kNone). Every step stops at a byte that is
// not a blank, a minus, a digit or a point, so the walk never passes a line
// end (LF, CR or any control byte); d needs a line end and JwwTokenPad
// readable bytes from it.
//
// A line of n bytes with FourDecimals(d) == n is a plain segment:
// JwwTokenizeReals splits it into exactly these four tokens and reads them
// with ShortDecimalValue, JwwPlainSegment then holds (the first byte is a
// digit, a minus or a point) and the line goes to E14 with the four values:
// the same values, by the same arithmetic. Inlined into the reader's loop,
// where its constants stay in registers from one line to the next.
JWW_INLINE std::size_t FourDecimals(const char* const d, double (&v)[4]) {
  // A first byte that is no blank and cannot begin a number (a keyword):
  // the walk below would stop there.
  const auto first = static_cast<unsigned char>(d[0]);
  if (first != ' ' && static_cast<unsigned char>(first - '-') > '9' - '-') return kNone;
#if defined(__SSE2__)
  // The first four tokens of the first 64 bytes (readable, JwwTokenPad),
  // found at once from their blanks: a token starts at a byte that is no
  // blank after a blank or at 0. The four numbers are then read side by
  // side. The walk's result follows: the walk reads a number at the first
  // start; each number read there that a blank ends leaves the walk at that
  // blank, which it takes with the blanks after it, so the next number it
  // reads begins at the next start (a number holds no blank). Where the
  // walk would stop (a number not read, a number not ended by a blank), some
  // number or some check below fails, and every byte looked at lies within
  // the 64 bytes and 17 after a start, inside the readable bytes. A line
  // whose fourth token starts later is left to the walk.
  {
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i control = _mm_set1_epi8(0x1F);
    std::uint64_t blanks = 0, controls = 0;
    for (int at = 0; at < 64; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
      blanks |=
          std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank)))}
          << at;
      controls |= std::uint64_t{static_cast<unsigned>(
                      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes)))}
                  << at;
    }
    std::uint64_t starts = ~blanks & ((blanks << 1) | 1);
    const auto s0 = static_cast<unsigned>(std::countr_zero(starts));
    starts &= starts - 1;
    const auto s1 = static_cast<unsigned>(std::countr_zero(starts));
    starts &= starts - 1;
    const auto s2 = static_cast<unsigned>(std::countr_zero(starts));
    starts &= starts - 1;
    if (starts != 0) {
      const auto s3 = static_cast<unsigned>(std::countr_zero(starts));
      // The four divisions in two packed ones: the divider takes a pair
      // in the time of one, and each lane is the single division's.
      TJwwDecimalParts m0, m1, m2, m3;
      const std::size_t e0 = s0 + JwwShortDecimalParts(d + s0, m0);
      const std::size_t e1 = s1 + JwwShortDecimalParts(d + s1, m1);
      const std::size_t e2 = s2 + JwwShortDecimalParts(d + s2, m2);
      const std::size_t n3 = JwwShortDecimalParts(d + s3, m3);
      JwwDecimalPair(m0, m1, v);
      JwwDecimalPair(m2, m3, v + 2);
      // A number of length 0 ends where it starts, at no blank.
      if ((d[e0] == ' ') & (d[e1] == ' ') & (d[e2] == ' ') & (n3 != 0)) {
        // Where a control byte (a line end) ends the fourth number, the
        // first control byte of the 64 is that byte (every byte before it
        // is a blank or a number's), or there is none in the 64 and it lies
        // past them. Taken from the mask, the result is known before the
        // numbers are read, so that the next line need not wait for them.
        const std::size_t e3 = s3 + n3;
        if (controls != 0 && static_cast<unsigned char>(d[e3]) < 0x20)
          return static_cast<std::size_t>(std::countr_zero(controls));
        return e3;
      }
      return kNone;
    }
  }
#endif
  std::size_t i = 0;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      if (d[i] != ' ') return kNone;
      ++i;
    }
    while (d[i] == ' ') ++i;
    if (!JwwShortDecimalAt(d, i, v[k])) return kNone;
  }
  return i;
}

void ApplyRules(const TJwwTokens& t);

#if defined(__SSE2__)
// A token of a keyword line that is no short decimal (a number of 16
// digits or more, an exponent, a plus sign, a word): the bytes from d[at]
// up to the next blank in [at, end), which must end there at a blank or at
// `last`. True, with v its real (TextToFloat, as the token rules read it)
// and len its length, when it holds only bytes from 0x21 to 0x7E other than
// a double quote and an equals sign: bytes that the tokenizer takes as they
// are and that turn nothing off, so that it is this token there too.
bool OtherToken(const char* const d, const std::size_t at, const std::size_t end,
                const std::size_t last, double& v, std::uint32_t& len) {
  std::size_t e = at;
  for (; e < end && d[e] != ' '; ++e) {
    const auto c = static_cast<unsigned char>(d[e]);
    if (c < 0x21 || c > 0x7E || c == '"' || c == '=') return false;
  }
  if (!((e < end && d[e] == ' ') || e == last)) return false;
  v = TextToFloat(std::string_view(d + at, e - at));
  len = static_cast<std::uint32_t>(e - at);
  return true;
}

// The numbers of a keyword line: d[0], d[1] are the keyword and d[2] a
// blank; the tokens after the keyword in [0, end), end <= 192, are to be
// numbers, each ended by a blank or at `last` (the line's end, or none for
// a text line): short decimals, or any token of plain bytes (OtherToken). Returns their count, M +
// 1 for more than M, and sets v, the starts s and the lengths len, and `ok` to whether every token
// is such a number. `blank0` is the blanks of the 64 bytes at d. The count
// is known from the blanks alone, so that a branch on it need not wait for
// the numbers.
//
// The tokens are found at once from the blanks, as the tokenizer splits
// the line: a token starts at a byte that is no blank after a blank (the
// keyword's own start, byte 0, is left out). Every byte of [0, end) is then
// a blank, the keyword's or a token's of plain bytes: no byte that would
// send the line another way (a double quote, an equals sign, a control
// byte, a tab, 0x80 and above) lies there. A short decimal that fills its
// token is its token's value, as the tokenizer's reads give it
// (TokenReal). The bytes looked at lie
// within 64 bytes after a start of 64 below end, readable as the line's
// n >= end and JwwTokenPad bytes after it are, or within 17 bytes after a
// token's start.
template <int M>
JWW_INLINE int KeywordNumbers(const char* const d, const std::size_t end, const std::size_t last,
                              const std::uint64_t blank0, double (&v)[M], std::uint32_t (&s)[M],
                              std::uint32_t (&len)[M], bool& ok) {
  int count = 0;
  std::uint64_t carry = 0;  // the keyword's start is no number's
  for (std::size_t at = 0; at < end; at += 64) {
    const std::uint64_t in =
        end - at >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (end - at)) - 1;
    const std::uint64_t blank = (at == 0 ? blank0 : JwwByteMasks64(d + at).Blank) & in;
    for (std::uint64_t starts = ~blank & in & ((blank << 1) | carry); starts != 0;
         starts &= starts - 1) {
      if (count == M) return M + 1;
      s[count++] = static_cast<std::uint32_t>(at + std::countr_zero(starts));
    }
    carry = blank >> 63;
  }
  ok = true;
  for (int j = 0; j < count; ++j) {
    const std::size_t l = JwwShortDecimalLength(d + s[j], v[j]);
    const std::size_t p = s[j] + l;
    len[j] = static_cast<std::uint32_t>(l);
    const bool number = (l != 0) & ((d[p] == ' ') | (p == last));
    ok &= number || OtherToken(d, s[j], end, last, v[j], len[j]);
  }
  return count;
}

// The first double quote in [0, n) for n < 192, or n. `quote0` is the
// quotes of the 64 bytes at d, and the bytes up to 64 after each 64 below n
// are readable.
JWW_INLINE std::size_t FirstQuote(const char* const d, const std::size_t n,
                                  const std::uint64_t quote0) {
  std::uint64_t quotes = quote0;
  for (std::size_t at = 0; at < n; at += 64) {
    if (at != 0) quotes = JwwByteMasks64(d + at).Quote;
    if (quotes != 0) {
      const std::size_t q = at + static_cast<std::size_t>(std::countr_zero(quotes));
      return q < n ? q : n;
    }
  }
  return n;
}

// The commonest entity lines, read where they lie without the token list:
// "ci", "pt", "sl", "sc", "se", "so", "sg" with numbers only, and a text keyword ("ch", "cs", ...)
// with four numbers and a text after a blank and a double quote. True when
// the line was applied. Each goes straight to its rule with the values the
// token rule would take: no header rule takes these keywords
// (JwwEntityKeyword), and with these token counts the rule is the one
// below. Any other form (another count, a token with other bytes, a
// trailing blank, a line of kLongest bytes or more) is left to the token
// path.
constexpr std::size_t kLongest = 192;
bool KeywordLine(const char* const d, const std::size_t n) {
  if (n < 4 || d[2] != ' ') return false;
  const TJwwByteMasks bits = JwwByteMasks64(d);
  double v[8];
  std::uint32_t s[8], len[8];
  const char second = d[1];
  switch (d[0]) {
    case 'c': {
      if (second == 'i') {  // E1: ci x y r; E2: ci and seven numbers
        if (n >= kLongest || d[n - 1] == ' ') return false;
        bool ok;
        const int c = KeywordNumbers(d, n, n, bits.Blank, v, s, len, ok);
        if (c == 3) {
          if (!ok) return false;
          JwwCircleValues(v);
        } else if (c == 7) {
          if (!ok) return false;
          JwwArcValues(v);
        } else {
          return false;
        }
        return true;
      }
      // E3: "c?" x y dx dy "text: the text begins at the first double
      // quote, which the four numbers and their blanks lead to.
      const int32_t kind = JwwTextKind(second);
      if (kind < 0 || n >= kLongest) return false;
      const std::size_t q = FirstQuote(d, n, bits.Quote);
      if (q == n) return false;
      double w[4];
      std::uint32_t ws[4], wl[4];
      std::string_view text;
      bool ok;
      if (KeywordNumbers(d, q, kNone, bits.Blank, w, ws, wl, ok) != 4 || !ok ||
          !JwwQuotedRest(d, q + 1, n, text))
        return false;
      JwwTextValues(kind, w, text);
      return true;
    }
    case 'p': {  // E4: pt x y; E5: pt x y factor param code
      if (second != 't' || n >= kLongest || d[n - 1] == ' ') return false;
      bool ok;
      const int c = KeywordNumbers(d, n, n, bits.Blank, v, s, len, ok);
      if (c == 2) {
        if (!ok) return false;
        JwwPointValues(v);
      } else if (c == 5) {
        if (!ok) return false;
        JwwPointExValues(v, TextToInt(std::string_view(d + s[4], len[4])));
      } else {
        return false;
      }
      return true;
    }
    case 's': {
      if (n >= kLongest || d[n - 1] == ' ') return false;
      bool ok;
      const int c = KeywordNumbers(d, n, n, bits.Blank, v, s, len, ok);
      if (second == 'l') {  // E7 to E9: sl and two, three or four corners
        if ((c != 4 && c != 6 && c != 8) || !ok) return false;
        JwwSolidValues(v, c / 2);
        return true;
      }
      // E10 to E13: sc, se, so, sg and eight numbers
      return c == 8 && ok && JwwCentredValues(second, v, std::string_view(d + s[7], len[7]));
    }
    default:
      return false;
  }
}

// A line of one word of at most 16 bytes that begins with a letter or "#"
// and holds no blank, tab, control byte, double quote, equals sign or byte
// from 0x80 on (an attribute or control record: "lc9", "msg", "#", ...):
// the tokenizer makes it the one token T1 as it stands, and its real is 0
// (TextToFloat reads no number that begins with a letter or "#"). `one`
// holds N = 1 and empty tokens past T1, which no rule ever sets.
bool OneWord(const char* const d, const std::size_t n, TJwwTokens& one) {
  if (n - 1 >= 16) return false;
  const auto c = static_cast<unsigned char>(d[0] | 0x20);
  if (static_cast<unsigned char>(c - 'a') >= 26 && d[0] != '#') return false;
  const TJwwByteMasks m = JwwByteMasks16(d);
  if (((m.Odd | m.Blank) & ((std::uint64_t{1} << n) - 1)) != 0) return false;
  one.T[1] = std::string_view(d, n);
  ApplyRules(one);
  return true;
}
#endif

// One line, split: the first rule that takes it.
void ApplyRules(const TJwwTokens& t) {
  if (t.N == 1 && t.T[1].empty()) return;  // an empty line does nothing
  if (JwwPlainSegment(t)) {
    JwwSegmentRecord(t.R[1], t.R[2], t.R[3], t.R[4]);
  } else if (JwwEntityKeyword(t) || !JwwHeaderRecord(t)) {
    JwwEntityRecord(t);
  }
}

// The last LF in [p, e), or null.
char* LastLf(char* p, char* e) {
  while (e > p) {
    --e;
    if (*e == '\n') return e;
  }
  return nullptr;
}

class TBlockReader {
 public:
  TBlockReader(TJwwFileIo& io, std::size_t block, JwwLineSink sink, void* context)
      : io_(io), cap_(std::max<std::size_t>(block, 1)), sink_(sink), context_(context) {
    buf_ = NewBuffer(cap_);
  }

  // Reads and applies the whole file; false when a read failed.
  bool Run() {
    std::size_t size = 0;     // bytes in the buffer: the start of a line, then what was read
    std::size_t scanned = 0;  // [0, scanned) holds no LF
    for (;;) {
      if (size == cap_) Grow(size);  // one line fills the whole buffer
      char* const at = buf_.get() + size;
      const std::size_t room = cap_ - size;
      std::size_t got = 0;
      const bool read = io_.Read(at, room, got);
      if (got > room) got = room;
      bool last = !read || got == 0;
      if (const void* sub = std::memchr(at, 0x1A, got)) {
        got = static_cast<std::size_t>(static_cast<const char*>(sub) - at);
        last = true;
      }
      size += got;
      char* const base = buf_.get();
      if (last) {
        if (!read) {
          // The line that the failed read cut is lost.
          char* const lf = LastLf(base, base + size);
          size = lf != nullptr ? static_cast<std::size_t>(lf + 1 - base) : 0;
        }
        std::memset(base + size, 0, kPad);
        Lines(base, base + size);
        return read;
      }
      if (std::memchr(base + scanned, '\n', size - scanned) == nullptr) {
        scanned = size;  // no line ends yet: read on
        continue;
      }
      // The whole lines go to the rules; the rest moves to the front. The
      // bytes past the last LF are readable for the tokenizer's pad.
      char* const lf = LastLf(base + scanned, base + size);
      const std::size_t whole = static_cast<std::size_t>(lf + 1 - base);
      Lines(base, base + whole);
      size -= whole;
      if (size != 0) std::memmove(base, base + whole, size);
      scanned = size;
      if (cap_ > block_ && size < block_) Shrink(size);
    }
  }

 private:
  // The lines of [p, e): e is the byte after an LF, or the end of the file
  // with the pad after it zero.
  void Lines(char* p, char* const e) {
    if (sink_ != nullptr) {
      while (p < e)
        p = OneLine(p, e, [&](char* line, std::size_t n) { sink_(context_, {line, n}); });
      return;
    }
    while (p < e) {
      // A plain segment that ends at LF or CR LF goes to E14 as it lies:
      // the four numbers end before the line end, which is then the first
      // CR or LF of the line, so OneLine would give the same n.
      double v[4];
      const std::size_t n = FourDecimals(p, v);
      if (n != kNone) {
        if (p[n] == '\n') {
          JwwSegmentRecord(v[0], v[1], v[2], v[3]);
          p += n + 1;
          continue;
        }
        if (p[n] == '\r' && p[n + 1] == '\n') {
          JwwSegmentRecord(v[0], v[1], v[2], v[3]);
          p += n + 2;
          continue;
        }
      }
      p = OneLine(p, e, [&](char* line, std::size_t len) { Apply(line, len); });
    }
  }

  void Apply(char* line, std::size_t n) {
    double v[4];
    if (FourDecimals(line, v) == n) {
      JwwSegmentRecord(v[0], v[1], v[2], v[3]);
      return;
    }
#if defined(__SSE2__)
    if (KeywordLine(line, n) || OneWord(line, n, one_)) return;
#endif
    JwwTokenizeReals(line, n, t_);
    ApplyRules(t_);
  }

  // Room for `cap` bytes and the pad, which starts zero: a look past the
  // last line end at the buffer's end then sees no stale bytes.
  static std::unique_ptr<char[]> NewBuffer(std::size_t cap) {
    auto buf = std::make_unique_for_overwrite<char[]>(cap + kPad);
    std::memset(buf.get() + cap, 0, kPad);
    return buf;
  }
  // Twice the room, keeping the first `keep` bytes.
  void Grow(std::size_t keep) {
    auto buf = NewBuffer(cap_ * 2);
    std::memcpy(buf.get(), buf_.get(), keep);
    buf_ = std::move(buf);
    cap_ *= 2;
  }
  // Back to a block once a long line is done.
  void Shrink(std::size_t keep) {
    auto buf = NewBuffer(block_);
    std::memcpy(buf.get(), buf_.get(), keep);
    buf_ = std::move(buf);
    cap_ = block_;
  }

  TJwwFileIo& io_;
  std::size_t cap_;
  const std::size_t block_ = cap_;
  JwwLineSink sink_;
  void* context_;
  std::unique_ptr<char[]> buf_;  // cap_ + kPad bytes
  TJwwTokens t_;
  TJwwTokens one_ = [] {  // a line of one word (OneWord)
    TJwwTokens t;
    t.N = 1;
    return t;
  }();
};

}  // namespace

bool JwwReadBlocks(const fs::path& path, std::size_t block, JwwLineSink sink, void* context) {
  TJwwFileIo& io = JwwFileIo();
  bool ok = false;
  try {
    if (!io.Exists(path) || !io.OpenRead(path)) return false;
    // The read-order list and the line table, sized up front for the most
    // entities the file can hold (a record takes at least 8 bytes with its
    // line end), so that their lists of blocks never move.
    const std::uintmax_t most = io.SizeHint(path) / 8;
    const auto count = static_cast<int32_t>(most < INT32_MAX ? most : INT32_MAX);
    Jww.Refs.Reserve(count);
    Jww.Lines.Reserve(count);
    TBlockReader reader(io, block, sink, context);
    ok = reader.Run();
  } catch (...) {
    // Out of memory (a long line): the lines before it still count, and the
    // read's reason says so.
    io.Fail(std::make_error_code(std::errc::not_enough_memory));
  }
  io.CloseRead();
  return ok;
}
