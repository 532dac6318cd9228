// The extend-to-curve operation: keeps one endpoint of every line segment
// that reaches inside the curve and moves the other one along the segment's
// own line onto the curve, then writes the whole selection back.
#pragma once

#include <limits>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"

// The curve the segments are extended to: an ellipse with the semi-axis R
// along the tilt direction (radians) and K * R across it; a circle has K 1.
struct TExtendCurve {
  double Cx = 0, Cy = 0, R = 0, K = 1, Tilt = 0;
};

// The curve made ready for the segment rule: what the rule works out from
// the curve alone (the ellipse's turns and flatness, the limit R - 1e-8 in
// the wide type, the thresholds of the far-outside test and of the squares
// that settle the inside test away from the limit, whether the written-out
// circle routines apply), worked out once for all segments. The curve's own
// five values are those of Ellipse.
struct TPreparedCurve {
  TPreparedEllipse Ellipse;
  JwwWide Limit = 0;  // R - 1e-8: an endpoint inside is nearer than this
  // A squared offset above this lies outside (+inf: none); from the reach
  // |R| max(1, |K|) and the slack's scale reach + |Cx| + |Cy| (FarSquare).
  double FarSq = 0;
  // The circle without tilt: a squared offset below InSq lies inside by more
  // than 1e-8, one above OutSq (finite) does not; in between CircleDist
  // decides. 0 and +inf for any other curve.
  double InSq = 0, OutSq = std::numeric_limits<double>::infinity();
  // Any curve: a point with a squared offset of at most FarSq whose offset,
  // turned into the ellipse's frame in doubles (the cosine and sine of -Tilt
  // TurnC, TurnS, the cross axis times InvK, 1 / the flatness EllipticDist
  // divides by), has a square below EllInSq lies inside by more than 1e-8,
  // one above EllOutSq (finite) does not; in between EllipticDist decides.
  double TurnC = 1, TurnS = 0, InvK = 1;
  double EllInSq = 0, EllOutSq = std::numeric_limits<double>::infinity();
  bool Flat = false;    // K exactly 0: no inside, nothing changes
  bool Circle = false;  // K 1, tilt 0, all finite: CircleCross and CircleDist
};
TPreparedCurve PrepareCurve(const TExtendCurve& curve);

// The curve of the selection: the first arc or ellipse record, else the
// first circle record. False when the store holds neither. The second form
// gives it ready for the segment rule.
bool ExtendCurveOf(const TJwwStore& store, TExtendCurve& curve);
bool ExtendCurveOf(const TJwwStore& store, TPreparedCurve& curve);

// The segment rule for one segment. itemIndex 0 keeps the endpoint nearer
// the centre fixed, any other value the farther one. Returns true and
// changes the endpoints when the segment has an endpoint inside the curve
// (by more than 1e-8) and its line meets the curve; otherwise, and also
// when the curve is flat (K exactly 0) or the new endpoint would not be a
// finite number, the endpoints stay as they are and the result is false.
// The form with a plain curve prepares it on every call; the operation
// prepares once and uses the other, the tests and fuzzers call this one.
bool ExtendSegment(const TPreparedCurve& curve, int itemIndex, double& x1, double& y1, double& x2,
                   double& y2);
bool ExtendSegment(const TExtendCurve& curve, int itemIndex, double& x1, double& y1, double& x2,
                   double& y2);

// The same rule through the general geometry alone (LineEllipseCross and
// EllipticDist with the curve's five values, no far-outside test, no
// written-out circle, a cosine and sine for each turn): the oracle that the
// tests and the fuzzer hold ExtendSegment to, bit for bit. The operation
// never calls it; it is kept for them alone.
bool ExtendSegmentGeneral(const TExtendCurve& curve, int itemIndex, double& x1, double& y1,
                          double& x2, double& y2);

// The records that OK emits ahead of "hd": "bz" when the exchange file had
// it, then lg, ly, lc, lt and lw of the drawing's defaults (all five, since
// the attribute state was reset when the dialog was shown).
void ExtendLeadRecords();

// What OK does to the store loaded from the exchange file: "bz" when read,
// the five attribute records of the drawing's defaults, every line record
// changed by the segment rule, "hd", then the store writer. Keys may be null
// (the write cannot be stopped). With no arc, ellipse or circle in the
// selection nothing is emitted, so the exchange file receives "hq".
void ExtendToCurve(int itemIndex, TJwwKeys* keys);
