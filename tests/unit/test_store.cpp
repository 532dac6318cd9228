// The drawing store: initial values, the switch to the writer's state, the
// read-order list and the growth of the tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "jww/JwwGaibu.h"

namespace {

class Store : public ::testing::Test {
 protected:
  void SetUp() override { JwwInit(); }
  void TearDown() override { JwwDone(); }
};

void ExpectStartAttributes() {
  EXPECT_EQ(Jww.Lg, 0);
  EXPECT_EQ(Jww.Ly, 0);
  EXPECT_EQ(Jww.Lc, 1);
  EXPECT_EQ(Jww.Lt, 1);
  EXPECT_EQ(Jww.Lw, 0);
  EXPECT_EQ(Jww.Cn, 1);
  EXPECT_EQ(Jww.CnW, 2.0);
  EXPECT_EQ(Jww.CnH, 2.0);
  EXPECT_EQ(Jww.CnD, 0.0);
  EXPECT_EQ(Jww.CnC, 1);
  EXPECT_EQ(Jww.Cc, 0);
  EXPECT_EQ(Jww.Font, JwwDefaultFont);
  EXPECT_EQ(Jww.Pn, 1);
  EXPECT_EQ(Jww.LcEx, 0);
}

// Puts a value other than the initial one into every field JwwInit sets.
void Scribble() {
  Jww.FileName.assign(2, 'f');
  Jww.Hk = 5;
  Jww.Hs[3] = 7;
  Jww.HzsX = Jww.HzsY = 1;
  Jww.TextStyle[4] = TJwwTextStyle{9, 9, 9, 9};
  Jww.Bz = true;
  Jww.Hn[2] = 4;
  Jww.LgState[1] = 1;
  Jww.LgName[1].assign(2, 'g');
  Jww.LyState[200] = 1;
  Jww.LyName[200].assign(2, 'y');
  Jww.Hp[5].Used = true;
  Jww.HpCount = 5;
  Jww.DefLg = Jww.DefLy = Jww.DefLc = Jww.DefLt = Jww.DefLw = Jww.DefCn = Jww.DefCnC = 9;
  Jww.DefCnW = Jww.DefCnH = Jww.DefCnD = 9;
  Jww.DefFont.assign(2, 'x');
  for (bool& u : Jww.AttrUnset) u = false;
  Jww.Hhp = Jww.Lg = Jww.Ly = Jww.Lc = Jww.Lt = Jww.Lw = Jww.Cn = Jww.CnC = Jww.Cc = 9;
  Jww.CnW = Jww.CnH = Jww.CnD = 9;
  Jww.Font.assign(2, 'x');
  Jww.Zf = 3;
  Jww.PlCount = 2;
  Jww.InPl = Jww.InMsg = true;
  Jww.Pn = Jww.LcEx = 9;
  Jww.DimLine.X2 = 9;
  Jww.DimLine.Head.Lc = 9;
  JwwNewLine();
  JwwNewEntity(Jww.Sgs, Jww.SgCount, JwwKindSg);
  JwwOut("hd");
}

void ExpectInitial() {
  EXPECT_EQ(Jww.FileName, "");
  EXPECT_EQ(Jww.Hk, 0.0);
  for (double hs : Jww.Hs) EXPECT_EQ(hs, 1.0);
  EXPECT_EQ(Jww.HzsX, 1189.0);
  EXPECT_EQ(Jww.HzsY, 841.0);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(Jww.TextStyle[i].W, 3.0) << i;
    EXPECT_EQ(Jww.TextStyle[i].H, 3.0) << i;
    EXPECT_EQ(Jww.TextStyle[i].D, 0.0) << i;
    EXPECT_EQ(Jww.TextStyle[i].C, 2) << i;
  }
  EXPECT_FALSE(Jww.Bz);
  for (double hn : Jww.Hn) EXPECT_EQ(hn, 0.0);
  ASSERT_EQ(Jww.LgState.size(), 16u);
  ASSERT_EQ(Jww.LgName.size(), 16u);
  ASSERT_EQ(Jww.LyState.size(), 256u);
  ASSERT_EQ(Jww.LyName.size(), 256u);
  ASSERT_EQ(Jww.Hp.size(), 100u);
  for (int v : Jww.LgState) EXPECT_EQ(v, 0);
  for (const std::string& s : Jww.LgName) EXPECT_EQ(s, "");
  for (int v : Jww.LyState) EXPECT_EQ(v, 0);
  for (const std::string& s : Jww.LyName) EXPECT_EQ(s, "");
  for (const TJwwHp& hp : Jww.Hp) {
    EXPECT_FALSE(hp.Used);
    EXPECT_EQ(hp.X, 0.0);
    EXPECT_EQ(hp.Y, 0.0);
    EXPECT_EQ(hp.Mark, 0);
  }
  EXPECT_EQ(Jww.HpCount, 0);

  EXPECT_EQ(Jww.DefLg, 0);
  EXPECT_EQ(Jww.DefLy, 0);
  EXPECT_EQ(Jww.DefLc, 1);
  EXPECT_EQ(Jww.DefLt, 1);
  EXPECT_EQ(Jww.DefLw, 0);
  EXPECT_EQ(Jww.DefCn, 1);
  EXPECT_EQ(Jww.DefCnW, 2.0);
  EXPECT_EQ(Jww.DefCnH, 2.0);
  EXPECT_EQ(Jww.DefCnD, 0.0);
  EXPECT_EQ(Jww.DefCnC, 1);
  EXPECT_EQ(Jww.DefFont, "");
  for (int i = JwwAttrLg; i <= JwwAttrCn; ++i) EXPECT_TRUE(Jww.AttrUnset[i]) << i;

  EXPECT_EQ(Jww.Hhp, 0);
  ExpectStartAttributes();
  EXPECT_EQ(Jww.Zf, 0);
  EXPECT_EQ(Jww.PlCount, 0);
  EXPECT_FALSE(Jww.InPl);
  EXPECT_FALSE(Jww.InMsg);
  const TJwwEntLine& d = Jww.DimLine;
  EXPECT_EQ(d.Head.Hhp, 0);
  EXPECT_EQ(d.Head.Lg, 0);
  EXPECT_EQ(d.Head.Ly, 0);
  EXPECT_EQ(d.Head.Lc, 1);
  EXPECT_EQ(d.Head.Lt, 1);
  EXPECT_EQ(d.Head.Lw, 0);
  EXPECT_EQ(d.Head.Zf, 0);
  EXPECT_EQ(d.Pl, 0);
  EXPECT_EQ(d.X1, 0.0);
  EXPECT_EQ(d.Y1, 0.0);
  EXPECT_EQ(d.X2, 1.0);
  EXPECT_EQ(d.Y2, 0.0);

  for (int count :
       {Jww.RefCount, Jww.LineCount, Jww.CircleCount, Jww.ArcCount, Jww.TextCount, Jww.PointCount,
        Jww.PointExCount, Jww.DimCount, Jww.BlkCount, Jww.Sl2Count, Jww.Sl3Count, Jww.Sl4Count,
        Jww.ScCount, Jww.SeCount, Jww.SoCount, Jww.SgCount, JwwOutCount()})
    EXPECT_EQ(count, 0);
  EXPECT_EQ(Jww.Refs.Capacity(), 0);
  EXPECT_EQ(Jww.Lines.Capacity(), 0);
  EXPECT_EQ(Jww.Sgs.Capacity(), 0);
  EXPECT_EQ(Jww.Out.Capacity(), 0);
}

TEST_F(Store, InitGivesEveryFieldItsInitialValue) {
  ExpectInitial();
  EXPECT_NE(Jww.Font, Jww.DefFont);  // the font is set, its default is not
}

TEST_F(Store, InitAfterUseStartsOver) {
  Scribble();
  JwwInit();
  ExpectInitial();
}

TEST_F(Store, InitKeepsTheWritersLastFourFlags) {
  Jww.AttrUnset[JwwAttrCc] = true;
  Jww.AttrUnset[JwwAttrFont] = false;
  Jww.AttrUnset[JwwAttrPn] = true;
  Jww.AttrUnset[JwwAttrLc10] = false;
  JwwInit();
  EXPECT_TRUE(Jww.AttrUnset[JwwAttrCc]);
  EXPECT_FALSE(Jww.AttrUnset[JwwAttrFont]);
  EXPECT_TRUE(Jww.AttrUnset[JwwAttrPn]);
  EXPECT_FALSE(Jww.AttrUnset[JwwAttrLc10]);
}

TEST_F(Store, ResetAttrSetsTheWritersStartStateOnly) {
  Scribble();
  JwwResetAttr();
  for (int i = 0; i < JwwAttrCount; ++i) EXPECT_TRUE(Jww.AttrUnset[i]) << i;
  ExpectStartAttributes();
  // Untouched: reader state, header values, defaults and tables.
  EXPECT_EQ(Jww.Hhp, 9);
  EXPECT_EQ(Jww.Zf, 0);  // cleared by the last entity stored, not by the reset
  EXPECT_EQ(Jww.PlCount, 2);
  EXPECT_TRUE(Jww.InPl);
  EXPECT_TRUE(Jww.InMsg);
  EXPECT_EQ(Jww.DimLine.X2, 9.0);
  EXPECT_EQ(Jww.DimLine.Head.Lc, 9);
  EXPECT_EQ(Jww.Hk, 5.0);
  EXPECT_EQ(Jww.DefLc, 9);
  EXPECT_EQ(Jww.DefFont, "xx");
  EXPECT_EQ(Jww.LineCount, 1);
  EXPECT_EQ(Jww.RefCount, 2);
  EXPECT_EQ(JwwOutCount(), 1);
}

TEST_F(Store, NewEntityFillsHeadAndRecordsReadOrder) {
  Jww.Hhp = 3;
  Jww.Lg = 2;
  Jww.Ly = 15;
  Jww.Lc = 5;
  Jww.Lt = 4;
  Jww.Lw = 7;
  Jww.Zf = 1 | 16;
  JwwNewLine();
  const TJwwEntLine l = Jww.Lines[0];
  EXPECT_EQ(l.Head.Hhp, 3);
  EXPECT_EQ(l.Head.Lg, 2);
  EXPECT_EQ(l.Head.Ly, 15);
  EXPECT_EQ(l.Head.Lc, 5);
  EXPECT_EQ(l.Head.Lt, 4);
  EXPECT_EQ(l.Head.Lw, 7);
  EXPECT_EQ(l.Head.Zf, 17);
  EXPECT_EQ(l.Pl, 0);
  EXPECT_EQ(l.X2, 0.0);  // new records start zeroed
  EXPECT_EQ(Jww.Zf, 0);  // z flags belong to one entity

  JwwNewEntity(Jww.Circles, Jww.CircleCount, JwwKindCircle);
  JwwNewLine();
  ASSERT_EQ(Jww.RefCount, 3);
  const TJwwEntRef want[] = {{JwwKindLine, 0}, {JwwKindCircle, 0}, {JwwKindLine, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Jww.Refs[i].Kind, want[i].Kind) << i;
    EXPECT_EQ(Jww.Refs[i].Index, want[i].Index) << i;
  }
}

TEST_F(Store, TablesGrowInStepsOf1000AndKeepTheirRecords) {
  for (int i = 0; i < 1000; ++i) JwwNewLine().X1 = i;
  EXPECT_EQ(Jww.LineCount, 1000);
  EXPECT_EQ(Jww.Lines.Capacity(), 1000);
  EXPECT_EQ(Jww.Refs.Capacity(), 1000);
  JwwNewLine().X1 = 1000;
  EXPECT_EQ(Jww.LineCount, 1001);
  EXPECT_EQ(Jww.Lines.Capacity(), 2000);
  EXPECT_EQ(Jww.Refs.Capacity(), 2000);
  for (int i = 0; i <= 1000; ++i) {
    ASSERT_EQ(Jww.Lines[i].X1, i);
    ASSERT_EQ(Jww.Refs[i].Index, i);
  }
}

// The tables find the block of an appended record from the one before it:
// after JwwDone, without JwwInit, they start again from nothing, and a
// second store filled the same way reads back the same, across block edges.
TEST_F(Store, TablesFilledAgainAfterDone) {
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 2001; ++i) {
      Jww.Lc = i / 700;  // a new run inside blocks and at none of their edges
      JwwNewLine().X1 = i + round;
    }
    ASSERT_EQ(Jww.Lines.Capacity(), 3000);
    ASSERT_EQ(Jww.Refs.Capacity(), 3000);
    for (int i = 0; i < 2001; ++i) {
      ASSERT_EQ(Jww.Lines[i].X1, i + round) << i;
      ASSERT_EQ(Jww.Lines[i].Head.Lc, i / 700) << i;
      ASSERT_EQ(Jww.Refs[i].Kind, JwwKindLine) << i;
      ASSERT_EQ(Jww.Refs[i].Index, i) << i;
    }
    JwwDone();
  }
}

TEST_F(Store, DoneReleasesEverything) {
  Scribble();
  JwwDone();
  EXPECT_TRUE(Jww.LgState.empty());
  EXPECT_TRUE(Jww.LgName.empty());
  EXPECT_TRUE(Jww.LyState.empty());
  EXPECT_TRUE(Jww.LyName.empty());
  EXPECT_TRUE(Jww.Hp.empty());
  EXPECT_EQ(Jww.Refs.Capacity(), 0);
  EXPECT_EQ(Jww.Lines.Capacity(), 0);
  EXPECT_EQ(Jww.Sgs.Capacity(), 0);
  EXPECT_EQ(Jww.Out.Capacity(), 0);
  // No count is left pointing into a released table.
  EXPECT_EQ(Jww.RefCount, 0);
  EXPECT_EQ(Jww.LineCount, 0);
  EXPECT_EQ(Jww.SgCount, 0);
  EXPECT_EQ(JwwOutCount(), 0);
  JwwInit();
  ExpectInitial();
}

// --- The read-order list ---------------------------------------------------------

using TPairs = std::vector<TJwwEntRef>;

// Every entry of Refs against the pairs that went in.
void ExpectRefs(const TPairs& want) {
  ASSERT_EQ(Jww.RefCount, static_cast<int32_t>(want.size()));
  for (int32_t i = 0; i < Jww.RefCount; ++i) {
    const TJwwEntRef r = Jww.Refs[i];
    ASSERT_EQ(r.Kind, want[static_cast<std::size_t>(i)].Kind) << "entry " << i;
    ASSERT_EQ(r.Index, want[static_cast<std::size_t>(i)].Index) << "entry " << i;
  }
}

// Entries as the reader makes them: each kind's index is its count so far.
// The kinds come in runs and in turns, so that blocks begin in the middle of
// a run, a kind misses a whole block and comes back, and one block holds
// all fifteen kinds.
TEST_F(Store, ReaderEntriesReadBackAcrossBlockEdges) {
  TPairs want;
  int32_t next[16] = {};
  auto add = [&](int32_t kind) {
    want.push_back({kind, next[kind]});
    JwwAddRef(kind, next[kind]++);
  };
  for (int i = 0; i < 999; ++i) add(i % 3 == 0 ? JwwKindCircle : JwwKindLine);
  for (int i = 0; i < 1002; ++i) add(JwwKindLine);  // 1000..1001 start block 1
  for (int32_t k = JwwKindLine; k <= JwwKindSg; ++k) add(k);
  for (int i = 0; i < 1500; ++i) add(i % 7 == 0 ? JwwKindSg : JwwKindText);
  add(JwwKindCircle);  // the circle's first entry since block 0
  ExpectRefs(want);
  EXPECT_EQ(Jww.Refs.Capacity(), 4000);
}

// Pairs that no reader makes still read back exactly, mixed with reader
// entries in one block and in later blocks, and the reader entries after
// them keep their compact form.
TEST_F(Store, AnyPairReadsBackExactly) {
  const TPairs odd = {
      {0, 0},
      {-1, 5},
      {16, 0},
      {INT32_MIN, INT32_MAX},
      {INT32_MAX, -1},
      {JwwKindLine, -1},
      {JwwKindLine, INT32_MIN},
      {JwwKindLine, INT32_MAX},
      {JwwKindArc, 7},  // sets the arc's base in this block ...
      {JwwKindArc, 6},  // ... so one below it has no code
      {JwwKindArc, 7 + 4095},
      {JwwKindArc, 7 + 4096},
      {JwwKindSg, -100},
      {JwwKindSo, INT32_MAX - 1},  // the base ...
      {JwwKindSo, INT32_MIN},      // ... 2 past it, modulo 2^32
      {JwwKindSo, INT32_MIN + 4093},
      {JwwKindSo, INT32_MIN + 4094},
  };
  TPairs want;
  int32_t lines = 0;
  for (int round = 0; round < 3; ++round) {
    for (const TJwwEntRef& r : odd) {
      want.push_back(r);
      JwwAddRef(r.Kind, r.Index);
      for (int i = 0; i < 37; ++i) {
        want.push_back({JwwKindLine, lines});
        JwwAddRef(JwwKindLine, lines++);
      }
    }
  }
  ExpectRefs(want);
}

TEST_F(Store, ReadOrderSlotsSetAgainOrNeverSet) {
  JwwAddRef(JwwKindLine, 0);
  EXPECT_EQ(Jww.Refs.Capacity(), 1000);
  // A slot that was never set reads as (0, 0), like a zeroed table entry.
  EXPECT_EQ(Jww.Refs[999].Kind, 0);
  EXPECT_EQ(Jww.Refs[999].Index, 0);
  // A slot set again holds its last pair, whichever form each one takes.
  const TPairs seq = {{-3, 9}, {JwwKindLine, 4}, {JwwKindText, -8}, {99, 99}, {JwwKindLine, 1}};
  for (const TJwwEntRef& r : seq) {
    Jww.Refs.Set(5, r);
    EXPECT_EQ(Jww.Refs[5].Kind, r.Kind);
    EXPECT_EQ(Jww.Refs[5].Index, r.Index);
  }
  // Out of order: an odd pair below one already kept.
  Jww.Refs.Set(900, {-1, 900});
  Jww.Refs.Set(300, {-1, 300});
  EXPECT_EQ(Jww.Refs[300].Index, 300);
  EXPECT_EQ(Jww.Refs[900].Index, 900);
  EXPECT_EQ(Jww.Refs[0].Kind, JwwKindLine);
}

TEST_F(Store, DoneForgetsTheOddPairsToo) {
  JwwAddRef(-1, 42);
  JwwAddRef(JwwKindLine, 0);
  JwwDone();
  EXPECT_EQ(Jww.Refs.Capacity(), 0);
  JwwInit();
  JwwAddRef(JwwKindCircle, 0);
  EXPECT_EQ(Jww.Refs[0].Kind, JwwKindCircle);
  EXPECT_EQ(Jww.Refs[0].Index, 0);
  EXPECT_EQ(Jww.Refs[1].Kind, 0);  // not the old line
  EXPECT_EQ(Jww.Refs[1].Index, 0);
}

}  // namespace

namespace {

// The line table keeps a head and polyline number per run of lines: lines
// with runs of every length, one line long included, and heads that differ
// in one field at a time read back as a table of whole records would hold
// them, looked up forwards, backwards, at random and from a copy's start.
TEST_F(Store, LineRunsReadBackAsWholeRecords) {
  std::vector<TJwwEntLine> want;
  std::mt19937 rng(3);
  TJwwEntHead head;
  int32_t pl = 0;
  for (int i = 0; i < 5000; ++i) {
    switch (rng() % 12) {
      case 0:
        head.Hhp = static_cast<int32_t>(rng() % 3);
        break;
      case 1:
        head.Lg = static_cast<int32_t>(rng() % 3);
        break;
      case 2:
        head.Ly = static_cast<int32_t>(rng() % 3);
        break;
      case 3:
        head.Lc = static_cast<int32_t>(rng() % 3) - 1;
        break;
      case 4:
        head.Lt = static_cast<int32_t>(rng() % 3);
        break;
      case 5:
        head.Lw = static_cast<int32_t>(rng() % 3);
        break;
      case 6:
        head.Zf = static_cast<int32_t>(rng() % 3);
        break;
      case 7:
        pl = static_cast<int32_t>(rng() % 3);
        break;
      default:
        break;  // the same run goes on
    }
    TJwwEntLine l;
    l.Head = head;
    l.Pl = pl;
    l.X1 = i, l.Y1 = -i, l.X2 = i + 0.5, l.Y2 = i * 3;
    want.push_back(l);
    JwwAddLine(head, pl) = TJwwLineEnds{l.X1, l.Y1, l.X2, l.Y2};
  }
  ASSERT_EQ(Jww.LineCount, 5000);
  EXPECT_EQ(Jww.Lines.Capacity(), 5000);
  EXPECT_LT(Jww.Lines.RunCount(), 5000);
  EXPECT_GT(Jww.Lines.RunCount(), 500);
  auto same = [&](int32_t i) {
    const TJwwEntLine got = Jww.Lines[i];
    const TJwwEntLine& w = want[static_cast<std::size_t>(i)];
    EXPECT_EQ(got.Head, w.Head) << i;
    EXPECT_EQ(Jww.Lines.Head(i), w.Head) << i;
    EXPECT_EQ(got.Pl, w.Pl) << i;
    EXPECT_EQ(Jww.Lines.Pl(i), w.Pl) << i;
    EXPECT_EQ(got.X1, w.X1) << i;
    EXPECT_EQ(got.Y1, w.Y1) << i;
    EXPECT_EQ(got.X2, w.X2) << i;
    EXPECT_EQ(got.Y2, w.Y2) << i;
    EXPECT_EQ(Jww.Refs[i].Kind, JwwKindLine) << i;
    EXPECT_EQ(Jww.Refs[i].Index, i) << i;
  };
  for (int32_t i = 0; i < 5000; ++i) same(i);
  for (int32_t i = 4999; i >= 0; --i) same(i);
  for (int k = 0; k < 5000; ++k) same(static_cast<int32_t>(rng() % 5000));
  // The ends move in place; the head and group stay.
  Jww.Lines.Ends(7).X2 = 99;
  want[7].X2 = 99;
  same(7);
  // A line added after look-ups joins or ends the last run.
  JwwAddLine(head, pl);
  JwwAddLine(head, pl + 1);
  TJwwEntLine l;
  l.Head = head;
  l.Pl = pl;
  want.push_back(l);
  l.Pl = pl + 1;
  want.push_back(l);
  for (int32_t i = 4990; i < 5002; ++i) same(i);
  Jww.Lines.Clear();
  EXPECT_EQ(Jww.Lines.Capacity(), 0);
  EXPECT_EQ(Jww.Lines.RunCount(), 0);
}

}  // namespace
