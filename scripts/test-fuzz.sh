#!/usr/bin/env bash
# Fuzz smoke run: builds the fuzz preset (clang, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every fuzz target for a few seconds, all at once, starting
# from its seeds and regression inputs. Any crash, leak, broken invariant or input slower than
# the timeout fails the run; the input is kept in build/fuzz/smoke/artifacts/.
#
#   bash scripts/test-fuzz.sh [SECONDS_PER_TARGET]   (default 15)
#
# For the long runs see scripts/fuzz-long.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz/smoke
rm -rf "$out"
mkdir -p "$out/artifacts"
pids=()
names=()
for exe in build/fuzz/fuzz/fuzz_*; do
  name=${exe##*/fuzz_}
  mkdir -p "$out/corpus/$name"
  inputs=(fuzz/corpus/"$name")
  [[ -d fuzz/regressions/$name ]] && inputs+=(fuzz/regressions/"$name")
  # New inputs go to the first folder, a scratch one; the seeds are only read.
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict=fuzz/"$name".dict -artifact_prefix="$out/artifacts/$name-" \
    "$out/corpus/$name" "${inputs[@]}" >"$out/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$out/$name.log" | grep -oE '[0-9]+$' || true)
    cov=$(grep -oE 'cov: [0-9]+' "$out/$name.log" | tail -1 || true)
    printf 'fuzz smoke %-14s ok   %8s runs  %s\n' "$name" "${runs:-?}" "$cov"
  else
    failed=1
    printf 'fuzz smoke %-14s FAILED (log: %s)\n' "$name" "$out/$name.log"
    grep -E 'invariant broken|ERROR:|SUMMARY:' -A2 "$out/$name.log" | head -20 | sed 's/^/    /'
  fi
done
exit "$failed"
