#!/usr/bin/env bash
# Writes the report of every survey table that surveyrep_survey_tables makes with two builds of
# surveyrep, against the ready platform library (the table mapped at a fixed address, so that
# cell ids match), and compares the reports byte for byte.
# Usage: bench/surveyrep/compare_reports.sh BUILD OLD-SURVEYREP NEW-SURVEYREP
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 BUILD OLD-SURVEYREP NEW-SURVEYREP" >&2; exit 2; }
build=$(realpath "$1") old=$(realpath "$2") new=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tables" "$work/log"
"$build/bench/surveyrep/surveyrep_survey_tables" "$work/tables"

report() { # PROGRAM TABLE OUT
	unshare -rm sh -c 'mount --bind "$1" /var/log &&
		LD_LIBRARY_PATH="$2" READY_PLATFORM_TABLE="$3" "$4" -c 0 >/dev/null' \
		sh "$work/log" "$build/bench/surveyrep/ready_platform" "$2" "$1"
	cp "$work/log/sitesurvey.html" "$3"
}

same=0 differ=0 bytes=0
for table in "$work/tables"/*.table; do
	report "$old" "$table" "$work/old.html"
	report "$new" "$table" "$work/new.html"
	if cmp -s "$work/old.html" "$work/new.html"; then
		same=$((same + 1))
		bytes=$((bytes + $(stat -c %s "$work/new.html")))
	else
		differ=$((differ + 1))
		echo "differ: $(basename "$table")"
		cmp "$work/old.html" "$work/new.html" | head -1 || true
	fi
done
echo "reports: $same the same ($bytes bytes), $differ different"
[ "$differ" -eq 0 ]
