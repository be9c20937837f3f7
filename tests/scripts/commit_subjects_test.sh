#!/usr/bin/env bash
# scripts/checks/commit-subjects in a history of its own: a subject of 72 characters passes, also
# in characters of two bytes; one of 73 after the base fails, naming its commit; long subjects up
# to the base pass; a base the history lacks fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

mkdir -p "$dir/scripts/checks"
cp scripts/checks/commit-subjects "$dir/scripts/checks/"
git -C "$dir" init -q
commit() { git -C "$dir" -c user.name=t -c user.email=t@t commit -q --allow-empty -m "$1"; }
repeat() {
	local s= i
	for ((i = 0; i < $2; i++)); do s+=$1; done
	printf '%s' "$s"
}
check() { "$dir/scripts/checks/commit-subjects" "$@" 2>&1; }
fail() { echo "commit_subjects_test: $1" >&2; exit 1; }

commit "$(repeat x 100)"
base=$(git -C "$dir" rev-parse HEAD)
commit "$(repeat y 72)"
commit "$(repeat é 72)"
check "$base" >/dev/null || fail "a subject of 72 characters failed"

commit "$(repeat z 73)"
long=$(git -C "$dir" rev-parse --short HEAD)
commit "short"
if out=$(check "$base"); then fail "a subject of 73 characters after the base passed"; fi
grep -q "^$long: 73 characters" <<<"$out" || fail "the long subject's commit not named: $out"
check HEAD~1 >/dev/null || fail "a long subject up to the base failed"

if check 0123456789abcdef0123456789abcdef01234567 >/dev/null; then fail "a missing base passed"; fi
