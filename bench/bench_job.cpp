// The whole job of one run of the command, without a window: read the
// exchange file into the store, reset the attribute state, extend the
// segments to the first curve (the nearer endpoint fixed), write the store
// back and write the file, free the store.
//
//   bench_job [--runs N] INPUT OUTPUT
//       runs the job N times (default 5) in this process and prints the
//       median time of each phase and of the whole job;
//   bench_job --once INPUT OUTPUT
//       runs it once and prints the job's time and the process's peak
//       resident set (getrusage), for a measurement in a fresh process.
//
// INPUT is never changed; OUTPUT is written through the library's own
// file writer.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/extend.h"
#include "jww/JwwGaibu.h"

namespace {

using TClock = std::chrono::steady_clock;

struct TPhases {
  double Read = 0, Operation = 0, Write = 0, Done = 0, Total = 0;
};

double Ms(TClock::time_point a, TClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

bool RunJob(const std::filesystem::path& in, const std::filesystem::path& out, TPhases& p) {
  auto t0 = TClock::now();
  JwwInit();
  bool read = JwwReadFile(in);
  JwwResetAttr();
  auto t1 = TClock::now();
  JwwOutTarget(out);  // as OK does: the output goes to the file as it is made
  ExtendToCurve(0, nullptr);
  auto t2 = TClock::now();
  bool written = JwwWriteFile(out);
  auto t3 = TClock::now();
  JwwDone();
  auto t4 = TClock::now();
  p.Read = Ms(t0, t1);
  p.Operation = Ms(t1, t2);
  p.Write = Ms(t2, t3);
  p.Done = Ms(t3, t4);
  p.Total = Ms(t0, t4);
  return read && written;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Usage() {
  std::fprintf(stderr, "usage: bench_job [--runs N | --once] INPUT OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool once = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--once") == 0) {
      once = true;
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (argc - i != 2 || runs < 1) return Usage();
  const std::filesystem::path in = argv[i], out = argv[i + 1];

  if (once) {
    TPhases p;
    if (!RunJob(in, out, p)) {
      std::fprintf(stderr, "bench_job: reading or writing failed\n");
      return 1;
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("job_ms %.3f\npeak_rss_kb %ld\n", p.Total, ru.ru_maxrss);
    return 0;
  }

  std::vector<double> read, op, write, done, total;
  for (int r = 0; r < runs; ++r) {
    TPhases p;
    if (!RunJob(in, out, p)) {
      std::fprintf(stderr, "bench_job: reading or writing failed\n");
      return 1;
    }
    read.push_back(p.Read);
    op.push_back(p.Operation);
    write.push_back(p.Write);
    done.push_back(p.Done);
    total.push_back(p.Total);
  }
  std::printf("runs %d (medians, ms)\n", runs);
  std::printf("read+reset  %9.2f\n", Median(read));
  std::printf("operation   %9.2f   (curve, segment rule, store writer)\n", Median(op));
  std::printf("write file  %9.2f\n", Median(write));
  std::printf("free store  %9.2f\n", Median(done));
  std::printf("whole job   %9.2f\n", Median(total));
  return 0;
}
