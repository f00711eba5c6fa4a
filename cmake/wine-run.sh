#!/bin/sh
# Runs a Windows program under Wine for ctest (the build's cross-compiling emulator).
#
# Under heavy load Wine 8.0 itself now and then dies of SIGSEGV while a program exits, after the
# program has done all its work (seen about once in a thousand runs, in programs that passed).
# A Windows program never ends that way: a crash inside it ends Wine with the low byte of the
# exception code (5 for an access violation). So a status of 139 (128 + SIGSEGV) is Wine's
# own fault, and the program runs once more, with the same standard input. Only the output of
# the run that counts is passed on.
#
# On a terminal the program simply runs under Wine.
if [ -t 0 ]; then
  exec wine "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/kpx-wine-run.XXXXXX") || exit 125
trap 'rm -rf "$dir"' EXIT
cat >"$dir/in" 2>/dev/null

attempt=1
while :; do
  wine "$@" <"$dir/in" >"$dir/out" 2>"$dir/err"
  status=$?
  [ "$status" -eq 139 ] && [ "$attempt" -lt 3 ] || break
  echo "wine-run: Wine crashed (SIGSEGV) as $1 ended; running it again" >>"$dir/note"
  attempt=$((attempt + 1))
done

cat "$dir/out"
cat "$dir/err" >&2
[ -f "$dir/note" ] && cat "$dir/note" >&2
exit "$status"
