// The store writer: every stored entity back into the output list, in read
// order, each after the attribute records it needs.
//
// The per-kind writers pick each attribute (the caller's override, or the
// entity's own), emit the attribute records in a fixed order, then the flag
// records and the entity record. The line writer rebuilds the polyline
// brackets from the stored group numbers. Block inserts are not written back.
//
// A large store is written in chunks on worker threads (TParallelWrite):
// which attribute records an entity needs depends on every entity before
// it, but that part is cheap, while formatting the numbers is not. So the
// calling thread walks the entities once with no output list (the planning
// walk), noting the attribute state at the start of every chunk; workers
// format the chunks from those states into lists of their own; the calling
// thread appends the chunks in order. Each chunk is written by the same
// routines from the same state as the one-by-one walk would, so the output
// is the same byte for byte.
//
// The writer calls no platform code: whether Escape is down, and where to
// show progress, it asks through the interfaces its caller passes. Both are
// asked on the calling thread only, before entities 0, 100, 200 and so on.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "JwwGaibu.h"
#include "writer.h"

namespace {

// Waits, through the gate, until Lines[index] is final. One call per chunk
// of records: the gate's answer covers every record below it.
inline void WaitForLine(TJwwWriter& w, int32_t index) {
  if (index < w.LinesFinal) return;
  w.LinesFinal = Jww.LineGate ? Jww.LineGate->WaitFor(index) : INT32_MAX;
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

// The solids that write only lg, ly, the colour and their flags.
template <class T>
const T* SolidHead(TJwwWriter& w, const JwwTable<T>& table, int32_t count, int32_t index,
                   int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx) {
  if (!InTable(index, count)) return nullptr;
  const T& e = table[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutSolidColour(w, e.Head, e.LcEx, OvLc, OvLcEx);
  JwwOutZ(e.Head.Zf, w);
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

void JwwWriteLine(int32_t index, int32_t i, int32_t& PlOpen, int32_t OvLg, int32_t OvLy,
                  int32_t OvLc, int32_t OvLt, int32_t OvLw, TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.LineCount)) return;
  const TJwwEntLine& e = s.Lines[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutPen(w, e.Head, OvLc, OvLt, OvLw);
  if (e.Pl > 0 && e.Pl != PlOpen) {
    JwwOut(w, "pl");
    PlOpen = e.Pl;
  }
  JwwOutZ(e.Head.Zf, w);
  if (w.Out) {
    WaitForLine(w, index);
    JwwOutLine(e.X1, e.Y1, e.X2, e.Y2, *w.Out);
  }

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
  if (PlOpen > 0) JwwOut(w, "#");
  PlOpen = 0;
}

void JwwWriteCircle(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                    int32_t OvLw, TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.CircleCount)) return;
  const TJwwEntCircle& e = s.Circles[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutPen(w, e.Head, OvLc, OvLt, OvLw);
  JwwOutZ(e.Head.Zf, w);
  if (w.Out) JwwOutCircle(e.X, e.Y, e.R, *w.Out);
}

void JwwWriteArc(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                 int32_t OvLw, TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.ArcCount)) return;
  const TJwwEntArc& e = s.Arcs[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutPen(w, e.Head, OvLc, OvLt, OvLw);
  JwwOutZ(e.Head.Zf, w);
  if (w.Out) JwwOutArc(e.X, e.Y, e.R, e.Ang1, e.Ang2, e.Flat, e.Tilt, *w.Out);
}

void JwwWriteText(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvTextLc, int32_t OvCc,
                  TJwwWriter& w) {
  TJwwStore& s = Jww;
  if (!InTable(index, s.TextCount)) return;
  const TJwwEntText& e = s.Texts[index];
  OutLayers(w, e.Head, OvLg, OvLy);
  OutTextStyle(w, e, OvTextLc, OvCc);
  JwwOutZ(e.Head.Zf, w);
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
  JwwOutZ(e.Head.Zf, w);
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
  JwwOutZ(e.Head.Zf, w);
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
  JwwOutZ(e.Head.Zf, w);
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
  JwwOutZ(e.Head.Zf, w);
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
  JwwOutZ(e.Head.Zf, w);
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

// Entity i of the read order.
void WriteEntity(TJwwWriter& w, const TOverrides& ov, int32_t i, int32_t& PlOpen) {
  const TJwwEntRef ref = Jww.Refs[i];
  const int32_t x = ref.Index;
  switch (ref.Kind) {
    case JwwKindLine:
      JwwWriteLine(x, i, PlOpen, ov.Lg, ov.Ly, ov.Lc, ov.Lt, ov.Lw, w);
      break;
    case JwwKindCircle:
      JwwWriteCircle(x, ov.Lg, ov.Ly, ov.Lc, ov.Lt, ov.Lw, w);
      break;
    case JwwKindArc:
      JwwWriteArc(x, ov.Lg, ov.Ly, ov.Lc, ov.Lt, ov.Lw, w);
      break;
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

void WriteOneByOne(const TOverrides& ov, TJwwProgress* Progress, TJwwKeys* Keys) {
  TJwwWriter& w = JwwMainWriter();
  int32_t PlOpen = 0;
  w.LinesFinal = Jww.LineGate ? 0 : INT32_MAX;
  const int32_t total = Jww.RefCount;
  for (int32_t i = 0; i < total; ++i) {
    if (i % 100 == 0 && StopAt(i, total, Progress, Keys)) {
      JwwClearOut();
      break;
    }
    WriteEntity(w, ov, i, PlOpen);
  }
  w.LinesFinal = INT32_MAX;
}

// --- Chunks on worker threads --------------------------------------------------

// Entities per chunk: a multiple of the 100 between two checks of the keys,
// so that every check falls on a chunk's start or inside one.
int32_t ChunkEntities = 2000;
// Chunks planned ahead of the one being appended, per worker: enough to keep
// every worker busy, few enough that little output waits in memory.
constexpr int32_t kAheadPerWorker = 4;
// At most this many workers (one fewer than the machine's threads below
// that). The planning walk and the appending on the calling thread take a
// small part of the formatting's time, so up to about eight workers still
// pay; beyond that the calling thread starts to hold them up.
constexpr int kMaxWorkers = 8;

int ParallelThreads = -1;  // -1: from the machine; 0: never
int32_t ParallelFrom = 16384;

// The attribute fields that the attribute records compare and set, and the
// open polyline bracket: all that the writing of an entity depends on
// besides the entity itself.
struct TAttrState {
  int32_t Lg = 0, Ly = 0, Lc = 1, Lt = 1, Lw = 0, Cn = 1;
  double CnW = 2.0, CnH = 2.0, CnD = 0.0;
  int32_t CnC = 1, Cc = 0, Pn = 1, LcEx = 0;
  std::string Font;
  bool AttrUnset[JwwAttrCount] = {};
  int32_t PlOpen = 0;

  void Take(const TJwwStore& s, int32_t plOpen) {
    Lg = s.Lg, Ly = s.Ly, Lc = s.Lc, Lt = s.Lt, Lw = s.Lw, Cn = s.Cn;
    CnW = s.CnW, CnH = s.CnH, CnD = s.CnD;
    CnC = s.CnC, Cc = s.Cc, Pn = s.Pn, LcEx = s.LcEx;
    Font = s.Font;
    std::copy(std::begin(s.AttrUnset), std::end(s.AttrUnset), AttrUnset);
    PlOpen = plOpen;
  }
  void Put(TJwwStore& s) const {
    s.Lg = Lg, s.Ly = Ly, s.Lc = Lc, s.Lt = Lt, s.Lw = Lw, s.Cn = Cn;
    s.CnW = CnW, s.CnH = CnH, s.CnD = CnD;
    s.CnC = CnC, s.Cc = Cc, s.Pn = Pn, s.LcEx = LcEx;
    s.Font = Font;
    std::copy(std::begin(AttrUnset), std::end(AttrUnset), s.AttrUnset);
  }
};

class TParallelWrite {
 public:
  TParallelWrite(const TOverrides& ov, int workers)
      : ov_(ov),
        total_(Jww.RefCount),
        chunk_(ChunkEntities),
        count_(static_cast<int32_t>((int64_t{total_} + chunk_ - 1) / chunk_)),
        workers_(workers),
        chunks_(static_cast<std::size_t>(count_)) {}
  ~TParallelWrite() { Finish(); }

  // Writes every entity as WriteOneByOne does. False when no worker thread
  // could be started; then nothing has been written.
  bool Run(TJwwProgress* Progress, TJwwKeys* Keys) {
    for (int k = 0; k < workers_; ++k) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    if (threads_.empty()) return false;

    // The calling thread formats chunks too while the one it appends next
    // is not done, with a writer of its own: on a machine of two cores it is
    // one of the two formatters.
    TFormatter own;
    const int32_t ahead = kAheadPerWorker * static_cast<int32_t>(threads_.size() + 1);
    for (int32_t c = 0; c < count_; ++c) {
      std::exception_ptr error;
      for (;;) {
        while (planned_ < count_ && planned_ < c + ahead) Plan();
        std::unique_lock<std::mutex> lock(m_);
        if (chunks_[Slot(c)].Done || error_) {
          error = error_;
          break;
        }
        if (next_ < planned_) {
          const int32_t k = next_++;
          lock.unlock();
          Format(k, own);
        } else {
          done_.wait(lock);
        }
      }
      if (error) {
        Finish();
        std::rethrow_exception(error);
      }
      for (int32_t i = First(c); i < End(c); i += 100) {
        if (StopAt(i, total_, Progress, Keys)) {
          Stop(c, i);
          return true;
        }
      }
      Jww.Out.AppendPiece(std::move(chunks_[Slot(c)].Out));
    }
    Finish();
    return true;
  }

 private:
  struct TChunk {
    TAttrState Start;  // the state before its first entity
    TJwwOutPiece Out;  // its records, once Done
    bool Done = false;
  };

  static std::size_t Slot(int32_t c) { return static_cast<std::size_t>(c); }
  int32_t First(int32_t c) const { return c * chunk_; }
  int32_t End(int32_t c) const {
    return static_cast<int32_t>(std::min<int64_t>(total_, int64_t{First(c)} + chunk_));
  }

  // Notes the state at the start of the next chunk, hands the chunk to the
  // workers, and walks it with no output to reach the state after it.
  void Plan() {
    const int32_t c = planned_;
    chunks_[Slot(c)].Start.Take(Jww, PlOpenBefore(First(c)));
    {
      std::lock_guard<std::mutex> lock(m_);
      ++planned_;
    }
    work_.notify_one();
    for (int32_t i = First(c); i < End(c); ++i) PlanEntity(i);
  }

  // Walks entity i with no output. A line, circle or arc is skipped when
  // the entity walked just before it was a line, circle or arc with the same
  // layer group, layer, colour, line type and width: it asks the same
  // attribute records for the same values, and asked again such a record
  // changes nothing (it emits, sets its value and clears its flag only when
  // the value or the flag asks for it; lg's setting of ly's flag comes with
  // an lg that emits). This is most entities of a drawing.
  void PlanEntity(int32_t i) {
    const TJwwEntRef ref = Jww.Refs[i];
    const TJwwEntHead* head = PenHead(ref);
    if (head && penValid_ && SamePen(*head, pen_)) return;
    int32_t PlOpen = 0;  // the brackets change no attribute
    WriteEntity(plan_, ov_, i, PlOpen);
    penValid_ = head != nullptr;
    if (head) pen_ = *head;
  }

  // The head of a line, circle or arc in its table; null for anything else.
  static const TJwwEntHead* PenHead(TJwwEntRef ref) {
    const TJwwStore& s = Jww;
    switch (ref.Kind) {
      case JwwKindLine:
        return InTable(ref.Index, s.LineCount) ? &s.Lines[ref.Index].Head : nullptr;
      case JwwKindCircle:
        return InTable(ref.Index, s.CircleCount) ? &s.Circles[ref.Index].Head : nullptr;
      case JwwKindArc:
        return InTable(ref.Index, s.ArcCount) ? &s.Arcs[ref.Index].Head : nullptr;
      default:
        return nullptr;
    }
  }
  static bool SamePen(const TJwwEntHead& a, const TJwwEntHead& b) {
    return a.Lg == b.Lg && a.Ly == b.Ly && a.Lc == b.Lc && a.Lt == b.Lt && a.Lw == b.Lw;
  }

  // The open polyline bracket before entity i, as the one-by-one walk has
  // it: a line leaves its bracket open only for a next entity that is a
  // line of the same polyline (a positive group number); anything else
  // finds none open.
  static int32_t PlOpenBefore(int32_t i) {
    const TJwwStore& s = Jww;
    if (i <= 0 || i >= s.RefCount) return 0;
    const TJwwEntRef a = s.Refs[i - 1];
    const TJwwEntRef b = s.Refs[i];
    if (a.Kind != JwwKindLine || b.Kind != JwwKindLine || !InTable(a.Index, s.LineCount) ||
        !InTable(b.Index, s.LineCount)) {
      return 0;
    }
    const int32_t pl = s.Lines[a.Index].Pl;
    return pl > 0 && s.Lines[b.Index].Pl == pl ? pl : 0;
  }

  void Work() {
    try {
      WorkChunks();
    } catch (...) {
      // Out of memory: the calling thread stops the others and passes it on,
      // as the one-by-one walk would.
      std::lock_guard<std::mutex> lock(m_);
      if (!error_) error_ = std::current_exception();
    }
    done_.notify_one();
  }

  // A formatter's private attribute fields (everything else is read from
  // the store), its list and its writer.
  struct TFormatter {
    std::unique_ptr<TJwwStore> State = std::make_unique<TJwwStore>();
    JwwOutList List;
    TJwwWriter W{State.get(), &List, Jww.LineGate ? 0 : INT32_MAX};
  };

  // Writes chunk c from its start state and hands its records over.
  void Format(int32_t c, TFormatter& f) {
    TChunk& chunk = chunks_[Slot(c)];
    chunk.Start.Put(*f.State);
    int32_t PlOpen = chunk.Start.PlOpen;
    for (int32_t i = First(c); i < End(c); ++i) WriteEntity(f.W, ov_, i, PlOpen);
    TJwwOutPiece piece = f.List.TakePiece();
    {
      std::lock_guard<std::mutex> lock(m_);
      chunk.Out = std::move(piece);
      chunk.Done = true;
    }
    done_.notify_one();
  }

  void WorkChunks() {
    TFormatter f;
    for (;;) {
      int32_t c = 0;
      {
        std::unique_lock<std::mutex> lock(m_);
        work_.wait(lock, [&] { return quit_ || next_ < planned_; });
        if (quit_) return;
        c = next_++;
      }
      Format(c, f);
    }
  }

  // Escape before entity i of chunk c: the store gets the state after entity
  // i - 1, as the one-by-one walk would leave it, and the list is emptied.
  void Stop(int32_t c, int32_t i) {
    Finish();
    const TChunk& chunk = chunks_[Slot(c)];
    chunk.Start.Put(Jww);
    int32_t PlOpen = chunk.Start.PlOpen;
    for (int32_t j = First(c); j < i; ++j) WriteEntity(plan_, ov_, j, PlOpen);
    JwwClearOut();
  }

  // Stops the workers once they are done with the chunk in hand.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
    threads_.clear();
  }

  const TOverrides ov_;
  const int32_t total_;
  const int32_t chunk_;  // entities per chunk
  const int32_t count_;  // chunks
  const int workers_;
  std::vector<TChunk> chunks_;
  std::vector<std::thread> threads_;
  // The planning walk: the store's own attribute fields, no list; the pen
  // of the line, circle or arc walked last.
  TJwwWriter plan_{&Jww, nullptr, INT32_MAX};
  TJwwEntHead pen_;
  bool penValid_ = false;
  int32_t planned_ = 0;  // chunks handed to the workers; set by this thread only
  std::mutex m_;
  std::condition_variable work_;  // a chunk was planned, or quit_
  std::condition_variable done_;  // a chunk is done
  int32_t next_ = 0;              // the next chunk a worker takes (m_)
  bool quit_ = false;             // (m_)
  std::exception_ptr error_;      // what a worker threw (m_)
};

int Workers(int32_t total) {
  if (ParallelThreads == 0 || total < ParallelFrom) return 0;
  if (ParallelThreads > 0) return ParallelThreads;
  const unsigned hw = std::thread::hardware_concurrency();
  return hw < 2 ? 0 : std::min(kMaxWorkers, static_cast<int>(hw) - 1);
}

}  // namespace

void JwwSetParallelWrite(int threads, int32_t fromEntities, int32_t chunkEntities) {
  ParallelThreads = threads;
  ParallelFrom = fromEntities;
  ChunkEntities = chunkEntities < 100 ? 100 : chunkEntities / 100 * 100;
}

void JwwWriteAll(int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt, int32_t OvLw,
                 int32_t OvTextLc, int32_t OvCc, int32_t OvLcEx, TJwwProgress* Progress,
                 TJwwKeys* Keys) {
  TJwwStore& s = Jww;
  if (s.Bz) JwwOut("bz");
  const TOverrides ov{OvLg, OvLy, OvLc, OvLt, OvLw, OvTextLc, OvCc, OvLcEx};
  const int workers = Workers(s.RefCount);
  bool written = false;
  if (workers > 0) {
    TParallelWrite parallel(ov, workers);
    written = parallel.Run(Progress, Keys);
  }
  if (!written) WriteOneByOne(ov, Progress, Keys);
  // The host's layer group and layer again, also after a stop.
  JwwOutLg(s.DefLg);
  JwwOutLy(s.DefLy);
}
