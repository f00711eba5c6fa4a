#!/usr/bin/env bash
# The format stage: every C and C++ file that git tracks must read as clang-format (with the
# project's .clang-format) writes it. Prints the files that differ; changes nothing.
#
#   scripts/test-format.sh        (to mend: git ls-files '*.cpp' '*.h' | xargs clang-format -i)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  sed -n '2,5s/^# \{0,1\}//p' "$0"
  exit 0
fi

mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if clang-format --dry-run --Werror "${files[@]}"; then
  echo "format: ${#files[@]} files as clang-format writes them"
else
  echo "format: the files above differ from clang-format's layout" >&2
  exit 1
fi
