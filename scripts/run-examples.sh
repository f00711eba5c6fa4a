#!/usr/bin/env bash
# The main job on the bundled examples: builds the release plug-ins and kpxhost (build/release),
# lists what each plug-in registers, and runs the TITLE check of examples/ through the host.
#
#   scripts/run-examples.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  sed -n '2,5s/^# \{0,1\}//p' "$0"
  exit 0
fi

bash scripts/setup.sh --native
cmake --preset release >/dev/null
cmake --build --preset release --target kpxhost Markwell Treeline
host=build/release/bin/kpxhost

echo
echo "== kpxhost plugins =="
"$host" plugins

echo
echo "== TITLE check of examples/title-check.jsonl through Markwell.kpx =="
"$host" call Markwell.kpx < examples/title-check.jsonl
