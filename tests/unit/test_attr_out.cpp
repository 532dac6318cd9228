// Attribute output records: normalisation, the cache of the last emitted
// value, the flags that force a record, and how the records act on each
// other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "jww/JwwGaibu.h"
#include "out_entries.h"
#include "temp_folder.h"

namespace {

// The write state right after reading a file whose defaults are those below.
void WriteState() {
  // The store is one global object, so JwwInit comes first to drop what an earlier case left, and
  // the defaults are filled in after it. Colour 7, line type 2 and width 5 differ from each other,
  // so a number in a result shows which default it came from.
  JwwInit();
  Jww.DefLc = 7;
  Jww.DefLt = 2;
  Jww.DefLw = 5;
  Jww.DefFont = "Gothic";
  JwwResetAttr();
}

// One run of output calls and the complete list of entries it must leave, in order. A record that
// should have been held back by the cache fails the case just as a missing one does.
struct Case {
  const char* name;
  std::function<void()> run;
  std::vector<std::string> want;
};

// The state is rebuilt before each run, so a case that needs other defaults must set them inside
// its own function; set outside, they would be overwritten here. EXPECT lets the remaining cases
// run after a failure, and the name says which one failed.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    WriteState();
    c.run();
    EXPECT_EQ(Entries(), c.want) << c.name;
  }
}

TEST(AttrOut, MapsColourAndLineType) {
  WriteState();
  struct {
    int32_t n, lc, lt;
  } const rows[] = {
      {-5, 7, 2},    {0, 7, 2},     {1, 1, 1},
      {9, 9, 9},     {10, 101, 11}, {11, 102, 12},
      {18, 109, 19}, {19, 110, 31}, {INT32_MAX, INT32_MAX, INT32_MAX},
  };
  // Values below 1 give the header's default, and 1 to 9 stay as they are. From 10 to 19 a colour
  // moves up by 91 (10 to 101, 19 to 110). A line type moves up by 1 from 10 to 18, but 19 becomes
  // 31. The INT32_MAX row checks that a large value passes through without an addition that would
  // overflow.
  for (const auto& r : rows) {
    EXPECT_EQ(JwwMapLc(r.n), r.lc) << r.n;
    EXPECT_EQ(JwwMapLt(r.n), r.lt) << r.n;
  }
}

TEST(AttrOut, LayerGroupAndLayer) {
  RunCases({
      {"first lg is forced, the repeat is cached",
       [] {
         JwwOutLg(0);
         JwwOutLg(0);
       },
       {"lg0"}},
      {"hexadecimal",
       [] {
         JwwOutLg(15);
         JwwOutLy(10);
       },
       {"lgF", "lyA"}},
      {"a new group forces its layer",
       [] {
         // Layer 2 is written twice although its number did not change: a layer belongs to its
         // group, so a change of group makes the cached layer worthless.
         JwwOutLg(3);
         JwwOutLy(2);
         JwwOutLg(4);
         JwwOutLy(2);
       },
       {"lg3", "ly2", "lg4", "ly2"}},
      {"same group, same layer",
       [] {
         JwwOutLg(3);
         JwwOutLy(2);
         JwwOutLy(2);
       },
       {"lg3", "ly2"}},
      {"an unchanged group forces nothing",
       [] {
         // The repeated group writes no record and so must not make the layer forced either.
         JwwOutLg(3);
         JwwOutLy(2);
         JwwOutLg(3);
         JwwOutLy(2);
       },
       {"lg3", "ly2"}},
      {"out-of-range values are written unchanged", [] { JwwOutLg(-1); }, {"lgFFFFFFFF"}},
  });
}

TEST(AttrOut, ColourTypeWidthCcPoint) {
  RunCases({
      {"each first record is forced, repeats cached",
       [] {
         JwwOutLc(1, 0);
         JwwOutLt(1, 0);
         JwwOutLw(0);
         JwwOutCc(0);
         JwwOutPn(1, 0);
         JwwOutLc(1, 0);
         JwwOutLt(1, 0);
         JwwOutLw(0);
         JwwOutCc(0);
         JwwOutPn(1, 0);
       },
       {"lc1", "lt1", "lw0", "cc0", "pn1"}},
      {"changes",
       [] {
         // The cache holds the last value only, so going back to 1 writes lc1 again.
         JwwOutLc(1, 0);
         JwwOutLc(5, 0);
         JwwOutLc(5, 0);
         JwwOutLc(1, 0);
       },
       {"lc1", "lc5", "lc1"}},
      {"map 1 converts, other maps do not",
       [] {
         // The second argument selects the conversion. The point value 0 becomes 7, the default
         // colour, which shows that points go through the colour map and not the line type map.
         JwwOutLc(10, 1);
         JwwOutLt(19, 1);
         JwwOutPn(0, 1);
         JwwOutLc(11, 2);
       },
       {"lc101", "lt31", "pn7", "lc11"}},
      {"width -1 is the header's", [] { JwwOutLw(-1); }, {"lw5"}},
      {"width out of range is 0",
       [] {
         // 40000 becomes 0 and is written; -7 also becomes 0 and then counts as a repeat. Values
         // are therefore normalised before they are compared with the cache. Only -1 has a meaning
         // of its own, in the case above.
         JwwOutLw(30000);
         JwwOutLw(40000);
         JwwOutLw(-7);
         JwwOutLw(0);
       },
       {"lw30000", "lw0"}},
      {"cc out of range is 0",
       [] {
         JwwOutCc(9);
         JwwOutCc(-1);
         JwwOutCc(8);
         JwwOutCc(0);
       },
       {"cc0", "cc8", "cc0"}},
  });
}

TEST(AttrOut, TextStyle) {
  // Has to be called from inside a case, after WriteState has run. With style 0 the four values go
  // into the record; with a preset they stay unused.
  auto defaults = [](int32_t cn) {
    Jww.DefCn = cn;
    Jww.DefCnW = 2.5;
    Jww.DefCnH = 3;
    Jww.DefCnD = 0.5;
    Jww.DefCnC = 4;
  };
  RunCases({
      {"out of range takes the free default",
       [&] {
         // Style 12 is out of range, so the whole default replaces the arguments: neither the 9s
         // nor colour 1 reach the record. The colour is the second argument but the last number
         // written.
         defaults(0);
         JwwOutCn(12, 1, 0, 9, 9, 9);
       },
       {"cn0 2.5 3 0.5 4"}},
      {"out of range takes a preset default",
       [&] {
         defaults(4);
         JwwOutCn(-1, 1, 0, 9, 9, 9);
       },
       {"cn4"}},
      {"a preset ignores sizes",
       [] {
         JwwOutCn(3, 1, 0, 1, 1, 1);
         JwwOutCn(3, 2, 0, 5, 5, 5);
       },
       {"cn3"}},
      {"free style: same values cached",
       [] {
         JwwOutCn(0, 1, 0, 2.5, 2.5, 0);
         JwwOutCn(0, 1, 0, 2.5, 2.5, 0);
       },
       {"cn0 2.5 2.5 0 1"}},
      {"free style: each value counts",
       [] {
         // Each call changes one value only, in the order colour, width, height, D, so a
         // comparison that skipped one of them would lose exactly one record.
         JwwOutCn(0, 1, 0, 2.5, 2.5, 0);
         JwwOutCn(0, 2, 0, 2.5, 2.5, 0);
         JwwOutCn(0, 2, 0, 3, 2.5, 0);
         JwwOutCn(0, 2, 0, 3, 4, 0);
         JwwOutCn(0, 2, 0, 3, 4, 1);
       },
       {"cn0 2.5 2.5 0 1", "cn0 2.5 2.5 0 2", "cn0 3 2.5 0 2", "cn0 3 4 0 2", "cn0 3 4 1 2"}},
      // The reset values are 2, 2, 0, 1: a preset in between keeps them.
      {"a preset between free styles keeps the free values",
       [] {
         // The first call equals the reset values and is still written, because the first record
         // is forced. The third is written because the style number went from 3 back to 0.
         JwwOutCn(0, 1, 0, 2, 2, 0);
         JwwOutCn(3, 1, 0, 0, 0, 0);
         JwwOutCn(0, 1, 0, 2, 2, 0);
       },
       {"cn0 2 2 0 1", "cn3", "cn0 2 2 0 1"}},
      {"colour through the map", [] { JwwOutCn(0, 11, 1, 1, 1, 0); }, {"cn0 1 1 0 102"}},
  });
}

TEST(AttrOut, Font) {
  const std::string def(JwwDefaultFont);
  RunCases({
      {"forced first, then cached",
       [&] {
         JwwOutFont(def);
         JwwOutFont(def);
         JwwOutFont("Serif");
         JwwOutFont("Serif");
       },
       {"cn\"$" + def, "cn\"$Serif"}},
      {"empty and <> are the header's font",
       [] {
         // All three names resolve to Gothic before the cache is asked, so one record is left.
         JwwOutFont("");
         JwwOutFont("<>");
         JwwOutFont("Gothic");
       },
       {"cn\"$Gothic"}},
      {"blanks kept", [] { JwwOutFont("My Font 1"); }, {"cn\"$My Font 1"}},
      {"no header font",
       [] {
         Jww.DefFont.clear();
         JwwOutFont("");
       },
       {"cn\"$"}},
      {"a name ending in a double quote is followed by an empty entry",
       [] {
         // The repeat is cached as a whole: it adds neither the name nor a second empty entry.
         JwwOutFont("abc\"");
         JwwOutFont("abc\"");
       },
       {"cn\"$abc\"", ""}},
  });
}

TEST(AttrOut, ExtendedColour) {
  RunCases({
      {"out of range is 0",
       [] {
         JwwOutLcEx(16777216);
         JwwOutLcEx(0);
         JwwOutLcEx(-1);
       },
       {"lc10 0"}},
      {"largest value", [] { JwwOutLcEx(16777215); }, {"lc10 16777215"}},
      {"a bare lc10 makes the value 0 known",
       [] {
         // A bare lc10 counts as extended colour 0, so asking for 0 afterwards writes nothing.
         JwwOutLc(10, 0);
         JwwOutLcEx(0);
       },
       {"lc10"}},
      {"a bare lc10 then another value",
       [] {
         JwwOutLc(10, 0);
         JwwOutLcEx(255);
       },
       {"lc10", "lc10 255"}},
      {"lc10 255 sets the colour to 10",
       [] {
         // The extended record also updates the cached plain colour. JwwOutLc(10, 0) is therefore
         // a repeat, writes nothing and leaves 255 as the known value, so the third call is silent
         // too.
         JwwOutLcEx(255);
         JwwOutLc(10, 0);
         JwwOutLcEx(255);
         JwwOutLc(3, 0);
       },
       {"lc10 255", "lc3"}},
      {"another colour in between forces it again",
       [] {
         JwwOutLcEx(255);
         JwwOutLc(5, 0);
         JwwOutLcEx(255);
       },
       {"lc10 255", "lc5", "lc10 255"}},
      {"value changes",
       [] {
         JwwOutLcEx(255);
         JwwOutLcEx(256);
         JwwOutLcEx(256);
       },
       {"lc10 255", "lc10 256"}},
  });
}

TEST(AttrOut, FlagRecordsAreNotCached) {
  struct {
    int32_t bits;
    std::vector<std::string> want;
  } const rows[] = {
      {0, {}},
      {1, {"z1"}},
      {7, {"z1", "z2", "z3"}},
      {8, {"z4"}},
      {16, {"z5"}},
      {24, {"z5"}},
      {31, {"z1", "z2", "z3", "z5"}},
      {32, {}},
      {-1, {"z1", "z2", "z3", "z5"}},
  };
  // Bits 1, 2 and 4 give z1, z2 and z3. Bit 16 wins over bit 8, so 24 gives z5 alone. Higher bits
  // are ignored, which makes -1 the same as 31.
  for (const auto& r : rows) {
    WriteState();
    JwwOutZ(r.bits);
    EXPECT_EQ(Entries(), r.want) << r.bits;
  }
  WriteState();
  JwwOutZ(2);
  JwwOutZ(2);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"z2", "z2"}));
}

// The file writer joins an entry ending in a double quote with the next one;
// the font record must stay a line of its own.
TEST(AttrOut, FontEndingInQuoteKeepsTheNextRecordInTheFile) {
  const TTempFolder folder("jww-attr-out-");
  const std::filesystem::path& dir = folder.Path();
  const std::filesystem::path file = dir / "JWC_TEMP.TXT";
  // Binary mode keeps the line ends as they are on disk, so the CR LF pairs are compared too.
  auto fileText = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  // A font name is cut to 251 bytes. With 250 letters the quote is the last byte kept, so it ends
  // the record; with 251 letters it is cut off.
  const std::string a250(250, 'a');
  const std::string a251(251, 'a');
  struct {
    const char* name;
    std::string font;
    std::string want;
  } const rows[] = {
      {"short name", "abc\"", "cn\"$abc\"\r\nlc5\r\n"},
      {"quote inside", "a\"b", "cn\"$a\"b\r\nlc5\r\n"},
      {"quote at the cut", a250 + "\"xyz", "cn\"$" + a250 + "\"\r\nlc5\r\n"},
      {"quote beyond the cut", a251 + "\"", "cn\"$" + a251 + "\r\nlc5\r\n"},
      // The second byte of a two-byte character may be a double quote too.
      {"pair ending in 0x22", "\x81\x22", "cn\"$\x81\x22\r\nlc5\r\n"},
  };
  for (const auto& r : rows) {
    WriteState();
    JwwOutFont(r.font);
    JwwOutLc(5, 0);
    // Each row writes to the same path, so after a failed write the comparison could read the text
    // of the row before; ASSERT ends the test instead.
    ASSERT_TRUE(JwwWriteFile(file)) << r.name;
    EXPECT_EQ(fileText(), r.want) << r.name;
  }
}

}  // namespace
