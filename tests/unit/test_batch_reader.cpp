// The block reader against the general path: each line of the file, cut by
// the reader's line rule, handed to JwwParseLine. For the same file both must
// leave the same store, field by field, and give the same result, with
// blocks small enough that lines, CR LF pairs and long lines fall across
// their edges, and with the reader's own block size (JwwReadFile).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "jww/internal/batch_reader.h"
#include "jww/internal/file_io.h"
#include "jww/internal/tokenizer.h"
#include "store_dump.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Fails one read once `failAt` bytes were delivered; 0 never.
class TFailingRead : public TJwwStdFileIo {
 public:
  std::size_t failAt = 0;
  std::size_t delivered = 0;
  bool OpenRead(const fs::path& p) override {
    delivered = 0;
    return TJwwStdFileIo::OpenRead(p);
  }
  bool Read(char* buf, std::size_t size, std::size_t& got) override {
    if (failAt != 0 && delivered + size > failAt) size = failAt - delivered;
    const bool ok = TJwwStdFileIo::Read(buf, size, got);
    delivered += got;
    return ok && (failAt == 0 || delivered < failAt);
  }
};

// JwwTokenizeReals of `line` (with the reader's pad after it) gives the
// tokens of the tokenizer and the reals of TextToFloat, bit for bit. The
// buffers are the caller's, reused from line to line as the reader does.
void ExpectSplitAsTokenizer(const std::string& line, std::string& scratch, std::string& buf,
                            TJwwTokens& want, TJwwTokens& got) {
  JwwTokenize(line, scratch, want);
  JwwReadReals(want);
  buf = line + std::string(JwwTokenPad, '\0');
  JwwTokenizeReals(buf.data(), line.size(), got);
  ASSERT_EQ(got.N, want.N) << line;
  for (int k = 1; k <= JwwMaxTokens; ++k) {
    ASSERT_EQ(got.T[k], want.T[k]) << line << " token " << k;
    ASSERT_EQ(std::memcmp(&got.R[k], &want.R[k], sizeof(double)), 0) << line << " real " << k;
  }
}

// The one-walk split of the reader's lines gives the tokens of the
// tokenizer and the reals of TextToFloat, bit for bit, on random lines of
// numbers, words and blanks with now and then a byte that needs the full
// walk; the token list is reused from line to line, as the reader does.
TEST(TokenizeReals, MatchesTheTokenizerAndTextToFloat) {
  const std::string plain = "0123456789.-+eE  abXZ";
  const std::string special = "\t\"=\x01\x7f\x80\x82\xa0\xfe";
  std::mt19937 rng(13);
  std::string scratch, buf;
  TJwwTokens want, got;
  for (int round = 0; round < 100000; ++round) {
    std::string line(rng() % 90, ' ');
    const bool pure = round % 2 == 0;
    for (char& c : line)
      c = !pure && rng() % 25 == 0 ? special[rng() % special.size()] : plain[rng() % plain.size()];
    if (round % 3 == 0) {
      // A text record: a double quote after a blank, then any text, with
      // two-byte characters, a lead byte at the end now and then, and now
      // and then a byte that is dropped.
      const std::string text = "ab \"=\x82\xa0\x81\x40\xe0\x9f\xa1\xdf\x7f";
      line = "ch 1 2 3 4 \"";
      for (std::size_t k = rng() % 40; k != 0; --k) line += text[rng() % text.size()];
      if (rng() % 8 == 0)
        line.insert(line.begin() + 12 + rng() % (line.size() - 11), "\x01\x1f\xfe\xff"[rng() % 4]);
    }
    ExpectSplitAsTokenizer(line, scratch, buf, want, got);
    if (HasFatalFailure()) return;
  }
}

// The split finds its tokens 64 bytes at a time: lines of up to 200 bytes,
// many short tokens (more than 32 now and then, so that the rest is
// dropped), runs of blanks and tokens across the 64th and 128th bytes, a
// double quote at a token's start or inside one, now and then a byte that
// needs the full walk; against the tokenizer and TextToFloat.
TEST(TokenizeReals, LongLinesAndManyTokens) {
  const std::string pieces[] = {"1",  "-2.5", "ab",  ".5", "4769.45878526527", "-0.085471627384004",
                                "+3", "1e5",  "12x", "-"};
  std::mt19937 rng(17);
  std::string scratch, buf;
  TJwwTokens want, got;
  for (int round = 0; round < 50000; ++round) {
    std::string line(rng() % 4, ' ');
    const std::size_t len = 20 + rng() % 180;
    while (line.size() < len) {
      line += pieces[rng() % std::size(pieces)];
      line.append(1 + (rng() % 4 == 0 ? rng() % 5 : 0), ' ');
    }
    if (rng() % 2 == 0) line.resize(rng() % (line.size() + 1));
    if (rng() % 4 == 0) line.insert(rng() % (line.size() + 1), "\"a \x82\xa0=b");
    if (rng() % 8 == 0) line.insert(rng() % (line.size() + 1), 1, "\t=\x01\x80"[rng() % 4]);
    ExpectSplitAsTokenizer(line, scratch, buf, want, got);
    if (HasFatalFailure()) return;
  }
}

// The reader's short decimal against TextToFloat and the syntax it takes:
// an optional minus, 1 to 15 digits with at most one point, up to a byte
// that is no digit and no second point. Tokens of 0 to 20 digits and points with now and
// then another byte, at every offset from a word's start, followed by the
// bytes that end a token or line; the value is TextToFloat's, bit for bit.
TEST(ShortDecimalAt, MatchesTextToFloatOnItsSyntax) {
  std::mt19937 rng(11);
  const std::string ends[] = {" ", "\n", "\r\n", std::string(1, '\0'), "x", "-", "e5", "\""};
  for (int round = 0; round < 200000; ++round) {
    std::string token = rng() % 3 == 0 ? "-" : "";
    const std::size_t len = rng() % 8 == 0 ? rng() % 21 : rng() % 17;
    for (std::size_t k = 0; k < len; ++k) {
      const auto r = rng() % 40;
      token += r == 0 ? '.' : r == 1 ? "+-e/:"[rng() % 5] : static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 2 == 0) token.insert(rng() % (token.size() + 1), ".");
    const std::string& end = ends[rng() % std::size(ends)];
    const std::size_t at = rng() % 9;
    std::string buf = std::string(at, ' ') + token + end + std::string(JwwTokenPad, '\0');
    // The syntax, byte by byte: the minus, then digits and the first
    // point, up to the first other byte, which must not be a second point.
    std::size_t k = at + (buf[at] == '-' ? 1 : 0), digits = 0;
    bool point = false;
    for (;; ++k) {
      if (buf[k] >= '0' && buf[k] <= '9') {
        ++digits;
      } else if (buf[k] == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    const bool want = digits >= 1 && digits <= 15 && buf[k] != '.';
    const std::string number = buf.substr(at, k - at);
    std::size_t i = at;
    double v = -7;
    const bool got = JwwShortDecimalAt(buf.data(), i, v);
    ASSERT_EQ(got, want) << number << " in " << token << end;
    if (got) {
      ASSERT_EQ(i, k) << number;
      const double t = TextToFloat(number);
      ASSERT_EQ(std::memcmp(&v, &t, sizeof v), 0) << number;
    } else {
      ASSERT_EQ(i, at) << number;
      ASSERT_EQ(v, -7) << number;
    }
  }
}

struct TRead {
  bool Ok = false;
  std::string Store;
};

class BlockReader : public ::testing::Test {
 protected:
  void TearDown() override {
    JwwSetFileIo(nullptr);
    JwwDone();
  }
  fs::path Put(const std::string& bytes) {
    const fs::path p = dir_ / "JWC_TEMP.TXT";
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    return p;
  }
  static TRead Finish(bool ok) {
    TRead r;
    r.Ok = ok;
    r.Store = store_dump::StoreDump();
    return r;
  }
  // Each line through JwwParseLine.
  static TRead Serial(const fs::path& p) {
    JwwInit();
    return Finish(JwwReadBlocks(
        p, JwwReadBlock, [](void*, std::string_view line) { JwwParseLine(line); }, nullptr));
  }
  // The block reader with blocks of `block` bytes; 0: JwwReadFile.
  static TRead Blocks(const fs::path& p, std::size_t block) {
    JwwInit();
    return Finish(block == 0 ? JwwReadFile(p) : JwwReadBlocks(p, block));
  }
  // The block reader with each block size, and JwwReadFile, give what the
  // plain reading gives.
  void ExpectSameStore(const fs::path& p, std::vector<std::size_t> blocks, const char* what) {
    const TRead want = Serial(p);
    blocks.push_back(0);
    for (std::size_t block : blocks) {
      const TRead got = Blocks(p, block);
      EXPECT_EQ(got.Ok, want.Ok) << what << ", block " << block;
      EXPECT_EQ(got.Store, want.Store) << what << ", block " << block;
    }
  }

  TTempFolder folder_{"jww_blocks_"};
  const fs::path dir_ = folder_.Path();
};

// Every kind of record, with the oddities of the line syntax.
const char* const kRecords[] = {
    "file=C:\\my dir\\a b.jww",
    "hk 1.5 ",
    "hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
    "hzs 594 420",
    "hcw 1 2 3 4 5 6 7 8 9 10",
    "hch 2 2.5 3 3.5 4 5 6 7 8 10",
    "hcd 0 0 0.5 0.5 0.5 1 1 1 1 1",
    "hcc 1 1 2 2 2 3 3 4 4 5",
    "bz",
    "hn 1 2 3 4",
    "lg2 1",
    "lgnWalls \x95\xc7",
    "lyA 2",
    "lynDoors",
    "lc10 255",
    "lt2",
    "lw3",
    "cn\"$\x82l\x82r \x96\xbe\x92\xa9",
    "cn0 2.5 2.5 0.5 3",
    "cn3",
    "cc3",
    "z2",
    "z5",
    "pn4",
    "pl",
    "1 2 3 4",
    "-5.25 6e2 .5 8.",
    "#",
    "msg",
    "0 0 10 0",
    "cs 5 5 1 0 \"10",
    "ci 0 0 5",
    "ci 1 2 5 0 360 0.5 30",
    "ch 10 20 1 0 \"Hello  world \"x\"",
    "cv 1 2 3 4 \"\x82\xa0\x82\xa2",
    "pt 1 2",
    "pt 1 2 3 4 5",
    "BL 1 2 name",
    "sl 0 0 5 5",
    "sl 0 0 0 0 5 5",
    "sl 0 0 1 0 1 1 0 1",
    "sc 1 2 3 4 5 6 7 8",
    "se 1 2 3 4 5 6 7 -8",
    "so 1 2 3 4 5 6 7 8",
    "sg 1 2 3 4 5 6 7 8",
    "hp5ci 10 20",
    "hhp3ln",
    "1e400 1e-400 -0 0x10",
    "1 2 3 4 ",
    "  \t",
    "",
    "a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6 7 8 9",
    "x\x82",
    "1\x01 2\xfe 3\t4",
    "\x82\x40 \x82",
};

// The records above with LF, CR LF, doubled CRs and lone CRs inside lines,
// in an order that repeats only after a while.
std::string MixedFile(int lines, unsigned seed) {
  std::mt19937 rng(seed);
  const int n = static_cast<int>(std::size(kRecords));
  std::string bytes;
  for (int i = 0; i < lines; ++i) {
    std::string line = kRecords[rng() % n];
    if (rng() % 9 == 0 && !line.empty()) line.insert(rng() % line.size(), "\r");
    static const char* const kEnds[] = {"\n", "\r\n", "\r\n", "\r\r\n"};
    bytes += line;
    bytes += kEnds[rng() % 4];
  }
  return bytes;
}

TEST_F(BlockReader, MixedRecordsAcrossBlockEdges) {
  const std::vector<std::size_t> blocks = {1, 2, 3, 7, 16, 61, 256, 1000, 4096, 1 << 20};
  const std::string mixed = MixedFile(600, 1);
  ExpectSameStore(Put(mixed), blocks, "mixed records");
  ExpectSameStore(Put(mixed + "ci 0 0 5"), blocks, "last line without a line end");
  ExpectSameStore(Put(mixed + "ch 1 2 3 4 \"end\r"), blocks, "a lone CR at the end");
}

// A CR LF pair, a line end after a lead byte and a lone CR between a lead
// byte and its second byte (gone before the line is split, so the two bytes
// make one character), at every place relative to a block's edge.
TEST_F(BlockReader, LineEndsSplitAcrossBlocks) {
  std::vector<std::size_t> blocks;
  for (std::size_t b = 1; b <= 40; ++b) blocks.push_back(b);
  ExpectSameStore(Put("1 2 3 4\r\nlc5\r\n5 6 7 8\r\n\x82\r\nci 0 0 5\r\r\nch 1 2 3 4 \"a\x82\r\n"
                      "lgn\x82\r\x40 \r\nch 1 2 3 4 \"\x82\r\r\x40\x82\r\n9 10 11 12\r\n"),
                  blocks, "CR LF");
  EXPECT_EQ(Jww.LgName[0], "\x82\x40");
}

// Lines far longer than a block: a text, a path and a line of numbers,
// each followed by short lines in the same block.
TEST_F(BlockReader, LinesLongerThanABlock) {
  const std::string text(100000, 'x');
  std::string bytes = MixedFile(50, 2) + "ch 1 2 3 4 \"" + text + "\r\n1 2 3 4\r\n";
  bytes += "file=" + std::string(300000, 'p') + "\n5 6 7 8\n";
  std::string numbers;
  for (int i = 0; i < 5000; ++i) numbers += "12.5 ";
  bytes += numbers + "\r\nci 0 0 5";
  ExpectSameStore(Put(bytes), {100, 4096, 65536}, "long lines");
  EXPECT_TRUE(Jww.FileName == std::string(300000, 'p'));
  ASSERT_GE(Jww.TextCount, 1);
  EXPECT_TRUE(Jww.Texts[Jww.TextCount - 1].Str == std::string(255, 'x'));
}

// Lines so short and so wide that a block holds thousands of them, and
// lines past the 32 tokens a line has room for.
TEST_F(BlockReader, DenseAndWideLines) {
  std::string ones;
  for (int i = 0; i < 40000; ++i) ones += "1\n";
  std::string wide;
  for (int i = 0; i < 3000; ++i) {
    for (int k = 0; k < 33; ++k) wide += "1 ";
    wide += i % 2 == 0 ? "\n" : "\r\n";
  }
  ExpectSameStore(Put(ones + "1 2 3 4\n" + wide + "5 6 7 8\n"), {4096, 65536}, "dense lines");
  EXPECT_EQ(Jww.LineCount, 2);
}

// Lines that look like line segments, the reader's common record, which it
// reads without the token list: numbers of 0 to 20 digits with and without
// a point and a minus, runs of blanks, three to five numbers, a trailing
// blank, and now and then a byte that no plain number holds; the store is
// that of each line through JwwParseLine, bit for bit.
TEST_F(BlockReader, SegmentLinesAsTheTokenizerReadsThem) {
  std::mt19937 rng(7);
  const auto digits = [&](std::size_t n) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  const std::string odd = "+eE.-x\t\"=\x82\xa0";
  std::string bytes;
  for (int line = 0; line < 20000; ++line) {
    const int count = line % 10 == 0 ? 3 + static_cast<int>(rng() % 3) : 4;
    std::string l(rng() % 3 == 0 ? rng() % 3 : 0, ' ');
    for (int k = 0; k < count; ++k) {
      if (k > 0) l += std::string(1 + (rng() % 5 == 0 ? rng() % 3 : 0), ' ');
      if (rng() % 3 == 0) l += '-';
      const std::size_t len = rng() % 8 == 0 ? rng() % 21 : rng() % 9;
      std::string num = digits(len);
      if (rng() % 2 == 0) num.insert(rng() % (num.size() + 1), ".");
      if (rng() % 40 == 0) num.insert(rng() % (num.size() + 1), 1, odd[rng() % odd.size()]);
      l += num;
    }
    if (rng() % 30 == 0) l += ' ';
    bytes += l;
    bytes += rng() % 2 ? "\r\n" : "\n";
  }
  ExpectSameStore(Put(bytes), {5, 61, 4096}, "segment lines");
  EXPECT_GT(Jww.LineCount, 10000);
}

// Segment lines whose fourth number begins or ends near the 64th byte,
// where the reader stops looking at a line as a whole and walks it number
// by number, each followed by a line end, a blank, a tab or another byte,
// and lines whose numbers are spread by blanks so that the fourth begins
// past the 64 bytes; the store is that of each line through JwwParseLine.
TEST_F(BlockReader, SegmentLinesAroundTheirSixtyFourthByte) {
  const char* const kNumbers[] = {"-1234.5678901234", "123456789012345", "-.5", "7"};
  const char* const kEnds[] = {"\n", "\r\n", " \n", "\t\n", "\x01\r\n", "x\n", "."};
  std::string bytes;
  for (std::size_t lead = 0; lead <= 24; ++lead) {
    for (const char* last : kNumbers) {
      for (const char* end : kEnds) {
        bytes += std::string(lead, ' ') + "-1234.5678901234 123456789012345  -.875 ";
        bytes += last;
        bytes += end;
        bytes += "\n";
      }
    }
    bytes += "1" + std::string(lead + 50, ' ') + "2 3 4\r\n";
  }
  ExpectSameStore(Put(bytes), {5, 61, 4096}, "segment lines around 64 bytes");
  EXPECT_GT(Jww.LineCount, 25 * 4 * 2);
}

// The segment loop divides its numbers two at a time: every value of a
// small set in every place of the line, so that each lane of each pair
// meets zeros of either sign, a divisor of 1, the largest mantissa and
// scale, and a neighbour of another sign and scale; the store is that of
// each line through JwwParseLine, bit for bit.
TEST_F(BlockReader, SegmentNumbersInEveryLaneOfTheirPairs) {
  const char* const kValues[] = {
      "0", "-0", "-.000", "7", "-123456789012345", "0.000000000000001", "-9.99999999999999"};
  std::string bytes;
  for (const char* a : kValues)
    for (const char* b : kValues)
      for (const char* c : kValues)
        for (const char* d : kValues) {
          bytes += std::string(a) + " " + b + " " + c + " " + d + "\r\n";
        }
  ExpectSameStore(Put(bytes), {4096}, "segment numbers in pairs");
  EXPECT_EQ(Jww.LineCount, 7 * 7 * 7 * 7);
}

// Entity lines that the reader reads without the token list: a keyword
// (the common ones, the other text keywords, and some that no rule takes)
// and 0 to 9 numbers of 0 to 20 digits, runs of blanks, a trailing blank,
// now and then a byte that no plain number holds, lines padded past their
// 64th, 128th and 192nd byte, texts after four numbers or another count,
// with two-byte characters, a lead byte at the end or a dropped byte; and
// one-word lines, among them some with a byte that the tokenizer treats
// otherwise. Dimension and polyline brackets are mixed in, so that a "cs"
// line also completes a dimension. The store is that of each line through
// JwwParseLine, bit for bit.
TEST_F(BlockReader, KeywordLinesAsTheTokenizerReadsThem) {
  std::mt19937 rng(11);
  const auto pick = [&](auto const& list) { return list[rng() % std::size(list)]; };
  const auto number = [&] {
    std::string s = rng() % 3 == 0 ? "-" : "";
    const std::size_t len = rng() % 8 == 0 ? rng() % 21 : 1 + rng() % 15;
    for (std::size_t k = 0; k < len; ++k) s += static_cast<char>('0' + rng() % 10);
    if (rng() % 2 == 0) s.insert(rng() % (s.size() + 1), ".");
    if (rng() % 40 == 0)
      s.insert(rng() % (s.size() + 1), 1, pick(std::string("+eEx\t\"=\x82\xa0")));
    return s;
  };
  const char* const kKeys[] = {"ci", "ci", "pt", "sl", "sl", "sc", "se", "so", "sg", "sx",
                               "ch", "ch", "cs", "cv", "c2", "cq", "BL", "c",  "pts"};
  const char* const kTexts[] = {
      "x", "", "Hello  world \"x\"", "\x82\xa0\x82\xa2", "a\x82", "W=900 H=2000", "\xfe", "a\tb"};
  const char* const kWords[] = {"msg",
                                "pl",
                                "#",
                                "lc9",
                                "lw2",
                                "ly\x82",
                                "lc=3",
                                "z1",
                                "lc\"5",
                                "abcdefghijklmnop",
                                "abcdefghijklmnopq",
                                "lt1\x7f",
                                "cn3",
                                "1 2 3 4"};
  const std::string longText(200, 'y');
  std::string bytes;
  for (int line = 0; line < 30000; ++line) {
    if (rng() % 8 == 0) {
      bytes += pick(kWords);
    } else {
      const std::string key = pick(kKeys);
      const bool text = key[0] == 'c' && key != "ci";
      const int count = text && rng() % 4 != 0 ? 4 : static_cast<int>(rng() % 10);
      std::string l = key;
      for (int k = 0; k < count; ++k) {
        l += std::string(1 + (rng() % 5 == 0 ? rng() % 3 : 0), ' ');
        if (rng() % 20 == 0) l += std::string(30 + rng() % 40, ' ');  // past 64, 128, 192 bytes
        l += number();
      }
      if (text) {
        l += rng() % 10 == 0 ? "\"" : " \"";
        const std::string t = rng() % 20 == 0 ? longText : std::string(pick(kTexts));
        l += t;
      }
      if (rng() % 30 == 0) l += ' ';
      bytes += l;
    }
    bytes += rng() % 2 ? "\r\n" : "\n";
  }
  ExpectSameStore(Put(bytes), {7, 97, 4096}, "keyword lines");
  EXPECT_GT(Jww.CircleCount + Jww.ArcCount, 1000);
  EXPECT_GT(Jww.TextCount + Jww.DimCount, 1000);
}

TEST_F(BlockReader, SubstituteByteEndsTheFile) {
  const std::string before = MixedFile(300, 3);
  const fs::path p = Put(before + "1 2 3 4\n5 6 \x1a" + "7 8\n" + MixedFile(300, 4));
  ExpectSameStore(p, {5, 256, 4096}, "0x1A");
  // The same store as the file cut at the byte.
  const TRead cut = Serial(Put(before + "1 2 3 4\n5 6 "));
  EXPECT_EQ(Blocks(p, 256).Store, cut.Store);
}

// A read that fails part-way: both ways keep and apply every line that
// ended before the failure, lose the line it cut, and return false.
TEST_F(BlockReader, FailedReadKeepsTheLinesBeforeIt) {
  const std::string bytes = MixedFile(2000, 5);
  const fs::path p = Put(bytes);
  TFailingRead io;
  JwwSetFileIo(&io);
  const std::size_t firstLf = bytes.find('\n');
  const std::size_t firstCrLf = bytes.find("\r\n");
  for (std::size_t failAt :
       {std::size_t{1}, firstLf, firstLf + 1, firstCrLf + 1, bytes.size() / 2, bytes.size() - 1}) {
    io.failAt = failAt;
    const TRead want = Serial(p);
    EXPECT_FALSE(want.Ok);
    for (std::size_t block :
         {std::size_t{3}, std::size_t{100}, std::size_t{4096}, std::size_t{0}}) {
      const TRead got = Blocks(p, block);
      EXPECT_FALSE(got.Ok) << "fail at " << failAt << ", block " << block;
      EXPECT_EQ(got.Store, want.Store) << "fail at " << failAt << ", block " << block;
    }
  }
  // The file read to its end.
  io.failAt = 0;
  EXPECT_TRUE(Blocks(p, 100).Ok);
}

TEST_F(BlockReader, MissingFileAndFolderReadNothing) {
  JwwInit();
  const std::string fresh = store_dump::StoreDump();
  for (const fs::path& p : {dir_ / "missing.txt", dir_}) {
    const TRead got = Blocks(p, 100);
    EXPECT_FALSE(got.Ok) << p;
    EXPECT_EQ(got.Store, fresh) << p;
  }
}

}  // namespace
