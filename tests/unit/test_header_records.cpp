// Header, attribute and control records as the reader takes them: each test
// feeds whole lines through JwwParseLine into a freshly initialised store.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "jww/JwwGaibu.h"

namespace {

class HeaderRecords : public ::testing::Test {
 protected:
  void SetUp() override { JwwInit(); }
  void TearDown() override { JwwDone(); }
};

void Read(std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) JwwParseLine(l);
}

TEST_F(HeaderRecords, HeaderValues) {
  Read({"file=C:\\My Drawings\\plan 1.jww", "hk 1.5", "hzs 420 297", "hn 1 2.5 -3 4e2", "bz",
        "hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "hcw 1 2 3 4 5 6 7 8 9 10",
        "hch 11 12 13 14 15 16 17 18 19 20", "hcd 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0",
        "hcc 1 2 3 4 5 6 7 8 9 $A"});
  EXPECT_EQ(Jww.FileName, "C:\\My Drawings\\plan 1.jww");
  EXPECT_EQ(Jww.Hk, 1.5);
  EXPECT_EQ(Jww.HzsX, 420);
  EXPECT_EQ(Jww.HzsY, 297);
  EXPECT_EQ(Jww.Hn[0], 1);
  EXPECT_EQ(Jww.Hn[1], 2.5);
  EXPECT_EQ(Jww.Hn[2], -3);
  EXPECT_EQ(Jww.Hn[3], 400);
  EXPECT_TRUE(Jww.Bz);
  for (int g = 0; g < 16; ++g) EXPECT_EQ(Jww.Hs[g], g + 1) << g;
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(Jww.TextStyle[n].W, n) << n;
    EXPECT_EQ(Jww.TextStyle[n].H, n + 10) << n;
    EXPECT_DOUBLE_EQ(Jww.TextStyle[n].D, n / 10.0) << n;
    EXPECT_EQ(Jww.TextStyle[n].C, n) << n;
  }
  EXPECT_EQ(Jww.RefCount, 0);
}

// A header keyword with too few tokens is not applied; the later rules still
// see the line, so four tokens make a line segment with T1 read as 0.
TEST_F(HeaderRecords, TooFewTokensFallThrough) {
  struct Case {
    std::string_view line;
    bool line_made;
  };
  const Case cases[] = {
      {"hs 1 2 3", true},
      {"hn 1 2 3", true},
      {"hcw 1 2 3", true},
      {"hcc 1 2 3", true},
      {"hk", false},
      {"hzs 5", false},
      {"hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", false},
      {"hp7 1", false},
  };
  for (const Case& c : cases) {
    JwwInit();
    JwwParseLine(c.line);
    EXPECT_EQ(Jww.LineCount, c.line_made ? 1 : 0) << c.line;
    EXPECT_EQ(Jww.RefCount, c.line_made ? 1 : 0) << c.line;
    EXPECT_EQ(Jww.Hk, 0) << c.line;
    EXPECT_EQ(Jww.Hs[0], 1) << c.line;
    EXPECT_EQ(Jww.HzsX, 1189) << c.line;
    EXPECT_EQ(Jww.TextStyle[1].W, 3) << c.line;
    EXPECT_EQ(Jww.TextStyle[1].C, 2) << c.line;
    EXPECT_EQ(Jww.HpCount, 0) << c.line;
  }
  JwwInit();
  JwwParseLine("hs 1 2 3");
  ASSERT_EQ(Jww.LineCount, 1);
  EXPECT_EQ(Jww.Lines[0].X1, 0);
  EXPECT_EQ(Jww.Lines[0].Y1, 1);
  EXPECT_EQ(Jww.Lines[0].X2, 2);
  EXPECT_EQ(Jww.Lines[0].Y2, 3);
}

TEST_F(HeaderRecords, LayerGroupDigit) {
  struct Case {
    std::string_view line;
    int32_t lg;
    int32_t state;  // LgState[lg] afterwards
  };
  const Case cases[] = {
      {"lgA 2", 10, 2}, {"lga 2", 10, 2}, {"lgf", 15, 0},   {"lg9 $F", 9, 15},
      {"lg", 0, 0},     {"lgG 4", 0, 4},  {"lg12 3", 1, 3}, {"lg- 5", 0, 5},
  };
  for (const Case& c : cases) {
    JwwInit();
    JwwParseLine("lg7");  // a group other than the expected one
    JwwParseLine(c.line);
    EXPECT_EQ(Jww.Lg, c.lg) << c.line;
    EXPECT_EQ(Jww.LgState[c.lg], c.state) << c.line;
  }
}

// A layer's state and name are indexed within the current layer group.
TEST_F(HeaderRecords, LayersAndNamesWithinTheirGroup) {
  Read({"lg2", "lgnWalls", "ly3 7", "lynDoors", "lgB", "lyF 1", "lynRoof", "lgn Ignored"});
  EXPECT_EQ(Jww.LgName[2], "Walls");
  EXPECT_EQ(Jww.LyState[2 * 16 + 3], 7);
  EXPECT_EQ(Jww.LyName[2 * 16 + 3], "Doors");
  EXPECT_EQ(Jww.Lg, 11);
  EXPECT_EQ(Jww.Ly, 15);
  EXPECT_EQ(Jww.LyState[11 * 16 + 15], 1);
  EXPECT_EQ(Jww.LyName[11 * 16 + 15], "Roof");
  // A name written as a separate token is not taken: the name is T1's rest.
  EXPECT_EQ(Jww.LgName[11], "");
}

// The first record of each attribute sets the drawing default and clears its
// flag; later records change only the current value.
TEST_F(HeaderRecords, DefaultsTakenOnce) {
  struct Case {
    std::string_view first, second;
    int attr;
    int32_t TJwwStore::*def;
    int32_t TJwwStore::*cur;
    int32_t want_def, want_cur;
  };
  const Case cases[] = {
      {"lg3", "lg5", JwwAttrLg, &TJwwStore::DefLg, &TJwwStore::Lg, 3, 5},
      {"lyC", "ly1", JwwAttrLy, &TJwwStore::DefLy, &TJwwStore::Ly, 12, 1},
      {"lc4", "lc10 99", JwwAttrLc, &TJwwStore::DefLc, &TJwwStore::Lc, 4, 10},
      {"lt2", "lt9", JwwAttrLt, &TJwwStore::DefLt, &TJwwStore::Lt, 2, 9},
      {"lw0", "lw3", JwwAttrLw, &TJwwStore::DefLw, &TJwwStore::Lw, 0, 3},
      {"cn7", "cn2", JwwAttrCn, &TJwwStore::DefCn, &TJwwStore::Cn, 7, 2},
  };
  for (const Case& c : cases) {
    JwwInit();
    ASSERT_TRUE(Jww.AttrUnset[c.attr]) << c.first;
    JwwParseLine(c.first);
    EXPECT_FALSE(Jww.AttrUnset[c.attr]) << c.first;
    JwwParseLine(c.second);
    EXPECT_EQ(Jww.*c.def, c.want_def) << c.first;
    EXPECT_EQ(Jww.*c.cur, c.want_cur) << c.first;
    for (int a = 0; a < 6; ++a) {
      if (a != c.attr) {
        EXPECT_TRUE(Jww.AttrUnset[a]) << c.first << ", flag " << a;
      }
    }
  }
}

TEST_F(HeaderRecords, ColourAndExtendedColour) {
  Read({"lc10 255"});
  EXPECT_EQ(Jww.Lc, 10);
  EXPECT_EQ(Jww.LcEx, 255);
  Read({"lc5 77"});
  EXPECT_EQ(Jww.Lc, 5);
  EXPECT_EQ(Jww.LcEx, 255);
  Read({"lc10"});
  EXPECT_EQ(Jww.Lc, 10);
  EXPECT_EQ(Jww.LcEx, 255);
  Read({"lc10 x"});
  EXPECT_EQ(Jww.LcEx, 0);
  EXPECT_EQ(Jww.DefLc, 10);
}

TEST_F(HeaderRecords, TextStyleRecord) {
  Read({"cn0 2.5 2.5 0.5 3"});
  EXPECT_EQ(Jww.Cn, 0);
  EXPECT_EQ(Jww.CnW, 2.5);
  EXPECT_EQ(Jww.CnH, 2.5);
  EXPECT_EQ(Jww.CnD, 0.5);
  EXPECT_EQ(Jww.CnC, 3);
  EXPECT_EQ(Jww.DefCn, 0);
  EXPECT_EQ(Jww.DefCnW, 2.5);
  EXPECT_EQ(Jww.DefCnH, 2.5);
  EXPECT_EQ(Jww.DefCnD, 0.5);
  EXPECT_EQ(Jww.DefCnC, 3);

  // Later free sizes change the current values only.
  Read({"cn3", "cn0 4 5 6 7"});
  EXPECT_EQ(Jww.Cn, 0);
  EXPECT_EQ(Jww.CnW, 4);
  EXPECT_EQ(Jww.CnC, 7);
  EXPECT_EQ(Jww.DefCnW, 2.5);
  EXPECT_EQ(Jww.DefCnC, 3);

  // Without its four values, or with a preset number, only Cn changes.
  Read({"cn0", "cn3 9 9 9 9"});
  EXPECT_EQ(Jww.Cn, 3);
  EXPECT_EQ(Jww.CnW, 4);
  EXPECT_EQ(Jww.CnH, 5);
  EXPECT_EQ(Jww.CnD, 6);
  EXPECT_EQ(Jww.CnC, 7);
}

TEST_F(HeaderRecords, FirstStyleWithoutSizeLeavesSizeDefaults) {
  Read({"cn0", "cn0 4 5 6 7"});
  EXPECT_EQ(Jww.DefCn, 0);
  EXPECT_EQ(Jww.DefCnW, 2.0);
  EXPECT_EQ(Jww.DefCnC, 1);
  EXPECT_EQ(Jww.CnW, 4);
}

// The writer puts a double quote between "cn" and "$name", so the whole
// font name, blanks included, is glued to T1.
TEST_F(HeaderRecords, FontRecord) {
  const std::string mincho = "<\x82\x6c\x82\x72 \x96\xbe\x92\xa9>";  // <ＭＳ 明朝>
  const std::string gothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
  EXPECT_TRUE(Jww.DefFont.empty());
  JwwParseLine("cn\"$" + mincho);
  EXPECT_EQ(Jww.Font, mincho);
  EXPECT_EQ(Jww.DefFont, mincho);
  JwwParseLine("cn\"$" + gothic);
  EXPECT_EQ(Jww.Font, gothic);
  EXPECT_EQ(Jww.DefFont, mincho);
  // Not a style record: Cn and its default flag stay.
  EXPECT_EQ(Jww.Cn, 1);
  EXPECT_TRUE(Jww.AttrUnset[JwwAttrCn]);
  // Without the quote the name ends at the first blank.
  JwwParseLine("cn$Arial Narrow");
  EXPECT_EQ(Jww.Font, "Arial");
}

TEST_F(HeaderRecords, EmptyFirstFontLeavesDefaultOpen) {
  Read({"cn$", "cn$Serif", "cn$Sans"});
  EXPECT_EQ(Jww.DefFont, "Serif");
  EXPECT_EQ(Jww.Font, "Sans");
}

TEST_F(HeaderRecords, CcFromThirdByteOnly) {
  struct Case {
    std::string_view line;
    int32_t cc;
  };
  const Case cases[] = {{"cc5", 5}, {"cc8", 8}, {"cc9", 0}, {"cc12", 1},
                        {"cc", 0},  {"ccx", 0}, {"cc-1", 0}};
  for (const Case& c : cases) {
    JwwInit();
    JwwParseLine("cc3");
    JwwParseLine(c.line);
    EXPECT_EQ(Jww.Cc, c.cc) << c.line;
  }
}

TEST_F(HeaderRecords, PointColour) {
  Read({"pn5"});
  EXPECT_EQ(Jww.Pn, 5);
  Read({"pn"});
  EXPECT_EQ(Jww.Pn, 0);
}

TEST_F(HeaderRecords, NumberedPoints) {
  struct Case {
    std::string_view line;
    int n;  // 0: nothing stored
    double x, y;
    int32_t mark;
  };
  const Case cases[] = {
      {"hp5ci 10 20", 5, 10, 20, 3}, {"hp12ln 1 2", 12, 1, 2, 2},     {"hp3- 1 2", 3, 1, 2, 1},
      {"hp4ch 1 2", 4, 1, 2, 4},     {"hp99 -1 2.5", 99, -1, 2.5, 0}, {"hp7 1 2 3", 7, 1, 2, 0},
      {"hp0 1 2", 0, 0, 0, 0},       {"hp100 1 2", 0, 0, 0, 0},       {"hp 1 2", 0, 0, 0, 0},
      {"hpci 1 2", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    JwwInit();
    JwwParseLine(c.line);
    EXPECT_EQ(Jww.RefCount, 0) << c.line;  // never an entity, not even with N = 4
    EXPECT_EQ(Jww.HpCount, c.n ? 1 : 0) << c.line;
    if (c.n == 0) {
      for (const TJwwHp& hp : Jww.Hp) EXPECT_FALSE(hp.Used) << c.line;
      continue;
    }
    const TJwwHp& hp = Jww.Hp[c.n];
    EXPECT_TRUE(hp.Used) << c.line;
    EXPECT_EQ(hp.X, c.x) << c.line;
    EXPECT_EQ(hp.Y, c.y) << c.line;
    EXPECT_EQ(hp.Mark, c.mark) << c.line;
  }
}

TEST_F(HeaderRecords, RepeatedPointOverwritesAndCountsAgain) {
  Read({"hp5ci 10 20", "hp5 30 40"});
  EXPECT_EQ(Jww.HpCount, 2);
  EXPECT_EQ(Jww.Hp[5].X, 30);
  EXPECT_EQ(Jww.Hp[5].Mark, 0);
}

TEST_F(HeaderRecords, HhpNumber) {
  struct Case {
    std::string_view line;
    int32_t hhp;
  };
  const Case cases[] = {{"hhp3ln", 3},
                        {"hhp12", 12},
                        {"hhp7ci", 7},
                        {"hhp8ch", 8},
                        {"hhp", 0},
                        {"hhpx", 0},
                        {"hhp5 9", 5},
                        // Of several suffixes the one tested last ("ch") ends the number.
                        {"hhp6chln", 6},
                        {"hhp6lnch", 0}};
  for (const Case& c : cases) {
    JwwInit();
    JwwParseLine("hhp44");
    JwwParseLine(c.line);
    EXPECT_EQ(Jww.Hhp, c.hhp) << c.line;
  }
}

TEST_F(HeaderRecords, FlagsSetOnceEach) {
  Read({"z1", "z1", "z3"});
  EXPECT_EQ(Jww.Zf, 1 | 4);
  Read({"z2", "z4", "z5"});
  EXPECT_EQ(Jww.Zf, 31);
  JwwInit();
  Read({"z6", "z0", "z12"});
  EXPECT_EQ(Jww.Zf, 0);
}

// InPl and InMsg change only through "pl", "msg", "#" and the attribute
// records that clear InPl.
TEST_F(HeaderRecords, PolylineAndDimensionState) {
  struct Case {
    std::vector<std::string_view> lines;
    bool in_pl, in_msg;
  };
  const Case cases[] = {
      {{"pl"}, true, false},
      {{"msg"}, false, true},
      {{"pl", "msg"}, false, true},
      {{"msg", "pl"}, true, false},
      {{"pl", "#"}, false, false},
      {{"msg", "#"}, false, false},
      {{"pl", "lg1"}, false, false},
      {{"pl", "ly1"}, false, false},
      {{"pl", "lc2"}, false, false},
      {{"pl", "lt2"}, false, false},
      {{"pl", "lw2"}, false, false},
      {{"pl", "cn$Serif"}, false, false},
      {{"pl", "cn2"}, false, false},
      {{"pl", "cc1"}, false, false},
      {{"pl", "pn2"}, false, false},
      {{"msg", "lc2", "cn2", "pn2"}, false, true},
      {{"pl", "lgnA", "lynB", "z1", "hp1 1 2", "hhp1", "hk 2", "bz", "file=x"}, true, false},
      {{"msg", "lgnA", "lynB", "z1", "hp1 1 2", "hhp1", "hk 2", "bz"}, false, true},
  };
  for (const Case& c : cases) {
    JwwInit();
    std::string seq;
    for (std::string_view l : c.lines) {
      JwwParseLine(l);
      seq += std::string(l) + "; ";
    }
    EXPECT_EQ(Jww.InPl, c.in_pl) << seq;
    EXPECT_EQ(Jww.InMsg, c.in_msg) << seq;
  }
}

TEST_F(HeaderRecords, EachPlRaisesTheGroupNumber) {
  Read({"pl", "#", "pl", "pl"});
  EXPECT_EQ(Jww.PlCount, 3);
}

// The first rule wins: "file=" anywhere in T1 beats every keyword.
TEST_F(HeaderRecords, FileNameBeatsKeywords) {
  Read({"lgnfile=x"});
  EXPECT_EQ(Jww.LgName[0], "");
  EXPECT_EQ(Jww.FileName, "le=x");  // T1 from byte 6, as for "file=" itself
}

}  // namespace
