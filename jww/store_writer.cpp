// The store writer: every stored entity back into the output list, in read
// order, each after the attribute records it needs.
//
// The per-kind writers pick each attribute (the caller's override, or the
// entity's own), emit the attribute records in a fixed order, then the flag
// records and the entity record. The line writer rebuilds the polyline
// brackets from the stored group numbers. Block inserts are not written back.
//
// The writer calls no platform code: whether Escape is down, and where to
// show progress, it asks through the interfaces its caller passes. Both are
// asked before entities 0, 100, 200 and so on.
#include "store_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jww/JwwGaibu.h"
#include "writer.h"

namespace {

bool InTable(int32_t index, int32_t count) {
  return index >= 0 && index < count;
}

int32_t PickLayer(int32_t ov, int32_t own) {
  return ov >= 0 && ov <= 15 ? ov : own;
}
int32_t Pick(int32_t ov, int32_t own) {
  return ov != -1 ? ov : own;
}

void OutLayers(TJwwWriter& w, const TJwwEntHead& head, int32_t OvLg, int32_t OvLy) {
  JwwOutLg(PickLayer(OvLg, head.Lg), w);
  JwwOutLy(PickLayer(OvLy, head.Ly), w);
}

// lc, lt and lw of lines, circles, arcs and the dimension line.
void OutPen(TJwwWriter& w, const TJwwEntHead& head, int32_t OvLc, int32_t OvLt, int32_t OvLw) {
  JwwOutLc(Pick(OvLc, head.Lc), 0, w);
  JwwOutLt(Pick(OvLt, head.Lt), 0, w);
  JwwOutLw(Pick(OvLw, head.Lw), w);
}

// Text style, cc and font of a text or of a dimension's value.
void OutTextStyle(TJwwWriter& w, const TJwwEntText& t, int32_t OvTextLc, int32_t OvCc) {
  if (OvTextLc == -1) {
    JwwOutCn(t.Cn, t.Head.Lc, 0, t.W, t.H, t.D, w);
  } else {
    JwwOutCn(0, OvTextLc, 0, t.W, t.H, t.D, w);
  }
  JwwOutCc(Pick(OvCc, t.Cc), w);
  JwwOutFont(t.Font, w);
}

// The colour of a solid: 10 is the extended colour.
void OutSolidColour(TJwwWriter& w, const TJwwEntHead& head, int32_t lcEx, int32_t OvLc,
                    int32_t OvLcEx) {
  if (OvLc == -1) {
    if (head.Lc == 10) {
      JwwOutLcEx(lcEx, w);
    } else {
      JwwOutLc(head.Lc, 0, w);
    }
  } else if (OvLc == 10) {
    JwwOutLcEx(OvLcEx, w);
  } else {
    JwwOutLc(OvLc, 0, w);
  }
}

// The flag records: most entities have none, and then no call is made.
inline void OutZ(int32_t bits, TJwwWriter& w) {
  if (bits != 0) JwwOutZ(bits, w);
}

// The solids that write only lg, ly, the colour and their flags.
template <class T>
const T* SolidHead(TJwwWriter& w, const JwwTable<T>& table, int32_t count, int32_t index,
                   int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx) {
  if (!InTable(index, count)) return nullptr;
  const T& e = table[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutSolidColour(w, e.Head, e.LcEx, OvLc, OvLcEx);
  OutZ(e.Head.Zf, w);
  return &e;
}

// "処理中(ESC:中断)：" i "／" total, UTF-8.
void ShowProgress(TJwwProgress& progress, int32_t done, int32_t total) {
  static constexpr char kHead[] =
      "\xE5\x87\xA6\xE7\x90\x86\xE4\xB8\xAD(ESC:\xE4\xB8\xAD\xE6\x96\xAD)\xEF\xBC\x9A";
  static constexpr char kSlash[] = "\xEF\xBC\x8F";
  char buf[sizeof kHead + sizeof kSlash + 24];
  std::size_t n = sizeof kHead - 1;
  std::memcpy(buf, kHead, n);
  n += JwwIntStr(done, buf + n);
  std::memcpy(buf + n, kSlash, sizeof kSlash - 1);
  n += sizeof kSlash - 1;
  n += JwwIntStr(total, buf + n);
  progress.SetText(std::string_view(buf, n));
}

// The caller's overrides, as JwwWriteAll takes them.
struct TOverrides {
  int32_t Lg, Ly, Lc, Lt, Lw, TextLc, Cc, LcEx;
};

}  // namespace

// --- The per-kind writers ---------------------------------------------------

namespace {

// The polyline bracket after line entry i of the read order: it stays open
// only for a next entry that is a line of the same polyline.
[[gnu::noinline]] void ClosePl(int32_t i, int32_t& PlOpen, TJwwWriter& w) {
  const TJwwStore& s = Jww;
  if (i >= 0 && i + 1 < s.RefCount) {
    const TJwwEntRef next = s.Refs[i + 1];
    if (next.Kind == JwwKindLine && InTable(next.Index, s.LineCount) &&
        s.Lines.Pl(next.Index) == PlOpen) {
      return;
    }
  }
  JwwOut(w, "#");
  PlOpen = 0;
}

// What a line writes after its lg, ly, lc, lt and lw. The line is `index`
// of the line table, with `head`, and entry i of the read order. Inline in
// the store writer's walk, most of whose entities are lines outside any
// polyline and without flags: their whole cost is then the record.
[[gnu::always_inline]] inline void LineRest(int32_t index, const TJwwEntHead& head, int32_t i,
                                            int32_t& PlOpen, TJwwWriter& w) {
  const TJwwStore& s = Jww;
  const int32_t pl = s.Lines.Pl(index);
  if (pl > 0 && pl != PlOpen) [[unlikely]] {
    JwwOut(w, "pl");
    PlOpen = pl;
  }
  OutZ(head.Zf, w);
  if (w.Out) {
    JwwOutLineEnds(s.Lines.Ends(index), *w.Out);
  }
  if (PlOpen > 0) [[unlikely]]
    ClosePl(i, PlOpen, w);
}
void CircleRest(const TJwwEntCircle& e, TJwwWriter& w) {
  OutZ(e.Head.Zf, w);
  if (w.Out) JwwOutCircle(e.X, e.Y, e.R, *w.Out);
}
void ArcRest(const TJwwEntArc& e, TJwwWriter& w) {
  OutZ(e.Head.Zf, w);
  if (w.Out) JwwOutArc(e.X, e.Y, e.R, e.Ang1, e.Ang2, e.Flat, e.Tilt, *w.Out);
}

}  // namespace

void JwwWriteLine(int32_t index, int32_t i, int32_t& PlOpen, int32_t OvLg, int32_t OvLy,
                  int32_t OvLc, int32_t OvLt, int32_t OvLw, TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.LineCount)) return;
  const TJwwEntHead& head = s.Lines.Head(index);
  OutLayers(w, head, OvLg, OvLy);
  OutPen(w, head, OvLc, OvLt, OvLw);
  LineRest(index, head, i, PlOpen, w);
}

void JwwWriteCircle(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                    int32_t OvLw, TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.CircleCount)) return;
  const TJwwEntCircle& e = s.Circles[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutPen(w, e.Head, OvLc, OvLt, OvLw);
  CircleRest(e, w);
}

void JwwWriteArc(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                 int32_t OvLw, TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.ArcCount)) return;
  const TJwwEntArc& e = s.Arcs[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutPen(w, e.Head, OvLc, OvLt, OvLw);
  ArcRest(e, w);
}

void JwwWriteText(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvTextLc, int32_t OvCc,
                  TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.TextCount)) return;
  const TJwwEntText& e = s.Texts[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutTextStyle(w, e, OvTextLc, OvCc);
  OutZ(e.Head.Zf, w);
  if (w.Out) JwwOutText(e.Kind, e.Str, e.X, e.Y, e.Dx, e.Dy, *w.Out);
}

void JwwWritePoint(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLw,
                   TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.PointCount)) return;
  const TJwwEntPoint& e = s.Points[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  JwwOutPn(Pick(OvLc, e.Head.Lc), 0, w);
  JwwOutLw(Pick(OvLw, e.Head.Lw), w);
  OutZ(e.Head.Zf, w);
  if (w.Out) JwwOutPoint(e.X, e.Y, *w.Out);
}

void JwwWritePointEx(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLw,
                     TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.PointExCount)) return;
  const TJwwEntPointEx& e = s.PointExs[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  JwwOutPn(Pick(OvLc, e.Head.Lc), 0, w);
  JwwOutLw(Pick(OvLw, e.Head.Lw), w);
  OutZ(e.Head.Zf, w);
  if (w.Out) JwwOutPointEx(e.Code, e.X, e.Y, e.Factor, e.Param, *w.Out);
}

void JwwWriteDim(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                 int32_t OvLw, int32_t OvTextLc, int32_t OvCc, TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.DimCount)) return;
  const TJwwEntDim& e = s.Dims[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutPen(w, e.Line.Head, OvLc, OvLt, OvLw);
  OutTextStyle(w, e.Text, OvTextLc, OvCc);
  OutZ(e.Head.Zf, w);
  if (w.Out)
    JwwOutDim(e.Text.Str, e.Line.X1, e.Line.Y1, e.Line.X2, e.Line.Y2, e.Text.X, e.Text.Y, e.Text.Dx,
              e.Text.Dy, *w.Out);
}

void JwwWriteSl2(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                 int32_t OvLw, TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.Sl2Count)) return;
  const TJwwEntSl2& e = s.Sl2s[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutSolidColour(w, e.Head, e.LcEx, OvLc, OvLcEx);
  JwwOutLw(Pick(OvLw, e.Head.Lw), w);
  OutZ(e.Head.Zf, w);
  if (w.Out) JwwOutSl2(e.X1, e.Y1, e.X2, e.Y2, *w.Out);
}

void JwwWriteSl3(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                 TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (const auto* e = SolidHead(w, s.Sl3s, s.Sl3Count, index, OvLg, OvLy, OvLc, OvLcEx);
      e && w.Out) {
    JwwOutSl3(e->X1, e->Y1, e->X2, e->Y2, e->X3, e->Y3, *w.Out);
  }
}

void JwwWriteSl4(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                 TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (const auto* e = SolidHead(w, s.Sl4s, s.Sl4Count, index, OvLg, OvLy, OvLc, OvLcEx);
      e && w.Out) {
    JwwOutSl4(e->X1, e->Y1, e->X2, e->Y2, e->X3, e->Y3, e->X4, e->Y4, *w.Out);
  }
}

void JwwWriteSc(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (const auto* e = SolidHead(w, s.Scs, s.ScCount, index, OvLg, OvLy, OvLc, OvLcEx); e && w.Out) {
    JwwOutSc(e->Code, e->X, e->Y, e->R, e->Flat, e->V5, e->V6, e->V7, *w.Out);
  }
}

void JwwWriteSe(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                int32_t OvLw, TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.SeCount)) return;
  const TJwwEntSe& e = s.Ses[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutSolidColour(w, e.Head, e.LcEx, OvLc, OvLcEx);
  JwwOutLw(Pick(OvLw, e.Head.Lw), w);
  OutZ(e.Head.Zf, w);
  if (w.Out) JwwOutSe(e.Code, e.X, e.Y, e.R, e.Flat, e.V5, e.V6, e.V7, *w.Out);
}

void JwwWriteSo(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (const auto* e = SolidHead(w, s.Sos, s.SoCount, index, OvLg, OvLy, OvLc, OvLcEx); e && w.Out) {
    JwwOutSo(e->X, e->Y, e->R, e->Flat, e->V5, e->V6, e->V7, e->R2, *w.Out);
  }
}

void JwwWriteSg(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (const auto* e = SolidHead(w, s.Sgs, s.SgCount, index, OvLg, OvLy, OvLc, OvLcEx); e && w.Out) {
    JwwOutSg(e->X, e->Y, e->R, e->Flat, e->V5, e->V6, e->V7, e->R2, *w.Out);
  }
}

namespace {

// The pen (lg, ly, lc, lt, lw) of the line, circle or arc written just
// before, if the entity before was one. A line, circle or arc with the same
// pen right after it asks the same five attribute records for the same
// values (the overrides are the same for the whole write), and asked again
// such a record changes nothing: it emits, sets its value and clears its
// flag only when the value or the flag asks for it, and lg's setting of ly's
// flag comes only with an lg that emits. Its records from "pl" on are all
// that it adds. This is most entities of a drawing.
//
// The five fields lie side by side in the head (Lg to Lw, 20 bytes), so the
// pen is kept as those bytes and compared in three words with one branch.
struct TPen {
  static constexpr std::size_t kAt = offsetof(TJwwEntHead, Lg);
  static_assert(offsetof(TJwwEntHead, Ly) == kAt + 4 && offsetof(TJwwEntHead, Lc) == kAt + 8 &&
                    offsetof(TJwwEntHead, Lt) == kAt + 12 && offsetof(TJwwEntHead, Lw) == kAt + 16,
                "lg, ly, lc, lt and lw side by side");
  bool Valid = false;
  uint64_t A = 0, B = 0;  // Lg Ly, Lc Lt
  uint32_t C = 0;         // Lw
  bool Same(const TJwwEntHead& h) const {
    uint64_t a, b;
    uint32_t c;
    const char* p = reinterpret_cast<const char*>(&h) + kAt;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    std::memcpy(&c, p + 16, 4);
    return Valid && ((a ^ A) | (b ^ B) | (c ^ C)) == 0;
  }
  void Set(const TJwwEntHead& h) {
    const char* p = reinterpret_cast<const char*>(&h) + kAt;
    Valid = true;
    std::memcpy(&A, p, 8);
    std::memcpy(&B, p + 8, 8);
    std::memcpy(&C, p + 16, 4);
  }
};

// The lg, ly, lc, lt and lw records of a line, circle or arc, as its
// JwwWrite... writes them, unless the pen is the one written just before.
// The comparison inline, the records out of line, so that the common case
// saves no registers.
[[gnu::noinline]] void OutNewPen(TJwwWriter& w, const TOverrides& ov, const TJwwEntHead& head,
                                 TPen& pen) {
  OutLayers(w, head, ov.Lg, ov.Ly);
  OutPen(w, head, ov.Lc, ov.Lt, ov.Lw);
  pen.Set(head);
}
inline void OutPenOnce(TJwwWriter& w, const TOverrides& ov, const TJwwEntHead& head, TPen& pen) {
  if (!pen.Same(head)) OutNewPen(w, ov, head, pen);
}

// Entity i of the read order.
void WriteEntity(TJwwWriter& w, const TOverrides& ov, int32_t i, int32_t& PlOpen, TPen& pen) {
  const TJwwStore& s = Jww;
  const TJwwEntRef ref = s.Refs[i];
  const int32_t x = ref.Index;
  switch (ref.Kind) {
    case JwwKindLine:
      if (InTable(x, s.LineCount)) {
        const TJwwEntHead& head = s.Lines.Head(x);
        OutPenOnce(w, ov, head, pen);
        LineRest(x, head, i, PlOpen, w);
      }
      return;
    case JwwKindCircle:
      if (InTable(x, s.CircleCount)) {
        const TJwwEntCircle& e = s.Circles[x];
        OutPenOnce(w, ov, e.Head, pen);
        CircleRest(e, w);
      }
      return;
    case JwwKindArc:
      if (InTable(x, s.ArcCount)) {
        const TJwwEntArc& e = s.Arcs[x];
        OutPenOnce(w, ov, e.Head, pen);
        ArcRest(e, w);
      }
      return;
    default:
      break;
  }
  pen.Valid = false;
  switch (ref.Kind) {
    case JwwKindText:
      JwwWriteText(x, ov.Lg, ov.Ly, ov.TextLc, ov.Cc, w);
      break;
    case JwwKindPoint:
      JwwWritePoint(x, ov.Lg, ov.Ly, ov.Lc, ov.Lw, w);
      break;
    case JwwKindPointEx:
      JwwWritePointEx(x, ov.Lg, ov.Ly, ov.Lc, ov.Lw, w);
      break;
    case JwwKindDim:
      JwwWriteDim(x, ov.Lg, ov.Ly, ov.Lc, ov.Lt, ov.Lw, ov.TextLc, ov.Cc, w);
      break;
    case JwwKindSl2:
      JwwWriteSl2(x, ov.Lg, ov.Ly, ov.Lc, ov.LcEx, ov.Lw, w);
      break;
    case JwwKindSl3:
      JwwWriteSl3(x, ov.Lg, ov.Ly, ov.Lc, ov.LcEx, w);
      break;
    case JwwKindSl4:
      JwwWriteSl4(x, ov.Lg, ov.Ly, ov.Lc, ov.LcEx, w);
      break;
    case JwwKindSc:
      JwwWriteSc(x, ov.Lg, ov.Ly, ov.Lc, ov.LcEx, w);
      break;
    case JwwKindSe:
      JwwWriteSe(x, ov.Lg, ov.Ly, ov.Lc, ov.LcEx, ov.Lw, w);
      break;
    case JwwKindSo:
      JwwWriteSo(x, ov.Lg, ov.Ly, ov.Lc, ov.LcEx, w);
      break;
    case JwwKindSg:
      JwwWriteSg(x, ov.Lg, ov.Ly, ov.Lc, ov.LcEx, w);
      break;
    default:
      break;  // block inserts and unknown kinds are not written back
  }
}

// The check before entity i (a multiple of 100): shows the progress and
// tells whether Escape is down.
bool StopAt(int32_t i, int32_t total, TJwwProgress* Progress, TJwwKeys* Keys) {
  if (Progress) ShowProgress(*Progress, i + 1, total);
  return Keys && Keys->EscapeDown();
}

}  // namespace

void JwwWriteAll(int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt, int32_t OvLw,
                 int32_t OvTextLc, int32_t OvCc, int32_t OvLcEx, TJwwProgress* Progress,
                 TJwwKeys* Keys) {
  TJwwStore& s = Jww;
  if (s.Bz) JwwOut("bz");
  const TOverrides ov{OvLg, OvLy, OvLc, OvLt, OvLw, OvTextLc, OvCc, OvLcEx};
  TJwwWriter& w = JwwMainWriter();
  int32_t PlOpen = 0;
  TPen pen;
  const int32_t total = s.RefCount;
  int32_t untilCheck = 0;  // entities before the next check: at 0, 100, 200, ...
  for (int32_t i = 0; i < total; ++i) {
    if (untilCheck == 0) {
      untilCheck = 100;
      if (StopAt(i, total, Progress, Keys)) {
        JwwClearOut();
        break;
      }
    }
    --untilCheck;
    WriteEntity(w, ov, i, PlOpen, pen);
  }
  // The host's layer group and layer again, also after a stop.
  JwwOutLg(s.DefLg);
  JwwOutLy(s.DefLy);
}
