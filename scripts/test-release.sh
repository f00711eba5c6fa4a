#!/usr/bin/env bash
# The release test stage: builds every target (tests included) with the `release` preset (g++,
# CMake's Release flags, -O3), so a build that only fails with optimisation on never lands, and
# runs the whole suite on it.
#
#   bash scripts/test-release.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  sed -n '2,6s/^# \{0,1\}//p' "$0"
  exit 0
fi

echo "== release build =="
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release "$@"
