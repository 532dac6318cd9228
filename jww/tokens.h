// The tokenizer's types: the tokens of one line and their values.
#pragma once

#include <string_view>

#include "jww/constants.h"

// The tokens of one line; each points into the caller's scratch string.
struct TJwwTokens {
  int N = 0;                             // token count as the tokenizer defines it
  std::string_view T[JwwMaxTokens + 1];  // T[1]..T[N]; T[0] unused
  double R[JwwMaxTokens + 1] = {};       // R[k] = TextToFloat(T[k]), once JwwReadReals ran
};
