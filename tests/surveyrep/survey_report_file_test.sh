#!/bin/sh
# The report file at its own path, in a mount namespace with a /var/log of its own: created with
# the permissions that the umask leaves, or replaced when it exists, keeping its own, holding the
# whole report and nothing left beside it, also into a file bound over the path, which cannot be
# renamed over; one message and status 1 when it cannot be written.
# Usage: survey_report_file_test.sh [EMULATOR...] WRITE_REPORT_FIXTURE
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$@" "$work/expected.html"

unshare -rm sh -eu -c '
	work=$1
	shift
	mount -t tmpfs none /var/log
	report=/var/log/sitesurvey.html
	# Cell numbers come from where the table lies in memory, which differs from run to run.
	sed -E "s/I[0-9]+/I/g" "$work/expected.html" >"$work/expected.cells"

	umask 027
	"$@" -
	[ "$(stat -c %a "$report")" = 640 ] || { echo "new report mode $(stat -c %a "$report")"; exit 1; }
	sed -E "s/I[0-9]+/I/g" "$report" >"$work/written.cells"
	cmp "$work/expected.cells" "$work/written.cells"

	head -c 200000 /dev/zero | tr "\0" x >"$report"
	chmod 604 "$report"
	"$@" -
	[ "$(stat -c %a "$report")" = 604 ] || { echo "old report mode $(stat -c %a "$report")"; exit 1; }
	sed -E "s/I[0-9]+/I/g" "$report" >"$work/written.cells"
	cmp "$work/expected.cells" "$work/written.cells"
	[ "$(ls -A /var/log)" = sitesurvey.html ] || { echo "left in /var/log:" $(ls -A /var/log); exit 1; }

	# Another file bound over the report: the rename is refused as busy, and the report is written
	# into the bound file, which is the one at the path.
	printf "<html>old</html>" >"$work/bound"
	mount --bind "$work/bound" "$report"
	"$@" -
	sed -E "s/I[0-9]+/I/g" "$work/bound" >"$work/written.cells"
	cmp "$work/expected.cells" "$work/written.cells"
	umount "$report"
	[ "$(ls -A /var/log)" = sitesurvey.html ] || { echo "left in /var/log:" $(ls -A /var/log); exit 1; }

	mount -t tmpfs -o ro none /var/log
	status=0
	"$@" - >"$work/out" 2>&1 || status=$?
	[ "$status" = 1 ] || { echo "status $status on a read-only /var/log"; exit 1; }
	[ ! -e "$report" ] || { echo "report written on a read-only /var/log"; exit 1; }
	echo "surveyrep: /var/log/sitesurvey.html: Read-only file system" >"$work/expected.out"
	cmp "$work/expected.out" "$work/out"
' sh "$work" "$@"
echo "report file: created and replaced with the permissions fopen gives, written whole, in place under a bind mount; an unwritable path reported"
