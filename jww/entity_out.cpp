// Entity output records: lines and polyline brackets, points, circles and
// arcs, texts and dimensions, and the solids.
//
// Each routine writes its values in the order in which the reader takes them
// back, so a record read and written unchanged comes out the same with its
// numbers re-formatted. A degenerate entity (tolerance JwwCoordEps) gives no
// record; whatever the caller emitted before it stays. Records are put
// together in place in the output list's block (see Record): nothing is
// allocated or copied per record.
#include <cmath>
#include <cstring>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "number_format.h"
#include "writer.h"

namespace {

// One record under construction, written straight into the output list
// (JwwOutList::Open and Commit): nothing between the record's first byte and
// its place in the file is copied. Nine values of at most 32 bytes each plus
// a keyword fit with room to spare; an entry longer than 255 bytes, which no
// record reaches, would be cut as JwwOut cuts it. A record is put together
// and committed before anything else is appended.
class Record {
 public:
  static constexpr std::size_t kMax = 16 + 9 * 34;
  static_assert(kMax <= JwwOutList::kMaxOpen);

  explicit Record(JwwOutList& out, std::string_view key = {}) : out_(out), p_(out.Open(kMax)) {
    if (!key.empty()) std::memcpy(p_, key.data(), key.size());
    n_ = key.size();
  }
  // The reals of a record, all at once (JwwPutFloats); the scratch bytes
  // past the last one lie inside kMax.
  template <std::size_t N>
  Record& Nums(const double (&v)[N]) {
    static_assert(N <= kJwwPutFloatsMax);
    Sep();
    n_ += JwwPutFloatsOf<N>(v, p_ + n_);
    return *this;
  }
  Record& Int(int32_t v) {
    Sep();
    n_ += JwwIntStr(v, p_ + n_);
    return *this;
  }
  // Ends a text header: a blank and the double quote that puts the string,
  // the next entry, on the same line of the file.
  Record& Quote() {
    p_[n_++] = ' ';
    p_[n_++] = '"';
    return *this;
  }
  // Commits a record of keyword, numbers and integers. The longest is
  // 2 + 9 * 23 bytes (a number's text is at most 22 bytes, as in
  // "-1.23456789012345E-100", an integer's 11), below the 255-byte cut, and
  // it ends in a digit: no cut and no join.
  void Out() { out_.CommitPlain(n_); }
  // Commits a text header, which ends in the double quote of Quote.
  void OutQuoted() { out_.Commit(n_); }

 private:
  void Sep() {
    if (n_ > 0) p_[n_++] = ' ';
  }
  JwwOutList& out_;
  char* p_;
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
    if (IsLeadByte(ch)) {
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
  Record(out, key).Nums({x, y, r, flat, v5, v6, v7}).Int(code).Out();
}

bool SolidROk(double r, double flat) {
  return r > JwwCoordEps && !Tiny(flat);
}

void OutSolidR2(JwwOutList& out, std::string_view key, double x, double y, double r, double flat,
                double v5, double v6, double v7, double r2) {
  if (!SolidROk(r, flat) || !(r2 > JwwCoordEps) || !(r2 < r - JwwCoordEps)) return;
  Record(out, key).Nums({x, y, r, flat, v5, v6, v7, r2}).Out();
}

}  // namespace

// ---------------------------------------------------------------------------
// Lines, points, circles, arcs

void JwwOutLine(double x1, double y1, double x2, double y2, JwwOutList& out) {
  if (Coincide(x1, y1, x2, y2)) return;
  Record(out).Nums({x1, y1, x2, y2}).Out();
}

void JwwOutLineEnds(const TJwwLineEnds& e, JwwOutList& out) {
  if (Coincide(e.X1, e.Y1, e.X2, e.Y2)) return;
  static_assert(sizeof(TJwwLineEnds) == 4 * sizeof(double), "the four ends side by side");
  double v[4];
  std::memcpy(v, &e, sizeof v);
  Record(out).Nums(v).Out();
}

void JwwOutPl() {
  JwwOut("pl");
}

void JwwOutPlEnd() {
  JwwOut("#");
}

void JwwOutPoint(double x, double y, JwwOutList& out) {
  Record(out, "pt").Nums({x, y}).Out();
}

void JwwOutPointEx(int32_t code, double x, double y, double factor, double param, JwwOutList& out) {
  if (code < -7 || code > 11) code = -3;
  if (Tiny(factor)) factor = 1;
  Record(out, "pt").Nums({x, y, factor, param}).Int(code).Out();
}

void JwwOutCircle(double x, double y, double r, JwwOutList& out) {
  if (!(r > JwwCoordEps)) return;
  Record(out, "ci").Nums({x, y, r}).Out();
}

void JwwOutArc(double x, double y, double r, double ang1, double ang2, double flat, double tilt,
               JwwOutList& out) {
  if (!(r > JwwCoordEps) || Tiny(flat)) return;
  Record(out, "ci").Nums({x, y, r, ang1, ang2, flat, tilt}).Out();
}

// ---------------------------------------------------------------------------
// Texts and dimensions

void JwwOutText(int32_t kind, std::string_view text, double x, double y, double dx, double dy,
                JwwOutList& out) {
  if (Tiny(dx) && Tiny(dy)) return;
  if (Blank(text)) return;
  Record(out, TextKeyword(kind)).Nums({x, y, dx, dy}).Quote().OutQuoted();
  JwwOut(out, text);
}

void JwwOutDim(std::string_view text, double x1, double y1, double x2, double y2, double tx,
               double ty, double tdx, double tdy, JwwOutList& out) {
  if (Coincide(x1, y1, x2, y2)) return;
  if (Tiny(tdx) && Tiny(tdy)) return;
  JwwOut(out, "msg");
  Record(out).Nums({x1, y1, x2, y2}).Out();
  Record(out, "cs").Nums({tx, ty, tdx, tdy}).Quote().OutQuoted();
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
  Record(out, "sl").Nums({x1, y1, x2, y2}).Out();
}

void JwwOutSl3(double x1, double y1, double x2, double y2, double x3, double y3, JwwOutList& out) {
  if (Coincide(x1, y1, x2, y2) || Coincide(x2, y2, x3, y3) || Coincide(x3, y3, x1, y1)) return;
  Record(out, "sl").Nums({x1, y1, x2, y2, x3, y3}).Out();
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
  Record(out, "sl").Nums({x1, y1, x2, y2, x3, y3, x4, y4}).Out();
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
