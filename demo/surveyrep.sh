#!/usr/bin/env bash
# surveyrep on the built-in sample survey of the libhalyx stand-in: one console listing, then the
# report, written to /var/log/sitesurvey.html inside a private mount namespace whose /var/log is
# a folder of the build, so the machine's own /var/log is never touched.
# Usage: demo/surveyrep.sh <build-dir>
set -euo pipefail
build=$(cd "${1:?usage: $0 <build-dir>}" && pwd)
program="$build/surveyrep/surveyrep"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }

logdir="$build/demo/var-log"
mkdir -p "$logdir"
rm -f "$logdir/sitesurvey.html"

unset PLATFORM_STANDIN_SURVEY
unshare -rm sh -c 'mount --bind "$0" /var/log && exec "$@"' "$logdir" "$program" -c 1

echo
echo "report: $logdir/sitesurvey.html ($(wc -c <"$logdir/sitesurvey.html") bytes)"
