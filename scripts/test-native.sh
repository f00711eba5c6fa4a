#!/usr/bin/env bash
# The native test stage: configure, build and run every test with g++ (build/debug), then the
# same with clang (build/clang), so that both compilers' warnings (all errors) are checked.
#
#   scripts/test-native.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  sed -n '2,5s/^# \{0,1\}//p' "$0"
  exit 0
fi

for preset in debug clang; do
  echo "== native $preset =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" "$@"
done
