// Inside the reader: the record rules that a tokenized line is applied to.
#pragma once

#include <cstdint>
#include <string_view>

#include "jww/JwwGaibu.h"

// Record rules (header_records.cpp, entity_records.cpp). Each returns true
// when it applied the line. They take F(T[k]) of a whole token from R[k],
// so `t` must have been through JwwReadReals.
bool JwwHeaderRecord(const TJwwTokens& t);
bool JwwEntityRecord(const TJwwTokens& t);
// E14 after "msg": the segment becomes the pending dimension's line.
void JwwDimSegment(double x1, double y1, double x2, double y2);
// E14, the line segment, with its four numbers read. Inline: it is the
// store's append of the common line, which the reader's segment loop then
// makes without a call.
inline void JwwSegmentRecord(double x1, double y1, double x2, double y2) {
  if (Jww.InMsg) {
    JwwDimSegment(x1, y1, x2, y2);
    return;
  }
  JwwNewLine(Jww.InPl ? Jww.PlCount : 0) = TJwwLineEnds{x1, y1, x2, y2};
}
// True when no rule before E14 can take the line and E14 does: four tokens,
// the first beginning with a digit, a sign or a point. Such a line may go
// straight to JwwSegmentRecord with R[1] to R[4].
bool JwwPlainSegment(const TJwwTokens& t);
// True when T1 is the keyword of one of the entity rules E1 to E13, which
// no header rule takes: such a line may go straight to JwwEntityRecord.
bool JwwEntityKeyword(const TJwwTokens& t);

// The entity rules with their numbers read, for a line whose tokens are
// known to be the keyword and these values: each stores what its token rule
// stores for that line (v from the first value on, that is R[2]).
// E1, ci x y r: v[0..2].
void JwwCircleValues(const double* v);
// E2, ci x y r ang1 ang2 flat tilt: v[0..6].
void JwwArcValues(const double* v);
// E3, a text of `kind` (JwwTextKind): v[0..3] and the text token T6.
void JwwTextValues(int32_t kind, const double* v, std::string_view str);
// The text kind of the keyword "c" and `second`, -1 for no text keyword.
int32_t JwwTextKind(char second);
// E4, pt x y: v[0..1].
void JwwPointValues(const double* v);
// E5, pt x y factor param code: v[0..3] and TextToInt(T6).
void JwwPointExValues(const double* v, int32_t code);
// E7 to E9, sl with 2, 3 or 4 corners: v[0 .. 2 * corners - 1].
void JwwSolidValues(const double* v, int corners);
// E10 to E13, "s" and `second` (c, e, o, g) with eight numbers: v[0..7]
// and T9, the last of them as a token. False for another second byte.
bool JwwCentredValues(char second, const double* v, std::string_view t9);
