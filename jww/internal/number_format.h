// The number format's helpers beside JwwFloatStr (declared in JwwGaibu.h),
// all in number_format.cpp.
#pragma once

#include <cstddef>
#include <string_view>

// True exactly when `text` is what JwwFloatStr writes for the value that
// TextToFloat reads from it: JwwFloatStr(TextToFloat(text)) == text. A
// writer may then copy the token's text through instead of reading and
// formatting it. Decided from the text's form alone (a canonical decimal of
// at most 15 significant digits reads back as itself); only exponents at
// the ends of the double's range (E308, E-308 and below) are converted and
// written to decide.
bool JwwFloatTextIsWritten(std::string_view text);

// JwwFloatStr's text for the writers that build records in place: the
// same bytes and length, but any of the 32 bytes at `buf` may be written,
// also past the text (it is laid out in whole words).
std::size_t JwwPutFloat(double x, char* buf);

// The texts of v[0] .. v[count - 1] (count at most kJwwPutFloatsMax) with
// a blank between each two, as JwwPutFloat writes them one by one; any of
// the 32 bytes past the last text's start may be written too. Returns the
// length. Faster than one at a time (see number_format.cpp).
inline constexpr std::size_t kJwwPutFloatsMax = 9;
std::size_t JwwPutFloats(const double* v, std::size_t count, char* buf);
// The same for a count known when compiling (2, 3, 4, 6, 7 or 8: the runs
// of the entity records), with the loops unrolled.
template <std::size_t N>
std::size_t JwwPutFloatsOf(const double* v, char* buf);
extern template std::size_t JwwPutFloatsOf<2>(const double*, char*);
extern template std::size_t JwwPutFloatsOf<3>(const double*, char*);
extern template std::size_t JwwPutFloatsOf<4>(const double*, char*);
extern template std::size_t JwwPutFloatsOf<6>(const double*, char*);
extern template std::size_t JwwPutFloatsOf<7>(const double*, char*);
extern template std::size_t JwwPutFloatsOf<8>(const double*, char*);

// Test seam: JwwPutFloats(v, count, buf) through JwwPutFloatsOf where the
// count has an unrolled form, as the entity records take it; for the tests
// and the fuzz target that check every record width.
inline std::size_t JwwPutFloatsOfCount(const double* v, std::size_t count, char* buf) {
  switch (count) {
    case 2:
      return JwwPutFloatsOf<2>(v, buf);
    case 3:
      return JwwPutFloatsOf<3>(v, buf);
    case 4:
      return JwwPutFloatsOf<4>(v, buf);
    case 6:
      return JwwPutFloatsOf<6>(v, buf);
    case 7:
      return JwwPutFloatsOf<7>(v, buf);
    case 8:
      return JwwPutFloatsOf<8>(v, buf);
    default:
      return JwwPutFloats(v, count, buf);
  }
}

// Test seams: the format's general paths without the fast one, for the
// tests and the benchmark that check the fast path against them.
// The exact path alone (std::to_chars to 18 digits, then 15).
std::size_t JwwFloatStrExact(double x, char* buf);
// The 128-bit table path, the exact path where the table gives up.
std::size_t JwwFloatStrTable(double x, char* buf);
