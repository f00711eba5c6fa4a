#!/usr/bin/env bash
# Long fuzzing: builds the fuzz preset and runs every fuzz target (or those named) for a fixed
# time, a few at a time, each on its own growing corpus in build/fuzz/long/corpus/NAME (kept
# between runs; the seeds and regression inputs are read too). Crashes and broken invariants land
# in build/fuzz/long/artifacts/; each target's log in build/fuzz/long/NAME.log. At the end it
# prints, per target, the executions, the edge coverage (cov), the features (ft) and the corpus.
#
#   bash scripts/fuzz-long.sh [-t SECONDS] [-j PARALLEL] [TARGET...]
#        defaults: 600 seconds per target, 6 at a time, every target
#
# A crash found here becomes a regression input: minimise it
#   build/fuzz/fuzz/fuzz_NAME -minimize_crash=1 -runs=100000 ARTIFACT
# and add the result to fuzz/regressions/NAME/ (ctest then replays it in every build).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
parallel=6
while getopts "t:j:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz/long
mkdir -p "$out/artifacts"
if (($# > 0)); then
  targets=("$@")
else
  targets=()
  for exe in build/fuzz/fuzz/fuzz_*; do targets+=("${exe##*/fuzz_}"); done
fi

run_one() {
  local name=$1 seconds=$2 out=$3
  local inputs=(fuzz/corpus/"$name")
  [[ -d fuzz/regressions/$name ]] && inputs+=(fuzz/regressions/"$name")
  mkdir -p "$out/corpus/$name"
  build/fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict=fuzz/"$name".dict -artifact_prefix="$out/artifacts/$name-" \
    "$out/corpus/$name" "${inputs[@]}" >"$out/$name.log" 2>&1
  echo "$name: exit $?"
}
export -f run_one
printf '%s\n' "${targets[@]}" |
  xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$out" || true

echo
printf '%-14s %12s %8s %8s %10s  %s\n' target executions cov ft corpus result
status=0
for name in "${targets[@]}"; do
  log=$out/$name.log
  runs=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || echo '?')
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || echo '?')
  corp=$(grep -oE 'corp: [0-9]+/[0-9a-zA-Z]+' <<<"$last" | cut -d' ' -f2 || echo '?')
  result=ok
  if grep -qE 'ERROR: libFuzzer|invariant broken|ERROR: AddressSanitizer|runtime error|ERROR: LeakSanitizer' "$log"; then
    result="FOUND (see $log)"
    status=1
  fi
  printf '%-14s %12s %8s %8s %10s  %s\n' "$name" "$runs" "$cov" "$ft" "$corp" "$result"
done
exit "$status"
