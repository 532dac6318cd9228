// Header, attribute and control records: the first 27 record rules that a
// line of JWC_TEMP.TXT is tried against, before any entity rule.
//
// The rules are numbered 1 to 27 and tried in that order; the first whose
// condition holds is applied. A keyword whose token condition fails (hs with
// fewer than 16 values) falls through to the later rules, entity rules
// included. Since every keyword but "file=" is anchored at T1's first byte,
// the rules are grouped by that byte; inside each group they keep their
// numbers' order, and a T1 that starts with a digit or a sign (the line
// segment, by far the most common record) leaves after one switch.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "record_rules.h"

namespace {

using std::string_view;

// T1 from its k-th byte on (k counts from 1); empty when T1 is shorter.
string_view From(string_view s, std::size_t k) {
  return s.size() >= k ? s.substr(k - 1) : string_view{};
}

int32_t I(string_view s) {
  return TextToInt(s);
}

// The first record of an attribute also becomes the drawing's default.
void TakeDefault(int attr, int32_t& def, int32_t v) {
  if (Jww.AttrUnset[attr]) {
    def = v;
    Jww.AttrUnset[attr] = false;
  }
}

// A one-digit hexadecimal value at T1's third byte, read as "$" and that
// byte: 0 to 15, and 0 for a missing or any other byte.
int32_t HexDigit3(string_view k) {
  if (k.size() < 3) return 0;
  // "$" and one byte reads as that byte's value as a hexadecimal digit, in
  // either case, and as 0 for any other byte.
  const char c = k[2];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

template <class Vec, class V>
void SetAt(Vec& vec, int32_t i, V&& v) {
  if (i >= 0 && static_cast<std::size_t>(i) < vec.size()) vec[i] = std::forward<V>(v);
}

// --- rules whose keyword starts with 'h' -----------------------------------

// 5 to 8: one value per preset text style 1..10, in T2..T11; `set` gets
// the token's index.
template <class Set>
bool StyleRow(const TJwwTokens& t, Set set) {
  if (t.N < 11) return false;
  for (int n = 1; n <= 10; ++n) set(Jww.TextStyle[n], n + 1);
  return true;
}

// 26: hp<n>[-|ln|ci|ch] x y, a numbered point.
void PointRecord(const TJwwTokens& t) {
  const string_view k = t.T[1];
  string_view num = From(k, 3);
  int32_t mark = 0;
  static constexpr string_view kSuffix[] = {"-", "ln", "ci", "ch"};
  for (int i = 0; i < 4; ++i) {
    const std::size_t q = k.find(kSuffix[i]);
    // "hp" holds none of the suffixes, so a find is never before byte 3.
    if (q != string_view::npos && q >= 2) {
      num = k.substr(2, q - 2);
      mark = i + 1;
    }
  }
  const int32_t n = I(num);
  if (n < 1 || n > 99 || static_cast<std::size_t>(n) >= Jww.Hp.size()) return;
  Jww.Hp[n] = TJwwHp{true, t.R[2], t.R[3], mark};
  if (Jww.HpCount < INT32_MAX) ++Jww.HpCount;
}

// 27: hhp<n>[ln|ci|ch]. The number runs from byte 4 to the suffix found at
// byte 5 or later; of several suffixes the one tested last decides.
void HhpRecord(string_view k) {
  std::size_t end = k.size();
  for (string_view s : {string_view("ln"), string_view("ci"), string_view("ch")}) {
    const std::size_t q = k.find(s, 4);
    if (q != string_view::npos) end = q;
  }
  Jww.Hhp = I(k.substr(3, end - 3));
}

bool HRecord(const TJwwTokens& t) {
  const string_view k = t.T[1];
  // 2: hk
  if (k == "hk") {
    if (t.N < 2) return false;
    Jww.Hk = t.R[2];
    return true;
  }
  // 3: hs, the scale of each of the 16 layer groups
  if (k == "hs") {
    if (t.N < 17) return false;
    for (int g = 0; g < 16; ++g) Jww.Hs[g] = t.R[g + 2];
    return true;
  }
  // 4: hzs
  if (k == "hzs") {
    if (t.N < 3) return false;
    Jww.HzsX = t.R[2];
    Jww.HzsY = t.R[3];
    return true;
  }
  // 5: hcw
  if (k == "hcw") return StyleRow(t, [&t](TJwwTextStyle& s, int i) { s.W = t.R[i]; });
  // 6: hch
  if (k == "hch") return StyleRow(t, [&t](TJwwTextStyle& s, int i) { s.H = t.R[i]; });
  // 7: hcd
  if (k == "hcd") return StyleRow(t, [&t](TJwwTextStyle& s, int i) { s.D = t.R[i]; });
  // 8: hcc
  if (k == "hcc") return StyleRow(t, [&t](TJwwTextStyle& s, int i) { s.C = I(t.T[i]); });
  // 10: hn
  if (k == "hn") {
    if (t.N < 5) return false;
    for (int i = 0; i < 4; ++i) Jww.Hn[i] = t.R[i + 2];
    return true;
  }
  // 26: hp
  if (k.starts_with("hp")) {
    if (t.N < 3) return false;
    PointRecord(t);
    return true;
  }
  // 27: hhp, with no token condition
  if (k.starts_with("hhp")) {
    HhpRecord(k);
    return true;
  }
  return false;
}

// --- rules whose keyword starts with 'l': names and attributes --------------

bool LRecord(const TJwwTokens& t) {
  const string_view k = t.T[1];
  if (k.size() < 2) return false;
  // 11: lgn, the name of the current layer group, glued to the keyword
  if (k.starts_with("lgn")) {
    SetAt(Jww.LgName, Jww.Lg, std::string(From(k, 4)));
    return true;
  }
  // 12: lyn, the name of a layer of the current group
  if (k.starts_with("lyn")) {
    SetAt(Jww.LyName, Jww.Lg * 16 + Jww.Ly, std::string(From(k, 4)));
    return true;
  }
  switch (k[1]) {
    case 'g': {  // 13: lg<hex digit> [state]
      const int32_t g = HexDigit3(k);
      TakeDefault(JwwAttrLg, Jww.DefLg, g);
      Jww.Lg = g;
      if (t.N >= 2) SetAt(Jww.LgState, g, I(t.T[2]));
      Jww.InPl = false;
      return true;
    }
    case 'y': {  // 14: ly<hex digit> [state], within the current group
      const int32_t y = HexDigit3(k);
      TakeDefault(JwwAttrLy, Jww.DefLy, y);
      Jww.Ly = y;
      if (t.N >= 2) SetAt(Jww.LyState, Jww.Lg * 16 + y, I(t.T[2]));
      Jww.InPl = false;
      return true;
    }
    case 'c': {  // 15: lc<n>; lc10 carries the extended colour in T2
      const int32_t v = I(From(k, 3));
      TakeDefault(JwwAttrLc, Jww.DefLc, v);
      Jww.Lc = v;
      if (v == 10 && t.N >= 2) Jww.LcEx = I(t.T[2]);
      Jww.InPl = false;
      return true;
    }
    case 't': {  // 16: lt<n>
      const int32_t v = I(From(k, 3));
      TakeDefault(JwwAttrLt, Jww.DefLt, v);
      Jww.Lt = v;
      Jww.InPl = false;
      return true;
    }
    case 'w': {  // 17: lw<n>
      const int32_t v = I(From(k, 3));
      TakeDefault(JwwAttrLw, Jww.DefLw, v);
      Jww.Lw = v;
      Jww.InPl = false;
      return true;
    }
    default:
      return false;
  }
}

// --- rules whose keyword starts with 'c': font, text style, "cc" ------------

bool CRecord(const TJwwTokens& t) {
  const string_view k = t.T[1];
  // 18: cn$<font name>; the writer puts a double quote after "cn", so the
  // whole name, blanks included, is glued to T1.
  if (k.starts_with("cn$")) {
    const string_view s = From(k, 4);
    if (Jww.DefFont.empty()) Jww.DefFont.assign(s);
    Jww.Font.assign(s);
    Jww.InPl = false;
    return true;
  }
  // 19: cn<n> [w h d c]; 1..10 select a preset style, 0 the free size
  if (k.starts_with("cn")) {
    const int32_t s = I(From(k, 3));
    const bool free = s == 0 && t.N >= 5;
    if (Jww.AttrUnset[JwwAttrCn]) {
      Jww.DefCn = s;
      if (free) {
        Jww.DefCnW = t.R[2];
        Jww.DefCnH = t.R[3];
        Jww.DefCnD = t.R[4];
        Jww.DefCnC = I(t.T[5]);
      }
      Jww.AttrUnset[JwwAttrCn] = false;
    }
    Jww.Cn = s;
    if (free) {
      Jww.CnW = t.R[2];
      Jww.CnH = t.R[3];
      Jww.CnD = t.R[4];
      Jww.CnC = I(t.T[5]);
    }
    Jww.InPl = false;
    return true;
  }
  // 20: cc<digit>; only the third byte counts, and 0 to 8 are kept
  if (k.starts_with("cc")) {
    int32_t v = I(k.substr(2, 1));
    if (v < 0 || v > 8) v = 0;
    Jww.Cc = v;
    Jww.InPl = false;
    return true;
  }
  return false;
}

}  // namespace

bool JwwHeaderRecord(const TJwwTokens& t) {
  const string_view k = t.T[1];
  if (k.empty()) return false;

  // 1: file=<path>, anywhere in T1. It needs an equals sign, which turns
  // splitting off, so that the rest of the line joins T1: only a line of
  // one token can hold it, and one memchr turns away the others.
  if (t.N == 1 && k.size() >= 5 && std::memchr(k.data(), '=', k.size()) != nullptr &&
      k.find("file=") != string_view::npos) {
    Jww.FileName.assign(From(k, 6));
    return true;
  }

  switch (k[0]) {
    case 'h':  // 2 to 8, 10, 26, 27
      return HRecord(t);
    case 'b':  // 9: bz
      if (k != "bz") return false;
      Jww.Bz = true;
      return true;
    case 'l':  // 11 to 17
      return LRecord(t);
    case 'c':  // 18 to 20
      return CRecord(t);
    case 'z':  // 21: z1..z5, one flag bit each for the next entity
      if (k.size() != 2 || k[1] < '1' || k[1] > '5') return false;
      Jww.Zf |= 1 << (k[1] - '1');
      return true;
    case 'p':
      // 22: pn<n>, the point colour
      if (k.starts_with("pn")) {
        Jww.Pn = I(From(k, 3));
        Jww.InPl = false;
        return true;
      }
      // 23: pl opens a polyline group
      if (k == "pl") {
        if (Jww.PlCount < INT32_MAX) ++Jww.PlCount;
        Jww.InPl = true;
        Jww.InMsg = false;
        return true;
      }
      return false;
    case 'm':  // 24: msg opens a dimension
      if (k != "msg") return false;
      Jww.InMsg = true;
      Jww.InPl = false;
      return true;
    case '#':  // 25: # closes a polyline group or a dimension
      if (k != "#") return false;
      Jww.InPl = false;
      Jww.InMsg = false;
      return true;
    default:  // digits and signs: a line segment or nothing
      return false;
  }
}
