// Inside the reader: the record rules that a tokenized line is applied to.
#pragma once

#include "jww/JwwGaibu.h"

// Record rules (header_records.cpp, entity_records.cpp). Each returns true
// when it applied the line. They take F(T[k]) of a whole token from R[k],
// so `t` must have been through JwwReadReals.
bool JwwHeaderRecord(const TJwwTokens& t);
bool JwwEntityRecord(const TJwwTokens& t);
// E14, the line segment, with its four numbers read.
void JwwSegmentRecord(double x1, double y1, double x2, double y2);
// True when no rule before E14 can take the line and E14 does: four tokens,
// the first beginning with a digit, a sign or a point. Such a line may go
// straight to JwwSegmentRecord with R[1] to R[4].
bool JwwPlainSegment(const TJwwTokens& t);
// True when T1 is the keyword of one of the entity rules E1 to E13, which
// no header rule takes: such a line may go straight to JwwEntityRecord.
bool JwwEntityKeyword(const TJwwTokens& t);
