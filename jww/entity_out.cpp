// Entity output records: lines and polyline brackets, points, circles and
// arcs, texts and dimensions, and the solids.
//
// Each routine writes its values in the order in which the reader takes them
// back, so a record read and written unchanged comes out the same with its
// numbers re-formatted. A degenerate entity (tolerance JwwCoordEps) gives no
// record; whatever the caller emitted before it stays. Records are built in a
// stack buffer and appended with one JwwOut call: nothing is allocated per
// record.
#include <cmath>
#include <cstring>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "writer.h"

namespace {

// One record under construction. Nine values of at most 32 bytes each plus a
// keyword fit with room to spare.
class Record {
 public:
  explicit Record(std::string_view key) {
    std::memcpy(buf_, key.data(), key.size());
    n_ = key.size();
  }
  Record() = default;
  Record& Num(double v) {
    Sep();
    n_ += JwwFloatStr(v, buf_ + n_);
    return *this;
  }
  Record& Int(int32_t v) {
    Sep();
    n_ += JwwIntStr(v, buf_ + n_);
    return *this;
  }
  // Ends a text header: a blank and the double quote that puts the string,
  // the next entry, on the same line of the file.
  Record& Quote() {
    buf_[n_++] = ' ';
    buf_[n_++] = '"';
    return *this;
  }
  std::string_view View() const { return {buf_, n_}; }
  void Out(JwwOutList& out) const { JwwOut(out, View()); }

 private:
  void Sep() {
    if (n_ > 0) buf_[n_++] = ' ';
  }
  char buf_[16 + 9 * 34];
  std::size_t n_ = 0;
};

bool Near(double a, double b) {
  return std::fabs(a - b) < JwwCoordEps;
}
bool Coincide(double xa, double ya, double xb, double yb) {
  return Near(xa, xb) && Near(ya, yb);
}
bool Tiny(double v) {
  return std::fabs(v) <= JwwCoordEps;
}

// The keyword of a text kind code; unknown codes are written as "ch".
std::string_view TextKeyword(int32_t kind) {
  static constexpr std::string_view kKeys[10] = {"ch", "cv", "cs", "cr", "co",
                                                 "cp", "ct", "ck", "cz", "c2"};
  return kind >= 0 && kind < 10 ? kKeys[kind] : kKeys[0];
}

// True when the string holds nothing visible: StripBlanks of it is empty.
// Scanned in place with the same rules, stopping at the first visible byte,
// so that testing a text costs no copy.
bool Blank(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if ((ch >= 0x80 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFD)) {
      if (i + 1 == n) return false;  // a lone lead byte is kept
      if (ch != 0x81 || static_cast<unsigned char>(text[i + 1]) != 0x40) return false;
      ++i;  // the full-width blank
    } else if (ch > 0x20) {
      return false;
    }
  }
  return true;
}

void OutSolidC(JwwOutList& out, std::string_view key, int32_t code, double x, double y, double r,
               double flat, double v5, double v6, double v7) {
  Record(key).Num(x).Num(y).Num(r).Num(flat).Num(v5).Num(v6).Num(v7).Int(code).Out(out);
}

bool SolidROk(double r, double flat) {
  return r > JwwCoordEps && !Tiny(flat);
}

void OutSolidR2(JwwOutList& out, std::string_view key, double x, double y, double r, double flat,
                double v5, double v6, double v7, double r2) {
  if (!SolidROk(r, flat) || !(r2 > JwwCoordEps) || !(r2 < r - JwwCoordEps)) return;
  Record(key).Num(x).Num(y).Num(r).Num(flat).Num(v5).Num(v6).Num(v7).Num(r2).Out(out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lines, points, circles, arcs

void JwwOutLine(double x1, double y1, double x2, double y2, JwwOutList& out) {
  if (Coincide(x1, y1, x2, y2)) return;
  Record().Num(x1).Num(y1).Num(x2).Num(y2).Out(out);
}

void JwwOutPl() {
  JwwOut("pl");
}

void JwwOutPlEnd() {
  JwwOut("#");
}

void JwwOutPoint(double x, double y, JwwOutList& out) {
  Record("pt").Num(x).Num(y).Out(out);
}

void JwwOutPointEx(int32_t code, double x, double y, double factor, double param, JwwOutList& out) {
  if (code < -7 || code > 11) code = -3;
  if (Tiny(factor)) factor = 1;
  Record("pt").Num(x).Num(y).Num(factor).Num(param).Int(code).Out(out);
}

void JwwOutCircle(double x, double y, double r, JwwOutList& out) {
  if (!(r > JwwCoordEps)) return;
  Record("ci").Num(x).Num(y).Num(r).Out(out);
}

void JwwOutArc(double x, double y, double r, double ang1, double ang2, double flat, double tilt,
               JwwOutList& out) {
  if (!(r > JwwCoordEps) || Tiny(flat)) return;
  Record("ci").Num(x).Num(y).Num(r).Num(ang1).Num(ang2).Num(flat).Num(tilt).Out(out);
}

// ---------------------------------------------------------------------------
// Texts and dimensions

void JwwOutText(int32_t kind, std::string_view text, double x, double y, double dx, double dy,
                JwwOutList& out) {
  if (Tiny(dx) && Tiny(dy)) return;
  if (Blank(text)) return;
  Record(TextKeyword(kind)).Num(x).Num(y).Num(dx).Num(dy).Quote().Out(out);
  JwwOut(out, text);
}

void JwwOutDim(std::string_view text, double x1, double y1, double x2, double y2, double tx,
               double ty, double tdx, double tdy, JwwOutList& out) {
  if (Coincide(x1, y1, x2, y2)) return;
  if (Tiny(tdx) && Tiny(tdy)) return;
  JwwOut(out, "msg");
  Record().Num(x1).Num(y1).Num(x2).Num(y2).Out(out);
  Record("cs").Num(tx).Num(ty).Num(tdx).Num(tdy).Quote().Out(out);
  if (!Blank(text)) {
    JwwOut(out, text);
    return;
  }
  // A blank value shows the measured length, rounded half up to 1e-8.
  const double d = PointDist(x1, y1, x2, y2);
  const double v = std::floor(d / 1e-8 + 0.5) * 1e-8;
  char buf[40];
  JwwOut(out, std::string_view(buf, JwwFloatStr(v, buf)));
}

// ---------------------------------------------------------------------------
// Solids

void JwwOutSl2(double x1, double y1, double x2, double y2, JwwOutList& out) {
  if (Coincide(x1, y1, x2, y2)) return;
  Record("sl").Num(x1).Num(y1).Num(x2).Num(y2).Out(out);
}

void JwwOutSl3(double x1, double y1, double x2, double y2, double x3, double y3, JwwOutList& out) {
  if (Coincide(x1, y1, x2, y2) || Coincide(x2, y2, x3, y3) || Coincide(x3, y3, x1, y1)) return;
  Record("sl").Num(x1).Num(y1).Num(x2).Num(y2).Num(x3).Num(y3).Out(out);
}

void JwwOutSl4(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
               double y4, JwwOutList& out) {
  // A neighbouring pair merges into one corner; coincident opposite corners
  // drop the solid.
  if (Coincide(x1, y1, x2, y2)) return JwwOutSl3(x1, y1, x3, y3, x4, y4, out);
  if (Coincide(x1, y1, x3, y3)) return;
  if (Coincide(x1, y1, x4, y4)) return JwwOutSl3(x1, y1, x2, y2, x3, y3, out);
  if (Coincide(x2, y2, x3, y3)) return JwwOutSl3(x1, y1, x2, y2, x4, y4, out);
  if (Coincide(x2, y2, x4, y4)) return;
  if (Coincide(x3, y3, x4, y4)) return JwwOutSl3(x1, y1, x2, y2, x3, y3, out);
  Record("sl").Num(x1).Num(y1).Num(x2).Num(y2).Num(x3).Num(y3).Num(x4).Num(y4).Out(out);
}

void JwwOutSc(int32_t code, double x, double y, double r, double flat, double v5, double v6,
              double v7, JwwOutList& out) {
  if (!SolidROk(r, flat)) return;
  if (code != 100 && code != 5 && code != 0 && code != -1) return;
  OutSolidC(out, "sc", code, x, y, r, flat, v5, v6, v7);
}

void JwwOutSe(int32_t code, double x, double y, double r, double flat, double v5, double v6,
              double v7, JwwOutList& out) {
  if (!SolidROk(r, flat)) return;
  if (code != 100 && code != 0) return;
  OutSolidC(out, "se", code, x, y, r, flat, v5, v6, v7);
}

void JwwOutSo(double x, double y, double r, double flat, double v5, double v6, double v7, double r2,
              JwwOutList& out) {
  OutSolidR2(out, "so", x, y, r, flat, v5, v6, v7, r2);
}

void JwwOutSg(double x, double y, double r, double flat, double v5, double v6, double v7, double r2,
              JwwOutList& out) {
  OutSolidR2(out, "sg", x, y, r, flat, v5, v6, v7, r2);
}
