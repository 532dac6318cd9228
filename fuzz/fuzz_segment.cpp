// The segment rule of the extend operation against a plain reading of its
// steps, on one curve and one segment made from the input bytes:
//   1. the line through the segment meets the curve (LineEllipseCross), else
//      nothing changes;
//   2. an endpoint lies inside by more than 1e-8 (EllipticDist < R - 1e-8,
//      in the wide type), else nothing changes;
//   3. the endpoint to move is chosen by the plain distances from the centre
//      and the fixed side; it goes to the nearer meeting point, I1 on a tie;
// and, as the operation mends: a flat curve (K exactly 0) and an endpoint
// that would not be a finite number change nothing. The operation prepares
// the curve once and takes shortcuts (a segment far outside the curve, the
// inside test before the intersection and only the distances that decide
// it, written-out routines for a circle, one cosine and sine for both turns
// of a crossing where the library's trigonometry is symmetric, and there our
// own wide atan2, cosine and sine wherever the roundings to double they
// lead to are certain); the plain
// reading goes through the general routines, which take none of them. The
// results of the operation, and those of ExtendSegmentGeneral, must be the
// same to the last bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/extend.h"
#include "fuzz_checks.h"
#include "fuzz_target.h"
#include "geom/MyFunc.h"

namespace {

// Values from the input: raw bit patterns or plain drawing numbers, so that
// both the ordinary cases and the extreme ones come up.
class TReader {
 public:
  TReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  double Next() {
    std::uint8_t kind = Byte();
    if (kind & 1) {
      std::uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
      double v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    std::int32_t n = 0;
    for (int i = 0; i < 4; ++i)
      n = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 8 | Byte());
    static constexpr double kScale[] = {1, 10, 100, 1000, 1e4, 1e6, 1e9, 0.001};
    return n / kScale[(kind >> 1) & 7];
  }
  std::uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

bool Same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool RefSegment(const TExtendCurve& c, int itemIndex, double& x1, double& y1, double& x2,
                double& y2) {
  if (c.K == 0) return false;
  double ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
  if (LineEllipseCross(x1, y1, x2, y2, c.Cx, c.Cy, c.R, c.K, c.Tilt, ix1, iy1, ix2, iy2) == 0)
    return false;
  const double e1 = EllipticDist(x1, y1, c.Cx, c.Cy, c.K, c.Tilt);
  const double e2 = EllipticDist(x2, y2, c.Cx, c.Cy, c.K, c.Tilt);
  const JwwWide limit = static_cast<JwwWide>(c.R) - 1e-8L;
  if (!(e1 < limit || e2 < limit)) return false;
  const double d1 = PointDist(c.Cx, c.Cy, x1, y1);
  const double d2 = PointDist(c.Cx, c.Cy, x2, y2);
  const bool moveFirst = itemIndex == 0 ? d1 > d2 : !(d1 > d2);
  double& mx = moveFirst ? x1 : x2;
  double& my = moveFirst ? y1 : y2;
  double nx = ix1, ny = iy1;
  if (PointDist(mx, my, ix1, iy1) > PointDist(mx, my, ix2, iy2)) nx = ix2, ny = iy2;
  if (!std::isfinite(nx) || !std::isfinite(ny)) return false;
  mx = nx;
  my = ny;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TReader in(data, size);
  TExtendCurve c;
  c.Cx = in.Next();
  c.Cy = in.Next();
  c.R = in.Next();
  c.K = (in.Byte() & 1) ? 1 : in.Next();
  c.Tilt = (in.Byte() & 1) ? 0 : in.Next();
  const int item = in.Byte() & 1;
  const double x1 = in.Next(), y1 = in.Next(), x2 = in.Next(), y2 = in.Next();

  double a1 = x1, b1 = y1, a2 = x2, b2 = y2;
  const bool got = ExtendSegment(PrepareCurve(c), item, a1, b1, a2, b2);
  double r1 = x1, s1 = y1, r2 = x2, s2 = y2;
  const bool want = RefSegment(c, item, r1, s1, r2, s2);
  FUZZ_CHECK(
      got == want,
      got ? "a segment changed that the rule leaves" : "a segment left that the rule changes", "");
  FUZZ_CHECK(Same(a1, r1) && Same(b1, s1) && Same(a2, r2) && Same(b2, s2),
             "the segment's new endpoints differ from the rule's", "");
  double g1 = x1, h1 = y1, g2 = x2, h2 = y2;
  const bool general = ExtendSegmentGeneral(c, item, g1, h1, g2, h2);
  FUZZ_CHECK(general == want && Same(g1, r1) && Same(h1, s1) && Same(g2, r2) && Same(h2, s2),
             "ExtendSegmentGeneral differs from the rule", "");
  return 0;
}
