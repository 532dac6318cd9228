// Plane geometry in double precision, and the small text helpers that read
// numbers and tell whether a string holds anything visible.
//
// Arithmetic inside the routines is carried in extended precision
// (JwwWide, a 64-bit mantissa) and rounded to double where the routine says
// so. Angles are radians. No routine keeps state, throws or returns an
// infinity or NaN as an intersection: such a case counts as no intersection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "geom/pow10_table.h"

// The wide type of the geometry. x86-64 g++ and MinGW-w64 both give long
// double a 64-bit mantissa; the check keeps a port from silently losing it.
using JwwWide = long double;
static_assert(sizeof(JwwWide) >= 10 && __LDBL_MANT_DIG__ == 64,
              "the geometry needs an extended-precision long double");

// Whether the C library's wide sine is odd and its cosine even, bit for bit:
// sin(-a) == -sin(a) and cos(-a) == cos(a) for every a. Then the turn by -a
// is (c, -s) of the turn by a, and a routine that turns by both angles takes
// one cosine and sine for the two (the prepared and the circle routines
// below; the general ones keep a cosine and sine for each turn).
//
// True for the GNU C library on x86-64, whose wide sine, cosine and their
// combined form are software routines, odd and even by construction: the
// sign of the argument is split off before the reduction by pi/2 (the
// remainder of -a is minus that of a, its quadrant count negated), the
// kernels either evaluate odd and even polynomials of the argument or work
// on |a| and put the sign back last, and every step is a rounding to
// nearest, which is itself symmetric. The unit test of the geometry checks
// the identity over two million angles of the range the routines use,
// [-0, 2pi], and a few ulps around the library's thresholds. Elsewhere each
// turn keeps its own cosine and sine: the MinGW-w64 runtime leaves the wide
// sine and cosine to the processor's x87 instructions, whose symmetry no
// documentation promises (20 million angles agreed on one processor, which
// says nothing of the others).
//
// The same switch tells where the prepared and circle crossings first try
// our own wide atan2, cosine and sine (geom/wide_trig.h) and keep their
// results only where every rounding to double is certain to be the one
// the library's values give: that argument rests on glibc's error bound.
#if defined(__GLIBC__) && defined(__x86_64__)
inline constexpr bool kJwwOddTrig = true;
#else
inline constexpr bool kJwwOddTrig = false;
#endif

// The general routines. The operation itself calls only PointDist from
// here and the prepared and circle forms further down; the others (and the
// general LineEllipseCross and EllipticDist) stay as the library's routines
// and as the oracle that the tests and fuzzers hold those forms to.
double PointDist(double x1, double y1, double x2, double y2);
double VecAngle(double dx, double dy);
void RotatePoint(double x, double y, double cx, double cy, double angle, double& ox, double& oy);
double RotateX(double x, double y, double cx, double cy, double angle);
double RotateY(double x, double y, double cx, double cy, double angle);
double EllipticDist(double x, double y, double cx, double cy, double k, double tilt);
int LineCircleCross(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                    double& ix1, double& iy1, double& ix2, double& iy2);
int LineEllipseCross(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                     double k, double tilt, double& ix1, double& iy1, double& ix2, double& iy2);

// An ellipse made ready for many lines and points: what LineEllipseCross
// and EllipticDist work out from the ellipse alone (the cosine and sine of
// the tilt and of its negative, the flatness EllipticDist divides by, the
// degenerate radius and flatness), worked out once by PrepareEllipse with
// the same functions of the same arguments. The routines that take it give
// the results of the general ones, bit for bit. Change a field and it must
// be prepared again.
struct TPreparedEllipse {
  double Cx = 0, Cy = 0, R = 0, K = 1, Tilt = 0;
  JwwWide IntoC = 1, IntoS = 0;  // cos and sin of -Tilt: into the ellipse's frame
  JwwWide BackC = 1, BackS = 0;  // cos and sin of Tilt: back out of it
  JwwWide DistK = 1;             // K, but at least 1e-8 (EllipticDist)
  bool NoCross = true;           // |R| < 1e-8, R NaN or K exactly 0: no line meets it
};
TPreparedEllipse PrepareEllipse(double cx, double cy, double r, double k, double tilt);

// LineEllipseCross(x1, y1, x2, y2, e.Cx, e.Cy, e.R, e.K, e.Tilt, ...), with
// its degenerate cases and results.
int LineEllipseCross(const TPreparedEllipse& e, double x1, double y1, double x2, double y2,
                     double& ix1, double& iy1, double& ix2, double& iy2);
// EllipticDist(x, y, e.Cx, e.Cy, e.K, e.Tilt).
double EllipticDist(const TPreparedEllipse& e, double x, double y);

// The circle (cx, cy, r) as the ellipse of flatness 1 and tilt 0:
// LineEllipseCross and EllipticDist for those values with their arithmetic
// written out, without the turns by an angle of zero.
//
// Finite arguments only (every coordinate, the centre and r): the caller
// sends anything else to the general routines. For such arguments:
// - CircleCross gives the count of LineEllipseCross(..., r, 1, 0, ...) and,
//   when the count is not 0, its four results bit for bit; with count 0
//   (|r| < 1e-8, a line that misses, an intersection beyond the double
//   range) the results are left as the caller passed them, where the
//   general routine would set them to P1 and P2.
// - CircleDist gives EllipticDist(x, y, cx, cy, 1, 0) bit for bit.
int CircleCross(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                double& ix1, double& iy1, double& ix2, double& iy2);
double CircleDist(double x, double y, double cx, double cy);

// Numbers read from the exchange file: strict syntax, 0 for an empty or
// malformed text, no locale.
int32_t TextToInt(std::string_view text);
double TextToFloat(std::string_view text);

// What TextToFloat gives a decimal of 1 to 15 digits, read as the integer
// m, with `scale` (0 to 15) of them after the point and a minus when
// `negative`: m and 10^scale are exact doubles, so one division rounds
// the true value. For readers that have gathered the digits already.
inline double ShortDecimalValue(bool negative, std::uint64_t m, std::size_t scale) {
  if (m == 0) return negative ? -0.0 : 0.0;
  const double x =
      scale == 0 ? static_cast<double>(m) : static_cast<double>(m) / kPow10Exact[scale];
  return negative ? -x : x;
}

// Eight digit values (0..9), one per byte with the first in the lowest
// byte, as the number they write: each step joins neighbouring lanes, the
// first times 10, 100, 10^4 plus the next. For readers that look at the
// digits of a number eight bytes at a time.
constexpr std::uint64_t EightDigits(std::uint64_t lanes) {
  lanes = (lanes * 10 + (lanes >> 8)) & 0x00FF00FF00FF00FFu;
  lanes = (lanes * 100 + (lanes >> 16)) & 0x0000FFFF0000FFFFu;
  return (lanes * 10000 + (lanes >> 32)) & 0xFFFFFFFFu;
}

// The string without blanks, full-width blanks and control bytes; two-byte
// Shift-JIS characters are taken whole.
std::string StripBlanks(std::string_view text);

// A Shift-JIS lead byte: it and the byte after it are one character.
constexpr bool IsLeadByte(unsigned char ch) {
  return (ch >= 0x80 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFD);
}
