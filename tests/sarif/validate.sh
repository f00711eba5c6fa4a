#!/usr/bin/env bash
# Validates a SARIF log with two validators from the npm packages of this folder (package.json,
# pinned by package-lock.json, installed by scripts/setup.sh):
#  1. the official SARIF 2.1.0 JSON schema (shipped with the multitool) through ajv;
#  2. the SARIF multitool's `validate`, whose rules go beyond the schema. It exits 0 even when it
#     finds errors, so its own output log is read: any result of level "error" fails.
#
#   tests/sarif/validate.sh LOG.sarif
# Exit status: 0 valid, 1 invalid, 2 the validators are not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ "${1:-}" == "-h" || "${1:-}" == "--help" || $# -ne 1 ]]; then
  sed -n '2,9s/^# \{0,1\}//p' "$0"
  [[ $# -eq 1 ]] && exit 0 || exit 64
fi
log=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
modules=$here/node_modules
schema=$modules/@microsoft/sarif-multitool-linux/sarif-2.1.0.json
if [[ ! -d $modules/ajv || ! -d $modules/ajv-formats || ! -f $schema ]]; then
  echo "validate.sh: the validators are not installed; run scripts/setup.sh" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

node "$here/schema_check.mjs" "$schema" "$log"

export DOTNET_CLI_TELEMETRY_OPTOUT=1
"$modules/.bin/sarif-multitool" validate "$log" -o "$work/rules.sarif" --log ForceOverwrite \
  >"$work/multitool.txt" 2>&1 || { cat "$work/multitool.txt" >&2; exit 1; }
node -e '
  const log = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const results = log.runs.flatMap((run) => run.results || []);
  const errors = results.filter((result) => result.level === "error");
  for (const result of results) {
    console.log(`multitool: ${result.level || "warning"} ${result.ruleId}: ${result.message.text || JSON.stringify(result.message)}`);
  }
  if (errors.length > 0) process.exit(1);
  console.log(`multitool: no errors (${results.length} findings below error)`);
' "$work/rules.sarif"
