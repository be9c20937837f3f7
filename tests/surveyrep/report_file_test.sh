#!/bin/sh
# The report file at its own path, in a mount namespace with a /var/log of its own: created, or
# emptied when it exists, holding the whole report; and nothing written, without a message, when
# it cannot be opened.
# Usage: report_file_test.sh [EMULATOR...] WRITE_REPORT_FIXTURE
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$@" "$work/expected.html"

unshare -rm sh -eu -c '
	work=$1
	shift
	mount -t tmpfs none /var/log
	head -c 200000 /dev/zero | tr "\0" x >/var/log/sitesurvey.html
	"$@" -
	# Cell numbers come from where the table lies in memory, which differs from run to run.
	sed -E "s/I[0-9]+/I/g" "$work/expected.html" >"$work/expected.cells"
	sed -E "s/I[0-9]+/I/g" /var/log/sitesurvey.html >"$work/written.cells"
	cmp "$work/expected.cells" "$work/written.cells"

	mount -t tmpfs -o ro none /var/log
	"$@" - >"$work/out" 2>&1
	[ ! -e /var/log/sitesurvey.html ] || { echo "report written on a read-only /var/log"; exit 1; }
	[ ! -s "$work/out" ] || { echo "unexpected output:"; cat "$work/out"; exit 1; }
' sh "$work" "$@"
echo "report file: created, emptied and written; unwritable path left alone"
