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

#include "pow10_table.h"

// The wide type of the geometry. x86-64 g++ and MinGW-w64 both give long
// double a 64-bit mantissa; the check keeps a port from silently losing it.
using JwwWide = long double;
static_assert(sizeof(JwwWide) >= 10 && __LDBL_MANT_DIG__ == 64,
              "the geometry needs an extended-precision long double");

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

// The string without blanks, full-width blanks and control bytes; two-byte
// Shift-JIS characters are taken whole.
std::string StripBlanks(std::string_view text);
