// The store writer: every stored entity back into the output list, in read
// order, each after the attribute records it needs.
//
// The per-kind writers pick each attribute (the caller's override, or the
// entity's own), emit the attribute records in a fixed order, then the flag
// records and the entity record. The line writer rebuilds the polyline
// brackets from the stored group numbers. Block inserts are not written back.
//
// The writer calls no platform code: whether Escape is down, and where to
// show progress, it asks through the interfaces its caller passes.
#include <cstdint>
#include <cstring>

#include "JwwGaibu.h"

namespace {

// Line records below this index are final; the ones above may still be
// changing on another thread (TJwwStore::LineGate). Only the writer's
// thread reads or sets it.
int32_t LinesFinal = INT32_MAX;

// Waits, through the gate, until Lines[index] is final. One call per chunk
// of records: the gate's answer covers every record below it.
inline void WaitForLine(int32_t index) {
  if (index < LinesFinal) return;
  LinesFinal = Jww.LineGate ? Jww.LineGate->WaitFor(index) : INT32_MAX;
}

bool InTable(int32_t index, int32_t count) {
  return index >= 0 && index < count;
}

int32_t PickLayer(int32_t ov, int32_t own) {
  return ov >= 0 && ov <= 15 ? ov : own;
}
int32_t Pick(int32_t ov, int32_t own) {
  return ov != -1 ? ov : own;
}

void OutLayers(const TJwwEntHead& head, int32_t OvLg, int32_t OvLy) {
  JwwOutLg(PickLayer(OvLg, head.Lg));
  JwwOutLy(PickLayer(OvLy, head.Ly));
}

// lc, lt and lw of lines, circles, arcs and the dimension line.
void OutPen(const TJwwEntHead& head, int32_t OvLc, int32_t OvLt, int32_t OvLw) {
  JwwOutLc(Pick(OvLc, head.Lc), 0);
  JwwOutLt(Pick(OvLt, head.Lt), 0);
  JwwOutLw(Pick(OvLw, head.Lw));
}

// Text style, cc and font of a text or of a dimension's value.
void OutTextStyle(const TJwwEntText& t, int32_t OvTextLc, int32_t OvCc) {
  if (OvTextLc == -1) {
    JwwOutCn(t.Cn, t.Head.Lc, 0, t.W, t.H, t.D);
  } else {
    JwwOutCn(0, OvTextLc, 0, t.W, t.H, t.D);
  }
  JwwOutCc(Pick(OvCc, t.Cc));
  JwwOutFont(t.Font);
}

// The colour of a solid: 10 is the extended colour.
void OutSolidColour(const TJwwEntHead& head, int32_t lcEx, int32_t OvLc, int32_t OvLcEx) {
  if (OvLc == -1) {
    if (head.Lc == 10) {
      JwwOutLcEx(lcEx);
    } else {
      JwwOutLc(head.Lc, 0);
    }
  } else if (OvLc == 10) {
    JwwOutLcEx(OvLcEx);
  } else {
    JwwOutLc(OvLc, 0);
  }
}

// The solids that write only lg, ly, the colour and their flags.
template <class T>
const T* SolidHead(const JwwTable<T>& table, int32_t count, int32_t index, int32_t OvLg,
                   int32_t OvLy, int32_t OvLc, int32_t OvLcEx) {
  if (!InTable(index, count)) return nullptr;
  const T& e = table[index];
  OutLayers(e.Head, OvLg, OvLy);
  OutSolidColour(e.Head, e.LcEx, OvLc, OvLcEx);
  JwwOutZ(e.Head.Zf);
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

}  // namespace

void JwwWriteAll(int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt, int32_t OvLw,
                 int32_t OvTextLc, int32_t OvCc, int32_t OvLcEx, TJwwProgress* Progress,
                 TJwwKeys* Keys) {
  TJwwStore& s = Jww;
  if (s.Bz) JwwOut("bz");
  int32_t PlOpen = 0;
  LinesFinal = s.LineGate ? 0 : INT32_MAX;
  const int32_t total = s.RefCount;
  for (int32_t i = 0; i < total; ++i) {
    if (i % 100 == 0) {
      if (Progress) ShowProgress(*Progress, i + 1, total);
      if (Keys && Keys->EscapeDown()) {
        JwwClearOut();
        break;
      }
    }
    const TJwwEntRef ref = s.Refs[i];
    const int32_t x = ref.Index;
    switch (ref.Kind) {
      case JwwKindLine:
        JwwWriteLine(x, i, PlOpen, OvLg, OvLy, OvLc, OvLt, OvLw);
        break;
      case JwwKindCircle:
        JwwWriteCircle(x, OvLg, OvLy, OvLc, OvLt, OvLw);
        break;
      case JwwKindArc:
        JwwWriteArc(x, OvLg, OvLy, OvLc, OvLt, OvLw);
        break;
      case JwwKindText:
        JwwWriteText(x, OvLg, OvLy, OvTextLc, OvCc);
        break;
      case JwwKindPoint:
        JwwWritePoint(x, OvLg, OvLy, OvLc, OvLw);
        break;
      case JwwKindPointEx:
        JwwWritePointEx(x, OvLg, OvLy, OvLc, OvLw);
        break;
      case JwwKindDim:
        JwwWriteDim(x, OvLg, OvLy, OvLc, OvLt, OvLw, OvTextLc, OvCc);
        break;
      case JwwKindSl2:
        JwwWriteSl2(x, OvLg, OvLy, OvLc, OvLcEx, OvLw);
        break;
      case JwwKindSl3:
        JwwWriteSl3(x, OvLg, OvLy, OvLc, OvLcEx);
        break;
      case JwwKindSl4:
        JwwWriteSl4(x, OvLg, OvLy, OvLc, OvLcEx);
        break;
      case JwwKindSc:
        JwwWriteSc(x, OvLg, OvLy, OvLc, OvLcEx);
        break;
      case JwwKindSe:
        JwwWriteSe(x, OvLg, OvLy, OvLc, OvLcEx, OvLw);
        break;
      case JwwKindSo:
        JwwWriteSo(x, OvLg, OvLy, OvLc, OvLcEx);
        break;
      case JwwKindSg:
        JwwWriteSg(x, OvLg, OvLy, OvLc, OvLcEx);
        break;
      default:
        break;  // block inserts and unknown kinds are not written back
    }
  }
  LinesFinal = INT32_MAX;
  // The host's layer group and layer again, also after a stop.
  JwwOutLg(s.DefLg);
  JwwOutLy(s.DefLy);
}

void JwwWriteLine(int32_t index, int32_t i, int32_t& PlOpen, int32_t OvLg, int32_t OvLy,
                  int32_t OvLc, int32_t OvLt, int32_t OvLw) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.LineCount)) return;
  WaitForLine(index);
  const TJwwEntLine& e = s.Lines[index];
  OutLayers(e.Head, OvLg, OvLy);
  OutPen(e.Head, OvLc, OvLt, OvLw);
  if (e.Pl > 0 && e.Pl != PlOpen) {
    JwwOutPl();
    PlOpen = e.Pl;
  }
  JwwOutZ(e.Head.Zf);
  JwwOutLine(e.X1, e.Y1, e.X2, e.Y2);

  // The bracket stays open only for a next entry that is a line of the same
  // polyline. (Pl is never changed after reading, so the next record needs
  // no wait.)
  if (PlOpen > 0 && i >= 0 && i + 1 < s.RefCount) {
    const TJwwEntRef next = s.Refs[i + 1];
    if (next.Kind == JwwKindLine && InTable(next.Index, s.LineCount) &&
        s.Lines[next.Index].Pl == PlOpen) {
      return;
    }
  }
  if (PlOpen > 0) JwwOutPlEnd();
  PlOpen = 0;
}

void JwwWriteCircle(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                    int32_t OvLw) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.CircleCount)) return;
  const TJwwEntCircle& e = s.Circles[index];
  OutLayers(e.Head, OvLg, OvLy);
  OutPen(e.Head, OvLc, OvLt, OvLw);
  JwwOutZ(e.Head.Zf);
  JwwOutCircle(e.X, e.Y, e.R);
}

void JwwWriteArc(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                 int32_t OvLw) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.ArcCount)) return;
  const TJwwEntArc& e = s.Arcs[index];
  OutLayers(e.Head, OvLg, OvLy);
  OutPen(e.Head, OvLc, OvLt, OvLw);
  JwwOutZ(e.Head.Zf);
  JwwOutArc(e.X, e.Y, e.R, e.Ang1, e.Ang2, e.Flat, e.Tilt);
}

void JwwWriteText(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvTextLc, int32_t OvCc) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.TextCount)) return;
  const TJwwEntText& e = s.Texts[index];
  OutLayers(e.Head, OvLg, OvLy);
  OutTextStyle(e, OvTextLc, OvCc);
  JwwOutZ(e.Head.Zf);
  JwwOutText(e.Kind, e.Str, e.X, e.Y, e.Dx, e.Dy);
}

void JwwWritePoint(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLw) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.PointCount)) return;
  const TJwwEntPoint& e = s.Points[index];
  OutLayers(e.Head, OvLg, OvLy);
  JwwOutPn(Pick(OvLc, e.Head.Lc), 0);
  JwwOutLw(Pick(OvLw, e.Head.Lw));
  JwwOutZ(e.Head.Zf);
  JwwOutPoint(e.X, e.Y);
}

void JwwWritePointEx(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLw) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.PointExCount)) return;
  const TJwwEntPointEx& e = s.PointExs[index];
  OutLayers(e.Head, OvLg, OvLy);
  JwwOutPn(Pick(OvLc, e.Head.Lc), 0);
  JwwOutLw(Pick(OvLw, e.Head.Lw));
  JwwOutZ(e.Head.Zf);
  JwwOutPointEx(e.Code, e.X, e.Y, e.Factor, e.Param);
}

void JwwWriteDim(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                 int32_t OvLw, int32_t OvTextLc, int32_t OvCc) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.DimCount)) return;
  const TJwwEntDim& e = s.Dims[index];
  OutLayers(e.Head, OvLg, OvLy);
  OutPen(e.Line.Head, OvLc, OvLt, OvLw);
  OutTextStyle(e.Text, OvTextLc, OvCc);
  JwwOutZ(e.Head.Zf);
  JwwOutDim(e.Text.Str, e.Line.X1, e.Line.Y1, e.Line.X2, e.Line.Y2, e.Text.X, e.Text.Y, e.Text.Dx,
            e.Text.Dy);
}

void JwwWriteSl2(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                 int32_t OvLw) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.Sl2Count)) return;
  const TJwwEntSl2& e = s.Sl2s[index];
  OutLayers(e.Head, OvLg, OvLy);
  OutSolidColour(e.Head, e.LcEx, OvLc, OvLcEx);
  JwwOutLw(Pick(OvLw, e.Head.Lw));
  JwwOutZ(e.Head.Zf);
  JwwOutSl2(e.X1, e.Y1, e.X2, e.Y2);
}

void JwwWriteSl3(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx) {
  TJwwStore& s = Jww;
  if (const auto* e = SolidHead(s.Sl3s, s.Sl3Count, index, OvLg, OvLy, OvLc, OvLcEx)) {
    JwwOutSl3(e->X1, e->Y1, e->X2, e->Y2, e->X3, e->Y3);
  }
}

void JwwWriteSl4(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx) {
  TJwwStore& s = Jww;
  if (const auto* e = SolidHead(s.Sl4s, s.Sl4Count, index, OvLg, OvLy, OvLc, OvLcEx)) {
    JwwOutSl4(e->X1, e->Y1, e->X2, e->Y2, e->X3, e->Y3, e->X4, e->Y4);
  }
}

void JwwWriteSc(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx) {
  TJwwStore& s = Jww;
  if (const auto* e = SolidHead(s.Scs, s.ScCount, index, OvLg, OvLy, OvLc, OvLcEx)) {
    JwwOutSc(e->Code, e->X, e->Y, e->R, e->Flat, e->V5, e->V6, e->V7);
  }
}

void JwwWriteSe(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                int32_t OvLw) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.SeCount)) return;
  const TJwwEntSe& e = s.Ses[index];
  OutLayers(e.Head, OvLg, OvLy);
  OutSolidColour(e.Head, e.LcEx, OvLc, OvLcEx);
  JwwOutLw(Pick(OvLw, e.Head.Lw));
  JwwOutZ(e.Head.Zf);
  JwwOutSe(e.Code, e.X, e.Y, e.R, e.Flat, e.V5, e.V6, e.V7);
}

void JwwWriteSo(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx) {
  TJwwStore& s = Jww;
  if (const auto* e = SolidHead(s.Sos, s.SoCount, index, OvLg, OvLy, OvLc, OvLcEx)) {
    JwwOutSo(e->X, e->Y, e->R, e->Flat, e->V5, e->V6, e->V7, e->R2);
  }
}

void JwwWriteSg(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx) {
  TJwwStore& s = Jww;
  if (const auto* e = SolidHead(s.Sgs, s.SgCount, index, OvLg, OvLy, OvLc, OvLcEx)) {
    JwwOutSg(e->X, e->Y, e->R, e->Flat, e->V5, e->V6, e->V7, e->R2);
  }
}
