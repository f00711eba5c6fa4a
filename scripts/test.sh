#!/usr/bin/env bash
# THE test command: installs what is missing, then runs one test stage after another and stops
# at the first stage that fails. Each stage is one line below; its output is also kept in
# build/test-logs/STAGE.log, and the summary at the end repeats each stage's ctest result.
#
#   bash scripts/test.sh
#
# Exit status: 0 when every stage passed, otherwise that of the stage that failed.
set -uo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  sed -n '2,8s/^# \{0,1\}//p' "$0"
  exit 0
fi

logs=build/test-logs
mkdir -p "$logs"
ran=()

summary() {
  echo
  echo "==================== summary ===================="
  for entry in "${ran[@]}"; do
    local name=${entry%%:*} result=${entry#*:}
    echo "$result  $name"
    # ctest's own summary lines of the stage.
    grep -E '^== |^[0-9]+% tests passed|^Total Test time|^The following tests FAILED|^[[:space:]]+[0-9]+ - ' \
      "$logs/$name.log" | sed 's/^/        /'
  done
}

stage() {
  local name=$1
  shift
  echo
  echo "==================== stage: $name ($*) ===================="
  "$@" 2>&1 | tee "$logs/$name.log"
  local status=${PIPESTATUS[0]}
  if ((status != 0)); then
    ran+=("$name:FAIL")
    summary
    echo
    echo "test.sh: stage '$name' failed (status $status); later stages did not run"
    exit "$status"
  fi
  ran+=("$name:PASS")
}

stage setup bash scripts/setup.sh
stage format bash scripts/test-format.sh
stage native bash scripts/test-native.sh
stage release bash scripts/test-release.sh
stage windows bash scripts/test-windows.sh
stage package bash scripts/test-package.sh
stage sanitize bash scripts/test-sanitize.sh
stage bench-smoke bash scripts/test-bench-smoke.sh
stage fuzz-smoke bash scripts/test-fuzz.sh
stage valgrind bash scripts/test-valgrind.sh

summary
echo
# One closing line over every stage's ctest runs.
stage_logs=()
for entry in "${ran[@]}"; do stage_logs+=("$logs/${entry%%:*}.log"); done
totals=$(cat "${stage_logs[@]}" | sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests failed out of ([0-9]+)$/\1 \2/p' |
  awk '{ failed += $1; total += $2 } END { printf "%d passed, %d failed", total - failed, failed }')
echo "test.sh: every stage passed"
echo "$totals"
