// Every field of the drawing store as one text, so that two ways of filling
// the store can be compared field by field: reals in hexadecimal notation
// (exact, and -0 differs from 0), texts as their bytes. The output line list
// is left out; it belongs to the writer.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "jww/JwwGaibu.h"

namespace store_dump {

// Builds the dump as one growing string. Each call appends a name with its value and returns the
// object itself, so fields chain in one expression, and StoreDump feeds the store through it in a
// fixed order. Two dumps can then be compared as plain strings. The order of the calls is part of
// the result, and a field that is not passed in here cannot show up as a difference.
class TDump {
 public:
  TDump& operator()(std::string_view name, double v) {
    // The longest finite double, such as -0x1.fffffffffffffp+1023, takes 24 characters, so 48
    // leaves ample room.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%a", v);
    return Put(name, buf);
  }
  TDump& operator()(std::string_view name, int32_t v) { return Put(name, std::to_string(v)); }
  TDump& operator()(std::string_view name, bool v) { return Put(name, v ? "1" : "0"); }
  // The brackets mark where a text begins and ends, so an empty text shows as [] and trailing
  // blanks can be seen. A bare string literal given as the value would pick the bool overload
  // instead, because pointer to bool is a standard conversion and ranks above the one to
  // string_view.
  TDump& operator()(std::string_view name, std::string_view v) {
    s_ += name;
    s_ += "=[";
    s_ += v;
    s_ += "] ";
    return *this;
  }
  TDump& operator()(std::string_view name, const std::string& v) {
    return (*this)(name, std::string_view(v));
  }
  void Head(const TJwwEntHead& h) {
    (*this)("Hhp", h.Hhp)("Lg", h.Lg)("Ly", h.Ly)("Lc", h.Lc)("Lt", h.Lt)("Lw", h.Lw)("Zf", h.Zf);
  }
  void Line(const TJwwEntLine& l) {
    Head(l.Head);
    (*this)("Pl", l.Pl)("X1", l.X1)("Y1", l.Y1)("X2", l.X2)("Y2", l.Y2);
  }
  void Text(const TJwwEntText& x) {
    Head(x.Head);
    (*this)("Kind", x.Kind)("Cc", x.Cc)("Cn", x.Cn)("W", x.W)("H", x.H)("D", x.D)("X", x.X)(
        "Y", x.Y)("Dx", x.Dx)("Dy", x.Dy)("Font", x.Font)("Str", x.Str);
  }
  void NewLine() { s_ += '\n'; }
  const std::string& Str() const { return s_; }

 private:
  TDump& Put(std::string_view name, const std::string& v) {
    s_ += name;
    s_ += '=';
    s_ += v;
    s_ += ' ';
    return *this;
  }
  std::string s_;
};

// A table or the read-order list: anything indexed from 0 below `count`.
template <class List, class F>
void Table(TDump& d, const char* name, const List& table, int32_t count, F each) {
  // The count gets a line before the rows, so an empty table still leaves a trace and a count of 2
  // gives three lines. Slots at or above the count are not read, so leftovers there cannot make
  // two stores differ.
  d(name, count);
  d.NewLine();
  for (int32_t i = 0; i < count; ++i) {
    each(table[i]);
    d.NewLine();
  }
}

inline std::string StoreDump() {
  const TJwwStore& s = Jww;
  TDump d;
  d("FileName", s.FileName)("Hk", s.Hk)("HzsX", s.HzsX)("HzsY", s.HzsY)("Bz", s.Bz);
  for (double v : s.Hs) d("Hs", v);
  for (double v : s.Hn) d("Hn", v);
  // Counts from 1 to 10, both included, unlike the loops over whole containers around it.
  for (int n = 1; n <= 10; ++n)
    d("StyleW", s.TextStyle[n].W)("H", s.TextStyle[n].H)("D", s.TextStyle[n].D)("C",
                                                                                s.TextStyle[n].C);
  d.NewLine();
  for (int32_t v : s.LgState) d("LgState", v);
  for (const std::string& v : s.LgName) d("LgName", v);
  for (int32_t v : s.LyState) d("LyState", v);
  for (const std::string& v : s.LyName) d("LyName", v);
  // Visits the whole container rather than the first HpCount elements, so Used is compared for
  // each slot.
  for (const TJwwHp& hp : s.Hp) d("Used", hp.Used)("X", hp.X)("Y", hp.Y)("Mark", hp.Mark);
  d("HpCount", s.HpCount);
  d.NewLine();
  d("DefLg", s.DefLg)("DefLy", s.DefLy)("DefLc", s.DefLc)("DefLt", s.DefLt)("DefLw", s.DefLw)(
      "DefCn", s.DefCn)("DefCnW", s.DefCnW)("DefCnH", s.DefCnH)("DefCnD", s.DefCnD)(
      "DefCnC", s.DefCnC)("DefFont", s.DefFont);
  // The flags carry no index in the text; only their position on the line tells them apart.
  for (bool v : s.AttrUnset) d("AttrUnset", v);
  d.NewLine();
  d("Hhp", s.Hhp)("Lg", s.Lg)("Ly", s.Ly)("Lc", s.Lc)("Lt", s.Lt)("Lw", s.Lw)("Cn", s.Cn)(
      "CnW", s.CnW)("CnH", s.CnH)("CnD", s.CnD)("CnC", s.CnC)("Cc", s.Cc)("Font", s.Font)(
      "Zf", s.Zf)("PlCount", s.PlCount)("InPl", s.InPl)("InMsg", s.InMsg)("Pn", s.Pn)("LcEx",
                                                                                      s.LcEx);
  d.Line(s.DimLine);
  d.NewLine();

  // The tables below split the entities by type, which loses their order across types. The Kind
  // and Index pairs bring that order into the comparison.
  Table(d, "Refs", s.Refs, s.RefCount,
        [&](const TJwwEntRef& r) { d("Kind", r.Kind)("Index", r.Index); });
  Table(d, "Lines", s.Lines, s.LineCount, [&](const TJwwEntLine& l) { d.Line(l); });
  Table(d, "Circles", s.Circles, s.CircleCount, [&](const TJwwEntCircle& c) {
    d.Head(c.Head);
    d("X", c.X)("Y", c.Y)("R", c.R);
  });
  Table(d, "Arcs", s.Arcs, s.ArcCount, [&](const TJwwEntArc& a) {
    d.Head(a.Head);
    d("X", a.X)("Y", a.Y)("R", a.R)("Ang1", a.Ang1)("Ang2", a.Ang2)("Flat", a.Flat)("Tilt", a.Tilt);
  });
  Table(d, "Texts", s.Texts, s.TextCount, [&](const TJwwEntText& x) { d.Text(x); });
  Table(d, "Points", s.Points, s.PointCount, [&](const TJwwEntPoint& p) {
    d.Head(p.Head);
    d("X", p.X)("Y", p.Y);
  });
  Table(d, "PointExs", s.PointExs, s.PointExCount, [&](const TJwwEntPointEx& p) {
    d.Head(p.Head);
    d("X", p.X)("Y", p.Y)("Factor", p.Factor)("Param", p.Param)("Code", p.Code);
  });
  // A dimension row holds three heads: its own, its line's and its text's.
  Table(d, "Dims", s.Dims, s.DimCount, [&](const TJwwEntDim& x) {
    d.Head(x.Head);
    d.Line(x.Line);
    d.Text(x.Text);
  });
  Table(d, "Blks", s.Blks, s.BlkCount, [&](const TJwwEntBlk& b) {
    d.Head(b.Head);
    d("X", b.X)("Y", b.Y)("Name", b.Name);
  });
  Table(d, "Sl2s", s.Sl2s, s.Sl2Count, [&](const TJwwEntSl2& x) {
    d.Head(x.Head);
    d("LcEx", x.LcEx)("X1", x.X1)("Y1", x.Y1)("X2", x.X2)("Y2", x.Y2);
  });
  Table(d, "Sl3s", s.Sl3s, s.Sl3Count, [&](const TJwwEntSl3& x) {
    d.Head(x.Head);
    d("LcEx", x.LcEx)("X1", x.X1)("Y1", x.Y1)("X2", x.X2)("Y2", x.Y2)("X3", x.X3)("Y3", x.Y3);
  });
  Table(d, "Sl4s", s.Sl4s, s.Sl4Count, [&](const TJwwEntSl4& x) {
    d.Head(x.Head);
    d("LcEx", x.LcEx)("X1", x.X1)("Y1", x.Y1)("X2", x.X2)("Y2", x.Y2)("X3", x.X3)("Y3", x.Y3)(
        "X4", x.X4)("Y4", x.Y4);
  });
  // Serves both Scs and Ses, which share a record type; only the table name written before the
  // rows tells them apart.
  auto sc = [&](const TJwwEntSc& x) {
    d.Head(x.Head);
    d("LcEx", x.LcEx)("X", x.X)("Y", x.Y)("R", x.R)("Flat", x.Flat)("V5", x.V5)("V6", x.V6)(
        "V7", x.V7)("Code", x.Code);
  };
  Table(d, "Scs", s.Scs, s.ScCount, sc);
  Table(d, "Ses", s.Ses, s.SeCount, sc);
  // As sc, but the last field is R2 instead of Code.
  auto so = [&](const TJwwEntSo& x) {
    d.Head(x.Head);
    d("LcEx", x.LcEx)("X", x.X)("Y", x.Y)("R", x.R)("Flat", x.Flat)("V5", x.V5)("V6", x.V6)(
        "V7", x.V7)("R2", x.R2);
  };
  Table(d, "Sos", s.Sos, s.SoCount, so);
  Table(d, "Sgs", s.Sgs, s.SgCount, so);
  // Str() refers to a string inside d, which ends with this function; returning by value gives the
  // caller a copy.
  return d.Str();
}

}  // namespace store_dump
