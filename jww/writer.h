// The record writers aimed at a writer of the caller's choosing.
//
// The public output routines of JwwGaibu.h compare against the drawing
// store's attribute fields and append to its output list. The store writer
// also formats chunks of entities on other threads, each against a private
// copy of the attribute fields and into a list of its own, and first walks
// the entities with no list at all to learn the attribute state at the start
// of every chunk. These overloads take that choice as their first argument;
// the public routines are them aimed at the store (JwwMainWriter).
#pragma once

#include <cstdint>
#include <string_view>

#include "JwwGaibu.h"

struct TJwwWriter {
  // The attribute fields last emitted (Lg, Ly, Lc, Lt, Lw, Cn, CnW, CnH,
  // CnD, CnC, Cc, Font, Pn, LcEx and AttrUnset) are read and set here; the
  // defaults and the tables are always the drawing store's.
  TJwwStore* State = nullptr;
  // Where the records go. Null: nothing is formatted or appended, only the
  // attribute fields change (the planning walk).
  JwwOutList* Out = nullptr;
  // Line records below this index are final (see TJwwLineGate).
  int32_t LinesFinal = INT32_MAX;
};

// The drawing store and its output list.
TJwwWriter& JwwMainWriter();

// One entry, cut as JwwOut cuts it.
inline void JwwOut(JwwOutList& out, std::string_view text) {
  out.Append(text.size() <= JwwMaxEntry ? text : text.substr(0, JwwCutLength(text)));
}
inline void JwwOut(TJwwWriter& w, std::string_view text) {
  if (w.Out) JwwOut(*w.Out, text);
}

// Attribute output records (attr_out.cpp).
void JwwOutLg(TJwwWriter& w, int32_t v);
void JwwOutLy(TJwwWriter& w, int32_t v);
void JwwOutLc(TJwwWriter& w, int32_t v, int32_t map);
void JwwOutLt(TJwwWriter& w, int32_t v, int32_t map);
void JwwOutLw(TJwwWriter& w, int32_t v);
void JwwOutCn(TJwwWriter& w, int32_t n, int32_t c, int32_t map, double wd, double h, double d);
void JwwOutCc(TJwwWriter& w, int32_t v);
void JwwOutFont(TJwwWriter& w, std::string_view name);
void JwwOutPn(TJwwWriter& w, int32_t v, int32_t map);
void JwwOutLcEx(TJwwWriter& w, int32_t v);
void JwwOutZ(TJwwWriter& w, int32_t bits);

// Entity output records (entity_out.cpp): only a writer with a list calls
// them.
void JwwOutLine(JwwOutList& out, double x1, double y1, double x2, double y2);
void JwwOutPoint(JwwOutList& out, double x, double y);
void JwwOutPointEx(JwwOutList& out, int32_t code, double x, double y, double factor, double param);
void JwwOutCircle(JwwOutList& out, double x, double y, double r);
void JwwOutArc(JwwOutList& out, double x, double y, double r, double ang1, double ang2, double flat,
               double tilt);
void JwwOutText(JwwOutList& out, int32_t kind, std::string_view text, double x, double y, double dx,
                double dy);
void JwwOutDim(JwwOutList& out, std::string_view text, double x1, double y1, double x2, double y2,
               double tx, double ty, double tdx, double tdy);
void JwwOutSl2(JwwOutList& out, double x1, double y1, double x2, double y2);
void JwwOutSl3(JwwOutList& out, double x1, double y1, double x2, double y2, double x3, double y3);
void JwwOutSl4(JwwOutList& out, double x1, double y1, double x2, double y2, double x3, double y3,
               double x4, double y4);
void JwwOutSc(JwwOutList& out, int32_t code, double x, double y, double r, double flat, double v5,
              double v6, double v7);
void JwwOutSe(JwwOutList& out, int32_t code, double x, double y, double r, double flat, double v5,
              double v6, double v7);
void JwwOutSo(JwwOutList& out, double x, double y, double r, double flat, double v5, double v6,
              double v7, double r2);
void JwwOutSg(JwwOutList& out, double x, double y, double r, double flat, double v5, double v6,
              double v7, double r2);

// How JwwWriteAll may use worker threads: `threads` workers (-1: as many as
// the machine offers, up to a few; 0: none) for stores of at least
// `fromEntities` entities, in chunks of `chunkEntities` (made a multiple of
// 100). For tests, which compare both ways; the defaults are (-1, 16384, 2000).
void JwwSetParallelWrite(int threads, int32_t fromEntities, int32_t chunkEntities = 2000);
