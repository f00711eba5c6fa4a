#!/usr/bin/env bash
# Builds the 32-bit Windows plug-ins, host and tests with mingw-w64 (the `windows` preset, in
# build/windows) and runs the whole test suite under Wine through ctest.
#
#   bash scripts/test-windows.sh [ctest arguments...]
#
# Wine gets a throwaway prefix inside the build folder and is started before ctest: a Wine
# server whose first process starts inside ctest holds ctest's output pipe and makes it crawl or
# hang. LC_ALL pins Wine's ANSI code page to 1252, which the tests expect.
set -euo pipefail

cd "$(dirname "$0")/.."
build_dir="$PWD/build/windows"

if ! command -v i686-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  bash scripts/setup.sh
fi

export WINEPREFIX="$build_dir/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8

SECONDS=0
cmake --preset windows
cmake --build --preset windows
built=$SECONDS

mkdir -p "$WINEPREFIX"
# A server left over from an interrupted run of this prefix would make "-p" fail.
wineserver -k >/dev/null 2>&1 </dev/null || true
wineserver -p >/dev/null 2>&1 </dev/null
trap 'wineserver -k >/dev/null 2>&1 </dev/null || true' EXIT
wineboot --init >/dev/null 2>&1 </dev/null

ctest --preset windows "$@"
echo "== windows: configure and build ${built} s, Wine start and tests $((SECONDS - built)) s"
