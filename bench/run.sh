#!/usr/bin/env bash
# Builds the bench preset (release, no sanitizers) and runs every benchmark, then prints the
# short table: scanner throughput against the read floor, calls per second of the short hooks,
# and time(2n)/time(n) of every hook from 64 KiB to 4 MiB. Each benchmark runs five times, the
# runs of all benchmarks shuffled together so that a slow spell of the shared machine does not
# fall on all runs of one size, and the fastest run stands for it.
#
#   bash bench/run.sh [Google Benchmark flags, e.g. --benchmark_filter=Throughput]
#
# The full console output goes to build/bench/bench-output.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  sed -n '2,10s/^# \{0,1\}//p' "$0"
  exit 0
fi

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) CPUs; $(g++ --version | head -1)"
build/bench/bin/kpx_bench --benchmark_min_time=0.1 --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true "$@" \
  2>build/bench/bench-progress.txt | tee build/bench/bench-output.txt |
  sed -n '/^Throughput (UTF-16\|^Calls \|^Scaling:/,$p'
# The site rows: one -r run of outline and check over the examples against runs per page.
build/bench/bin/kpx_site_bench --benchmark_min_time=0.2 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>>build/bench/bench-progress.txt |
  tee -a build/bench/bench-output.txt | grep -E '^Site/.*_(median)\b'
