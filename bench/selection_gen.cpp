// Generator of large exchange files; see selection_gen.h.
//
// Numbers are written the way the host writes them: short hand-entered
// values (integers and one or two decimals) for most entities, and full
// 15-digit values for the ones that came out of a computation. Both are
// produced as exact decimal texts from integers, so generating 10 million
// entities takes seconds, not minutes.
#include "selection_gen.h"

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// splitmix64: small, fast and the same everywhere.
class TRng {
 public:
  explicit TRng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= result < n (n > 0); the modulo bias is far below what matters here.
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
  std::int64_t Range(std::int64_t lo, std::int64_t hi) {  // lo..hi inclusive
    return lo + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(hi - lo) + 1));
  }
  bool Chance(unsigned perMille) { return Below(1000) < perMille; }

 private:
  std::uint64_t s_;
};

constexpr std::int64_t kPow10[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000,
                                   100000000000,
                                   1000000000000,
                                   10000000000000,
                                   100000000000000,
                                   1000000000000000,
                                   10000000000000000};

// Shift-JIS texts of the kind found in plans: room names, notes, sizes.
constexpr std::string_view kTexts[] = {
    "\x95\x94\x89\xae",                          // 部屋
    "\x91\xe4\x8f\x8a",                          // 台所
    "\x8c\x9a\x95\xa8",                          // 建物
    "\x95\xc7\x90\x63",                          // 壁芯
    "\x90\xa1\x96\x40 1:100",                    // 寸法 1:100
    "\x8b\x8f\x8a\xd4 12.5\x8f\xe4",             // 居間 12.5畳
    "\x97\x81\x95\x94\x81\x40\x81\x40\x97\x81",  // 廊下　　廊 (full-width blanks)
    "W=900 H=2000",
    "\x8e\xba\x93\xe0\x8d\x82 2400",                        // 室内高 2400
    "\x83\x4c\x83\x62\x83\x60\x83\x93",                     // キッチン
    "\x95\x97\x98\x43 (\x83\x86\x83\x6a\x83\x62\x83\x67)",  // 浴室 (ユニット)
    "A-A' \x92\x66\x96\xca",                                // A-A' 断面
    "GL+150",
    "\x93\x8c\x91\xa4 \x97\x5c\x92\xe8",  // 東側 予定
};

constexpr std::string_view kFonts[] = {
    "<\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e>",  // the default font
    "<\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9>",                  // a Mincho face
    "Arial",
};

constexpr std::string_view kTextKeys[] = {"ch", "cv", "cs", "cr", "co",
                                          "cp", "ct", "ck", "cz", "c2"};

class TWriter {
 public:
  TWriter(const std::filesystem::path& path, std::uint64_t seed)
      : file_(path, std::ios::binary | std::ios::trunc), rng_(seed) {
    buf_.reserve(kFlushAt + 4096);
  }
  bool Ok() const { return static_cast<bool>(file_); }

  bool Finish(TSelectionStats* stats) {
    Flush();
    file_.close();
    if (stats) {
      stats->Entities = entities_;
      stats->Lines = lines_;
      stats->Bytes = bytes_;
    }
    return !file_.fail();
  }

  void Header();
  void Entities(std::uint64_t count);

 private:
  static constexpr std::size_t kFlushAt = 1u << 22;

  // --- text building ---------------------------------------------------
  void Put(std::string_view s) { buf_.append(s); }
  void Blank() { buf_.push_back(' '); }
  void Eol() {
    buf_.append("\r\n");
    ++lines_;
    if (buf_.size() >= kFlushAt) Flush();
  }
  void Line(std::string_view s) {
    Put(s);
    Eol();
  }
  void Flush() {
    file_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    bytes_ += buf_.size();
    buf_.clear();
  }
  void Int(std::int64_t v) {
    char tmp[24];
    int n = 0;
    std::uint64_t u = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    do {
      tmp[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (v < 0) buf_.push_back('-');
    while (n) buf_.push_back(tmp[--n]);
  }
  void Hex(unsigned v) { buf_.push_back("0123456789ABCDEF"[v & 15]); }
  // mantissa / 10^decimals, trailing zeros of the fraction dropped.
  void Fixed(std::int64_t mantissa, int decimals) {
    std::uint64_t u = mantissa < 0 ? 0 - static_cast<std::uint64_t>(mantissa)
                                   : static_cast<std::uint64_t>(mantissa);
    const auto scale = static_cast<std::uint64_t>(kPow10[decimals]);
    std::uint64_t ip = u / scale, fp = u % scale;
    if (mantissa < 0 && u != 0) buf_.push_back('-');
    Int(static_cast<std::int64_t>(ip));
    if (fp == 0) return;
    int d = decimals;
    while (fp % 10 == 0) {
      fp /= 10;
      --d;
    }
    buf_.push_back('.');
    char tmp[20];
    for (int i = d - 1; i >= 0; --i) {
      tmp[i] = static_cast<char>('0' + fp % 10);
      fp /= 10;
    }
    buf_.append(tmp, static_cast<std::size_t>(d));
  }

  // --- values ----------------------------------------------------------
  // A coordinate within +-10000 drawing units: hand-entered (up to two
  // decimals) or computed (15 significant digits).
  void Coord() {
    if (precise_) {
      Fixed(rng_.Range(-kPow10[15] + 1, kPow10[15] - 1), 11);
    } else {
      int dec = rng_.Chance(450) ? 0 : (rng_.Chance(500) ? 1 : 2);
      Fixed(rng_.Range(-kPow10[4 + dec], kPow10[4 + dec]), dec);
    }
  }
  // A positive length from 1 to about 3000.
  void Length() {
    if (precise_) {
      Fixed(rng_.Range(kPow10[11], 3 * kPow10[14]), 11);
    } else {
      Fixed(rng_.Range(10, 30000), 1);
    }
  }
  void Angle() {
    if (precise_) {
      Fixed(rng_.Range(0, 360 * kPow10[12]), 12);
    } else {
      Fixed(rng_.Range(0, 24) * 15, 0);
    }
  }
  // A unit direction vector; most texts run along the x axis.
  void Direction() {
    if (!precise_ || rng_.Chance(500)) {
      static constexpr std::string_view kAxes[] = {"1 0", "0 1", "-1 0", "0 -1"};
      Put(kAxes[rng_.Chance(800) ? 0 : rng_.Below(4)]);
      return;
    }
    // cos and sin of a computed angle, written with 15 digits.
    std::int64_t c = rng_.Range(-kPow10[15] + 1, kPow10[15] - 1);
    Fixed(c, 15);
    Blank();
    Fixed(kPow10[15] - (c < 0 ? -c : c) / 2, 15);
  }

  // --- records -----------------------------------------------------------
  void Segment() {
    Coord();
    Blank();
    Coord();
    Blank();
    Coord();
    Blank();
    Coord();
    Eol();
  }
  void Circle() {
    Put("ci ");
    Coord();
    Blank();
    Coord();
    Blank();
    Length();
    Eol();
  }
  void Arc() {
    Put("ci ");
    Coord();
    Blank();
    Coord();
    Blank();
    Length();
    Blank();
    Angle();
    Blank();
    Angle();
    Blank();
    if (rng_.Chance(700)) {
      Put("1 0");  // a circular arc
    } else {       // an ellipse or elliptic arc
      Fixed(rng_.Range(1, 999), 3);
      Blank();
      Angle();
    }
    Eol();
  }
  void TextBody() {
    Put(" \"");
    Put(kTexts[rng_.Below(std::size(kTexts))]);
    if (rng_.Chance(300)) {
      Blank();
      Int(rng_.Range(1, 120));
    }
    Eol();
  }
  void Text() {
    Put(kTextKeys[rng_.Chance(850) ? 0 : rng_.Below(std::size(kTextKeys))]);
    Blank();
    Coord();
    Blank();
    Coord();
    Blank();
    Direction();
    TextBody();
  }
  void Point() {
    Put("pt ");
    Coord();
    Blank();
    Coord();
    if (rng_.Chance(200)) {  // a point with factor, parameter and code
      Put(" 1 ");
      Fixed(rng_.Range(0, 3600), 1);
      Blank();
      Int(rng_.Range(-7, 11));
    }
    Eol();
  }
  void Solid() {
    std::uint64_t k = rng_.Below(100);
    if (k < 70) {  // four corners
      Put("sl");
      for (int i = 0; i < 8; ++i) {
        Blank();
        Coord();
      }
    } else if (k < 85) {
      Put("sl");
      for (int i = 0; i < 6; ++i) {
        Blank();
        Coord();
      }
    } else {  // a solid with a centre: circle or ring
      static constexpr std::string_view kKeys[] = {"sc ", "se ", "so ", "sg "};
      std::uint64_t w = rng_.Below(4);
      Put(kKeys[w]);
      Coord();
      Blank();
      Coord();
      Put(" 1000 1 0 360 0 ");
      if (w == 0) {
        static constexpr int kScCodes[] = {100, 5, 0, -1};
        Int(kScCodes[rng_.Below(4)]);
      } else if (w == 1) {
        Int(rng_.Chance(500) ? 100 : 0);
      } else {
        Int(rng_.Range(100, 900));
      }
    }
    Eol();
  }
  void Dimension() {
    Line("msg");
    Segment();
    Put("cs ");
    Coord();
    Blank();
    Coord();
    Blank();
    Direction();
    Put(" \"");
    Fixed(rng_.Range(1, 200000), 1);
    Eol();
  }
  void Block() {
    Put("BL ");
    Coord();
    Blank();
    Coord();
    Put(" \x83\x68\x83\x41W900");  // ドアW900
    Eol();
  }
  void Polyline(std::uint64_t n) {
    Line("pl");
    // Connected segments: each starts where the last one ended.
    std::string last;
    for (std::uint64_t i = 0; i < n; ++i) {
      if (i == 0) {
        Coord();
        Blank();
        Coord();
      } else {
        Put(last);
      }
      Blank();
      std::size_t mid = buf_.size();
      Coord();
      Blank();
      Coord();
      last.assign(buf_, mid, buf_.size() - mid);
      Eol();
    }
    Line("#");
  }
  // One change of attributes before an entity.
  void Attribute(bool solidNext) {
    std::uint64_t k = rng_.Below(100);
    if (k < 12) {
      Put("lg");
      Hex(static_cast<unsigned>(rng_.Below(16)));
      Eol();
      Put("ly");
      Hex(static_cast<unsigned>(rng_.Below(16)));
      Eol();
    } else if (k < 30) {
      Put("ly");
      Hex(static_cast<unsigned>(rng_.Below(16)));
      Eol();
    } else if (k < 55) {
      if (solidNext && rng_.Chance(400)) {
        Put("lc10 ");
        Int(rng_.Range(0, 16777215));
      } else {
        Put("lc");
        Int(rng_.Range(1, 9));
      }
      Eol();
    } else if (k < 67) {
      Put("lt");
      Int(rng_.Range(1, 9));
      Eol();
    } else if (k < 77) {
      Put("lw");
      Int(rng_.Range(0, 3));
      Eol();
    } else if (k < 85) {
      if (rng_.Chance(300)) {
        Put("cn0 ");
        Fixed(rng_.Range(10, 100), 1);
        Blank();
        Fixed(rng_.Range(10, 100), 1);
        Blank();
        Fixed(rng_.Range(0, 10), 1);
        Blank();
        Int(rng_.Range(1, 9));
      } else {
        Put("cn");
        Int(rng_.Range(1, 10));
      }
      Eol();
    } else if (k < 89) {
      Put("cc");
      Int(rng_.Range(0, 8));
      Eol();
    } else if (k < 93) {
      Put("pn");
      Int(rng_.Range(1, 9));
      Eol();
    } else if (k < 96) {
      Put("cn\"$");
      Put(kFonts[rng_.Below(std::size(kFonts))]);
      Eol();
    } else if (k < 99) {
      Put("z");
      Int(rng_.Range(1, 5));
      Eol();
    } else {
      Put("hhp");
      Int(rng_.Range(1, 99));
      Eol();
    }
  }

  std::ofstream file_;
  TRng rng_;
  std::string buf_;
  bool precise_ = false;
  std::uint64_t entities_ = 0, lines_ = 0, bytes_ = 0;
};

void TWriter::Header() {
  Line("file=C:\\JWW\\\x90\xdd\x8c\x76 \x90\x7d\\\x95\xbd\x96\xca\x90\x7d 1.jww");  // 設計
                                                                                    // 図\平面図 1
  Line("hk 0");
  Line("hs 100 100 50 50 100 100 100 100 100 100 100 100 100 100 100 1");
  Line("hzs 594 420");
  Line("hcw 2 2.5 3 3.5 4 5 6 7 8 10");
  Line("hch 2 2.5 3 3.5 4 5 6 7 8 10");
  Line("hcd 0 0 0.5 0.5 0.5 1 1 1 1 1");
  Line("hcc 1 1 2 2 2 3 3 4 4 5");
  Line("hn 0 0 0 0");
  for (unsigned g = 0; g < 16; ++g) {
    Put("lg");
    Hex(g);
    Put(g == 0 ? " 2" : " 1");
    Eol();
    Put("lgn\x83\x4f\x83\x8b\x81\x5b\x83\x76");  // グループ
    Int(g);
    Eol();
    for (unsigned y = 0; y < 16; ++y) {
      Put("ly");
      Hex(y);
      Put(" 1");
      Eol();
      if (y < 4) {
        Put("lyn\x83\x8c\x83\x43\x83\x84");  // レイヤ
        Int(y);
        Eol();
      }
    }
  }
  Line("lg0");
  Line("ly0");
  Line("lc1");
  Line("lt1");
  Line("lw0");
  Line("cn3");
  Put("cn\"$");
  Line(kFonts[0]);
  Line("cc0");
  Line("pn1");
}

void TWriter::Entities(std::uint64_t count) {
  // The curve of the operation comes first, centred in the drawing, so that
  // about a fifth of all endpoints lie inside it. It is written as a full
  // circular arc: the first arc wins over every circle, and arcs follow.
  Line("ci 0 0 5000 0 360 1 0");
  entities_ = 1;
  while (entities_ < count) {
    precise_ = rng_.Chance(300);
    std::uint64_t k = rng_.Below(1000);
    if (rng_.Chance(90)) Attribute(k >= 925 && k < 970);
    std::uint64_t n = 1;
    if (k < 650) {
      Segment();
    } else if (k < 665) {
      n = 3 + rng_.Below(6);
      if (n > count - entities_) n = count - entities_;
      Polyline(n);
    } else if (k < 745) {
      Circle();
    } else if (k < 795) {
      Arc();
    } else if (k < 885) {
      Text();
    } else if (k < 925) {
      Point();
    } else if (k < 970) {
      Solid();
    } else if (k < 997) {
      Dimension();
    } else {
      Block();
    }
    entities_ += n;
  }
}

}  // namespace

bool WriteSelection(const std::filesystem::path& path, std::uint64_t entities, std::uint64_t seed,
                    TSelectionStats* stats) {
  TWriter w(path, seed);
  if (!w.Ok()) return false;
  w.Header();
  if (entities > 0) w.Entities(entities);
  return w.Finish(stats);
}
