#!/usr/bin/env bash
# Builds the 32-bit Windows plug-ins, host and tests with mingw-w64 and runs the whole test
# suite under Wine through ctest.
#
# Wine gets a throwaway prefix inside the build folder and is started before ctest: a Wine
# server whose first process starts inside ctest holds ctest's output pipe and makes it crawl or
# hang. LC_ALL pins Wine's ANSI code page to 1252.
set -euo pipefail

cd "$(dirname "$0")/.."
build_dir="$PWD/build/windows"

export WINEPREFIX="$build_dir/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8

cmake --preset windows
cmake --build --preset windows

mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 </dev/null || true
wineserver -p >/dev/null 2>&1 </dev/null
trap 'wineserver -k >/dev/null 2>&1 </dev/null || true' EXIT
wineboot --init >/dev/null 2>&1 </dev/null

ctest --preset windows "$@"
