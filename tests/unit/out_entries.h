// The output list's entries in order, as the tests compare them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "jww/JwwGaibu.h"

inline std::vector<std::string> Entries() {
  std::vector<std::string> out;
  Jww.Out.ForEach([&](std::string_view e) {
    out.emplace_back(e);
    return true;
  });
  return out;
}
