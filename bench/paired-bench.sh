#!/usr/bin/env bash
# The whole job before and after, in one run, interleaved, against cp and awk
# on the same files; prints a Markdown table of medians.
#
#   paired-bench.sh OLD_BIN_DIR NEW_BIN_DIR DATA_DIR [RUNS]
#
# OLD_BIN_DIR and NEW_BIN_DIR each hold a bench_job; DATA_DIR holds
# sel-1M.txt and sel-10M.txt (from gen_selection). RUNS rounds on the 1M
# file (default 9), max(3, RUNS / 3) on the 10M file. Each round runs, in
# turn: old job, new job, cp, awk (unpinned), then old job, new job and awk
# pinned to one CPU (taskset -c N, N = BENCH_CPU or the last CPU this shell
# may use). Every job is a fresh process (bench_job --once), so its peak RSS
# (getrusage) is the process's own. Ratios are taken within a round and
# their median is reported, so that a slow moment of the machine hits both
# sides of a ratio. Outputs go to a temporary folder (OUT_DIR to choose one)
# that is removed at the end.
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 OLD_BIN_DIR NEW_BIN_DIR DATA_DIR [RUNS]" >&2
  exit 2
fi
old="$1/bench_job"
new="$2/bench_job"
data="$3"
runs="${4:-9}"
runs10="${RUNS10:-$((runs / 3 < 3 ? 3 : runs / 3))}"
f1m="$data/sel-1M.txt"
f10m="$data/sel-10M.txt"
for f in "$old" "$new"; do [ -x "$f" ] || { echo "$0: no $f" >&2; exit 2; }; done
for f in "$f1m" "$f10m"; do [ -r "$f" ] || { echo "$0: no $f" >&2; exit 2; }; done

cpu="${BENCH_CPU:-$(taskset -pc $$ | awk -F': ' '{n = split($2, r, ","); split(r[n], x, "-"); print x[length(x)]}')}"
tmp="${OUT_DIR:-$(mktemp -d)}"
mkdir -p "$tmp"
trap 'rm -rf "$tmp"/paired-*' EXIT
out="$tmp/paired-out.txt"

now_us() { local t=${EPOCHREALTIME/./}; echo "$t"; }
# run NAME CMD...: times CMD (wall ms) into $tmp/paired-NAME.t; a job's peak
# RSS (kB) into $tmp/paired-NAME.rss.
run() {
  local name="$1" t0 t1
  shift
  t0=$(now_us)
  "$@" >"$tmp/paired-last" 2>&1
  t1=$(now_us)
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f\n", (b - a) / 1000}' >>"$tmp/paired-$name.t"
  awk '/^peak_rss_kb/ {print $2}' "$tmp/paired-last" >>"$tmp/paired-$name.rss"
}
job() { "$1" --once "$2" "$out"; }
awk_job() { awk '{print $1,$2,$3,$4}' "$1" >"$out"; }
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
med() { median <"$tmp/paired-$1"; }
# ratio A B OUT: per-round ratios of the lines of two time files.
ratio() { paste "$tmp/paired-$1.t" "$tmp/paired-$2.t" | awk '{printf "%.4f\n", $1 / $2}' >"$tmp/paired-$3.r"; }

rm -f "$tmp"/paired-*.t "$tmp"/paired-*.rss "$tmp"/paired-*.r

# Warm the page cache and the programs.
job "$old" "$f1m" >/dev/null
job "$new" "$f1m" >/dev/null
cp "$f1m" "$out"
awk_job "$f1m"

echo "paired-bench: $runs rounds on 1M, $runs10 on 10M, pinned to CPU $cpu" >&2
for ((r = 0; r < runs; r++)); do
  run old1m job "$old" "$f1m"
  run new1m job "$new" "$f1m"
  run cp1m cp "$f1m" "$out"
  run awk1m awk_job "$f1m"
  run old1c taskset -c "$cpu" "$old" --once "$f1m" "$out"
  run new1c taskset -c "$cpu" "$new" --once "$f1m" "$out"
  run awk1c taskset -c "$cpu" awk '{print $1,$2,$3,$4}' "$f1m"
  echo "  round $((r + 1)) of $runs" >&2
done
cat "$f10m" >/dev/null  # into the page cache
for ((r = 0; r < runs10; r++)); do
  run old10m job "$old" "$f10m"
  run new10m job "$new" "$f10m"
  echo "  10M round $((r + 1)) of $runs10" >&2
done

ratio old1m cp1m oldcp
ratio new1m cp1m newcp
ratio old1m awk1m oldawk
ratio new1m awk1m newawk
ratio old1c awk1c oldawk1c
ratio new1c awk1c newawk1c
size1m=$(stat -c %s "$f1m")
size10m=$(stat -c %s "$f10m")
rss() { awk -v k="$(med "$1.rss")" -v s="$2" 'BEGIN {printf "%.2f", k * 1024 / s}'; }
scale() { awk -v a="$(med "$1.t")" -v b="$(med "$2.t")" 'BEGIN {printf "%.2f", a / b}'; }

cat <<EOF
| figure (median of rounds) | before | after | limit |
|---|---|---|---|
| job-1M ms | $(med old1m.t) | $(med new1m.t) | |
| cp-1M ms | $(med cp1m.t) | $(med cp1m.t) | |
| awk-1M ms | $(med awk1m.t) | $(med awk1m.t) | |
| job-1M/cp | $(med oldcp.r) | $(med newcp.r) | ≤ 15 |
| job-1M/awk | $(med oldawk.r) | $(med newawk.r) | ≤ 1.0 |
| job-1M-1core ms (CPU $cpu) | $(med old1c.t) | $(med new1c.t) | |
| awk-1M-1core ms (CPU $cpu) | $(med awk1c.t) | $(med awk1c.t) | |
| job-1M-1core/awk | $(med oldawk1c.r) | $(med newawk1c.r) | ≤ 1.0 |
| job-10M ms | $(med old10m.t) | $(med new10m.t) | |
| job-10M/job-1M | $(scale old10m old1m) | $(scale new10m new1m) | ≤ 11 |
| job-1M peak RSS kB | $(med old1m.rss) | $(med new1m.rss) | |
| job-1M peak-rss/file-size | $(rss old1m "$size1m") | $(rss new1m "$size1m") | ≤ 1.5 |
| job-10M peak RSS kB | $(med old10m.rss) | $(med new10m.rss) | |
| job-10M peak-rss/file-size | $(rss old10m "$size10m") | $(rss new10m "$size10m") | ≤ 1.5 |
EOF
