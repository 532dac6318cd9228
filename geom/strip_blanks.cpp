// StripBlanks: the string without blanks, full-width blanks and control
// bytes, used to tell whether a text holds anything visible.
#include <cstddef>
#include <string>
#include <string_view>

#include "geom/MyFunc.h"

std::string StripBlanks(std::string_view text) {
  std::string out;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(ch)) {
      if (i + 1 == n) {
        out.push_back(text[i]);  // a lone lead byte at the end stays
        break;
      }
      // The pair is taken whole; only 0x81 0x40, the full-width blank, goes.
      if (!(ch == 0x81 && static_cast<unsigned char>(text[i + 1]) == 0x40)) {
        out.append(text.substr(i, 2));
      }
      ++i;
    } else if (ch > 0x20) {
      out.push_back(text[i]);  // 0x7F, single-byte kana, 0xFE and 0xFF included
    }
  }
  return out;
}
