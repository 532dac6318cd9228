// Entity records: the rules E1 to E15 that a line of JWC_TEMP.TXT is tried
// against once no header, attribute or control rule took it.
//
// Each rule stores one record in the table of its kind, appends its entry to
// Refs and copies the current attributes into the record's head (through
// JwwNewEntity, or JwwNewLine for a line; both also clear Zf). Every rule
// but the line segment then ends any open polyline group and any pending
// dimension.
//
// The keywords are all two bytes, so the rules are picked by a switch on
// T1's first byte and checked in their numbers' order within it. A line that
// no keyword rule takes and that has exactly four tokens is a line segment
// (E14), whatever T1 is: this is the common record, and it reaches its rule
// after one size test and one switch.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "record_rules.h"

namespace {

using std::string_view;

int32_t I(string_view s) {
  return TextToInt(s);
}

// Ends the polyline group and the dimension state, as every entity record
// except the line segment does.
void EndGroups() {
  Jww.InPl = false;
  Jww.InMsg = false;
}

// Copies the first 255 bytes of s into out, never splitting a two-byte
// character.
void AssignCut(JwwShortString& out, string_view s) {
  out.assign(s.data(), s.size() <= JwwMaxEntry ? s.size() : JwwCutLength(s));
}

// Solid corners closer than JwwSameEps on both axes are one corner.
struct TCorner {
  double X, Y;
};
bool Same(TCorner a, TCorner b) {
  return std::fabs(a.X - b.X) <= JwwSameEps && std::fabs(a.Y - b.Y) <= JwwSameEps;
}
TCorner Corner(const double* v, int i) {
  return {v[i], v[i + 1]};
}

// --- E1, E2: circles, arcs and ellipses ---------------------------------------

bool CircleRecord(const TJwwTokens& t) {
  // E1: ci x y r
  if (t.N == 4) {
    JwwCircleValues(t.R + 2);
    return true;
  }
  // E2: ci x y r ang1 ang2 flat tilt
  if (t.N >= 8) {
    JwwArcValues(t.R + 2);
    return true;
  }
  return false;
}

// --- E3: texts and dimensions ---------------------------------------------------

// The text kind of the keyword "c" + second byte: 0 "ch", 1 "cv", 2 "cs",
// 3 "cr", 4 "co", 5 "cp", 6 "ct", 7 "ck", 8 "cz", 9 "c2"; -1 for none.
int32_t TextKind(char second) {
  switch (second) {
    case 'h':
      return 0;
    case 'v':
      return 1;
    case 's':
      return 2;
    case 'r':
      return 3;
    case 'o':
      return 4;
    case 'p':
      return 5;
    case 't':
      return 6;
    case 'k':
      return 7;
    case 'z':
      return 8;
    case '2':
      return 9;
    default:
      return -1;
  }
}

// Everything of a text after its head: style, position, direction, font and
// string. A preset style 1..10 gives the size and the text colour, any other
// style number the free size of the last "cn" record.
void FillText(TJwwEntText& x, int32_t kind, const double* v, string_view str) {
  x.Kind = kind;
  x.Cc = Jww.Cc;
  x.Cn = Jww.Cn;
  if (Jww.Cn >= 1 && Jww.Cn <= 10) {
    const TJwwTextStyle& s = Jww.TextStyle[Jww.Cn];
    x.W = s.W;
    x.H = s.H;
    x.D = s.D;
    x.Head.Lc = s.C;
  } else {
    x.W = Jww.CnW;
    x.H = Jww.CnH;
    x.D = Jww.CnD;
    x.Head.Lc = Jww.CnC;
  }
  x.X = v[0];
  x.Y = v[1];
  x.Dx = v[2];
  x.Dy = v[3];
  AssignCut(x.Font, Jww.Font);
  AssignCut(x.Str, str);
}

bool TextRecord(const TJwwTokens& t, int32_t kind) {
  if (t.N < 6) return false;
  // T6 is the rest of the line after the blank and double quote that follow
  // the fourth number, blanks included.
  JwwTextValues(kind, t.R + 2, t.T[6]);
  return true;
}

// --- E4, E5: points ------------------------------------------------------------

bool PointRecord(const TJwwTokens& t) {
  // E4: pt x y, in the point colour
  if (t.N == 3) {
    JwwPointValues(t.R + 2);
    return true;
  }
  // E5: pt x y factor param code
  if (t.N >= 6) {
    JwwPointExValues(t.R + 2, I(t.T[6]));
    return true;
  }
  return false;
}

// --- E6: block inserts -----------------------------------------------------------

bool BlockRecord(const TJwwTokens& t) {
  if (t.N < 4) return false;
  TJwwEntBlk& b = JwwNewEntity(Jww.Blks, Jww.BlkCount, JwwKindBlk);
  b.X = t.R[2];
  b.Y = t.R[3];
  b.Name.assign(t.T[4]);
  EndGroups();
  return true;
}

// --- E7 to E9: solids of two, three and four corners ------------------------------

void StoreSl2(TCorner a, TCorner b) {
  TJwwEntSl2& s = JwwNewEntity(Jww.Sl2s, Jww.Sl2Count, JwwKindSl2);
  s.LcEx = Jww.LcEx;
  s.X1 = a.X, s.Y1 = a.Y, s.X2 = b.X, s.Y2 = b.Y;
}

void StoreSl3(TCorner a, TCorner b, TCorner c) {
  TJwwEntSl3& s = JwwNewEntity(Jww.Sl3s, Jww.Sl3Count, JwwKindSl3);
  s.LcEx = Jww.LcEx;
  s.X1 = a.X, s.Y1 = a.Y, s.X2 = b.X, s.Y2 = b.Y, s.X3 = c.X, s.Y3 = c.Y;
}

void StoreSl4(TCorner a, TCorner b, TCorner c, TCorner d) {
  TJwwEntSl4& s = JwwNewEntity(Jww.Sl4s, Jww.Sl4Count, JwwKindSl4);
  s.LcEx = Jww.LcEx;
  s.X1 = a.X, s.Y1 = a.Y, s.X2 = b.X, s.Y2 = b.Y;
  s.X3 = c.X, s.Y3 = c.Y, s.X4 = d.X, s.Y4 = d.Y;
}

// A three-corner solid loses a corner that repeats its neighbour.
void ThreeCorners(TCorner p1, TCorner p2, TCorner p3) {
  if (Same(p1, p2)) {
    StoreSl2(p1, p3);
  } else if (Same(p2, p3)) {
    StoreSl2(p1, p2);
  } else {
    StoreSl3(p1, p2, p3);
  }
}

// A four-corner solid is reduced by the first case that holds.
void FourCorners(TCorner p1, TCorner p2, TCorner p3, TCorner p4) {
  if (Same(p1, p2) && Same(p1, p3)) {  // A
    StoreSl2(p1, p4);
  } else if (Same(p2, p3) && Same(p2, p4)) {  // B
    StoreSl2(p1, p2);
  } else if (Same(p1, p2) && Same(p3, p4)) {  // C
    StoreSl2(p1, p3);
  } else if (Same(p4, p1) || Same(p4, p2) || Same(p4, p3)) {  // D
    StoreSl3(p1, p2, p3);
  } else if (Same(p3, p1) || Same(p3, p2)) {  // E
    StoreSl3(p1, p2, p4);
  } else if (Same(p2, p1)) {  // F
    StoreSl3(p1, p3, p4);
  } else {  // G
    StoreSl4(p1, p2, p3, p4);
  }
}

bool SolidRecord(const TJwwTokens& t) {
  if (t.N == 5) {  // E7: sl, two corners
    JwwSolidValues(t.R + 2, 2);
  } else if (t.N == 7) {  // E8: sl, three corners
    JwwSolidValues(t.R + 2, 3);
  } else if (t.N >= 9) {  // E9: sl, four corners
    JwwSolidValues(t.R + 2, 4);
  } else {
    return false;
  }
  return true;
}

// --- E10 to E13: "sc", "se", "so", "sg" ---------------------------------------------

// The extended colour in force and the seven reals T2..T8 that the four
// centred solids share.
template <class S>
void SevenReals(S& s, const double* v) {
  s.LcEx = Jww.LcEx;
  s.X = v[0];
  s.Y = v[1];
  s.R = v[2];
  s.Flat = v[3];
  s.V5 = v[4];
  s.V6 = v[5];
  s.V7 = v[6];
}

// "sc" and "se": seven reals and a code.
void ScValues(JwwTable<TJwwEntSc>& table, int32_t& count, int32_t kind, const double* v,
              int32_t code) {
  TJwwEntSc& s = JwwNewEntity(table, count, kind);
  SevenReals(s, v);
  s.Code = code;
  EndGroups();
}

// "so" and "sg": eight reals, the last a second radius.
void SoValues(JwwTable<TJwwEntSo>& table, int32_t& count, int32_t kind, const double* v) {
  TJwwEntSo& s = JwwNewEntity(table, count, kind);
  SevenReals(s, v);
  s.R2 = v[7];
  EndGroups();
}

bool ScRecord(const TJwwTokens& t, JwwTable<TJwwEntSc>& table, int32_t& count, int32_t kind) {
  if (t.N < 9) return false;
  ScValues(table, count, kind, t.R + 2, I(t.T[9]));
  return true;
}

bool SoRecord(const TJwwTokens& t, JwwTable<TJwwEntSo>& table, int32_t& count, int32_t kind) {
  if (t.N < 9) return false;
  SoValues(table, count, kind, t.R + 2);
  return true;
}

// --- E14: line segments ---------------------------------------------------------------

// Four tokens, read as numbers whatever they are. A segment after "msg" is
// the pending dimension line and makes no record. Neither case ends a
// polyline group or a dimension: a group's segments all take its number,
// and a pending dimension waits for its "cs" record.
void LineSegment(const TJwwTokens& t) {
  JwwSegmentRecord(t.R[1], t.R[2], t.R[3], t.R[4]);
}

// E1 to E13: the rules that a keyword picks.
bool KeywordRecord(const TJwwTokens& t) {
  const string_view k = t.T[1];
  if (k.size() != 2) return false;
  switch (k[0]) {
    case 'c':
      if (k[1] == 'i') return CircleRecord(t);                                         // E1, E2
      if (const int32_t kind = TextKind(k[1]); kind >= 0) return TextRecord(t, kind);  // E3
      return false;
    case 'p':  // E4, E5
      return k[1] == 't' && PointRecord(t);
    case 'B':  // E6
      return k[1] == 'L' && BlockRecord(t);
    case 's':
      switch (k[1]) {
        case 'l':
          return SolidRecord(t);  // E7 to E9
        case 'c':
          return ScRecord(t, Jww.Scs, Jww.ScCount, JwwKindSc);  // E10
        case 'e':
          return ScRecord(t, Jww.Ses, Jww.SeCount, JwwKindSe);  // E11
        case 'o':
          return SoRecord(t, Jww.Sos, Jww.SoCount, JwwKindSo);  // E12
        case 'g':
          return SoRecord(t, Jww.Sgs, Jww.SgCount, JwwKindSg);  // E13
        default:
          return false;
      }
    default:
      return false;
  }
}

}  // namespace

void JwwCircleValues(const double* v) {
  TJwwEntCircle& c = JwwNewEntity(Jww.Circles, Jww.CircleCount, JwwKindCircle);
  c.X = v[0];
  c.Y = v[1];
  c.R = v[2];
  EndGroups();
}

void JwwArcValues(const double* v) {
  TJwwEntArc& a = JwwNewEntity(Jww.Arcs, Jww.ArcCount, JwwKindArc);
  a.X = v[0];
  a.Y = v[1];
  a.R = v[2];
  a.Ang1 = v[3];
  a.Ang2 = v[4];
  a.Flat = v[5];
  a.Tilt = v[6];
  EndGroups();
}

void JwwTextValues(int32_t kind, const double* v, string_view str) {
  if (Jww.InMsg && kind == 2) {
    // A "cs" record completes the dimension that "msg" opened. Its line is
    // the last segment read since then, or the previous dimension's line
    // when there was none: DimLine is never cleared.
    TJwwEntDim& d = JwwNewEntity(Jww.Dims, Jww.DimCount, JwwKindDim);
    d.Line = Jww.DimLine;
    d.Line.Pl = 0;
    d.Text.Head = d.Head;  // the same current attributes, Zf included
    FillText(d.Text, 2, v, str);
  } else {
    TJwwEntText& x = JwwNewEntity(Jww.Texts, Jww.TextCount, JwwKindText);
    FillText(x, kind, v, str);
  }
  EndGroups();
}

int32_t JwwTextKind(char second) {
  return TextKind(second);
}

void JwwPointValues(const double* v) {
  TJwwEntPoint& p = JwwNewEntity(Jww.Points, Jww.PointCount, JwwKindPoint);
  p.Head.Lc = Jww.Pn;
  p.X = v[0];
  p.Y = v[1];
  EndGroups();
}

void JwwPointExValues(const double* v, int32_t code) {
  TJwwEntPointEx& p = JwwNewEntity(Jww.PointExs, Jww.PointExCount, JwwKindPointEx);
  p.Head.Lc = Jww.Pn;
  p.X = v[0];
  p.Y = v[1];
  p.Factor = v[2];
  p.Param = v[3];
  p.Code = code;
  EndGroups();
}

void JwwSolidValues(const double* v, int corners) {
  if (corners == 2) {
    StoreSl2(Corner(v, 0), Corner(v, 2));
  } else if (corners == 3) {
    ThreeCorners(Corner(v, 0), Corner(v, 2), Corner(v, 4));
  } else {
    FourCorners(Corner(v, 0), Corner(v, 2), Corner(v, 4), Corner(v, 6));
  }
  EndGroups();
}

bool JwwCentredValues(char second, const double* v, string_view t9) {
  switch (second) {
    case 'c':
      ScValues(Jww.Scs, Jww.ScCount, JwwKindSc, v, I(t9));
      return true;
    case 'e':
      ScValues(Jww.Ses, Jww.SeCount, JwwKindSe, v, I(t9));
      return true;
    case 'o':
      SoValues(Jww.Sos, Jww.SoCount, JwwKindSo, v);
      return true;
    case 'g':
      SoValues(Jww.Sgs, Jww.SgCount, JwwKindSg, v);
      return true;
    default:
      return false;
  }
}

void JwwDimSegment(double x1, double y1, double x2, double y2) {
  TJwwEntLine& d = Jww.DimLine;
  JwwFillHead(d.Head);
  d.Pl = 0;
  d.X1 = x1;
  d.Y1 = y1;
  d.X2 = x2;
  d.Y2 = y2;
  Jww.Zf = 0;
}

bool JwwPlainSegment(const TJwwTokens& t) {
  // The header rules and the keyword rules E1 to E13 all look for a letter
  // or "#" at T1's first byte (rule 1 for an equals sign, which a line of
  // four tokens cannot hold in T1); a digit, a sign or a point is none of
  // them.
  if (t.N != 4 || t.T[1].empty()) return false;
  const char c = t.T[1][0];
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

bool JwwEntityKeyword(const TJwwTokens& t) {
  // The two-byte keywords of E1 to E13. No header rule takes them: none is
  // "bz", "pl", "z1" to "z5", nor begins with "h", "l", "cn", "cc" or "pn".
  const string_view k = t.T[1];
  if (k.size() != 2) return false;
  switch (k[0]) {
    case 'c':
      return k[1] == 'i' || TextKind(k[1]) >= 0;
    case 'p':
      return k[1] == 't';
    case 'B':
      return k[1] == 'L';
    case 's':
      return k[1] == 'l' || k[1] == 'c' || k[1] == 'e' || k[1] == 'o' || k[1] == 'g';
    default:
      return false;
  }
}

bool JwwEntityRecord(const TJwwTokens& t) {
  if (KeywordRecord(t)) return true;
  // E14: any other line of exactly four tokens
  if (t.N == 4) {
    LineSegment(t);
    return true;
  }
  // E15: nothing
  return false;
}
