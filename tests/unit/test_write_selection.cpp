// The store writer on a large drawing of every kind in a random order: what
// it writes, read back and written again, gives the same entity records
// (with and without overrides, which every entity then carries), and Escape
// at any check leaves the attribute state of the entities written before it
// and nothing but the closing records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jww/JwwGaibu.h"
#include "out_entries.h"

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

struct TOv {
  int32_t lg = -1, ly = -1, lc = -1, lt = -1, lw = -1, textLc = -1, cc = -1, lcEx = 0;
};

void WriteAll(const TOv& ov, TJwwProgress* progress = nullptr, TJwwKeys* keys = nullptr) {
  JwwWriteAll(ov.lg, ov.ly, ov.lc, ov.lt, ov.lw, ov.textLc, ov.cc, ov.lcEx, progress, keys);
}

// The file's lines of a list: an entry that ends in a double quote joined
// with the next one.
Lines FileOf(const Lines& entries) {
  Lines lines;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string l = entries[i];
    if (!l.empty() && l.back() == '"' && i + 1 < entries.size()) l += entries[++i];
    lines.push_back(l);
  }
  return lines;
}

// The entity records of a list (texts joined with their strings) and the
// polyline brackets that hold a line, without the attribute and flag
// records.
Lines EntityRecords(const Lines& entries) {
  static const char* const kAttr[] = {"lg", "ly", "lc", "lt", "lw", "cn", "cc", "pn", "z"};
  Lines v;
  for (const std::string& l : FileOf(entries)) {
    bool attr = false;
    for (const char* a : kAttr) attr = attr || l.rfind(a, 0) == 0;
    if (attr) continue;
    // A polyline whose segments all have no length leaves an empty bracket,
    // which reads back as nothing.
    if (l == "#" && !v.empty() && v.back() == "pl") {
      v.pop_back();
      continue;
    }
    v.push_back(l);
  }
  return v;
}

TEST(WriteSelection, ReadBackAndWrittenAgainGivesTheSameRecords) {
  Load();
  ASSERT_GT(Jww.RefCount, 3000);
  JwwDone();
  const TOv overridden{3, 12, 10, 4, 2, 5, 2, 77};
  for (const TOv& ov : {TOv{}, overridden}) {
    SCOPED_TRACE(testing::Message() << "overrides " << (ov.lg != -1));
    Load();
    WriteAll(ov);
    const Lines first = Entries();
    JwwDone();
    JwwInit();
    for (const std::string& l : FileOf(first)) JwwParseLine(l);
    JwwResetAttr();
    WriteAll(ov);
    const Lines second = Entries();
    JwwDone();
    const Lines a = EntityRecords(first), b = EntityRecords(second);
    EXPECT_GT(a.size(), 3000u);
    EXPECT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      ASSERT_EQ(a[i], b[i]) << "entity record " << i << " differs once read back";
    }
    if (ov.lg != -1) {
      // Forced: one layer group and layer, the extended colour 77 for the
      // solids, the forced line type and width.
      Lines f = FileOf(first);
      f.resize(f.size() - 2);  // the closing lg and ly are the drawing's
      for (const char* want : {"lg3", "lyC", "lc10 77", "lt4", "lw2"})
        EXPECT_NE(std::find(f.begin(), f.end(), want), f.end()) << want;
      for (const std::string& l : f) {
        EXPECT_FALSE(l.rfind("lg", 0) == 0 && l != "lg3" && l != "lg0") << l;
        EXPECT_FALSE(l.rfind("lt", 0) == 0 && l != "lt4") << l;
      }
    }
  }
}

// Down at the n-th check, before entity 100 (n - 1): the state is that of
// the entities before it written without a stop, the list holds at most the
// closing lg and ly, and the checks and progress texts stop there.
TEST(WriteSelection, EscapeLeavesTheStateOfTheEntitiesBefore) {
  for (int downAt : {1, 2, 3, 4, 25, 40}) {
    SCOPED_TRACE(downAt);
    Load();
    TKeys keys(downAt);
    TProgress progress;
    WriteAll(TOv{}, &progress, &keys);
    EXPECT_EQ(keys.calls, downAt);
    ASSERT_EQ(progress.texts.size(), static_cast<std::size_t>(downAt));
    EXPECT_NE(progress.texts.back().find(std::to_string(100 * (downAt - 1) + 1) + "\xEF\xBC\x8F" +
                                         std::to_string(Jww.RefCount)),
              std::string::npos);
    const Lines stopped = Entries();
    EXPECT_LE(stopped.size(), 2u);
    for (const std::string& e : stopped)
      EXPECT_TRUE(e.rfind("lg", 0) == 0 || e.rfind("ly", 0) == 0) << e;
    const std::string state = State();
    JwwDone();

    Load();
    Jww.RefCount = 100 * (downAt - 1);
    WriteAll(TOv{});
    EXPECT_EQ(State(), state);
    JwwDone();
  }
}

}  // namespace
