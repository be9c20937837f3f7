#!/usr/bin/env bash
# The start of a program built like the handset programs: what runs before and after main, in
# order and once each, and main's status as the exit status.
# Usage: program_start_test.sh START_PROBE [EMULATOR...]
set -uo pipefail
probe=$1
shift
output=$(PROBE=seen "$@" "$probe" one two)
status=$?
expected='init: preinit 1, argc 3, argv[1] one, PROBE seen
main: preinit 1, init 1, static object 1, argc 3, argv[3] null
exit handler
static object destroyed'
failed=0
if [ "$output" != "$expected" ]; then
	echo "FAIL: what ran around main"
	diff <(printf '%s\n' "$expected") <(printf '%s\n' "$output")
	failed=1
fi
if [ "$status" -ne 3 ]; then
	echo "FAIL: exit status $status, main returned 3"
	failed=1
fi
exit $failed
