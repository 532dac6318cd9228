// Whole exchange files, as the host writes them, read into the store and
// checked field by field. Texts, names and the font are Shift-JIS bytes.
//
// read/selection.txt (CR LF): a header, named layers, every entity kind with
//   the attributes changing between them, a polyline, a dimension, solids,
//   numbered points and a block.
// read/groups.txt (LF): polyline groups ended in different ways and
//   dimensions with and without a segment between "msg" and "cs".
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "jww/JwwGaibu.h"

namespace {

// Both tests join their fixture name to this folder; the root comes from a macro that must be
// defined where the test is built.
const std::filesystem::path kData = std::filesystem::path(JWW_TEST_DATA) / "read";

// Hhp, Lg, Ly, Lc, Lt, Lw, Zf
using THead = std::array<int32_t, 7>;
// Flattens an entity head into an array so that one comparison covers all seven attributes. The
// expected brace lists are positional, so the order here must stay that of THead: {2, 1, 3, 10, 2,
// 3, 0} means Hhp 2, Lg 1, Ly 3, Lc 10, Lt 2, Lw 3, Zf 0.
THead H(const TJwwEntHead& h) {
  return {h.Hhp, h.Lg, h.Ly, h.Lc, h.Lt, h.Lw, h.Zf};
}

using TRefs = std::vector<std::pair<int32_t, int32_t>>;
// Copies the store's reference list, which keeps the read order across kinds. Each pair is a kind
// and an index into that kind's own array, so indexes start at 0 again for each kind.
TRefs RefList() {
  TRefs v;
  for (int32_t i = 0; i < Jww.RefCount; ++i) v.emplace_back(Jww.Refs[i].Kind, Jww.Refs[i].Index);
  return v;
}

std::array<double, 4> Ends(const TJwwEntLine& l) {
  return {l.X1, l.Y1, l.X2, l.Y2};
}

// The store is the global Jww, so each test sets it up anew. TearDown also runs after an ASSERT
// has left the test body early, which keeps JwwInit and JwwDone paired.
class ReadFixtures : public ::testing::Test {
 protected:
  void SetUp() override { JwwInit(); }
  void TearDown() override { JwwDone(); }
};

// Shift-JIS bytes of the texts in selection.txt.
const std::string kPath =
    "C:\\Users\\\x90\xdd\x8cv\\Documents\\\x90}\x96\xca 2024\\\x95\xbd\x96\xca\x90}.jww";
const std::string kIppan = "\x88\xea\x94\xca";  // 一般
// The literal is split because a hex escape takes in all hex digits that follow: \x90c would be
// read as one number too large for a char. Letters past f, such as the k in \x96k, need no split.
const std::string kToorishin =
    "\x92\xca\x82\xe8\x90"
    "c";                                                    // 通り芯
const std::string kMincho = "\x82l\x82r \x96\xbe\x92\xa9";  // ＭＳ 明朝
const std::string kKabe = "\x95\xc7";                       // 壁
const std::string kGaiheki = "\x8aO\x95\xc7";               // 外壁
// The second byte of 表 is 0x5C, the backslash, so a reader that took this byte for an escape or a
// separator would fail here.
const std::string kNorth =
    "\x96k\x91\xa4 \x97\xa7\x96\xca\x90} \x95\\\xb6\xde";  // 北側 立面図 表ｶﾞ
// The two spaces in a row are part of the expected text, so a reader that collapsed blanks would
// fail.
const std::string kVertical =
    "\x8f"
    "c\x8f\x91\x82\xab  \x83"
    "e\x83L\x83X\x83g";  // 縦書き  テキスト
const std::string kDoor =
    "\x83h\x83"
    "A";  // ドア

TEST_F(ReadFixtures, SelectionHeaderAndAttributes) {
  ASSERT_TRUE(JwwReadFile(kData / "selection.txt"));

  EXPECT_EQ(Jww.FileName, kPath);
  EXPECT_EQ(Jww.Hk, 0);
  const double hs[16] = {100, 100, 50, 50, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (int g = 0; g < 16; ++g) EXPECT_EQ(Jww.Hs[g], hs[g]) << g;
  EXPECT_EQ(Jww.HzsX, 420);
  EXPECT_EQ(Jww.HzsY, 297);
  // Element 0 only fills the place before style 1, since styles are checked from 1 to 10. Style 3,
  // for example, is 3 by 3 with spacing 0.5 and colour 2, the size the first text must get below.
  const double size[11] = {0, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 8, 10};
  const double space[11] = {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1, 1};
  const int32_t colour[11] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6};
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(Jww.TextStyle[n].W, size[n]) << n;
    EXPECT_EQ(Jww.TextStyle[n].H, size[n]) << n;
    EXPECT_EQ(Jww.TextStyle[n].D, space[n]) << n;
    EXPECT_EQ(Jww.TextStyle[n].C, colour[n]) << n;
  }
  EXPECT_FALSE(Jww.Bz);

  EXPECT_EQ(Jww.LgState[0], 2);
  EXPECT_EQ(Jww.LgState[1], 2);
  EXPECT_EQ(Jww.LgName[0], kIppan);
  EXPECT_EQ(Jww.LgName[1], kKabe);
  EXPECT_EQ(Jww.LyState[0], 2);
  // Layers of all groups lie in one flat array, 16 to a group: layer 2 of group 1 is at 1 * 16 + 2
  // = 18.
  EXPECT_EQ(Jww.LyState[1 * 16 + 2], 2);
  EXPECT_EQ(Jww.LyName[0], kToorishin);
  EXPECT_EQ(Jww.LyName[1 * 16 + 2], kGaiheki);

  // Defaults from the first record of each attribute.
  EXPECT_EQ(Jww.DefLg, 0);
  EXPECT_EQ(Jww.DefLy, 0);
  EXPECT_EQ(Jww.DefLc, 1);
  EXPECT_EQ(Jww.DefLt, 1);
  EXPECT_EQ(Jww.DefLw, 0);
  EXPECT_EQ(Jww.DefCn, 3);
  EXPECT_EQ(Jww.DefCnW, 2.0);
  EXPECT_EQ(Jww.DefFont, kMincho);
  for (int a = 0; a < 6; ++a) EXPECT_FALSE(Jww.AttrUnset[a]) << a;

  // The attributes of the last records read.
  EXPECT_EQ(Jww.Lg, 1);
  EXPECT_EQ(Jww.Ly, 3);
  EXPECT_EQ(Jww.Lc, 10);
  EXPECT_EQ(Jww.LcEx, 120);
  // With Cn 0 the size comes from the record itself and not from a numbered style, so width,
  // height, spacing and colour are checked here as well.
  EXPECT_EQ(Jww.Cn, 0);
  EXPECT_EQ(Jww.CnW, 5);
  EXPECT_EQ(Jww.CnH, 5);
  EXPECT_EQ(Jww.CnD, 1);
  EXPECT_EQ(Jww.CnC, 4);
  EXPECT_EQ(Jww.Cc, 2);
  EXPECT_EQ(Jww.Pn, 7);
  EXPECT_EQ(Jww.Font, kMincho);
  EXPECT_EQ(Jww.Hhp, 2);
  EXPECT_EQ(Jww.PlCount, 1);
  EXPECT_FALSE(Jww.InPl);
  EXPECT_FALSE(Jww.InMsg);

  // Numbered points are stored under their own number, from 1, and add nothing to the reference
  // list.
  EXPECT_EQ(Jww.HpCount, 2);
  EXPECT_TRUE(Jww.Hp[1].Used);
  EXPECT_EQ(Jww.Hp[1].Mark, 2);
  EXPECT_EQ(Jww.Hp[1].X, 0);
  EXPECT_TRUE(Jww.Hp[2].Used);
  EXPECT_EQ(Jww.Hp[2].Mark, 3);
  EXPECT_EQ(Jww.Hp[2].X, 100);
  EXPECT_EQ(Jww.Hp[2].Y, 100);
}

TEST_F(ReadFixtures, SelectionEntities) {
  ASSERT_TRUE(JwwReadFile(kData / "selection.txt"));

  const TRefs refs = {{JwwKindLine, 0}, {JwwKindLine, 1},   {JwwKindLine, 2},    {JwwKindLine, 3},
                      {JwwKindLine, 4}, {JwwKindCircle, 0}, {JwwKindArc, 0},     {JwwKindText, 0},
                      {JwwKindText, 1}, {JwwKindPoint, 0},  {JwwKindPointEx, 0}, {JwwKindDim, 0},
                      {JwwKindSl4, 0},  {JwwKindSl2, 0},    {JwwKindSc, 0},      {JwwKindSe, 0},
                      {JwwKindSo, 0},   {JwwKindSg, 0},     {JwwKindBlk, 0},     {JwwKindLine, 5}};
  EXPECT_EQ(RefList(), refs);

  const THead ground = {0, 0, 0, 1, 1, 0, 0};  // layer 0-0, colour 1, type 1, width 0
  const THead wall = {0, 1, 2, 2, 2, 3, 0};    // layer 1-2, colour 2, type 2, width 3

  ASSERT_EQ(Jww.LineCount, 6);
  const std::array<double, 4> ends[6] = {{0, 0, 3600, 0},     {3600, 0, 3600, 2700},
                                         {0, 0, 1000, 0},     {1000, 0, 1000, 500},
                                         {1000, 500, 0, 500}, {-150, 0.5, 1000, 0}};
  // 0 marks a line outside a polyline; the three segments share group number 1.
  const int32_t pl[6] = {0, 0, 1, 1, 1, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Ends(Jww.Lines[i]), ends[i]) << i;
    EXPECT_EQ(Jww.Lines[i].Pl, pl[i]) << i;
    // The last line is left out because it follows changes of layer, colour and Hhp; its head is
    // checked after the loop.
    if (i < 5) {
      EXPECT_EQ(H(Jww.Lines[i].Head), i < 2 ? ground : wall) << i;
    }
  }
  EXPECT_EQ(H(Jww.Lines[5].Head), (THead{2, 1, 3, 10, 2, 3, 0}));

  const TJwwEntCircle& c = Jww.Circles[0];
  EXPECT_EQ(H(c.Head), wall);
  EXPECT_EQ((std::array<double, 3>{c.X, c.Y, c.R}), (std::array<double, 3>{500, 250, 100}));
  const TJwwEntArc& a = Jww.Arcs[0];
  EXPECT_EQ(H(a.Head), wall);
  EXPECT_EQ((std::array<double, 7>{a.X, a.Y, a.R, a.Ang1, a.Ang2, a.Flat, a.Tilt}),
            (std::array<double, 7>{1500, 250, 200, 30, 120, 0.5, 15}));

  // Preset style 3, then the free size with its own colour.
  ASSERT_EQ(Jww.TextCount, 2);
  const TJwwEntText& t0 = Jww.Texts[0];
  // Colour 2 is that of style 3 and also that of the wall pen, so this text cannot tell them
  // apart. The next one can: its head has 4, the colour of the free size, while the pen is 2.
  EXPECT_EQ(H(t0.Head), (THead{0, 1, 2, 2, 2, 3, 0}));
  EXPECT_EQ(t0.Kind, 0);
  EXPECT_EQ(t0.Cn, 3);
  EXPECT_EQ(t0.Cc, 0);
  EXPECT_EQ((std::array<double, 7>{t0.W, t0.H, t0.D, t0.X, t0.Y, t0.Dx, t0.Dy}),
            (std::array<double, 7>{3, 3, 0.5, 100, 100, 1, 0}));
  EXPECT_EQ(t0.Font, kMincho);
  EXPECT_EQ(t0.Str, kNorth);
  const TJwwEntText& t1 = Jww.Texts[1];
  EXPECT_EQ(H(t1.Head), (THead{0, 1, 2, 4, 2, 3, 0}));
  EXPECT_EQ(t1.Kind, 1);
  EXPECT_EQ(t1.Cn, 0);
  EXPECT_EQ(t1.Cc, 2);
  EXPECT_EQ((std::array<double, 7>{t1.W, t1.H, t1.D, t1.X, t1.Y, t1.Dx, t1.Dy}),
            (std::array<double, 7>{5, 5, 1, 200, 100, 0, 1}));
  EXPECT_EQ(t1.Str, kVertical);

  // Points in the point colour; the first after "z1".
  const TJwwEntPoint& p = Jww.Points[0];
  // Zf is 1 here and 0 again in the next point, so "z1" holds for one entity only.
  EXPECT_EQ(H(p.Head), (THead{0, 1, 2, 2, 2, 3, 1}));
  EXPECT_EQ(p.X, 10);
  EXPECT_EQ(p.Y, 20);
  const TJwwEntPointEx& px = Jww.PointExs[0];
  // Lc 7 is the point colour that Jww.Pn still holds at the end of the file, not the pen colour 2.
  EXPECT_EQ(H(px.Head), (THead{0, 1, 2, 7, 2, 3, 0}));
  EXPECT_EQ((std::array<double, 4>{px.X, px.Y, px.Factor, px.Param}),
            (std::array<double, 4>{30, 40, 1, 0}));
  EXPECT_EQ(px.Code, 3);

  const TJwwEntDim& d = Jww.Dims[0];
  // A dimension holds a whole line and a whole text, each with its own head. Only the text's head
  // takes the text colour 4; the other two keep pen colour 2.
  EXPECT_EQ(H(d.Head), wall);
  EXPECT_EQ(H(d.Line.Head), wall);
  EXPECT_EQ(Ends(d.Line), (std::array<double, 4>{0, -500, 1000, -500}));
  EXPECT_EQ(d.Line.Pl, 0);
  EXPECT_EQ(H(d.Text.Head), (THead{0, 1, 2, 4, 2, 3, 0}));
  EXPECT_EQ(d.Text.Kind, 2);
  EXPECT_EQ(d.Text.Cn, 0);
  EXPECT_EQ(d.Text.Cc, 2);
  EXPECT_EQ((std::array<double, 7>{d.Text.W, d.Text.H, d.Text.D, d.Text.X, d.Text.Y, d.Text.Dx,
                                   d.Text.Dy}),
            (std::array<double, 7>{5, 5, 1, 500, -450, 1, 0}));
  EXPECT_EQ(d.Text.Str, "1,000");
  EXPECT_EQ(d.Text.Font, kMincho);

  // Solids in colour 10 with the extended colour.
  const THead solid = {0, 1, 2, 10, 2, 3, 0};
  const TJwwEntSl4& q = Jww.Sl4s[0];
  EXPECT_EQ(H(q.Head), solid);
  // Lc 10 does not say which extended colour is meant, so each solid keeps the number in LcEx as
  // it was when read.
  EXPECT_EQ(q.LcEx, 120);
  EXPECT_EQ((std::array<double, 8>{q.X1, q.Y1, q.X2, q.Y2, q.X3, q.Y3, q.X4, q.Y4}),
            (std::array<double, 8>{0, 0, 100, 0, 100, 100, 0, 100}));
  const TJwwEntSl2& s2 = Jww.Sl2s[0];
  EXPECT_EQ(H(s2.Head), solid);
  EXPECT_EQ(s2.LcEx, 120);
  EXPECT_EQ((std::array<double, 4>{s2.X1, s2.Y1, s2.X2, s2.Y2}),
            (std::array<double, 4>{0, 0, 50, 50}));
  const int32_t code[2] = {1, 2};
  int i = 0;
  // Both arrays hold the same struct, so one loop serves them and Code tells them apart: 1 in Scs,
  // 2 in Ses. The macro evaluates its arguments once, so i++ steps once per pass.
  for (const TJwwEntSc* s : {&Jww.Scs[0], &Jww.Ses[0]}) {
    EXPECT_EQ(H(s->Head), solid);
    EXPECT_EQ(s->LcEx, 120);
    EXPECT_EQ((std::array<double, 7>{s->X, s->Y, s->R, s->Flat, s->V5, s->V6, s->V7}),
              (std::array<double, 7>{0, 0, 50, 1, 0, 360, 0}));
    EXPECT_EQ(s->Code, code[i++]);
  }
  const double r2[2] = {25, 30};
  // The loop above leaves i at 2, past the end of r2, so it must start from 0 again.
  i = 0;
  for (const TJwwEntSo* s : {&Jww.Sos[0], &Jww.Sgs[0]}) {
    EXPECT_EQ(H(s->Head), solid);
    EXPECT_EQ(s->LcEx, 120);
    EXPECT_EQ((std::array<double, 8>{s->X, s->Y, s->R, s->Flat, s->V5, s->V6, s->V7, s->R2}),
              (std::array<double, 8>{0, 0, 50, 1, 0, 360, 0, r2[i++]}));
  }

  const TJwwEntBlk& b = Jww.Blks[0];
  // The block is still on layer 1-2 but already has Hhp 2, which the line after it keeps on layer
  // 1-3.
  EXPECT_EQ(H(b.Head), (THead{2, 1, 2, 10, 2, 3, 0}));
  EXPECT_EQ(b.X, 2000);
  EXPECT_EQ(b.Y, 0);
  EXPECT_EQ(b.Name, kDoor);
}

TEST_F(ReadFixtures, GroupsAndDimensions) {
  ASSERT_TRUE(JwwReadFile(kData / "groups.txt"));

  const TRefs refs = {{JwwKindLine, 0},   {JwwKindLine, 1}, {JwwKindLine, 2}, {JwwKindLine, 3},
                      {JwwKindCircle, 0}, {JwwKindLine, 4}, {JwwKindLine, 5}, {JwwKindDim, 0},
                      {JwwKindLine, 6},   {JwwKindDim, 1},  {JwwKindDim, 2},  {JwwKindLine, 7},
                      {JwwKindLine, 8},   {JwwKindLine, 9}};
  EXPECT_EQ(RefList(), refs);

  // Group 1 ends at "lc3", group 2 at the circle, group 3 at "msg"; group 4
  // survives "z1" and "hhp9" and ends at "#".
  ASSERT_EQ(Jww.LineCount, 10);
  const int32_t pl[10] = {1, 1, 0, 2, 0, 3, 0, 4, 4, 0};
  const std::array<double, 4> ends[10] = {
      {0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 0, -10, 0}, {-10, 0, -10, -10},
      {1, 1, 2, 2},  {2, 2, 3, 3},    {5, 5, 6, 6},    {6, 6, 7, 7},   {7, 7, 8, 8}};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Jww.Lines[i].Pl, pl[i]) << i;
    EXPECT_EQ(Ends(Jww.Lines[i]), ends[i]) << i;
  }
  EXPECT_EQ(Jww.Lines[1].Head.Lc, 1);
  EXPECT_EQ(Jww.Lines[2].Head.Lc, 3);
  EXPECT_EQ(Jww.Lines[8].Head.Zf, 1);
  EXPECT_EQ(Jww.Lines[8].Head.Hhp, 9);
  // Zf is back to 0 after one line while Hhp stays 9, so the first is used up by an entity and the
  // second lasts until changed.
  EXPECT_EQ(Jww.Lines[9].Head.Zf, 0);
  EXPECT_EQ(Jww.Lines[9].Head.Hhp, 9);
  EXPECT_EQ(Jww.PlCount, 4);

  // The second dimension has no segment of its own and repeats the first
  // one's line; the third takes the last of its two segments.
  ASSERT_EQ(Jww.DimCount, 3);
  // For the second dimension only the line is repeated; its text is its own, at Y 15 instead of 5.
  const std::array<double, 4> dim_ends[3] = {{0, 0, 100, 0}, {0, 0, 100, 0}, {0, 0, 60, 0}};
  const char* dim_str[3] = {"100", "100", "60"};
  const double dim_y[3] = {5, 15, 5};
  for (int i = 0; i < 3; ++i) {
    const TJwwEntDim& d = Jww.Dims[i];
    EXPECT_EQ(Ends(d.Line), dim_ends[i]) << i;
    EXPECT_EQ(d.Line.Pl, 0) << i;
    EXPECT_EQ(d.Line.Head.Lc, 3) << i;
    EXPECT_EQ(d.Text.Str, dim_str[i]) << i;
    EXPECT_EQ(d.Text.Y, dim_y[i]) << i;
    EXPECT_EQ(d.Text.Kind, 2) << i;
  }
  // The Zf mark must reach both the dimension's head and its text's head; the dimension before it
  // has 0.
  EXPECT_EQ(Jww.Dims[2].Head.Zf, 2);
  EXPECT_EQ(Jww.Dims[2].Text.Head.Zf, 2);
  EXPECT_EQ(Jww.Dims[1].Head.Zf, 0);
}

}  // namespace
