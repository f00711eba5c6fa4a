#!/usr/bin/env bash
# The benchmark smoke stage: builds the bench preset and runs every benchmark once for a
# minimal time, so that CI sees them build and run. It measures nothing and asserts no time;
# bench/run.sh gives the figures.
#
#   scripts/test-bench-smoke.sh [extra Google Benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  sed -n '2,6s/^# \{0,1\}//p' "$0"
  exit 0
fi

cmake --preset bench >/dev/null
cmake --build --preset bench
# The smallest and the largest scaling size of each family, every other benchmark as it is.
build/bench/bin/kpx_bench --table --benchmark_min_time=0.001 \
  --benchmark_filter='^(Throughput|Calls)/|^Scale/.*/(65536|4194304)$' "$@"
# The site benchmark, once.
build/bench/bin/kpx_site_bench --benchmark_min_time=0.001
# The language server's latency benchmark, a few rounds (bench/lsp/latency.mjs gives the figures).
node bench/lsp/latency.mjs build/bench/bin/kpxhost --rounds 3
