// The number format as the record writers use it (JwwPutFloat, JwwFloatStr's
// text built in whole words) against snprintf("%.15g") and std::to_chars
// (shortest form) on
// the same values, and TextToFloat against std::from_chars on the texts that
// JwwFloatStr writes for them, in five populations:
//   short:   typical drawing coordinates (123.456, 1000, 0.5, -42.25);
//   precise: coordinates, lengths and direction cosines written with 15
//            significant digits, as a computed drawing holds them
//            (-1234.56789012345, 0.707106781186548);
//   geom:    results of geometry, full 17-digit doubles (a rotation, a
//            square root, an intersection);
//   mix:     short decimals, square roots, results of a rotation and random
//            full-precision doubles;
//   every:   random doubles of every magnitude, subnormals included.
// BM_Record formats whole records as the entity writers do (see
// TRecordValues). Each benchmark reports ns per number (or per record); at the end a table gives
// the ratios of JwwFloatStr to the other two, and of TextToFloat to from_chars, on each population.
//
// Before timing, every value of every population is checked against the
// formatter's exact path, so a run also widens the test suite's sweep.
//
//   bench_floatstr [--verify=N] [benchmark flags]
//     --verify=N  first compare fast and exact paths on N random doubles of
//                 each population (default 0).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "jww/internal/number_format.h"

namespace {

constexpr std::size_t kPopulation = 1 << 14;

double FromBits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// Short decimals: coordinates on a 0.001..100 grid within a sheet, lengths,
// radii and angles as a draughtsman types them; divided, not multiplied, so
// that each is the double nearest to its decimal, as the reader makes them.
double ShortDecimal(std::mt19937_64& rng) {
  static const double kDiv[] = {1, 2, 10, 100, 1000, 4, 0.2, 0.01};
  std::uniform_int_distribution<int> step(0, 7);
  std::uniform_int_distribution<int> count(-40000, 40000);
  return count(rng) / kDiv[step(rng)];
}

std::vector<double> MakeShort(uint64_t seed, std::size_t n) {
  std::mt19937_64 rng(seed);
  std::vector<double> v(n);
  for (double& x : v) x = ShortDecimal(rng);
  return v;
}

std::vector<double> MakeMix(uint64_t seed, std::size_t n) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> angle(0, 6.283185307179586);
  std::uniform_real_distribution<double> unit(-1000, 1000);
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = ShortDecimal(rng);
    switch (i % 4) {
      case 0:
        v[i] = a;
        break;
      case 1:
        v[i] = std::sqrt(std::fabs(a) + 1);
        break;
      case 2: {
        const double t = angle(rng);
        v[i] = a * std::cos(t) - 12.5 * std::sin(t) + 100;
        break;
      }
      default:
        v[i] = unit(rng);
        break;
    }
  }
  return v;
}

std::vector<double> MakeEvery(uint64_t seed, std::size_t n) {
  std::mt19937_64 rng(seed);
  std::vector<double> v;
  v.reserve(n);
  while (v.size() < n) {
    const double x = FromBits(rng());
    if (std::isfinite(x)) v.push_back(x);
  }
  return v;
}

// The double nearest to a decimal of 15 significant digits, as the reader
// makes it from the text of a computed drawing.
std::vector<double> MakePrecise(uint64_t seed, std::size_t n) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int64_t> mantissa(-999999999999999, 999999999999999);
  std::uniform_int_distribution<int> kind(0, 3);
  static const double kDiv[] = {1e11, 1e11, 1e12, 1e15};  // coordinate, length, angle, cosine
  std::vector<double> v(n);
  for (double& x : v) x = static_cast<double>(mantissa(rng)) / kDiv[kind(rng)];
  return v;
}

// Full-precision results of the geometry on drawing values.
std::vector<double> MakeGeometry(uint64_t seed, std::size_t n) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> angle(0, 6.283185307179586);
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = ShortDecimal(rng), b = ShortDecimal(rng);
    const double t = angle(rng);
    switch (i % 3) {
      case 0:
        v[i] = a * std::cos(t) - b * std::sin(t) + 100;
        break;
      case 1:
        v[i] = std::sqrt(a * a + b * b + 1);
        break;
      default:
        v[i] = (a * b + 0.5) / (std::fabs(a) + 3.5);
        break;
    }
  }
  return v;
}

constexpr int kPopulations = 5;

const std::vector<double>& Population(int which) {
  static const std::vector<double> pops[kPopulations] = {
      MakeShort(1, kPopulation), MakePrecise(4, kPopulation), MakeGeometry(5, kPopulation),
      MakeMix(2, kPopulation), MakeEvery(3, kPopulation)};
  return pops[which];
}

// The texts that JwwFloatStr writes for a population: what the reader reads.
const std::vector<std::string>& Texts(int which) {
  static std::vector<std::string> texts[kPopulations];
  std::vector<std::string>& t = texts[which];
  if (t.empty()) {
    for (double x : Population(which)) t.push_back(JwwFloatStr(x));
  }
  return t;
}

const char* const kPopName[kPopulations] = {"short", "precise", "geom", "mix", "every"};
const char* const kMethodName[3] = {"JwwPutFloat", "snprintf_15g", "to_chars_shortest"};

inline std::size_t Format(int method, double x, char* buf) {
  switch (method) {
    case 0:
      return JwwPutFloat(x, buf);
    case 1:
      return static_cast<std::size_t>(std::snprintf(buf, 32, "%.15g", x));
    default:
      return static_cast<std::size_t>(std::to_chars(buf, buf + 32, x).ptr - buf);
  }
}

void BM_Format(benchmark::State& state) {
  const int pop = static_cast<int>(state.range(0));
  const int method = static_cast<int>(state.range(1));
  const std::vector<double>& v = Population(pop);
  char buf[32];
  std::size_t total = 0;
  for (auto _ : state) {
    for (double x : v) {
      total += Format(method, x, buf);
      benchmark::DoNotOptimize(buf);
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetLabel(std::string(kPopName[pop]) + "/" + kMethodName[method]);
  state.counters["ns_per_number"] = benchmark::Counter(
      static_cast<double>(v.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Format)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}});

// Whole records as the entity writers format them (JwwPutFloatsOf<N>), with
// the values of the bench selection: a coordinate is hand-entered (up to two
// decimals, 7 records in 10) or computed (15 significant digits), per
// record, and a moved endpoint is a point of the curve (radius 5000)
// computed in full precision.
//   line:   a segment, x1 y1 x2 y2, unchanged;
//   moved:  a segment with one end moved onto the curve (which end is random);
//   circle: x y r;
//   arc:    x y r ang1 ang2 flat tilt;
//   text:   x y and the direction's cosine and sine.
class TRecordValues {
 public:
  explicit TRecordValues(uint64_t seed) : rng_(seed) {}
  void Start() { precise_ = std::uniform_int_distribution<int>(0, 9)(rng_) < 3; }
  double Coord() {
    if (precise_) return DrawD(-999999999999999, 999999999999999) / 1e11;
    const int dec = Draw(0, 99) < 45 ? 0 : (Draw(0, 1) == 0 ? 1 : 2);
    static const double kDiv[] = {1, 10, 100};
    const int64_t lim = dec == 0 ? 10000 : dec == 1 ? 100000 : 1000000;
    return DrawD(-lim, lim) / kDiv[dec];
  }
  double Length() {
    return precise_ ? DrawD(100000000000, 300000000000000) / 1e11 : DrawD(10, 30000) / 10.0;
  }
  double Angle() { return precise_ ? DrawD(0, 360000000000000) / 1e12 : DrawD(0, 24) * 15.0; }
  // A point of the curve: what the segment rule leaves at a moved end.
  void OnCurve(double& x, double& y) {
    const double t = std::uniform_real_distribution<double>(0, 6.283185307179586)(rng_);
    x = 5000 * std::cos(t);
    y = 5000 * std::sin(t);
  }
  int64_t Draw(int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng_);
  }
  // An integer below 2^53 drawn as a double (exact).
  double DrawD(int64_t lo, int64_t hi) { return static_cast<double>(Draw(lo, hi)); }

 private:
  std::mt19937_64 rng_;
  bool precise_ = false;
};

enum TRecordKind { kLine, kMoved, kCircle, kArc, kText, kRecordKinds };
const char* const kRecordName[kRecordKinds] = {"line", "moved", "circle", "arc", "text"};
constexpr std::size_t kRecordWidth[kRecordKinds] = {4, 4, 3, 7, 4};

// kPopulation records of one kind, kRecordWidth values each, in one array.
const std::vector<double>& Records(int kind) {
  static std::vector<double> recs[kRecordKinds];
  std::vector<double>& r = recs[kind];
  if (!r.empty()) return r;
  TRecordValues g(10 + static_cast<uint64_t>(kind));
  for (std::size_t i = 0; i < kPopulation; ++i) {
    g.Start();
    double v[7] = {};
    switch (kind) {
      case kLine:
        for (int j = 0; j < 4; ++j) v[j] = g.Coord();
        break;
      case kMoved: {
        const int moved = g.Draw(0, 1) == 0 ? 0 : 2;
        v[2 - moved] = g.Coord();
        v[3 - moved] = g.Coord();
        g.OnCurve(v[moved], v[moved + 1]);
        break;
      }
      case kCircle:
        v[0] = g.Coord();
        v[1] = g.Coord();
        v[2] = g.Length();
        break;
      case kArc:
        v[0] = g.Coord();
        v[1] = g.Coord();
        v[2] = g.Length();
        v[3] = g.Angle();
        v[4] = g.Angle();
        v[5] = g.Draw(0, 9) < 7 ? 1 : g.DrawD(1, 999) / 1000.0;
        v[6] = v[5] == 1 ? 0 : g.Angle();
        break;
      default: {
        v[0] = g.Coord();
        v[1] = g.Coord();
        const double c = g.DrawD(-999999999999999, 999999999999999);
        v[2] = g.Draw(0, 1) == 0 ? 1 : c / 1e15;
        v[3] = v[2] == 1 ? 0 : (1e15 - std::fabs(c) / 2) / 1e15;
        break;
      }
    }
    r.insert(r.end(), v, v + kRecordWidth[kind]);
  }
  return r;
}

template <std::size_t N>
std::size_t PutRecords(const std::vector<double>& v, char* buf) {
  std::size_t total = 0;
  for (std::size_t i = 0; i + N <= v.size(); i += N) {
    total += JwwPutFloatsOf<N>(v.data() + i, buf);
    benchmark::DoNotOptimize(buf);
  }
  return total;
}

void BM_Record(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::vector<double>& v = Records(kind);
  char buf[512];
  std::size_t total = 0;
  for (auto _ : state) {
    total += kRecordWidth[kind] == 3   ? PutRecords<3>(v, buf)
             : kRecordWidth[kind] == 7 ? PutRecords<7>(v, buf)
                                       : PutRecords<4>(v, buf);
  }
  benchmark::DoNotOptimize(total);
  state.SetLabel(kRecordName[kind]);
  state.counters["ns_per_record"] = benchmark::Counter(
      static_cast<double>(kPopulation),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Record)->DenseRange(0, kRecordKinds - 1);

const char* const kParseName[2] = {"TextToFloat", "from_chars"};

void BM_Parse(benchmark::State& state) {
  const int pop = static_cast<int>(state.range(0));
  const int method = static_cast<int>(state.range(1));
  const std::vector<std::string>& texts = Texts(pop);
  double sum = 0;
  for (auto _ : state) {
    for (const std::string& s : texts) {
      double v = 0;
      if (method == 0) {
        v = TextToFloat(s);
      } else {
        const char* first = s.data() + (s[0] == '-' ? 1 : 0);
        std::from_chars(first, s.data() + s.size(), v);
      }
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetLabel(std::string(kPopName[pop]) + "/" + kParseName[method]);
  state.counters["ns_per_number"] = benchmark::Counter(
      static_cast<double>(texts.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Parse)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});

// Collects ns per number and prints the ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration && r.aggregate_name != "mean") continue;
      auto it = r.counters.find("ns_per_number");
      if (it != r.counters.end()) ns_[r.report_label] = it->second.value * 1e9;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-8s %14s %14s %14s %12s %12s\n", "values", "JwwPutFloat", "snprintf",
                "to_chars", "/to_chars", "snprintf/");
    for (const char* pop : kPopName) {
      const std::string p(pop);
      const double j = ns_[p + "/JwwPutFloat"], s = ns_[p + "/snprintf_15g"],
                   t = ns_[p + "/to_chars_shortest"];
      if (j <= 0) continue;
      std::printf("%-8s %11.1f ns %11.1f ns %11.1f ns %12.2f %12.1f\n", pop, j, s, t,
                  t > 0 ? j / t : 0.0, s / j);
    }
    std::printf("\n%-8s %14s %14s %12s\n", "texts", "TextToFloat", "from_chars", "/from_chars");
    for (const char* pop : kPopName) {
      const std::string p(pop);
      const double t = ns_[p + "/TextToFloat"], f = ns_[p + "/from_chars"];
      if (t <= 0) continue;
      std::printf("%-8s %11.1f ns %11.1f ns %12.2f\n", pop, t, f, f > 0 ? t / f : 0.0);
    }
  }

 private:
  std::map<std::string, double> ns_;
};

// Fast and exact paths must agree on every value; returns the mismatches.
long Verify(const std::vector<double>& v) {
  long bad = 0;
  char a[32], b[32], c[32];
  for (double x : v) {
    const std::size_t na = JwwFloatStr(x, a), nb = JwwFloatStrExact(x, b);
    const std::size_t nc = JwwPutFloat(x, c);
    if (na != nb || std::memcmp(a, b, na) != 0 || nc != nb || std::memcmp(c, b, nc) != 0) {
      if (++bad <= 5) {
        std::fprintf(stderr, "mismatch at %a: %.*s vs %.*s\n", x, static_cast<int>(na), a,
                     static_cast<int>(nb), b);
      }
    }
  }
  return bad;
}

// Each record's text must be the exact path's texts with a blank between.
template <std::size_t N>
long VerifyRecords(const std::vector<double>& v) {
  long bad = 0;
  for (std::size_t i = 0; i + N <= v.size(); i += N) {
    char got[512], want[512];
    const std::size_t n = JwwPutFloatsOf<N>(v.data() + i, got);
    std::size_t m = 0;
    for (std::size_t j = 0; j < N; ++j) {
      if (j > 0) want[m++] = ' ';
      m += JwwFloatStrExact(v[i + j], want + m);
    }
    if ((n != m || std::memcmp(got, want, n) != 0) && ++bad <= 5) {
      std::fprintf(stderr, "record mismatch: %.*s vs %.*s\n", static_cast<int>(n), got,
                   static_cast<int>(m), want);
    }
  }
  return bad;
}

long VerifyAllRecords() {
  long bad = 0;
  for (int kind = 0; kind < kRecordKinds; ++kind) {
    const std::vector<double>& v = Records(kind);
    bad += kRecordWidth[kind] == 3   ? VerifyRecords<3>(v)
           : kRecordWidth[kind] == 7 ? VerifyRecords<7>(v)
                                     : VerifyRecords<4>(v);
  }
  return bad;
}

}  // namespace

int main(int argc, char** argv) {
  long verify = 0;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--verify=", 9) == 0) {
      verify = std::atol(argv[i] + 9);
    } else {
      args.push_back(argv[i]);
    }
  }
  long bad = 0;
  for (int p = 0; p < kPopulations; ++p) bad += Verify(Population(p));
  bad += VerifyAllRecords();
  for (uint64_t seed = 100; verify > 0; ++seed) {
    const std::size_t n = static_cast<std::size_t>(std::min<long>(verify, 1 << 20));
    bad += Verify(MakeShort(seed, n)) + Verify(MakePrecise(seed, n)) +
           Verify(MakeGeometry(seed, n)) + Verify(MakeMix(seed, n)) + Verify(MakeEvery(seed, n));
    verify -= static_cast<long>(n);
  }
  if (bad != 0) {
    std::fprintf(stderr, "%ld values where the fast path differs from the exact path\n", bad);
    return 1;
  }

  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
