// Micro-benchmarks of the library's hot path: the tokenizer, the real-number
// reader, the whole reader (file to store), the segment rule of the extend
// operation, the store writer (store to output list) and the file writer, on
// a generated selection of 100 000 entities.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/extend.h"
#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "selection_gen.h"

namespace {

// This count goes to WriteSelection and is the item count of BM_ReadFile. The file has more lines
// than this, since header, attribute and polyline marker lines are not counted as entities.
constexpr std::uint64_t kEntities = 100000;

// One generated selection, written once per process and removed at exit.
struct TSample {
  // The process id in the name keeps two runs at the same time out of each other's files.
  std::filesystem::path Dir;
  std::filesystem::path File;
  std::uintmax_t Bytes = 0;
  std::vector<std::string> Lines;    // the file's lines without line ends
  std::vector<std::string> Numbers;  // every token that is not a keyword

  // The fixed seed 1 gives every run the same data, so timings can be compared. The file is read
  // back in binary mode, so the carriage return stays on each line and is stripped by hand.
  TSample() {
    Dir = std::filesystem::temp_directory_path() /
          ("jww-bench-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(Dir);
    File = Dir / "JWC_TEMP.TXT";
    WriteSelection(File, kEntities, 1);
    Bytes = std::filesystem::file_size(File);
    std::ifstream in(File, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Lines.push_back(line);
    }
    std::string scratch;
    TJwwTokens t;
    for (const std::string& l : Lines) {
      JwwTokenize(l, scratch, t);
      // Tokens are numbered from 1, and the second bound keeps the index within JwwMaxTokens even
      // if t.N is larger.
      for (int i = 1; i <= t.N && i <= JwwMaxTokens; ++i) {
        // An empty token becomes 'x', which fails the test below, so no character is read from an
        // empty token. The choice rests on the first character alone: a digit, a minus or a point.
        char c = t.T[i].empty() ? 'x' : t.T[i][0];
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') Numbers.emplace_back(t.T[i]);
      }
    }
  }
  ~TSample() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
};

// The sample is built on the first call. Each benchmark calls this before its timed loop, so
// generating the file is never part of a measurement.
TSample& Sample() {
  static TSample s;
  return s;
}

// One byte is added per string for its separator: "ab" and "c" give 3 + 2 = 5.
std::int64_t TotalBytes(const std::vector<std::string>& v) {
  std::int64_t n = 0;
  for (const std::string& s : v) n += static_cast<std::int64_t>(s.size()) + 1;
  return n;
}

void BM_Tokenize(benchmark::State& state) {
  const auto& lines = Sample().Lines;
  std::string scratch;
  TJwwTokens t;
  for (auto _ : state) {
    for (const std::string& l : lines) {
      JwwTokenize(l, scratch, t);
      benchmark::DoNotOptimize(t.N);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
  state.SetBytesProcessed(state.iterations() * TotalBytes(lines));
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_TextToFloat(benchmark::State& state) {
  const auto& nums = Sample().Numbers;
  for (auto _ : state) {
    // The sum gives every result a use, so the compiler cannot drop the conversions.
    double sum = 0;
    for (const std::string& s : nums) sum += TextToFloat(s);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nums.size()));
  state.SetBytesProcessed(state.iterations() * TotalBytes(nums));
}
BENCHMARK(BM_TextToFloat)->Unit(benchmark::kMillisecond);

// Feeds the lines from memory, so unlike BM_ReadFile it has no file access in its time. JwwInit is
// timed, JwwDone is not.
void BM_ParseLines(benchmark::State& state) {
  const auto& lines = Sample().Lines;
  for (auto _ : state) {
    JwwInit();
    for (const std::string& l : lines) JwwParseLine(l);
    benchmark::DoNotOptimize(Jww.RefCount);
    state.PauseTiming();
    JwwDone();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
  state.SetBytesProcessed(state.iterations() * TotalBytes(lines));
}
BENCHMARK(BM_ParseLines)->Unit(benchmark::kMillisecond);

void BM_ReadFile(benchmark::State& state) {
  const TSample& s = Sample();
  for (auto _ : state) {
    JwwInit();
    bool ok = JwwReadFile(s.File);
    benchmark::DoNotOptimize(ok);
    state.PauseTiming();
    JwwDone();
    state.ResumeTiming();
  }
  // Items are entities here but lines in BM_ParseLines, so the two item rates are not comparable.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kEntities));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.Bytes));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

// The store is filled once; each pass clears the output and resets the attributes first, so that
// all passes do the same work.
void BM_WriteAll(benchmark::State& state) {
  JwwInit();
  JwwReadFile(Sample().File);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    JwwClearOut();
    JwwResetAttr();
    JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, nullptr);
    benchmark::DoNotOptimize(Jww.Out.Count());
  }
  // Counted once, from what the last pass left in the list, with two bytes per entry for the line
  // end: 10 characters count as 12.
  Jww.Out.ForEach([&](std::string_view e) {
    bytes += static_cast<std::int64_t>(e.size()) + 2;
    return true;
  });
  state.SetItemsProcessed(state.iterations() * Jww.RefCount);
  state.SetBytesProcessed(state.iterations() * bytes);
  JwwDone();
}
BENCHMARK(BM_WriteAll)->Unit(benchmark::kMillisecond);

// The segment rule alone over every line of the sample.
void BM_SegmentRule(benchmark::State& state) {
  JwwInit();
  JwwReadFile(Sample().File);
  TPreparedCurve curve;  // made once, as the operation does
  ExtendCurveOf(Jww, curve);
  std::vector<TJwwEntLine> lines;
  // The lines are copied out, so the store can be released before timing starts.
  for (int32_t i = 0; i < Jww.LineCount; ++i) lines.push_back(Jww.Lines[i]);
  JwwDone();
  int moved = 0;
  for (auto _ : state) {
    for (const TJwwEntLine& l : lines) {
      // Fresh copies for each call keep the stored lines unchanged, so every pass works on the
      // original coordinates.
      double x1 = l.X1, y1 = l.Y1, x2 = l.X2, y2 = l.Y2;
      moved += ExtendSegment(curve, 0, x1, y1, x2, y2);
      benchmark::DoNotOptimize(x1);
    }
  }
  benchmark::DoNotOptimize(moved);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_SegmentRule)->Unit(benchmark::kMillisecond);

// The output list is made once before the loop, and each pass writes it to the same path. The
// result lies in the sample's directory and is removed with it.
void BM_WriteFile(benchmark::State& state) {
  const TSample& s = Sample();
  JwwInit();
  JwwReadFile(s.File);
  JwwResetAttr();
  JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, nullptr);
  const std::filesystem::path out = s.Dir / "out.txt";
  for (auto _ : state) {
    bool ok = JwwWriteFile(out);
    benchmark::DoNotOptimize(ok);
  }
  std::error_code ec;
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(out, ec)));
  JwwDone();
}
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs the benchmarks registered above; a filter on the command line can
// select some of them.
BENCHMARK_MAIN();
