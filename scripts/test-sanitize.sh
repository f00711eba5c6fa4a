#!/usr/bin/env bash
# The whole native suite built with clang under AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer; any finding fails the run. Build tree: build/sanitize.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
# The test preset sets ASAN_OPTIONS and UBSAN_OPTIONS (leaks fatal, every finding halts).
ctest --preset sanitize "$@"
