// The 16-byte string of the text records: the edge between the inline and
// the heap form, copies and moves, comparisons, and the zeroed start.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "jww/JwwGaibu.h"

namespace {

using std::string;
using std::string_view;

// Lengths around the inline limit of 15 and up to the 255 of an entry.
// Filled with 0xFF and 0x00 bytes too, which must never pass for the tag.
const string kCases[] = {
    "",
    "a",
    string(14, 'b'),
    string(15, '\xFF'),  // all inline, every byte 0xFF
    string(JwwDefaultFont),
    string(15, '\0'),
    string(16, '\xFF'),  // the first on the heap
    string(16, 'c'),
    string("x\0y", 3) + string(14, 'z'),
    string(255, 'd'),
    string(1000, 'e'),
};

TEST(ShortString, HoldsEveryLengthExactly) {
  static_assert(sizeof(JwwShortString) == 16);
  for (const string& s : kCases) {
    JwwShortString t(s);
    EXPECT_EQ(t.size(), s.size());
    EXPECT_EQ(t.empty(), s.empty());
    EXPECT_EQ(string_view(t.data(), t.size()), s);
    EXPECT_EQ(t, s);
    // Assigning over each earlier form: heap over inline and back.
    for (const string& before : kCases) {
      JwwShortString u(before);
      u = s;
      ASSERT_EQ(u, s) << before.size() << " -> " << s.size();
      u.assign(before.data(), before.size());
      ASSERT_EQ(u, before) << s.size() << " -> " << before.size();
    }
  }
}

TEST(ShortString, CopiesAreDeepAndMovesEmptyTheSource) {
  for (const string& s : kCases) {
    JwwShortString a(s);
    JwwShortString b(a);
    JwwShortString c;
    c = a;
    a = "changed";
    EXPECT_EQ(b, s);
    EXPECT_EQ(c, s);

    JwwShortString d(std::move(b));
    EXPECT_EQ(d, s);
    EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move): a moved-from string is empty
    JwwShortString e(string(40, 'h'));
    e = std::move(d);
    EXPECT_EQ(e, s);
    EXPECT_TRUE(d.empty());  // NOLINT(bugprone-use-after-move)
    b = "reused";            // a moved-from string takes a new value
    EXPECT_EQ(b, "reused");
  }
}

TEST(ShortString, SelfAssignmentAndOwnBytes) {
  for (const string& s : kCases) {
    JwwShortString t(s);
    JwwShortString& alias = t;
    t = alias;
    EXPECT_EQ(t, s);
    t = std::move(alias);
    EXPECT_EQ(t, s);
    // From a part of its own bytes: over the 15/16 edge both ways.
    if (s.size() >= 2) {
      t = string_view(t).substr(1);
      EXPECT_EQ(t, s.substr(1));
      t.assign(t.data(), t.size());
      EXPECT_EQ(t, s.substr(1));
    }
    t.clear();
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t, "");
  }
}

TEST(ShortString, ComparesWithEveryStringForm) {
  const JwwShortString abc("abc");
  const JwwShortString longer(string(20, 'a'));
  EXPECT_TRUE(abc == "abc");
  EXPECT_TRUE("abc" == abc);
  EXPECT_TRUE(abc == string("abc"));
  EXPECT_TRUE(string("abc") == abc);
  EXPECT_TRUE(abc == string_view("abc"));
  EXPECT_TRUE(string_view("abc") == abc);
  EXPECT_TRUE(abc == JwwShortString("abc"));
  EXPECT_TRUE(abc != "ab");
  EXPECT_TRUE(abc != "abcd");
  EXPECT_TRUE(abc != longer);
  EXPECT_TRUE(longer == string(20, 'a'));
  EXPECT_TRUE(longer != string(21, 'a'));
  // Sizes, not zero bytes, end a string.
  EXPECT_TRUE(JwwShortString(string("a\0", 2)) != "a");
  EXPECT_EQ(JwwShortString(string("a\0", 2)), string("a\0", 2));
}

TEST(ShortString, PrintsItsBytes) {
  std::ostringstream os;
  os << JwwShortString("W=900") << '|' << JwwShortString(string(20, 'q'));
  EXPECT_EQ(os.str(), "W=900|" + string(20, 'q'));
  EXPECT_NE(::testing::PrintToString(JwwShortString("W=900")).find("W=900"), string::npos);
}

// Tables make their records with make_unique<T[]>: the strings start empty.
TEST(ShortString, RecordsStartWithEmptyStrings) {
  auto texts = std::make_unique<TJwwEntText[]>(3);
  auto dims = std::make_unique<TJwwEntDim[]>(2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(texts[i].Str.empty());
    EXPECT_TRUE(texts[i].Font.empty());
  }
  EXPECT_EQ(dims[1].Text.Str, "");
  EXPECT_EQ(dims[1].Text.Font, "");
}

}  // namespace
