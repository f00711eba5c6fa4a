#!/usr/bin/env bash
# The main job on the bundled examples: builds the release plug-ins and kpxhost (build/release),
# lists what each plug-in registers, outlines and checks the example pages, and runs the TITLE
# check of examples/title-check.jsonl through the test bench.
#
#   scripts/run-examples.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  sed -n '2,6s/^# \{0,1\}//p' "$0"
  exit 0
fi

bash scripts/setup.sh --native
cmake --preset release >/dev/null
cmake --build --preset release --target kpxhost Markwell Treeline
host=build/release/bin/kpxhost

echo
echo "== kpxhost plugins =="
"$host" plugins

pages=(examples/scripts.htm examples/classic.asp examples/shop.php)

echo
echo "== kpxhost outline: the script blocks of the example pages and their functions =="
"$host" outline "${pages[@]}"

echo
echo "== kpxhost check: the TITLE warnings of the example pages =="
# Exit status 1 means that problems were found, which the examples are made to show.
"$host" check "${pages[@]}" || [[ $? -eq 1 ]]

echo
echo "== TITLE check of examples/title-check.jsonl through Markwell.kpx =="
"$host" call Markwell.kpx < examples/title-check.jsonl
