#!/usr/bin/env bash
# The package test stage: builds the Debian package (release preset) and the Windows zip
# (windows preset) with cpack, as a user gets them, and tries each from scratch:
#   - `cmake --install` into an empty prefix: its kpxhost outlines an example with no --plugins;
#   - the .deb's control fields (Depends without libstdc++6), then its files extracted into an
#     empty folder with `dpkg-deb -x` (nothing installed): its kpxhost finds the modules in
#     ../lib/kpx by itself;
#   - the zip unpacked into an empty folder and run in a fresh Wine prefix: both modules load
#     with no error, an example that needs Treeline.ini is outlined, every binary imports only
#     system DLLs, each module exports AutoRegister alone, and every file carries the version.
#
#   bash scripts/test-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  sed -n '2,13s/^# \{0,1\}//p' "$0"
  exit 0
fi

version=$(sed -nE 's/^project\(kpx VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
# has TEXT NEEDLE WHAT: TEXT holds NEEDLE.
has() {
  if [[ "$1" == *"$2"* ]]; then pass "$3"; else fail "$3: no '$2' in:"$'\n'"$1"; fi
}
# lacks TEXT NEEDLE WHAT: TEXT does not hold NEEDLE.
lacks() {
  if [[ "$1" != *"$2"* ]]; then pass "$3"; else fail "$3: '$2' in:"$'\n'"$1"; fi
}
# Runs a command with the plug-in variable unset, so that only the built-in places count.
bare() { env -u KPX_PLUGINS "$@"; }

echo "== native: cmake --install, the Debian package =="
cmake --preset release >/dev/null
cmake --build --preset release
rm -rf build/release/packages
(cd build/release && cpack -G DEB >/dev/null)
deb=build/release/packages/kpxhost_${version}_amd64.deb
[[ -f "$deb" ]] || { echo "FAIL: no $deb" >&2; exit 1; }

cmake --install build/release --prefix "$work/prefix" >/dev/null
out=$(cd "$work" && bare prefix/bin/kpxhost outline "$root/examples/scripts.htm")
has "$out" "function showHeadline() [JavaScript]" "installed kpxhost outlines with no --plugins"
has "$(bare "$work/prefix/bin/kpxhost" --version)" "kpxhost $version" "installed kpxhost --version"

control=$(dpkg-deb -f "$deb")
for field in "Package: kpxhost" "Version: $version" "Architecture: amd64" "Maintainer: " \
  "Depends: " "libc6 (>= " "libgcc-s1 (>= " "Section: " "Description: "; do
  has "$control" "$field" "control field $field"
done
# The release build links the C++ runtime into every binary (KPX_STATIC_RUNTIME).
lacks "$control" "libstdc++6" "Depends: no libstdc++6"
files=$(dpkg-deb -c "$deb")
for file in ./usr/bin/kpxhost ./usr/lib/kpx/Treeline.kpx ./usr/lib/kpx/Markwell.kpx \
  ./usr/share/doc/kpxhost/README.md ./usr/share/doc/kpxhost/Treeline.ini \
  ./usr/share/doc/kpxhost/examples/scripts.htm; do
  has "$files" " $file" "package holds $file"
done
mkdir "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
for binary in usr/bin/kpxhost usr/lib/kpx/Treeline.kpx usr/lib/kpx/Markwell.kpx; do
  if file "$work/deb/$binary" | grep -q "not stripped"; then fail "$binary is not stripped"; else
    pass "$binary stripped"; fi
done
out=$(cd "$work/deb/usr/share/doc/kpxhost/examples" && bare ../../../../bin/kpxhost outline scripts.htm)
has "$out" "scripts.htm:21:1: Sub Window_OnLoad() [VBScript]" "extracted .deb outlines with no --plugins"
json=$(bare "$work/deb/usr/bin/kpxhost" plugins --json)
has "$json" "/usr/lib/kpx/Markwell.kpx\"" "extracted .deb loads Markwell from ../lib/kpx"
has "$json" "/usr/lib/kpx/Treeline.kpx\"" "extracted .deb loads Treeline from ../lib/kpx"
has "$json" "\"errors\":[]" "extracted .deb loads with no error"

echo
echo "== Windows: the zip in a fresh Wine prefix =="
cmake --preset windows >/dev/null
cmake --build --preset windows
rm -rf build/windows/packages
(cd build/windows && cpack -G ZIP >/dev/null)
zip=build/windows/packages/kpx-plugins-${version}-win32.zip
[[ -f "$zip" ]] || { echo "FAIL: no $zip" >&2; exit 1; }
mkdir "$work/zip"
unzip -q "$zip" -d "$work/zip"
dir=$work/zip/kpx-plugins-${version}-win32
listing=$(cd "$dir" && find . -type f | sort)
for file in ./kpxhost.exe ./Treeline.kpx ./Markwell.kpx ./Treeline.ini ./INSTALL.txt ./README.md \
  ./CHANGELOG.md ./examples/scripts.htm ./examples/script-names.htm; do
  has "$listing" "$file" "zip holds $file"
done
for text in Treeline.ini INSTALL.txt; do
  lines=$(wc -l <"$dir/$text")
  crlf=$(grep -c $'\r$' "$dir/$text" || true)
  if ((lines > 0 && crlf == lines)); then pass "$text has CRLF line ends"; else
    fail "$text: $crlf of $lines lines end in CRLF"; fi
done
has "$(cat "$dir/INSTALL.txt")" "Markwell $version" "INSTALL.txt names the version"
has "$(cat "$dir/Treeline.ini")" "[ScriptNames]" "Treeline.ini has the [ScriptNames] section"
for binary in kpxhost.exe Treeline.kpx Markwell.kpx; do
  mode=plugin
  [[ "$binary" == *.exe ]] && mode=host
  if cmake -DOBJDUMP=i686-w64-mingw32-objdump -DFILE="$dir/$binary" -DMODE=$mode \
    -DVERSION="$version" -P tests/platform/pe_image.cmake; then
    pass "$binary: PE image, exports, system imports only, version resource"
  else
    fail "$binary: PE image check"
  fi
  if i686-w64-mingw32-nm "$dir/$binary" 2>&1 | grep -q "no symbols"; then
    pass "$binary stripped"
  else
    fail "$binary is not stripped"
  fi
done

export WINEPREFIX=$work/wineprefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset KPX_PLUGINS
mkdir -p "$WINEPREFIX"
# Its own server, started before the first program and kept off this script's output.
wineserver -p >/dev/null 2>&1 </dev/null
trap 'wineserver -k >/dev/null 2>&1 </dev/null || true; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1 </dev/null
json=$(cd "$dir" && wine kpxhost.exe plugins --json </dev/null)
has "$json" "Markwell.kpx\",\"registrations\":[{" "zip: Markwell loads beside kpxhost.exe"
has "$json" "Treeline.kpx\",\"registrations\":[{" "zip: Treeline loads beside kpxhost.exe"
has "$json" "\"errors\":[]" "zip: no load error"
has "$json" "\"version\":\"$version\"" "zip: plugins --json gives the version"
out=$(cd "$dir" && wine kpxhost.exe outline 'examples\script-names.htm' </dev/null)
has "$out" "function checkQuantity() [JScript]" "zip: Treeline.ini maps JScript"
has "$out" "Sub Form_OnSubmit() [VBS]" "zip: Treeline.ini maps VBS"
out=$(cd "$dir" && wine kpxhost.exe check 'examples\*.htm' </dev/null || true)
has "$out" "examples\\scripts.htm:7:18: warning: " "zip: wildcard in a Windows path"

echo
if ((failures > 0)); then
  echo "test-package: $failures check(s) failed"
  exit 1
fi
echo "test-package: every check passed"
