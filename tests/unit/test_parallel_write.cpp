// The store writer in chunks on worker threads gives exactly what the
// one-by-one walk gives: the same entries, the same progress texts and key
// checks, the same attribute state afterwards, with and without overrides,
// and the same list and closing records when Escape stops it at a chunk's
// start or inside a chunk.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "JwwGaibu.h"
#include "out_entries.h"
#include "writer.h"

namespace {

using Lines = std::vector<std::string>;

Lines FileLines(const char* name) {
  std::ifstream in(std::string(JWW_TEST_DATA) + "/roundtrip/" + name, std::ios::binary);
  Lines lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A drawing of every kind in a random order: attribute changes one or a
// few at a time, runs of lines with the same pen and lines that differ in
// one attribute only, polylines of any length next to plain lines, texts
// and dimensions with styles and fonts, flags, solids in the extended
// colour; then the round-trip fixtures. Chunks start everywhere among them.
const Lines& Selection() {
  static const Lines lines = [] {
    Lines all;
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t n) {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % n;
    };
    const auto num = [&] {
      return std::to_string(static_cast<int>(next(2000)) - 1000) + "." + std::to_string(next(100));
    };
    const auto line = [&] { return num() + " " + num() + " " + num() + " " + num(); };
    static const char* const kFonts[] = {"cn\"$<A>", "cn\"$Arial", "cn\"$"};
    while (all.size() < 9000) {
      switch (next(16)) {
        case 0:
          all.push_back("lg" + std::string(1, "0123456789ABCDEF"[next(16)]));
          break;
        case 1:
          all.push_back("ly" + std::string(1, "0123456789ABCDEF"[next(16)]));
          break;
        case 2:
          all.push_back("lc" + std::to_string(next(11)));
          break;
        case 3:
          all.push_back("lt" + std::to_string(next(10)));
          break;
        case 4:
          all.push_back("lw" + std::to_string(next(4)));
          break;
        case 5:
          all.push_back(next(3) ? "cn" + std::to_string(next(11)) : "cn0 2.5 " + num() + " 0.5 3");
          all.push_back("cc" + std::to_string(next(9)));
          all.push_back(kFonts[next(3)]);
          break;
        case 6:
          all.push_back("z" + std::to_string(1 + next(5)));
          break;
        case 7: {
          all.push_back("pl");
          for (std::uint32_t k = next(6); k > 0; --k) all.push_back(line());
          all.push_back("#");
          break;
        }
        case 8:
          all.push_back("ci " + num() + " " + num() + " " + std::to_string(1 + next(50)));
          break;
        case 9:
          all.push_back("ci " + num() + " " + num() + " 5 0 90 " + (next(2) ? "1" : "0.5") + " 30");
          break;
        case 10:
          all.push_back(std::string(next(2) ? "ch " : "cs ") + num() + " " + num() + " 1 0 \"T" +
                        std::to_string(next(9)));
          break;
        case 11:
          all.push_back("msg");
          all.push_back(line());
          all.push_back("cs " + num() + " " + num() + " 1 0 \"" + std::to_string(next(999)));
          break;
        case 12:
          all.push_back("pn" + std::to_string(next(10)));
          all.push_back(next(2) ? "pt " + num() + " " + num()
                                : "pt " + num() + " " + num() + " 1 0 2");
          break;
        case 13:
          all.push_back(next(2) ? "lc10 " + std::to_string(next(5000))
                                : "lc" + std::to_string(next(10)));
          all.push_back(next(2) ? "sl " + line() + " 5 7" : "so 0 0 10 1 0 360 0 5");
          break;
        default:  // a run of lines, now and then one attribute apart
          for (std::uint32_t k = 1 + next(8); k > 0; --k) {
            if (next(4) == 0) all.push_back((next(2) ? "lw" : "lt") + std::to_string(next(4)));
            all.push_back(line());
          }
          break;
      }
    }
    for (const char* f : {"attributes.txt", "kinds.txt", "polylines.txt", "texts.txt"}) {
      const Lines l = FileLines(f);
      all.insert(all.end(), l.begin(), l.end());
    }
    return all;
  }();
  return lines;
}

void Load() {
  JwwInit();
  for (const std::string& l : Selection()) JwwParseLine(l);
  JwwResetAttr();
}

// The attribute fields the writer leaves behind.
std::string State() {
  std::ostringstream s;
  s << Jww.Lg << ' ' << Jww.Ly << ' ' << Jww.Lc << ' ' << Jww.Lt << ' ' << Jww.Lw << ' ' << Jww.Cn
    << ' ' << Jww.CnW << ' ' << Jww.CnH << ' ' << Jww.CnD << ' ' << Jww.CnC << ' ' << Jww.Cc << ' '
    << Jww.Font << ' ' << Jww.Pn << ' ' << Jww.LcEx << ' ';
  for (bool b : Jww.AttrUnset) s << b;
  return s.str();
}

class TKeys final : public TJwwKeys {
 public:
  explicit TKeys(int downAt) : downAt_(downAt) {}
  bool EscapeDown() override { return ++calls == downAt_; }
  int calls = 0;

 private:
  int downAt_;
};

class TProgress final : public TJwwProgress {
 public:
  void SetText(std::string_view text) override { texts.emplace_back(text); }
  Lines texts;
};

struct TResult {
  Lines entries, progress;
  std::string state;
  int keyCalls = 0;
};

struct TOv {
  int32_t lg = -1, ly = -1, lc = -1, lt = -1, lw = -1, textLc = -1, cc = -1, lcEx = 0;
};

TResult Write(int threads, int32_t chunk, int downAt, TOv ov = {}) {
  JwwSetParallelWrite(threads, 0, chunk);
  Load();
  TKeys keys(downAt);
  TProgress progress;
  JwwWriteAll(ov.lg, ov.ly, ov.lc, ov.lt, ov.lw, ov.textLc, ov.cc, ov.lcEx, &progress, &keys);
  TResult r{Entries(), progress.texts, State(), keys.calls};
  JwwDone();
  JwwSetParallelWrite(-1, 16384);
  return r;
}

void ExpectSame(const TResult& got, const TResult& want) {
  EXPECT_EQ(got.entries.size(), want.entries.size());
  EXPECT_TRUE(got.entries == want.entries) << "entries differ";
  EXPECT_EQ(got.progress, want.progress);
  EXPECT_EQ(got.state, want.state);
  EXPECT_EQ(got.keyCalls, want.keyCalls);
}

TEST(ParallelWrite, SameAsOneByOne) {
  Load();
  ASSERT_GT(Jww.RefCount, 3000);  // many chunks of 100 and of 300
  JwwDone();
  const TOv overridden{3, 12, 10, 4, 2, 5, 2, 77};
  for (const TOv& ov : {TOv{}, overridden}) {
    const TResult want = Write(0, 100, 0, ov);
    for (int threads : {1, 3}) {
      for (int32_t chunk : {100, 300, 2000}) {
        SCOPED_TRACE(testing::Message() << "threads " << threads << ", chunk " << chunk
                                        << ", overrides " << (ov.lg != -1));
        ExpectSame(Write(threads, chunk, 0, ov), want);
      }
    }
  }
}

TEST(ParallelWrite, EscapeStopsAsOneByOne) {
  // Down at the n-th check, before entity 100 (n - 1): the first entity, inside
  // the first chunk of 300, at the second chunk's start, and far on.
  for (int downAt : {1, 2, 3, 4, 25}) {
    SCOPED_TRACE(downAt);
    const TResult want = Write(0, 300, downAt);
    ASSERT_EQ(want.keyCalls, downAt);
    ExpectSame(Write(3, 300, downAt), want);
  }
}

}  // namespace
