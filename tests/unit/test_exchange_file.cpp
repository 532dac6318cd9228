// The tokenizer, the output line list and the file writer of the exchange
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "jww/JwwGaibu.h"
#include "jww/internal/batch_reader.h"
#include "jww/internal/file_io.h"
#include "temp_folder.h"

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

// The splitting rules taken literally, one byte at a time, with all 32
// tokens kept as strings: the oracle for the tokenizer.
void ModelTokenize(std::string_view line, int& n, std::vector<std::string>& tokens) {
  tokens.assign(JwwMaxTokens + 1, std::string());
  int cur = 1;
  bool split = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if ((c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFD)) {
      if (i + 1 == line.size()) break;
      tokens[cur] += line.substr(i, 2);
      ++i;
    } else if (split && c == '"') {
      split = false;
    } else if (split && c == '=') {
      tokens[cur] += '=';
      split = false;
    } else if (split && (c == ' ' || c == '\t')) {
      if (!tokens[cur].empty()) {
        if (cur == JwwMaxTokens) break;  // the first 32 tokens are kept
        ++cur;
      }
    } else if (c >= 0x20 && c <= 0xFD) {
      tokens[cur] += static_cast<char>(c);
    }
  }
  n = cur;
}

// Random lines from the bytes that matter, long enough to cross the
// tokenizer's eight-byte steps, against the model; the same scratch and
// token list are reused from line to line, as the reader does.
TEST(Tokenizer, MatchesTheRulesOnRandomLines) {
  const std::string alphabet = std::string("0123456789.-abcXYZ  \t\"=\x01\x1f\x7f\xfe\xff") +
                               "\x80\x82\x9f\xa0\xdf\xe0\xfd" + std::string(1, '\0');
  std::mt19937 rng(7);
  std::string scratch;
  TJwwTokens t;
  std::vector<std::string> want;
  for (int round = 0; round < 50000; ++round) {
    std::string line(rng() % 120, ' ');
    // Mostly plain bytes with now and then a special one, as in real files;
    // every fourth line plain bytes and blanks only, often past 32 tokens.
    const auto rate = 2 + rng() % 30;
    for (char& c : line) c = alphabet[rng() % (rng() % rate == 0 ? alphabet.size() : 14)];
    if (round % 4 == 0) {
      for (char& c : line) c = "01.-a   "[rng() % 8];
    }
    int n = 0;
    ModelTokenize(line, n, want);
    JwwTokenize(line, scratch, t);
    ASSERT_EQ(t.N, n) << line;
    for (int k = 1; k <= JwwMaxTokens; ++k) ASSERT_EQ(t.T[k], want[k]) << line << " token " << k;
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

// ---------------------------------------------------------------------------
// Files

// A folder of its own under the system's temporary folder, removed at the end.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { JwwInit(); }
  void TearDown() override { JwwDone(); }
  fs::path Put(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names left in the folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }
  TTempFolder folder_{"jww_exchange_"};
  const fs::path dir_ = folder_.Path();
};

// The lines of the file as the reader cuts them, read in blocks of `block`.
std::vector<std::string> ReadLines(const fs::path& p, bool* ok = nullptr,
                                   std::size_t block = JwwReadBlock) {
  std::vector<std::string> lines;
  const bool r = JwwReadBlocks(
      p, block,
      [](void* ctx, std::string_view line) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(line);
      },
      &lines);
  if (ok != nullptr) *ok = r;
  return lines;
}

using Lines = std::vector<std::string>;

TEST_F(FileTest, SplitsLinesAtEveryLineEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"lone CR dropped", "a\rb\n", {"ab"}},
      {"CR CR LF", "a\r\r\nb", {"a", "b"}},
      {"lone CR at the end", "a\r", {"a"}},
      {"last line without line end", "a\nlast", {"a", "last"}},
      {"empty lines kept", "a\n\n\r\nb\n", {"a", "", "", "b"}},
      {"0x1A ends the file",
       std::string("a\nb\x1a"
                   "c\nd\n"),
       {"a", "b"}},
      {"0x1A first",
       std::string("\x1a"
                   "abc\n"),
       {}},
      {"0x1A after a line end", std::string("a\r\n\x1a\r\n"), {"a"}},
      {"empty file", "", {}},
      {"CR before a lead byte's pair is gone", "x\x82\r\n", {"x\x82"}},
      {"NUL bytes are bytes", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    // Blocks of every size up to past the file, so that each line end
    // falls on a block's edge somewhere.
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                              std::size_t{16}, JwwReadBlock}) {
      bool ok = false;
      EXPECT_EQ(ReadLines(Put("in.txt", c.bytes), &ok, block), c.lines)
          << c.name << ", block " << block;
      EXPECT_TRUE(ok) << c.name << ", block " << block;
    }
  }
}

// Lines of every length, up to several read blocks, with line ends split
// across block boundaries.
TEST_F(FileTest, SplitsLongLinesAcrossReadBlocks) {
  const std::size_t block = std::size_t{1} << 20;
  Lines want;
  std::string bytes;
  auto add = [&](std::string line, const char* end) {
    bytes += line;
    bytes += end;
    want.push_back(std::move(line));
  };
  add(std::string(block - 1, 'a'), "\r\n");    // CR last in block 1, LF first in block 2
  add(std::string(block * 5 / 2, 'b'), "\n");  // spans three blocks
  add("short", "\r\n");
  add(std::string(block - bytes.size() % block, 'c'), "\n");  // LF first in the next block
  const std::size_t pad = block - bytes.size() % block - 1;
  add(std::string(pad, 'd'), "\r");  // a lone CR at the block's end...
  bytes += "e\n";                    // ...joins the line that goes on
  want.back() += "e";
  add("tail", "");
  EXPECT_EQ(ReadLines(Put("long.txt", bytes), nullptr, block), want);

  // 0x1A in a later block ends the file in the middle of a long line.
  EXPECT_EQ(
      ReadLines(Put("sub.txt", std::string(block + 10, 'x') + "\x1a" + "y\n"), nullptr, block),
      Lines{std::string(block + 10, 'x')});
}

TEST_F(FileTest, ReadFileParsesIntoTheStore) {
  const fs::path p = Put("JWC_TEMP.TXT",
                         "hk 1.5 \r\n"
                         "1 2 3 4\r\n"
                         "1 2 3 4 \r\n"  // five tokens: no line segment
                         "  \t\r\n"
                         "file=C:\\my dir\\a.jww\r\n"
                         "5 6 7 8");
  EXPECT_TRUE(JwwReadFile(p));
  ASSERT_EQ(Jww.LineCount, 2);
  EXPECT_EQ(Jww.Lines[0].X1, 1.0);
  EXPECT_EQ(Jww.Lines[1].Y2, 8.0);
  EXPECT_EQ(Jww.FileName, "C:\\my dir\\a.jww");
  ASSERT_EQ(Jww.RefCount, 2);
  EXPECT_EQ(Jww.Refs[0].Kind, JwwKindLine);
  EXPECT_EQ(Jww.Refs[0].Index, 0);
}

TEST_F(FileTest, MissingFileReadsNothing) {
  EXPECT_FALSE(JwwReadFile(dir_ / "JWC_TEMP.TXT"));
  EXPECT_FALSE(JwwReadFile(dir_ / "no such folder" / "JWC_TEMP.TXT"));
  EXPECT_FALSE(JwwReadFile(dir_));  // a folder is no file
  EXPECT_EQ(Jww.RefCount, 0);
  EXPECT_EQ(Jww.FileName, "");
}

TEST_F(FileTest, WritesTheListWithItsJoins) {
  struct Case {
    const char* name;
    Lines entries;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty list", {}, "hq\r\n"},
      {"one entry", {"abc"}, "abc\r\n"},
      {"empty entry", {""}, "\r\n"},
      {"empty entries around", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
      {"text header and string", {"ch 10 20 1 0 \"", "ABC"}, "ch 10 20 1 0 \"ABC\r\n"},
      {"the joined entry is not tested", {"A\"", "B\"", "C"}, "A\"B\"\r\nC\r\n"},
      {"last entry ends in a quote", {"x", "t \""}, "x\r\nt \""},
      {"lone quote joins", {"\"", "s"}, "\"s\r\n"},
      {"joined with an empty entry", {"t \"", "", "z"}, "t \"\r\nz\r\n"},
      {"quote inside is no join", {"cn\"$font", "x"}, "cn\"$font\r\nx\r\n"},
      {"300 bytes keep 255", {std::string(300, 'q')}, std::string(255, 'q') + "\r\n"},
  };
  const fs::path p = dir_ / "JWC_TEMP.TXT";
  for (const Case& c : cases) {
    JwwClearOut();
    for (const std::string& e : c.entries) JwwOut(e);
    EXPECT_TRUE(JwwWriteFile(p)) << c.name;
    EXPECT_EQ(Get(p), c.bytes) << c.name;
    EXPECT_EQ(JwwOutCount(), static_cast<int32_t>(c.entries.size())) << c.name;  // unchanged
    EXPECT_EQ(Names(), Lines{"JWC_TEMP.TXT"}) << c.name;                         // no temp file
  }
}

TEST_F(FileTest, HqReplacesALongerFile) {
  const fs::path p = Put("JWC_TEMP.TXT", std::string(100000, 'z'));
  EXPECT_TRUE(JwwWriteFile(p));
  EXPECT_EQ(Get(p), "hq\r\n");
  EXPECT_EQ(fs::file_size(p), 4u);
}

// Megabytes of entries, joins straddling the writer's blocks: the file is
// every line in order, and reads back as the lines that were written.
TEST_F(FileTest, WritesLargeListsAndReadsThemBack) {
  std::string want;
  Lines lines;
  for (int k = 0; k < 30000; ++k) {
    const std::string head = "ch " + std::to_string(k) + " 0 1 0 \"";
    const std::string text = std::string(static_cast<std::size_t>(k % 250), 't');
    if (k % 3 == 0) {
      JwwOut(head);
      JwwOut(text);
      want += head + text + "\r\n";
      lines.push_back(head + text);
    } else {
      JwwOut(text);
      want += text + "\r\n";
      lines.push_back(text);
    }
  }
  const fs::path p = dir_ / "JWC_TEMP.TXT";
  ASSERT_TRUE(JwwWriteFile(p));
  EXPECT_TRUE(Get(p) == want);
  EXPECT_TRUE(ReadLines(p) == lines);
}

// The list holds the file's bytes as it fills. Against the file rule
// written out here: random entries (empty, cut at 255, ending in a quote,
// holding CR, LF and lead bytes), appended whole or written straight into
// the list (committed in general or, where it applies, plain), across
// several blocks, give back every entry by walking and by
// index, and the same file held and streamed.
TEST_F(FileTest, HoldsTheFileBytesOfAnyEntries) {
  std::mt19937 rng(12);
  const std::string alphabet = std::string("ab \"\r\n\x82\xa0\xe0", 9);
  Lines entries;
  std::string want;
  bool joining = false;
  for (int k = 0; k < 20000; ++k) {
    std::string e(rng() % 320, 'x');
    for (char& ch : e) ch = alphabet[rng() % alphabet.size()];
    if (rng() % 4 == 0) e += '"';
    const std::string kept = e.substr(0, JwwCutLength(e));
    // An entry that needs no cut and ends in no quote may also be
    // committed as the records of numbers are, also after a join's first
    // half.
    const bool plain = e.size() <= JwwMaxEntry && (e.empty() || e.back() != '"');
    if (k % 3 == 0) {
      JwwOut(e);
    } else {  // as the entity records write themselves
      char* at = Jww.Out.Open(e.size());
      std::copy(e.begin(), e.end(), at);
      if (k % 3 == 2 && plain) {
        Jww.Out.CommitPlain(e.size());
      } else {
        Jww.Out.Commit(e.size());
      }
    }
    entries.push_back(kept);
    // The rule: CR LF after each entry, but for one that ends in a quote
    // and is not itself the second of a join.
    const bool quote = !kept.empty() && kept.back() == '"';
    want += kept;
    if (joining || !quote) want += "\r\n";
    joining = !joining && quote;
  }
  ASSERT_EQ(JwwOutCount(), 20000);
  Lines walked;
  Jww.Out.ForEach([&](std::string_view e) {
    walked.emplace_back(e);
    return true;
  });
  EXPECT_TRUE(walked == entries);
  for (int k : {0, 1, 2, 4095, 9999, 19998, 19999}) EXPECT_EQ(Jww.Out.Entry(k), entries[k]) << k;

  const fs::path p = dir_ / "JWC_TEMP.TXT";
  ASSERT_TRUE(JwwWriteFile(p));
  EXPECT_TRUE(Get(p) == want);

  JwwClearOut();
  JwwOutTarget(p);  // streamed: the full blocks leave as they fill
  for (const std::string& e : entries) JwwOut(e);
  EXPECT_GT(Jww.Out.Gone(), 0);
  ASSERT_TRUE(JwwWriteFile(p));
  EXPECT_TRUE(Get(p) == want);
}

TEST_F(FileTest, WriteIntoAMissingFolderLeavesNothing) {
  const fs::path p = dir_ / "missing" / "JWC_TEMP.TXT";
  JwwOut("hd");
  EXPECT_FALSE(JwwWriteFile(p));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(JwwOutCount(), 1);
}

// Japanese folder names reach the system as they are.
TEST_F(FileTest, ReadsAndWritesInAFolderWithAJapaneseName) {
  const fs::path sub = dir_ / fs::path(u8"\u56f3\u9762 \u30d5\u30a9\u30eb\u30c0");
  fs::create_directories(sub);
  JwwOut("1 2 3 4");
  ASSERT_TRUE(JwwWriteFile(sub / "JWC_TEMP.TXT"));
  EXPECT_EQ(Get(sub / "JWC_TEMP.TXT"), "1 2 3 4\r\n");
  EXPECT_TRUE(JwwReadFile(sub / "JWC_TEMP.TXT"));
  EXPECT_EQ(Jww.LineCount, 1);
}

}  // namespace
