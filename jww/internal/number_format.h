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

// Test seams: the format's general paths without the fast one, for the
// tests and the benchmark that check the fast path against them.
// The exact path alone (std::to_chars to 18 digits, then 15).
std::size_t JwwFloatStrExact(double x, char* buf);
// The 128-bit table path, the exact path where the table gives up.
std::size_t JwwFloatStrTable(double x, char* buf);
