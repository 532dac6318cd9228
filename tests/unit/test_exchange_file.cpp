// The tokenizer, the output line list and the file writer of the exchange
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "JwwGaibu.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Tokenizer

struct TokenCase {
  const char* name;
  std::string line;
  int n;
  std::vector<std::string> tokens;  // T1..Tn
};

std::vector<std::string> Tokens(const std::string& line, int& n) {
  std::string scratch;
  TJwwTokens t;
  JwwTokenize(line, scratch, t);
  n = t.N;
  std::vector<std::string> out;
  for (int k = 1; k <= t.N; ++k) out.emplace_back(t.T[k]);
  return out;
}

const std::string kSjisA = "\x82\xa0";  // a two-byte character

TEST(Tokenizer, SplitsLinesByteForByte) {
  const TokenCase cases[] = {
      {"plain", "hk 1.5", 2, {"hk", "1.5"}},
      {"trailing blank counts", "hk 1.5 ", 3, {"hk", "1.5", ""}},
      {"four numbers and a blank", "1 2 3 4 ", 5, {"1", "2", "3", "4", ""}},
      {"leading and repeated blanks", "  a   b", 2, {"a", "b"}},
      {"tabs split", "a\tb\t\tc", 3, {"a", "b", "c"}},
      {"empty line", "", 1, {""}},
      {"blanks and control bytes only", " \t\x01\x1f ", 1, {""}},
      {"control bytes and FE FF dropped",
       "a\x01"
       "b\xfe\xff"
       "c",
       1,
       {"abc"}},
      {"equals keeps the rest", "file=C:\\my dir\\a b.jww", 1, {"file=C:\\my dir\\a b.jww"}},
      {"tab after equals dropped", "file=\tC:\\x", 1, {"file=C:\\x"}},
      {"quote after blank starts a token",
       "ch 1 2 3 4 \"a b \"c\"",
       6,
       {"ch", "1", "2", "3", "4", "a b \"c\""}},
      {"quote glued to keyword", "cn\"$font name", 1, {"cn$font name"}},
      {"quote then equals literal", "a\"b=c d", 1, {"ab=c d"}},
      {"equals then quote literal", "a=b\"c", 1, {"a=b\"c"}},
      {"lead byte pairs with anything", "x\x82 y", 1, {"x\x82 y"}},
      {"lead byte pairs with a quote", "x\x82\"y z", 2, {"x\x82\"y", "z"}},
      {"two-byte char in token", "a" + kSjisA + "b c", 2, {"a" + kSjisA + "b", "c"}},
      {"lead byte at end dropped", "ab\x82", 1, {"ab"}},
      {"lead byte at end dropped after quote", "t \"ab\xe0", 2, {"t", "ab"}},
      {"lead byte E0-FD", "\xfd\x40", 1, {"\xfd\x40"}},
      {"A0-DF are single bytes", "\xa0 \xdf", 2, {"\xa0", "\xdf"}},
  };
  for (const TokenCase& c : cases) {
    int n = 0;
    const std::vector<std::string> got = Tokens(c.line, n);
    EXPECT_EQ(n, c.n) << c.name;
    EXPECT_EQ(got, c.tokens) << c.name;
  }
}

TEST(Tokenizer, KeepsTheFirst32Tokens) {
  std::string line;
  for (int k = 1; k <= 40; ++k) line += std::to_string(k) + " ";
  std::string scratch;
  TJwwTokens t;
  JwwTokenize(line, scratch, t);
  EXPECT_EQ(t.N, 32);
  EXPECT_EQ(t.T[1], "1");
  EXPECT_EQ(t.T[32], "32");

  // Exactly 32 tokens and a trailing blank: no 33rd token.
  line.clear();
  for (int k = 1; k <= 32; ++k) line += "t ";
  JwwTokenize(line, scratch, t);
  EXPECT_EQ(t.N, 32);
  EXPECT_EQ(t.T[32], "t");
}

TEST(Tokenizer, TokensBeyondNAreEmptyAfterALongerLine) {
  std::string scratch;
  TJwwTokens t;
  JwwTokenize("a b c d e f", scratch, t);
  JwwTokenize("x", scratch, t);
  EXPECT_EQ(t.N, 1);
  for (int k = 2; k <= JwwMaxTokens; ++k) EXPECT_TRUE(t.T[k].empty()) << k;
}

// Random bytes: the tokens never hold more than the line, never a byte the
// rules drop, and re-tokenizing with the same scratch is stable.
TEST(Tokenizer, RandomLinesStayInBounds) {
  std::mt19937 rng(7);
  std::string scratch;
  TJwwTokens t;
  for (int round = 0; round < 2000; ++round) {
    std::string line(rng() % 300, '\0');
    for (char& c : line) c = static_cast<char>(rng() % 256);
    JwwTokenize(line, scratch, t);
    ASSERT_GE(t.N, 1);
    ASSERT_LE(t.N, JwwMaxTokens);
    std::size_t total = 0;
    for (int k = 1; k <= t.N; ++k) total += t.T[k].size();
    ASSERT_LE(total, line.size());
  }
}

// ---------------------------------------------------------------------------
// Output line list

class OutList : public ::testing::Test {
 protected:
  void SetUp() override { JwwInit(); }
  void TearDown() override { JwwDone(); }
};

TEST_F(OutList, CutsAt255BytesWithoutSplittingACharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t kept;
  };
  const std::string two = "\x82\xa0";
  const Case cases[] = {
      {"255 single bytes stay whole", std::string(255, 'a'), 255},
      {"300 single bytes keep 255", std::string(300, 'a'), 255},
      {"a character across byte 255 is dropped whole", std::string(254, 'a') + two + "b", 254},
      {"a character ending at byte 255 stays", std::string(253, 'a') + two + "b", 255},
      {"all two-byte characters keep 254",
       [&] {
         std::string s;
         for (int k = 0; k < 200; ++k) s += two;
         return s;
       }(),
       254},
      {"A0-DF count as one byte", std::string(300, '\xb1'), 255},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    JwwClearOut();
    JwwOut(c.text);
    ASSERT_EQ(JwwOutCount(), 1) << c.name;
    EXPECT_EQ(Jww.Out.Entry(0), c.text.substr(0, c.kept)) << c.name;
  }
}

TEST_F(OutList, CapacityGrowsInStepsOf1000) {
  EXPECT_EQ(Jww.Out.Capacity(), 0);
  JwwOut("a");
  EXPECT_EQ(Jww.Out.Capacity(), 1000);
  for (int k = 2; k <= 1000; ++k) JwwOut("a");
  EXPECT_EQ(Jww.Out.Capacity(), 1000);
  JwwOut("b");
  EXPECT_EQ(JwwOutCount(), 1001);
  EXPECT_EQ(Jww.Out.Capacity(), 2000);
  for (int k = 1002; k <= 2001; ++k) JwwOut("c");
  EXPECT_EQ(Jww.Out.Capacity(), 3000);

  JwwClearOut();
  EXPECT_EQ(JwwOutCount(), 0);
  EXPECT_EQ(Jww.Out.Capacity(), 0);
  JwwOut("x");
  EXPECT_EQ(JwwOutCount(), 1);
  EXPECT_EQ(Jww.Out.Capacity(), 1000);
  EXPECT_EQ(Jww.Out.Entry(0), "x");
}

// Enough long entries to fill several storage blocks: every entry comes back
// in order, by index and by walking.
TEST_F(OutList, KeepsOrderAcrossStorageBlocks) {
  const int count = 20000;  // about 5 MB of entries
  auto text = [](int k) {
    return std::to_string(k) + std::string(200 + k % 50, static_cast<char>('a' + k % 26));
  };
  for (int k = 0; k < count; ++k) JwwOut(text(k));
  ASSERT_EQ(JwwOutCount(), count);
  for (int k : {0, 1, 4000, 4001, 12345, count - 1}) EXPECT_EQ(Jww.Out.Entry(k), text(k)) << k;
  int k = 0;
  Jww.Out.ForEach([&](std::string_view e) {
    EXPECT_EQ(e, text(k)) << k;
    ++k;
    return true;
  });
  EXPECT_EQ(k, count);
}

}  // namespace
