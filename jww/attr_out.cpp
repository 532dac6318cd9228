// Attribute output records: layer group, layer, colour, line type, width,
// text style, "cc", font, point colour, extended colour and the z flags.
//
// The writer's attribute state (a TJwwAttrs: the store's own, or another
// one: see TJwwWriter) holds the value last emitted; a record is
// appended only when its value changes or its AttrUnset flag asks for it, so
// a run of entities with the same attributes costs no output. The defaults
// are always the store's. A keyword-and-number record is written in place
// in the list's block; the others are built in a stack buffer and appended
// with one JwwOut call. A writer without a list only updates the fields.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "jww/JwwGaibu.h"
#include "writer.h"

namespace {

// Appends keyword + number (decimal or hexadecimal) as one entry, written
// straight into the list (at most 2 + 11 bytes). Kept out of line, and
// called last, after the state is updated: most calls of a writer emit
// nothing, and then they return before saving any register.
[[gnu::noinline]] void OutKeyInt(TJwwWriter& w, const char (&key)[3], int32_t v, bool hex) {
  if (!w.Out) return;
  char* p = w.Out->Open(16);
  p[0] = key[0];
  p[1] = key[1];
  // A keyword and a number end in a digit, far below the cut.
  w.Out->CommitPlain(2 + (hex ? JwwHexStr(v, p + 2) : JwwIntStr(v, p + 2)));
}

void OutFontRecord(JwwOutList& out, std::string_view name) {
  // cn"$NAME: the double quote makes the reader keep the rest of the line,
  // blanks included, as the name. The entry is cut at JwwMaxEntry bytes, so
  // a few bytes beyond that are all the buffer needs.
  char buf[JwwMaxEntry + 8];
  std::memcpy(buf, "cn\"$", 4);
  const std::size_t take = std::min(name.size(), sizeof buf - 4);
  std::memcpy(buf + 4, name.data(), take);
  const std::string_view entry(buf, 4 + take);
  JwwOut(out, entry);
  // The file writer joins an entry that ends in a double quote with the next
  // one. A name ending in a double quote (the reader turns cn"$abc" into the
  // name abc") would swallow the following record into the font line; an
  // empty entry after it keeps the font record a line of its own.
  const std::size_t cut = JwwCutLength(entry);
  if (cut > 0 && entry[cut - 1] == '"') JwwOut(out, std::string_view());
}

// cn0 W H D C: the free text style with its four values.
[[gnu::noinline]] void OutFreeStyle(TJwwWriter& w, double wd, double h, double d, int32_t c) {
  if (!w.Out) return;
  char buf[4 + 4 * 33];
  std::memcpy(buf, "cn0 ", 4);
  std::size_t p = 4;
  p += JwwFloatStr(wd, buf + p);
  buf[p++] = ' ';
  p += JwwFloatStr(h, buf + p);
  buf[p++] = ' ';
  p += JwwFloatStr(d, buf + p);
  buf[p++] = ' ';
  p += JwwIntStr(c, buf + p);
  JwwOut(*w.Out, std::string_view(buf, p));
}

}  // namespace

int32_t JwwMapLc(int32_t n) {
  if (n <= 0) return Jww.DefLc;
  if (n <= 9) return n;
  return n > INT32_MAX - 91 ? INT32_MAX : n + 91;
}

int32_t JwwMapLt(int32_t n) {
  if (n <= 0) return Jww.DefLt;
  if (n <= 9) return n;
  if (n <= 18) return n + 1;
  return n > INT32_MAX - 12 ? INT32_MAX : n + 12;
}

void JwwOutLg(int32_t v, TJwwWriter& w) {
  TJwwAttrs& s = *w.State;
  if (!s.AttrUnset[JwwAttrLg] && v == s.Lg) return;
  s.Lg = v;
  s.AttrUnset[JwwAttrLg] = false;
  // The host takes a layer within the current group: a new group needs its
  // layer record again.
  s.AttrUnset[JwwAttrLy] = true;
  OutKeyInt(w, "lg", v, true);
}

void JwwOutLy(int32_t v, TJwwWriter& w) {
  TJwwAttrs& s = *w.State;
  if (!s.AttrUnset[JwwAttrLy] && v == s.Ly) return;
  s.Ly = v;
  s.AttrUnset[JwwAttrLy] = false;
  OutKeyInt(w, "ly", v, true);
}

void JwwOutLc(int32_t v, int32_t map, TJwwWriter& w) {
  TJwwAttrs& s = *w.State;
  if (map == 1) v = JwwMapLc(v);
  if (!s.AttrUnset[JwwAttrLc] && v == s.Lc) return;
  s.Lc = v;
  s.AttrUnset[JwwAttrLc] = false;
  // Any lc record, the bare "lc10" included, leaves the extended colour as
  // the host last received it.
  s.AttrUnset[JwwAttrLc10] = false;
  OutKeyInt(w, "lc", v, false);
}

void JwwOutLt(int32_t v, int32_t map, TJwwWriter& w) {
  TJwwAttrs& s = *w.State;
  if (map == 1) v = JwwMapLt(v);
  if (!s.AttrUnset[JwwAttrLt] && v == s.Lt) return;
  s.Lt = v;
  s.AttrUnset[JwwAttrLt] = false;
  OutKeyInt(w, "lt", v, false);
}

void JwwOutLw(int32_t v, TJwwWriter& w) {
  TJwwAttrs& s = *w.State;
  if (v == -1) v = Jww.DefLw;
  if (v < 0 || v > 30000) v = 0;
  if (!s.AttrUnset[JwwAttrLw] && v == s.Lw) return;
  s.Lw = v;
  s.AttrUnset[JwwAttrLw] = false;
  OutKeyInt(w, "lw", v, false);
}

void JwwOutCn(int32_t n, int32_t c, int32_t map, double wd, double h, double d, TJwwWriter& w) {
  TJwwAttrs& s = *w.State;
  if (map == 1) c = JwwMapLc(c);
  if (n < 0 || n > 10) {
    n = Jww.DefCn;
    if (Jww.DefCn == 0) {
      wd = Jww.DefCnW;
      h = Jww.DefCnH;
      d = Jww.DefCnD;
      c = Jww.DefCnC;
    }
  }
  const bool sizeChanged = wd != s.CnW || h != s.CnH || d != s.CnD || c != s.CnC;
  if (!s.AttrUnset[JwwAttrCn] && n == s.Cn && (n != 0 || !sizeChanged)) return;
  s.Cn = n;
  s.AttrUnset[JwwAttrCn] = false;
  if (n != 0) {
    OutKeyInt(w, "cn", n, false);
    return;
  }
  s.CnW = wd;
  s.CnH = h;
  s.CnD = d;
  s.CnC = c;
  OutFreeStyle(w, wd, h, d, c);
}

void JwwOutCc(int32_t v, TJwwWriter& w) {
  TJwwAttrs& s = *w.State;
  if (v < 0 || v > 8) v = 0;
  if (!s.AttrUnset[JwwAttrCc] && v == s.Cc) return;
  s.Cc = v;
  s.AttrUnset[JwwAttrCc] = false;
  OutKeyInt(w, "cc", v, false);
}

void JwwOutFont(std::string_view name, TJwwWriter& w) {
  TJwwAttrs& s = *w.State;
  if (name.empty() || name == "<>") name = Jww.DefFont;
  if (!s.AttrUnset[JwwAttrFont] && name == s.Font) return;
  if (w.Out) OutFontRecord(*w.Out, name);
  s.Font.assign(name);
  s.AttrUnset[JwwAttrFont] = false;
}

void JwwOutPn(int32_t v, int32_t map, TJwwWriter& w) {
  TJwwAttrs& s = *w.State;
  if (map == 1) v = JwwMapLc(v);
  if (!s.AttrUnset[JwwAttrPn] && v == s.Pn) return;
  s.Pn = v;
  s.AttrUnset[JwwAttrPn] = false;
  OutKeyInt(w, "pn", v, false);
}

void JwwOutLcEx(int32_t v, TJwwWriter& w) {
  TJwwAttrs& s = *w.State;
  if (v < 0 || v > 16777215) v = 0;
  if (!s.AttrUnset[JwwAttrLc] && s.Lc == 10 && !s.AttrUnset[JwwAttrLc10] && v == s.LcEx) return;
  char buf[16];
  std::memcpy(buf, "lc10 ", 5);
  const std::size_t n = 5 + JwwIntStr(v, buf + 5);
  JwwOut(w, std::string_view(buf, n));
  s.LcEx = v;
  s.AttrUnset[JwwAttrLc10] = false;
  s.Lc = 10;
  s.AttrUnset[JwwAttrLc] = false;
}

void JwwOutZ(int32_t bits, TJwwWriter& w) {
  if (bits == 0 || !w.Out) return;
  if (bits & 1) JwwOut(*w.Out, "z1");
  if (bits & 2) JwwOut(*w.Out, "z2");
  if (bits & 4) JwwOut(*w.Out, "z3");
  if ((bits & 8) && !(bits & 16)) JwwOut(*w.Out, "z4");
  if (bits & 16) JwwOut(*w.Out, "z5");
}

// ---------------------------------------------------------------------------

namespace {
// The store and its list, as the writers' default; never changed.
constinit TJwwWriter MainWriter{&Jww, &Jww.Out};
}  // namespace

TJwwWriter& JwwMainWriter() {
  return MainWriter;
}
