// The records of the drawing store: one type per entity kind, as the reader
// fills them and the store writer reads them back, and the header's text
// styles and points.
#pragma once

#include <cstdint>
#include <string>

#include "jww/short_string.h"

struct TJwwEntHead {
  int32_t Hhp = 0;  // number of the last "hhp" record before the entity
  int32_t Lg = 0;   // layer group 0..15
  int32_t Ly = 0;   // layer 0..15 within the group
  int32_t Lc = 0;   // colour; point colour for points, text colour for texts
  int32_t Lt = 0;   // line type
  int32_t Lw = 0;   // line width
  int32_t Zf = 0;   // z1..z5 flag bits 1, 2, 4, 8, 16

  friend bool operator==(const TJwwEntHead&, const TJwwEntHead&) = default;
};

// A line segment whole, as the line table gives it (JwwLineTable) and as
// the pending dimension line is kept.
struct TJwwEntLine {
  TJwwEntHead Head;
  int32_t Pl = 0;  // polyline group number, 0 outside any "pl" group
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// The two ends of a line segment, as the line table holds them.
struct TJwwLineEnds {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct TJwwEntCircle {
  TJwwEntHead Head;
  double X = 0, Y = 0, R = 0;
};

struct TJwwEntArc {
  TJwwEntHead Head;
  double X = 0, Y = 0, R = 0;
  double Ang1 = 0, Ang2 = 0;  // kept, never interpreted
  double Flat = 0;            // second axis / R; 1 for a circular arc
  double Tilt = 0;            // axis angle in degrees
};

struct TJwwEntText {
  TJwwEntHead Head;
  int32_t Kind = 0;  // 0 ch, 1 cv, 2 cs, 3 cr, 4 co, 5 cp, 6 ct, 7 ck, 8 cz, 9 c2
  int32_t Cc = 0;
  int32_t Cn = 0;
  double W = 0, H = 0, D = 0;
  double X = 0, Y = 0;
  double Dx = 0, Dy = 0;
  JwwShortString Font;  // at most 255 bytes
  JwwShortString Str;   // at most 255 bytes
};

struct TJwwEntPoint {
  TJwwEntHead Head;
  double X = 0, Y = 0;
};

struct TJwwEntPointEx {
  TJwwEntHead Head;
  double X = 0, Y = 0, Factor = 0, Param = 0;
  int32_t Code = 0;
};

struct TJwwEntDim {
  TJwwEntHead Head;
  TJwwEntLine Line;  // the dimension line
  TJwwEntText Text;  // the dimension value, Kind 2
};

struct TJwwEntBlk {
  TJwwEntHead Head;
  double X = 0, Y = 0;
  std::string Name;
};

struct TJwwEntSl2 {
  TJwwEntHead Head;
  int32_t LcEx = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct TJwwEntSl3 {
  TJwwEntHead Head;
  int32_t LcEx = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;
};

struct TJwwEntSl4 {
  TJwwEntHead Head;
  int32_t LcEx = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
};

// "sc" and "se": seven reals and a code.
struct TJwwEntSc {
  TJwwEntHead Head;
  int32_t LcEx = 0;
  double X = 0, Y = 0, R = 0, Flat = 0, V5 = 0, V6 = 0, V7 = 0;
  int32_t Code = 0;
};
using TJwwEntSe = TJwwEntSc;

// "so" and "sg": eight reals, the last a second radius.
struct TJwwEntSo {
  TJwwEntHead Head;
  int32_t LcEx = 0;
  double X = 0, Y = 0, R = 0, Flat = 0, V5 = 0, V6 = 0, V7 = 0, R2 = 0;
};
using TJwwEntSg = TJwwEntSo;

struct TJwwEntRef {
  int32_t Kind = 0;   // 1..15
  int32_t Index = 0;  // 0-based in that kind's table
};

struct TJwwTextStyle {
  double W = 3.0, H = 3.0, D = 0.0;
  int32_t C = 2;
};

struct TJwwHp {
  bool Used = false;
  double X = 0, Y = 0;
  int32_t Mark = 0;  // 0 none, 1 "-", 2 "ln", 3 "ci", 4 "ch"
};
