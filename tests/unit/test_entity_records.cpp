// Entity records as the reader stores them: each test feeds whole lines
// through JwwParseLine into a freshly initialised store and checks the
// tables, the heads and the read-order list.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jww/JwwGaibu.h"

namespace {

class EntityRecords : public ::testing::Test {
 protected:
  void SetUp() override { JwwInit(); }
  void TearDown() override { JwwDone(); }
};

void Read(std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) JwwParseLine(l);
}

std::vector<std::pair<int32_t, int32_t>> RefList() {
  std::vector<std::pair<int32_t, int32_t>> v;
  for (int32_t i = 0; i < Jww.RefCount; ++i) v.emplace_back(Jww.Refs[i].Kind, Jww.Refs[i].Index);
  return v;
}

// The kind that one line makes, or 0 for none; checks that it made at most
// one record.
int32_t KindMade(std::string_view line) {
  JwwInit();
  JwwParseLine(line);
  EXPECT_LE(Jww.RefCount, 1) << line;
  return Jww.RefCount == 0 ? 0 : Jww.Refs[0].Kind;
}

// Which rule takes a line depends on its keyword and its token count; a
// keyword whose count fits no rule makes a line segment at N = 4 and
// nothing otherwise.
TEST_F(EntityRecords, KeywordAndTokenCountPickTheRule) {
  struct Case {
    std::string_view line;
    int32_t kind;
  };
  const Case cases[] = {
      {"ci 0 0 5", JwwKindCircle},
      {"ci 0 0 5 0 360 1 0", JwwKindArc},
      {"ci 0 0 5 0 360 1 0 9", JwwKindArc},
      {"ci 0 0 5 0", 0},
      {"ci 0 0 5 0 360", 0},
      {"ci 0 0 5 0 360 1", 0},
      {"ci 0 0", 0},
      {"ch 1 2 1 0 \"x", JwwKindText},
      {"ch 1 2 1 0", 0},
      {"ch 1 2 1", JwwKindLine},
      {"pt 1 2", JwwKindPoint},
      {"pt 1 2 3", JwwKindLine},
      {"pt 1 2 3 4", 0},
      {"pt 1 2 3 4 5", JwwKindPointEx},
      {"BL 1 2 door", JwwKindBlk},
      {"BL 1 2", 0},
      {"bl 1 2 door", JwwKindLine},  // case matters: not a block
      {"sl 0 0 5 5", JwwKindSl2},
      {"sl 0 0 5", JwwKindLine},
      {"sl 0 0 5 5 9", 0},
      {"sl 0 0 5 5 9 0", JwwKindSl3},
      {"sl 0 0 5 5 9 0 1", 0},
      {"sl 0 0 5 5 9 0 1 8", JwwKindSl4},
      {"sc 1 2 3 4 5 6 7 8", JwwKindSc},
      {"se 1 2 3 4 5 6 7 8", JwwKindSe},
      {"so 1 2 3 4 5 6 7 8", JwwKindSo},
      {"sg 1 2 3 4 5 6 7 8", JwwKindSg},
      {"sc 1 2 3 4 5 6 7", 0},
      {"sg 1 2 3", JwwKindLine},
      {"sg 1 2", 0},
      {"1 2 3 4", JwwKindLine},
      {"1 2 3", 0},
      {"1 2 3 4 ", 0},  // a trailing blank makes N = 5
      {"1 2 3 4 5", 0},
      {"xx", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KindMade(c.line), c.kind) << c.line;
}

TEST_F(EntityRecords, CircleAndArcFields) {
  Read({"ci 1.5 -2 5", "ci 10 20 3 0 360 0.5 30"});
  ASSERT_EQ(Jww.CircleCount, 1);
  EXPECT_EQ(Jww.Circles[0].X, 1.5);
  EXPECT_EQ(Jww.Circles[0].Y, -2);
  EXPECT_EQ(Jww.Circles[0].R, 5);
  ASSERT_EQ(Jww.ArcCount, 1);
  const TJwwEntArc& a = Jww.Arcs[0];
  EXPECT_EQ(a.X, 10);
  EXPECT_EQ(a.Y, 20);
  EXPECT_EQ(a.R, 3);
  EXPECT_EQ(a.Ang1, 0);
  EXPECT_EQ(a.Ang2, 360);
  EXPECT_EQ(a.Flat, 0.5);
  EXPECT_EQ(a.Tilt, 30);
}

// Values are never rejected; a malformed number reads as 0.
TEST_F(EntityRecords, BadNumbersReadAsZero) {
  Read({"ci 0 0 0", "1 2 abc 1e", "ch 1 2 1 0 \""});
  EXPECT_EQ(Jww.CircleCount, 1);
  ASSERT_EQ(Jww.LineCount, 1);
  EXPECT_EQ(Jww.Lines[0].X2, 0);
  EXPECT_EQ(Jww.Lines[0].Y2, 0);
  ASSERT_EQ(Jww.TextCount, 1);
  EXPECT_EQ(Jww.Texts[0].Str, "");
}

TEST_F(EntityRecords, TextKinds) {
  const std::string_view keys[] = {"ch", "cv", "cs", "cr", "co", "cp", "ct", "ck", "cz", "c2"};
  for (int32_t k = 0; k < 10; ++k) {
    JwwInit();
    JwwParseLine(std::string(keys[k]) + " 10 20 1 0 \"Hello world");
    ASSERT_EQ(Jww.TextCount, 1) << keys[k];
    const TJwwEntText& x = Jww.Texts[0];
    EXPECT_EQ(x.Kind, k) << keys[k];
    EXPECT_EQ(x.Str, "Hello world") << keys[k];
    EXPECT_EQ(x.X, 10);
    EXPECT_EQ(x.Y, 20);
    EXPECT_EQ(x.Dx, 1);
    EXPECT_EQ(x.Dy, 0);
  }
  for (std::string_view k : {"ca", "c", "chx", "c3"}) {
    EXPECT_EQ(KindMade(std::string(k) + " 10 20 1 0 \"x"), 0) << k;
  }
}

TEST_F(EntityRecords, TextWithoutQuoteKeepsFirstWord) {
  Read({"ch 10 20 1 0 Hello world"});
  ASSERT_EQ(Jww.TextCount, 1);
  EXPECT_EQ(Jww.Texts[0].Str, "Hello");
}

// A preset style 1..10 decides the size and the text colour; any other
// style number takes the free size of the last "cn" record.
TEST_F(EntityRecords, TextStyleDecidesSizeAndColour) {
  Read({"hcw 1 2 3.5 4 5 6 7 8 9 10", "hch 1 2 4.5 4 5 6 7 8 9 10", "hcd 0 0 0.25 0 0 0 0 0 0 0",
        "hcc 1 2 6 4 5 6 7 8 9 10", "lc9", "cc4", "ch 0 0 1 0 \"default style 1", "cn3",
        "ch 0 0 1 0 \"style 3", "cn0 2.5 2.5 0.5 3", "ch 0 0 1 0 \"free", "cn11",
        "ch 0 0 1 0 \"eleven is free too", "cn-1", "ch 0 0 1 0 \"so is -1"});
  ASSERT_EQ(Jww.TextCount, 5);
  struct Want {
    int32_t cn;
    double w, h, d;
    int32_t lc;
  };
  const Want want[] = {{1, 1, 1, 0, 1},
                       {3, 3.5, 4.5, 0.25, 6},
                       {0, 2.5, 2.5, 0.5, 3},
                       {11, 2.5, 2.5, 0.5, 3},
                       {-1, 2.5, 2.5, 0.5, 3}};
  for (int i = 0; i < 5; ++i) {
    const TJwwEntText& x = Jww.Texts[i];
    EXPECT_EQ(x.Cn, want[i].cn) << x.Str;
    EXPECT_EQ(x.W, want[i].w) << x.Str;
    EXPECT_EQ(x.H, want[i].h) << x.Str;
    EXPECT_EQ(x.D, want[i].d) << x.Str;
    EXPECT_EQ(x.Head.Lc, want[i].lc) << x.Str;
    EXPECT_EQ(x.Cc, 4) << x.Str;
  }
  EXPECT_EQ(Jww.Lc, 9);  // the text colour does not touch the current colour
}

TEST_F(EntityRecords, TextFontIsTheCurrentFont) {
  const std::string gothic = std::string(JwwDefaultFont);
  Read({"ch 0 0 1 0 \"a", "cn\"$My Font", "ch 0 0 1 0 \"b"});
  ASSERT_EQ(Jww.TextCount, 2);
  EXPECT_EQ(Jww.Texts[0].Font, gothic);
  EXPECT_EQ(Jww.Texts[1].Font, "My Font");
}

// Texts and fonts keep at most 255 bytes and never half a two-byte
// character.
TEST_F(EntityRecords, LongTextAndFontCutAtWholeCharacters) {
  const std::string a(300, 'a');
  const std::string sjis = std::string(254, 'b') + "\x82\xa0" + "cc";  // the pair at 255..256
  const std::string pairs = [] {
    std::string s;
    for (int i = 0; i < 130; ++i) s += "\x88\x9f";  // 260 bytes of two-byte characters
    return s;
  }();
  JwwParseLine("ch 0 0 1 0 \"" + a);
  JwwParseLine("ch 0 0 1 0 \"" + sjis);
  JwwParseLine("cn\"$" + pairs);
  JwwParseLine("ch 0 0 1 0 \"" + pairs);
  ASSERT_EQ(Jww.TextCount, 3);
  EXPECT_EQ(Jww.Texts[0].Str, a.substr(0, 255));
  EXPECT_EQ(Jww.Texts[1].Str, sjis.substr(0, 254));
  EXPECT_EQ(Jww.Texts[2].Str, pairs.substr(0, 254));
  EXPECT_EQ(Jww.Texts[2].Font, pairs.substr(0, 254));
  EXPECT_EQ(Jww.Font, pairs);  // the current font itself is kept whole
}

TEST_F(EntityRecords, PointsTakeThePointColour) {
  Read({"lc3", "pn5", "pt 1 2", "pt 3 4 0.5 30 7", "pt 1 2 3"});
  ASSERT_EQ(Jww.PointCount, 1);
  EXPECT_EQ(Jww.Points[0].Head.Lc, 5);
  EXPECT_EQ(Jww.Points[0].X, 1);
  EXPECT_EQ(Jww.Points[0].Y, 2);
  ASSERT_EQ(Jww.PointExCount, 1);
  const TJwwEntPointEx& p = Jww.PointExs[0];
  EXPECT_EQ(p.Head.Lc, 5);
  EXPECT_EQ(p.X, 3);
  EXPECT_EQ(p.Y, 4);
  EXPECT_EQ(p.Factor, 0.5);
  EXPECT_EQ(p.Param, 30);
  EXPECT_EQ(p.Code, 7);
  // "pt" with three numbers is a line segment in the line colour.
  ASSERT_EQ(Jww.LineCount, 1);
  const TJwwEntLine& l = Jww.Lines[0];
  EXPECT_EQ(l.Head.Lc, 3);
  EXPECT_EQ(l.X1, 0);
  EXPECT_EQ(l.Y1, 1);
  EXPECT_EQ(l.X2, 2);
  EXPECT_EQ(l.Y2, 3);
}

TEST_F(EntityRecords, BlockInsert) {
  Read({"BL 1.5 -2 door_900 extra"});
  ASSERT_EQ(Jww.BlkCount, 1);
  EXPECT_EQ(Jww.Blks[0].X, 1.5);
  EXPECT_EQ(Jww.Blks[0].Y, -2);
  EXPECT_EQ(Jww.Blks[0].Name, "door_900");
  EXPECT_EQ(RefList(), (std::vector<std::pair<int32_t, int32_t>>{{JwwKindBlk, 0}}));
}

// --- solids ----------------------------------------------------------------

struct TSolid {
  int32_t kind;
  std::vector<double> xy;  // the stored corners
};

TSolid SolidMade(std::string_view line) {
  JwwInit();
  JwwParseLine(line);
  if (Jww.RefCount != 1) return {0, {}};
  const int32_t i = Jww.Refs[0].Index;
  switch (Jww.Refs[0].Kind) {
    case JwwKindSl2: {
      const TJwwEntSl2& s = Jww.Sl2s[i];
      return {JwwKindSl2, {s.X1, s.Y1, s.X2, s.Y2}};
    }
    case JwwKindSl3: {
      const TJwwEntSl3& s = Jww.Sl3s[i];
      return {JwwKindSl3, {s.X1, s.Y1, s.X2, s.Y2, s.X3, s.Y3}};
    }
    case JwwKindSl4: {
      const TJwwEntSl4& s = Jww.Sl4s[i];
      return {JwwKindSl4, {s.X1, s.Y1, s.X2, s.Y2, s.X3, s.Y3, s.X4, s.Y4}};
    }
    default:
      return {Jww.Refs[0].Kind, {}};
  }
}

// Coincident corners (within 1e-10 on both axes) reduce a solid; the first
// case that holds decides which corners stay.
TEST_F(EntityRecords, SolidCornerReduction) {
  struct Case {
    std::string_view line;
    int32_t kind;
    std::vector<double> xy;
  };
  const Case cases[] = {
      // two corners: kept as they are, even when they coincide
      {"sl 0 0 5 5", JwwKindSl2, {0, 0, 5, 5}},
      {"sl 1 1 1 1", JwwKindSl2, {1, 1, 1, 1}},
      // three corners
      {"sl 0 0 0 0 5 5", JwwKindSl2, {0, 0, 5, 5}},
      {"sl 0 0 5 5 5 5", JwwKindSl2, {0, 0, 5, 5}},
      {"sl 0 0 5 5 0 0", JwwKindSl3, {0, 0, 5, 5, 0, 0}},
      {"sl 0 0 5 0 5 5", JwwKindSl3, {0, 0, 5, 0, 5, 5}},
      {"sl 0 0 1e-11 0 5 5", JwwKindSl2, {0, 0, 5, 5}},
      {"sl 0 0 0 1e-10 5 5", JwwKindSl2, {0, 0, 5, 5}},
      {"sl 0 0 1e-9 0 5 5", JwwKindSl3, {0, 0, 1e-9, 0, 5, 5}},
      {"sl 0 0 0 1e-9 5 5", JwwKindSl3, {0, 0, 0, 1e-9, 5, 5}},
      // four corners, cases A to G
      {"sl 0 0 0 0 0 0 5 5", JwwKindSl2, {0, 0, 5, 5}},                    // A
      {"sl 1 1 1 1 1 1 1 1", JwwKindSl2, {1, 1, 1, 1}},                    // A, all four
      {"sl 0 0 5 5 5 5 5 5", JwwKindSl2, {0, 0, 5, 5}},                    // B
      {"sl 0 0 0 0 5 5 5 5", JwwKindSl2, {0, 0, 5, 5}},                    // C
      {"sl 0 0 5 0 5 5 0 0", JwwKindSl3, {0, 0, 5, 0, 5, 5}},              // D, P4 = P1
      {"sl 0 0 5 0 5 5 5 0", JwwKindSl3, {0, 0, 5, 0, 5, 5}},              // D, P4 = P2
      {"sl 0 0 5 0 5 5 5 5", JwwKindSl3, {0, 0, 5, 0, 5, 5}},              // D, P4 = P3
      {"sl 0 0 5 0 0 0 0 5", JwwKindSl3, {0, 0, 5, 0, 0, 5}},              // E, P3 = P1
      {"sl 0 0 5 0 5 0 0 5", JwwKindSl3, {0, 0, 5, 0, 0, 5}},              // E, P3 = P2
      {"sl 0 0 0 0 5 0 5 5", JwwKindSl3, {0, 0, 5, 0, 5, 5}},              // F
      {"sl 0 0 5 0 5 5 0 5", JwwKindSl4, {0, 0, 5, 0, 5, 5, 0, 5}},        // G
      {"sl 0 0 1e-11 0 5 0 5 5", JwwKindSl3, {0, 0, 5, 0, 5, 5}},          // F within 1e-10
      {"sl 0 0 1e-9 0 5 0 5 5", JwwKindSl4, {0, 0, 1e-9, 0, 5, 0, 5, 5}},  // G beyond it
      {"sl 0 0 1 1 2 2 3 3 99", JwwKindSl4, {0, 0, 1, 1, 2, 2, 3, 3}},     // extra tokens
  };
  for (const Case& c : cases) {
    const TSolid s = SolidMade(c.line);
    EXPECT_EQ(s.kind, c.kind) << c.line;
    EXPECT_EQ(s.xy, c.xy) << c.line;
  }
}

TEST_F(EntityRecords, RoundSolids) {
  Read({"lc10 200", "sc 1 2 3 4 5 6 7 8", "se 1 2 3 4 5 6 7 -8", "so 1 2 3 4 5 6 7 8",
        "sg 1 2 3 4 5 6 7 8.5"});
  ASSERT_EQ(Jww.ScCount, 1);
  ASSERT_EQ(Jww.SeCount, 1);
  ASSERT_EQ(Jww.SoCount, 1);
  ASSERT_EQ(Jww.SgCount, 1);
  for (const TJwwEntSc* s : {&Jww.Scs[0], &Jww.Ses[0]}) {
    EXPECT_EQ(std::vector<double>({s->X, s->Y, s->R, s->Flat, s->V5, s->V6, s->V7}),
              std::vector<double>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(s->LcEx, 200);
    EXPECT_EQ(s->Head.Lc, 10);
  }
  EXPECT_EQ(Jww.Scs[0].Code, 8);
  EXPECT_EQ(Jww.Ses[0].Code, -8);
  for (const TJwwEntSo* s : {&Jww.Sos[0], &Jww.Sgs[0]}) {
    EXPECT_EQ(std::vector<double>({s->X, s->Y, s->R, s->Flat, s->V5, s->V6, s->V7}),
              std::vector<double>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(s->LcEx, 200);
  }
  EXPECT_EQ(Jww.Sos[0].R2, 8);
  EXPECT_EQ(Jww.Sgs[0].R2, 8.5);
  EXPECT_EQ(RefList(), (std::vector<std::pair<int32_t, int32_t>>{
                           {JwwKindSc, 0}, {JwwKindSe, 0}, {JwwKindSo, 0}, {JwwKindSg, 0}}));
}

TEST_F(EntityRecords, CornerSolidsTakeTheExtendedColour) {
  Read({"lc10 77", "sl 0 0 5 5", "lc3 9", "sl 0 0 5 0 5 5", "sl 0 0 5 0 5 5 0 5"});
  EXPECT_EQ(Jww.Sl2s[0].LcEx, 77);
  EXPECT_EQ(Jww.Sl2s[0].Head.Lc, 10);
  EXPECT_EQ(Jww.Sl3s[0].LcEx, 77);  // "lc3 9" leaves LcEx alone
  EXPECT_EQ(Jww.Sl3s[0].Head.Lc, 3);
  EXPECT_EQ(Jww.Sl4s[0].LcEx, 77);
}

// --- heads, flags and read order --------------------------------------------

TEST_F(EntityRecords, HeadCopiesTheCurrentAttributes) {
  Read({"hhp7", "lg2", "ly3", "lc4", "lt5", "lw6", "z1", "z4", "0 0 1 1", "lg9", "ci 0 0 1"});
  const TJwwEntHead& h = Jww.Lines[0].Head;
  EXPECT_EQ(h.Hhp, 7);
  EXPECT_EQ(h.Lg, 2);
  EXPECT_EQ(h.Ly, 3);
  EXPECT_EQ(h.Lc, 4);
  EXPECT_EQ(h.Lt, 5);
  EXPECT_EQ(h.Lw, 6);
  EXPECT_EQ(h.Zf, 1 | 8);
  const TJwwEntHead& c = Jww.Circles[0].Head;
  EXPECT_EQ(c.Hhp, 7);  // "hhp" holds until the next one
  EXPECT_EQ(c.Lg, 9);
  EXPECT_EQ(c.Zf, 0);  // flags apply to one entity only
}

// Zf is cleared after every entity, a pending dimension line included.
TEST_F(EntityRecords, FlagsApplyToTheNextEntityOnly) {
  Read({"z2", "ci 0 0 5", "ci 0 0 6", "z1", "z1", "pt 1 1", "z3", "msg", "0 0 1 0",
        "cs 0 0 1 0 \"1", "z5", "xyz", "1 1 2 2"});
  EXPECT_EQ(Jww.Circles[0].Head.Zf, 2);
  EXPECT_EQ(Jww.Circles[1].Head.Zf, 0);
  EXPECT_EQ(Jww.Points[0].Head.Zf, 1);
  EXPECT_EQ(Jww.Dims[0].Line.Head.Zf, 4);
  EXPECT_EQ(Jww.Dims[0].Head.Zf, 0);
  EXPECT_EQ(Jww.Lines[0].Head.Zf, 16);  // a line that matches no rule does not clear it
  EXPECT_EQ(Jww.Zf, 0);
}

TEST_F(EntityRecords, RefsInReadOrder) {
  Read({"1 2 3 4", "ci 0 0 1", "5 6 7 8", "ch 0 0 1 0 \"t", "hk 2", "sl 0 0 1 1", "ci 0 0 2", "msg",
        "0 0 1 0", "cs 0 0 1 0 \"1", "pt 1 1", "sl 0 0 0 0 1 1", "9 9 9 9"});
  const std::vector<std::pair<int32_t, int32_t>> want = {
      {JwwKindLine, 0}, {JwwKindCircle, 0}, {JwwKindLine, 1}, {JwwKindText, 0},
      {JwwKindSl2, 0},  {JwwKindCircle, 1}, {JwwKindDim, 0},  {JwwKindPoint, 0},
      {JwwKindSl2, 1},  {JwwKindLine, 2}};
  EXPECT_EQ(RefList(), want);
}

// --- polyline groups ---------------------------------------------------------

std::vector<int32_t> PlNumbers() {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < Jww.LineCount; ++i) v.push_back(Jww.Lines[i].Pl);
  return v;
}

TEST_F(EntityRecords, PolylineGroupsAreNumberedInFileOrder) {
  Read({"pl", "0 0 1 0", "1 0 1 1", "1 1 0 1", "#", "5 5 6 6", "pl", "0 0 2 0", "2 0 2 2", "#"});
  EXPECT_EQ(PlNumbers(), (std::vector<int32_t>{1, 1, 1, 0, 2, 2}));
}

// Each of these records ends an open group, so the segment after it is on
// its own; the records in the second list leave the group open.
TEST_F(EntityRecords, WhatEndsAPolylineGroup) {
  const std::string_view enders[] = {"#",
                                     "lg1",
                                     "ly1",
                                     "lc2",
                                     "lt2",
                                     "lw2",
                                     "cn$Sans",
                                     "cn2",
                                     "cc1",
                                     "pn2",
                                     "ci 0 0 1",
                                     "ci 0 0 1 0 360 1 0",
                                     "ch 0 0 1 0 \"t",
                                     "pt 1 1",
                                     "pt 1 1 1 1 1",
                                     "BL 0 0 b",
                                     "sl 0 0 1 1",
                                     "sl 0 0 1 0 1 1",
                                     "sl 0 0 1 0 1 1 0 1",
                                     "sc 1 2 3 4 5 6 7 8",
                                     "se 1 2 3 4 5 6 7 8",
                                     "so 1 2 3 4 5 6 7 8",
                                     "sg 1 2 3 4 5 6 7 8"};
  for (std::string_view e : enders) {
    JwwInit();
    Read({"pl", "0 0 1 0", e, "1 0 1 1"});
    EXPECT_EQ(PlNumbers(), (std::vector<int32_t>{1, 0})) << e;
  }
  const std::string_view keepers[] = {"z1",   "z5",   "hp1 1 2", "hhp3", "hk 2",   "bz",
                                      "lgnA", "lynB", "hzs 1 2", "ci 0", "garbage"};
  for (std::string_view k : keepers) {
    JwwInit();
    Read({"pl", "0 0 1 0", k, "1 0 1 1"});
    EXPECT_EQ(PlNumbers(), (std::vector<int32_t>{1, 1})) << k;
  }
}

// "msg" ends a group too: the segment after it is the dimension line, and
// after the dimension the segments stand alone.
TEST_F(EntityRecords, MsgEndsAPolylineGroup) {
  Read({"pl", "0 0 1 0", "msg", "0 0 10 0", "cs 5 1 1 0 \"10", "1 0 1 1"});
  EXPECT_EQ(PlNumbers(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(Jww.DimCount, 1);
}

// --- dimensions ---------------------------------------------------------------

TEST_F(EntityRecords, DimensionFromMsgLineAndCs) {
  Read({"lc3", "z1", "msg", "0 0 10 0", "lc5", "z2", "cs 5 1 1 0 \"10"});
  EXPECT_EQ(RefList(), (std::vector<std::pair<int32_t, int32_t>>{{JwwKindDim, 0}}));
  EXPECT_EQ(Jww.LineCount, 0);
  EXPECT_EQ(Jww.TextCount, 0);
  const TJwwEntDim& d = Jww.Dims[0];
  EXPECT_EQ(d.Line.X1, 0);
  EXPECT_EQ(d.Line.Y1, 0);
  EXPECT_EQ(d.Line.X2, 10);
  EXPECT_EQ(d.Line.Y2, 0);
  EXPECT_EQ(d.Line.Pl, 0);
  EXPECT_EQ(d.Line.Head.Lc, 3);  // the head the line had when it was read
  EXPECT_EQ(d.Line.Head.Zf, 1);
  EXPECT_EQ(d.Head.Lc, 5);  // the current attributes at "cs"
  EXPECT_EQ(d.Head.Zf, 2);
  EXPECT_EQ(d.Text.Kind, 2);
  EXPECT_EQ(d.Text.Str, "10");
  EXPECT_EQ(d.Text.X, 5);
  EXPECT_EQ(d.Text.Y, 1);
  EXPECT_EQ(d.Text.Dx, 1);
  EXPECT_EQ(d.Text.Dy, 0);
  EXPECT_EQ(d.Text.Head.Lc, 2);  // colour of preset style 1
  EXPECT_EQ(d.Text.Head.Zf, 2);
  EXPECT_EQ(d.Text.Font, std::string(JwwDefaultFont));
  EXPECT_FALSE(Jww.InMsg);
}

// DimLine is never cleared: a "cs" right after "msg" takes the previous
// dimension's line, or (0, 0)-(1, 0) before any; of several segments the
// last one counts.
TEST_F(EntityRecords, DimensionLineWithAndWithoutSegment) {
  Read({"msg", "cs 0 0 1 0 \"a", "msg", "0 0 10 0", "3 3 4 4", "cs 0 0 1 0 \"b", "msg",
        "cs 0 0 1 0 \"c"});
  ASSERT_EQ(Jww.DimCount, 3);
  ASSERT_EQ(Jww.LineCount, 0);
  struct Want {
    double x1, y1, x2, y2;
    std::string_view str;
  };
  const Want want[] = {{0, 0, 1, 0, "a"}, {3, 3, 4, 4, "b"}, {3, 3, 4, 4, "c"}};
  for (int i = 0; i < 3; ++i) {
    const TJwwEntDim& d = Jww.Dims[i];
    EXPECT_EQ(d.Line.X1, want[i].x1) << i;
    EXPECT_EQ(d.Line.Y1, want[i].y1) << i;
    EXPECT_EQ(d.Line.X2, want[i].x2) << i;
    EXPECT_EQ(d.Line.Y2, want[i].y2) << i;
    EXPECT_EQ(d.Text.Str, want[i].str) << i;
  }
}

// Only "cs" completes a dimension; any other entity record is stored as
// usual and ends the dimension state, so a later "cs" is a plain text.
TEST_F(EntityRecords, OtherRecordsEndAPendingDimension) {
  const std::string_view others[] = {"ch 0 0 1 0 \"x", "cv 0 0 1 0 \"x", "ci 0 0 1",
                                     "pt 1 1",         "sl 0 0 1 1",     "#"};
  for (std::string_view o : others) {
    JwwInit();
    Read({"msg", "0 0 10 0", o, "cs 0 0 1 0 \"t"});
    EXPECT_EQ(Jww.DimCount, 0) << o;
    EXPECT_FALSE(Jww.InMsg) << o;
    ASSERT_GE(Jww.TextCount, 1) << o;
    EXPECT_EQ(Jww.Texts[Jww.TextCount - 1].Kind, 2) << o;
    EXPECT_EQ(Jww.LineCount, 0) << o;  // the segment went to the dimension line
  }
  // A "cs" with too few tokens completes nothing and keeps the state.
  JwwInit();
  Read({"msg", "cs 0 0 1 0", "cs 0 0 1 0 \"t"});
  EXPECT_EQ(Jww.DimCount, 1);
}

TEST_F(EntityRecords, CsWithoutMsgIsAText) {
  Read({"cs 0 0 1 0 \"t"});
  EXPECT_EQ(Jww.DimCount, 0);
  ASSERT_EQ(Jww.TextCount, 1);
  EXPECT_EQ(Jww.Texts[0].Kind, 2);
}

}  // namespace
