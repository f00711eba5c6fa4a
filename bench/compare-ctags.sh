#!/usr/bin/env bash
# Outlines one 10 MiB JavaScript file with `kpxhost outline` and with universal-ctags
# (`ctags -f - --languages=JavaScript`), each as a whole process under /usr/bin/time -v, and
# prints wall time, peak memory and the ratio of the two.
#
#   bash bench/compare-ctags.sh [FILE.js]
#
# Without FILE.js, copies of Debian's jquery.js (libjs-jquery) are joined into a 10 MiB file;
# without that package, kpx_bench writes generated library code of that size. Builds the bench
# preset first. Only this script runs the comparison; CI never does.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  sed -n '2,10s/^# \{0,1\}//p' "$0"
  exit 0
fi

build=build/bench
cmake --preset bench >/dev/null
cmake --build "$build" --target kpxhost Treeline Markwell kpx_bench >/dev/null

for tool in /usr/bin/time ctags; do
  command -v "$tool" >/dev/null || { echo "compare-ctags.sh: $tool is missing" >&2; exit 2; }
done
if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
  echo "compare-ctags.sh: ctags is not universal-ctags" >&2
  exit 2
fi

work=$build/compare-ctags
mkdir -p "$work"
file=${1:-}
if [[ -z "$file" ]]; then
  file=$work/library-10M.js
  size=$((10 * 1024 * 1024))
  jquery=/usr/share/javascript/jquery/jquery.js
  if [[ -f "$jquery" ]]; then
    : >"$file"
    while (($(stat -c %s "$file") < size)); do cat "$jquery" >>"$file"; done
    truncate -s "$size" "$file"
    source_text="copies of $jquery"
  else
    "$build/bin/kpx_bench" --write-javascript="$file" --size="$size"
    source_text="generated library code"
  fi
else
  source_text="$file"
fi
bytes=$(stat -c %s "$file")

# Runs a command under /usr/bin/time -v, its output to a file; prints "seconds kbytes".
measure() {
  local out=$1
  shift
  local log=$out.time
  /usr/bin/time -v "$@" >"$out" 2>"$log"
  local wall rss
  wall=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
  rss=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$log")
  # m:ss.cc or h:mm:ss to seconds.
  awk -v t="$wall" -v r="$rss" 'BEGIN { n = split(t, p, ":"); s = 0;
    for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%.3f %d\n", s, r }'
}

# The best of three runs of each: the first run also pays for reading the file from disk.
best() {
  local best_s="" best_kb=""
  for _ in 1 2 3; do
    read -r s kb < <(measure "$@")
    if [[ -z "$best_s" ]] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
      best_s=$s
    fi
    if [[ -z "$best_kb" ]] || ((kb > best_kb)); then best_kb=$kb; fi
  done
  echo "$best_s $best_kb"
}

read -r host_s host_kb < <(best "$work/kpxhost.out" "$build/bin/kpxhost" outline \
  --plugins "$build/bin" "$file")
read -r ctags_s ctags_kb < <(best "$work/ctags.out" ctags -f - --languages=JavaScript "$file")

host_items=$(grep -c 'function ' "$work/kpxhost.out" || true)
ctags_items=$(wc -l <"$work/ctags.out")
awk -v f="$file" -v src="$source_text" -v b="$bytes" -v hs="$host_s" -v hk="$host_kb" \
  -v cs="$ctags_s" -v ck="$ctags_kb" -v hi="$host_items" -v ci="$ctags_items" 'BEGIN {
  mib = b / 1048576
  printf "file: %s (%.1f MiB, %s)\n", f, mib, src
  printf "%-34s %9s %9s %12s %9s\n", "", "wall s", "MB/s", "peak RSS MiB", "x file"
  printf "%-34s %9.3f %9.1f %12.1f %9.2f   (%d items)\n", "kpxhost outline", hs, mib / hs,
    hk / 1024, hk * 1024 / b, hi
  printf "%-34s %9.3f %9.1f %12.1f %9.2f   (%d tags)\n", "ctags --languages=JavaScript", cs,
    mib / cs, ck / 1024, ck * 1024 / b, ci
  printf "ctags time / kpxhost time: %.1f\n", cs / hs
}'
