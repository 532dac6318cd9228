// Entity output records: the text of each record, the degenerate tests at
// their exact sense, the substitutions of the five-value point, the text and
// dimension pairs, the four-corner reductions, and StripBlanks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "out_entries.h"

namespace {

using Lines = std::vector<std::string>;

// One row of a table test: `run` makes the output calls and `want` is the complete list of entries
// they must leave, in order. An empty `want` means that the calls write nothing at all.
struct Case {
  const char* name;
  std::function<void()> run;
  Lines want;
};

// Every case starts from a fresh store and reset attributes, so a case neither sees the entries of
// an earlier one nor depends on its place in the table. The check is an EXPECT, so one failing
// case does not hide those after it.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    JwwInit();
    JwwResetAttr();
    c.run();
    EXPECT_EQ(Entries(), c.want) << c.name;
  }
}

TEST(EntityOut, LinesAndBrackets) {
  // A segment is dropped only when both coordinate differences are below 1e-8. The limit itself
  // counts as a length: 0 to 1e-8 in y alone is written as "0 0 0 1E-8".
  RunCases({
      {"segment", [] { JwwOutLine(0, 0, 100, 50); }, {"0 0 100 50"}},
      {"half units", [] { JwwOutLine(1, 1, 1, 1.5); }, {"1 1 1 1.5"}},
      {"both differences below 1e-8", [] { JwwOutLine(1, 1, 1 + 5e-9, 1 - 5e-9); }, {}},
      {"zero length", [] { JwwOutLine(3, 4, 3, 4); }, {}},
      {"one difference of 1e-8 is enough", [] { JwwOutLine(0, 0, 0, 1e-8); }, {"0 0 0 1E-8"}},
      {"negative coordinates", [] { JwwOutLine(-2.5, 0, 0, -7); }, {"-2.5 0 0 -7"}},
      {"brackets",
       [] {
         JwwOutPl();
         JwwOutPlEnd();
       },
       {"pl", "#"}},
  });
}

TEST(EntityOut, PointsCirclesArcs) {
  // The code is the first argument of JwwOutPointEx but the last value of the record. For (15, 3,
  // 4, 0, 2), factor 0 becomes 1 and code 15 becomes -3, which gives "pt 3 4 1 2 -3".
  RunCases({
      {"point at the origin", [] { JwwOutPoint(0, 0); }, {"pt 0 0"}},
      {"five-value point, factor 0 is 1, code out of range",
       [] { JwwOutPointEx(15, 3, 4, 0, 2); },
       {"pt 3 4 1 2 -3"}},
      {"codes -7 and 11 kept",
       [] {
         JwwOutPointEx(-7, 1, 2, 3, 4);
         JwwOutPointEx(11, 1, 2, 3, 4);
       },
       {"pt 1 2 3 4 -7", "pt 1 2 3 4 11"}},
      {"codes -8, 12 and 100 clamped",
       [] {
         // A code outside -7 to 11 becomes -3, not the nearest bound: -8 does not turn into -7,
         // nor 12 into 11.
         JwwOutPointEx(-8, 0, 0, 1, 0);
         JwwOutPointEx(12, 0, 0, 1, 0);
         JwwOutPointEx(100, 0, 0, 1, 0);
       },
       {"pt 0 0 1 0 -3", "pt 0 0 1 0 -3", "pt 0 0 1 0 -3"}},
      {"factor -1e-9 is 1, 2e-8 kept, -2 kept",
       [] {
         // The factor is compared with zero by magnitude, so -1e-9 is replaced by 1 while -2 keeps
         // its sign.
         JwwOutPointEx(0, 0, 0, -1e-9, 0);
         JwwOutPointEx(0, 0, 0, 2e-8, 0);
         JwwOutPointEx(0, 0, 0, -2, 0);
       },
       {"pt 0 0 1 0 0", "pt 0 0 2E-8 0 0", "pt 0 0 -2 0 0"}},
      {"circle", [] { JwwOutCircle(10, 20, 5); }, {"ci 10 20 5"}},
      {"circle radius 0, -2 and 1e-8 dropped",
       [] {
         // The radius is tested with its sign, so -2 is dropped like 0. Here 1e-8 itself is still
         // too small, whereas a segment of that length is written.
         JwwOutCircle(0, 0, 0);
         JwwOutCircle(0, 0, -2);
         JwwOutCircle(0, 0, 1e-8);
       },
       {}},
      {"circle radius 2e-8 written", [] { JwwOutCircle(0, 0, 2e-8); }, {"ci 0 0 2E-8"}},
      {"arc, all seven values in read order",
       [] { JwwOutArc(1, 2, 3, 4, 5, 0.5, 7); },
       {"ci 1 2 3 4 5 0.5 7"}},
      {"arc flat 0 and 5e-9 dropped, -1 written",
       [] {
         // The flat value is tested by magnitude, unlike the radius: -1 passes, 5e-9 does not.
         JwwOutArc(0, 0, 1, 0, 360, 0, 0);
         JwwOutArc(0, 0, 1, 0, 360, 5e-9, 0);
         JwwOutArc(0, 0, 1, 0, 360, -1, 0);
       },
       {"ci 0 0 1 0 360 -1 0"}},
      {"arc radius 0 dropped whatever its flat", [] { JwwOutArc(0, 0, 0, 0, 360, 1, 0); }, {}},
  });
}

TEST(EntityOut, Texts) {
  // A text makes two entries, a header that ends in an open double quote and then the string
  // unchanged. No closing quote is added, so quotes inside the string need no escaping.
  RunCases({
      {"text header and string",
       [] { JwwOutText(0, "ABC", 10, 20, 1, 0); },
       {"ch 10 20 1 0 \"", "ABC"}},
      {"string kept with its blanks",
       [] { JwwOutText(1, " A ", 0, 0, 0, 1); },
       {"cv 0 0 0 1 \"", " A "}},
      {"string ending in a double quote kept",
       [] { JwwOutText(3, "say \"hi\"", 0, 0, 1, 1); },
       {"cr 0 0 1 1 \"", "say \"hi\""}},
      {"keywords by kind",
       [] {
         // Kinds 10, 12 and -1 have no keyword of their own and fall back to "ch", the keyword of
         // kind 0.
         for (int32_t k : {2, 4, 5, 6, 7, 8, 9, 10, 12, -1}) JwwOutText(k, "x", 0, 0, 1, 0);
       },
       {"cs 0 0 1 0 \"", "x", "co 0 0 1 0 \"", "x", "cp 0 0 1 0 \"", "x", "ct 0 0 1 0 \"", "x",
        "ck 0 0 1 0 \"", "x", "cz 0 0 1 0 \"", "x", "c2 0 0 1 0 \"", "x", "ch 0 0 1 0 \"", "x",
        "ch 0 0 1 0 \"", "x", "ch 0 0 1 0 \"", "x"}},
      {"direction (0, 0) and (5e-9, -5e-9) dropped",
       [] {
         JwwOutText(0, "A", 0, 0, 0, 0);
         JwwOutText(0, "A", 0, 0, 5e-9, -5e-9);
       },
       {}},
      {"direction of exactly 1e-8 dropped", [] { JwwOutText(0, "A", 0, 0, 1e-8, -1e-8); }, {}},
      {"blank strings dropped",
       [] {
         for (const char* t : {"", " ", "\x81\x40", " \t\r\n\x81\x40 ", "\x01\x1f"}) {
           JwwOutText(0, t, 0, 0, 1, 0);
         }
       },
       {}},
  });
}

// Visible and blank strings, as the text writer and StripBlanks see them.
TEST(EntityOut, StripBlanksDecidesWhatIsVisible) {
  // Some literals are split before an "A" because A is a hex digit and would otherwise be read as
  // part of the escape. The row with a zero byte passes its length, or the string would end at
  // "a".
  struct {
    std::string text;
    std::string stripped;
  } const rows[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"\x81\x40\x81\x40", ""},
      {" A B ", "AB"},
      {"\x81\x20", "\x81\x20"},  // the blank after a lead byte belongs to it
      {"\x81\x40"
       "A",
       "A"},
      {"\x82\xA0 \x82\xA2", "\x82\xA0\x82\xA2"},
      {"\xE0\x40", "\xE0\x40"},  // 0x40 as a second byte is no full-width blank
      {"\x81", "\x81"},          // a lone lead byte at the end stays
      {" \x9F", "\x9F"},
      {"\x7F", "\x7F"},
      {"\xA0\xB1\xDF", "\xA0\xB1\xDF"},  // single-byte kana
      {"\xFE\xFF", "\xFE\xFF"},
      {"\xFD"
       "A",
       "\xFD"
       "A"},
      {std::string("a\0b", 3), "ab"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(StripBlanks(r.text), r.stripped) << r.text;
    JwwInit();
    // The direction (1, 0) is valid, so the string alone decides between no entries and two, the
    // header and the text.
    JwwOutText(0, r.text, 0, 0, 1, 0);
    EXPECT_EQ(JwwOutCount(), r.stripped.empty() ? 0 : 2) << r.text;
  }
}

// The text writer tests visibility in place; it must agree with
// StripBlanks on every string of up to two bytes and on three-byte strings
// of the bytes where the rules switch.
TEST(EntityOut, VisibilityAgreesWithStripBlanksEverywhere) {
  JwwInit();
  auto check = [](const std::string& t) {
    // Without this, the entries of an earlier visible string would still be counted and a blank
    // string would seem to be written.
    JwwClearOut();
    JwwOutText(0, t, 0, 0, 1, 0);
    // A failed ASSERT here leaves only the lambda, so the loops go on with the remaining strings.
    ASSERT_EQ(JwwOutCount() == 0, StripBlanks(t).empty()) << testing::PrintToString(t);
  };
  check("");
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // The braces build a string of exactly these bytes, zero bytes included.
      check(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    // Parentheses are needed here: with braces, the 1 would become a byte of the string instead of
    // its length.
    check(std::string(1, static_cast<char>(a)));
  }
  const unsigned char edges[] = {0x00, 0x1F, 0x20, 0x21, 0x40, 0x7F, 0x80, 0x81,
                                 0x9F, 0xA0, 0xDF, 0xE0, 0xFD, 0xFE, 0xFF};
  // Three bytes let a two-byte character begin at the first or the second byte: 0x20 0x81 0x40 is
  // a blank followed by a full-width blank. The 15 values give 15 * 15 * 15 = 3375 strings.
  for (unsigned char a : edges) {
    for (unsigned char b : edges) {
      for (unsigned char c : edges) {
        check(std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
      }
    }
  }
}

TEST(EntityOut, Dimensions) {
  // A dimension is four entries: "msg", the segment, the text header and the value. If the segment
  // or the text direction is degenerate, none of them is written. A blank value is replaced by the
  // length, so (0, 0) to (3, 4) gives 5. The square root of 5, 2.2360679775, must become
  // 2.23606798, which cutting off the digits would miss.
  RunCases({
      {"with its own value",
       [] { JwwOutDim("100mm", 0, 0, 10, 0, 5, 1, 1, 0); },
       {"msg", "0 0 10 0", "cs 5 1 1 0 \"", "100mm"}},
      {"blank value is the measured length",
       [] { JwwOutDim(" ", 0, 0, 3, 4, 0, 0, 1, 0); },
       {"msg", "0 0 3 4", "cs 0 0 1 0 \"", "5"}},
      {"measured length rounded to 1e-8",
       [] { JwwOutDim("", 0, 0, 1, 1, 0, 0, 1, 0); },
       {"msg", "0 0 1 1", "cs 0 0 1 0 \"", "1.41421356"}},
      {"measured length rounded up",
       [] { JwwOutDim("\x81\x40", 0, 0, 1, 2, 0, 0, 1, 0); },
       {"msg", "0 0 1 2", "cs 0 0 1 0 \"", "2.23606798"}},
      {"segment shorter than 1e-8 in both coordinates",
       [] { JwwOutDim("10", 1, 1, 1 + 5e-9, 1, 0, 0, 1, 0); },
       {}},
      {"text direction (0, 0)", [] { JwwOutDim("10", 0, 0, 10, 0, 0, 0, 0, 0); }, {}},
  });
}

TEST(EntityOut, TwoAndThreeCornerSolids) {
  RunCases({
      {"two corners", [] { JwwOutSl2(0, 0, 5, 0); }, {"sl 0 0 5 0"}},
      {"two coincident corners", [] { JwwOutSl2(2, 2, 2, 2 + 5e-9); }, {}},
      {"three corners", [] { JwwOutSl3(0, 0, 1, 0, 0, 1); }, {"sl 0 0 1 0 0 1"}},
      {"three corners with a coincident pair",
       [] {
         // The three calls cover the pairs P1 = P2, P2 = P3 and P1 = P3. Such a solid is dropped
         // whole, not reduced to the two-corner form.
         JwwOutSl3(0, 0, 0, 0, 1, 1);
         JwwOutSl3(0, 0, 1, 1, 1, 1);
         JwwOutSl3(0, 0, 1, 0, 0, 0);
       },
       {}},
  });
}

TEST(EntityOut, FourCornerSolidsReduce) {
  // Two equal neighbours, P4 and P1 included, leave a three-corner solid, while equal opposite
  // corners leave nothing. With two equal pairs the remaining three corners still hold a
  // coincident pair, so nothing is written either. In the last row P2 is 1e-9 away from P1 and the
  // record starts with "0 0", so P1 is the one kept.
  struct {
    double c[8];
    const char* want;  // nullptr: nothing written
  } const rows[] = {
      {{0, 0, 1, 0, 1, 1, 0, 1}, "sl 0 0 1 0 1 1 0 1"},
      {{0, 0, 0, 0, 1, 0, 1, 1}, "sl 0 0 1 0 1 1"},  // P1 = P2
      {{0, 0, 1, 0, 0, 0, 1, 1}, nullptr},           // P1 = P3
      {{0, 0, 1, 0, 1, 1, 0, 0}, "sl 0 0 1 0 1 1"},  // P1 = P4
      {{0, 0, 1, 0, 1, 0, 1, 1}, "sl 0 0 1 0 1 1"},  // P2 = P3
      {{0, 0, 1, 0, 1, 1, 1, 0}, nullptr},           // P2 = P4
      {{0, 0, 1, 0, 1, 1, 1, 1}, "sl 0 0 1 0 1 1"},  // P3 = P4
      {{0, 0, 0, 0, 0, 0, 1, 1}, nullptr},           // three together
      {{0, 0, 0, 0, 1, 1, 1, 1}, nullptr},           // P1 = P2 and P3 = P4
      {{0, 0, 1e-9, 0, 1, 0, 1, 1}, "sl 0 0 1 0 1 1"},
  };
  for (const auto& r : rows) {
    JwwInit();
    const double* c = r.c;
    JwwOutSl4(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    EXPECT_EQ(Entries(), r.want ? Lines{r.want} : Lines{})
        << c[0] << "," << c[1] << " " << c[2] << "," << c[3] << " " << c[4] << "," << c[5] << " "
        << c[6] << "," << c[7];
  }
}

TEST(EntityOut, CentredSolids) {
  // `sc` and `se` tell which of the two writers accepts the code. A code that is not accepted
  // drops the record; it is not replaced as in the five-value point.
  struct {
    int32_t code;
    bool sc, se;
  } const codes[] = {{100, true, true}, {5, true, false},  {0, true, true},
                     {-1, true, false}, {1, false, false}, {-2, false, false}};
  for (const auto& r : codes) {
    JwwInit();
    JwwOutSc(r.code, 1, 2, 3, 0.5, 5, 6, 7);
    JwwOutSe(r.code, 1, 2, 3, 0.5, 5, 6, 7);
    Lines want;
    // The code is passed first but written last. Code 5 therefore expects the single entry "sc 1 2
    // 3 0.5 5 6 7 5".
    const std::string tail = " 1 2 3 0.5 5 6 7 " + std::to_string(r.code);
    if (r.sc) want.push_back("sc" + tail);
    if (r.se) want.push_back("se" + tail);
    EXPECT_EQ(Entries(), want) << r.code;
  }
  RunCases({
      {"sc and se: radius 0 or 1e-8, flat 0 dropped",
       [] {
         // Code 0 is accepted by both writers and each call breaks just one condition, so a record
         // that appears points to the radius or the flat test.
         JwwOutSc(0, 0, 0, 0, 1, 0, 0, 0);
         JwwOutSc(0, 0, 0, 1e-8, 1, 0, 0, 0);
         JwwOutSc(0, 0, 0, 1, 0, 0, 0, 0);
         JwwOutSe(0, 0, 0, -1, 1, 0, 0, 0);
         JwwOutSe(0, 0, 0, 1, 5e-9, 0, 0, 0);
       },
       {}},
      {"sc with flat -1", [] { JwwOutSc(0, 0, 0, 1, -1, 0, 0, 0); }, {"sc 0 0 1 -1 0 0 0 0"}},
      {"so and sg, eight values in read order",
       [] {
         JwwOutSo(1, 2, 10, 1, 5, 6, 7, 5);
         JwwOutSg(1, 2, 10, -1, 5, 6, 7, 5);
       },
       {"so 1 2 10 1 5 6 7 5", "sg 1 2 10 -1 5 6 7 5"}},
      {"so and sg: second radius must be positive and below the first",
       [] {
         // 10 - 5e-9 counts as equal to the first radius and 1e-8 counts as zero, so both are
         // rejected along with 10, 0 and -1.
         for (double r2 : {10.0, 10 - 5e-9, 0.0, -1.0, 1e-8}) {
           JwwOutSo(0, 0, 10, 1, 0, 0, 0, r2);
           JwwOutSg(0, 0, 10, 1, 0, 0, 0, r2);
         }
         JwwOutSo(0, 0, 10, 0, 0, 0, 0, 5);
         // -20 is below -10, so the order of the radii alone would let this pass; it is their sign
         // that drops it.
         JwwOutSg(0, 0, -10, 1, 0, 0, 0, -20);
       },
       {}},
  });
}

}  // namespace
