// Inside the store writer: one stored entity of each kind with the
// attribute records it needs, through a writer.
#pragma once

#include <cstdint>

#include "jww/JwwGaibu.h"

// PlOpen is taken by reference, so the call can change the caller's variable; none of the other
// writers here has such a parameter. The default for w is evaluated anew at each call that leaves
// it out.
void JwwWriteLine(int32_t index, int32_t i, int32_t& PlOpen, int32_t OvLg, int32_t OvLy,
                  int32_t OvLc, int32_t OvLt, int32_t OvLw, TJwwWriter& w = JwwMainWriter());
void JwwWriteCircle(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                    int32_t OvLw, TJwwWriter& w = JwwMainWriter());
void JwwWriteArc(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                 int32_t OvLw, TJwwWriter& w = JwwMainWriter());
// Colour comes in as OvTextLc, followed by OvCc, where the circle takes OvLc and OvLt; all are
// int32_t, so a mixed-up order still compiles.
void JwwWriteText(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvTextLc, int32_t OvCc,
                  TJwwWriter& w = JwwMainWriter());
// There is no line type to pass: OvLw follows OvLc directly.
void JwwWritePoint(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLw,
                   TJwwWriter& w = JwwMainWriter());
void JwwWritePointEx(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLw,
                     TJwwWriter& w = JwwMainWriter());
// Takes the line's attribute overrides and then the text's, eight int32_t in a row with the index.
void JwwWriteDim(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                 int32_t OvLw, int32_t OvTextLc, int32_t OvCc, TJwwWriter& w = JwwMainWriter());
// OvLcEx stands in the fourth override's place, where circles and arcs take OvLt. The writers for
// three and four corners have no OvLw.
void JwwWriteSl2(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                 int32_t OvLw, TJwwWriter& w = JwwMainWriter());
void JwwWriteSl3(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                 TJwwWriter& w = JwwMainWriter());
void JwwWriteSl4(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                 TJwwWriter& w = JwwMainWriter());
void JwwWriteSc(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                TJwwWriter& w = JwwMainWriter());
// Unlike Sc, So and Sg, this one also takes OvLw, after OvLcEx.
void JwwWriteSe(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                int32_t OvLw, TJwwWriter& w = JwwMainWriter());
void JwwWriteSo(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                TJwwWriter& w = JwwMainWriter());
void JwwWriteSg(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                TJwwWriter& w = JwwMainWriter());
