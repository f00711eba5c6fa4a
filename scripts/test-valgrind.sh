#!/usr/bin/env bash
# The native release build (g++, -O2 -g) with every test run under valgrind memcheck, the
# kpxhost processes that the tests start included: invalid reads and writes, uses of undefined
# values and definite or indirect leaks fail the run. Build tree: build/valgrind.
#
# The valgrind preset runs each test program through memcheck (as the emulator of its tests) and
# sets KPX_HOSTILE_LAUNCHER so that the hostile-input tests start kpxhost under memcheck too. The
# differential tests and the 64 MiB blocks are left to the other builds: under memcheck they
# would take minutes and test nothing that the smaller cases miss. The tests of plug-ins that
# crash on purpose are left out too: memcheck reports the crash itself as the error it is.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset valgrind >/dev/null
cmake --build --preset valgrind
ctest --preset valgrind "$@"
