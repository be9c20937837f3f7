#!/usr/bin/env bash
# scripts/checks/includes over a small tree of its own: a tree whose includes point down passes;
# each wrong arrow added to it (a circle, a stand-in including a tool, the Linux libraries
# including a stand-in, a handset program including the Linux libraries, a folder the check
# does not know) fails, naming the file.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

mkdir -p "$dir/scripts/checks"
cp scripts/checks/includes "$dir/scripts/checks/"
git -C "$dir" init -q
add() { # file includes...
	mkdir -p "$dir/$(dirname "$1")"
	{
		echo "// $1"
		for target in "${@:2}"; do echo "#include \"$target\""; done
		echo '#include <cstdio>'
	} >"$dir/$1"
	git -C "$dir" add "$1"
}
check() { "$dir/scripts/checks/includes" 2>&1; }
failed=0

add platform/records.h
add common/numbers.h
add common/digits.h common/numbers.h
add surveyrep/listing.h platform/records.h
add surveyrep/listing.cpp surveyrep/listing.h common/numbers.h
add standins/survey.cpp platform/records.h
add linux_platform/survey.cpp platform/records.h
add tests/surveyrep/listing_test.cpp surveyrep/listing.h standins/survey.h linux_platform/scan.h
if ! out=$(check); then
	printf 'FAIL: a tree whose includes point down\n%s\n' "$out"
	failed=1
fi

while IFS='|' read -r file target named; do
	kept=$(cat "$dir/$file" 2>/dev/null) || kept=
	add "$file" "$target"
	if out=$(check); then
		echo "FAIL: $file including $target passed"
		failed=1
	elif ! grep -q "$named" <<<"$out"; then
		printf 'FAIL: %s including %s: "%s" not in\n%s\n' "$file" "$target" "$named" "$out"
		failed=1
	fi
	if [ -n "$kept" ]; then
		printf '%s\n' "$kept" >"$dir/$file"
	else
		git -C "$dir" rm -q -f "$file"
	fi
done <<'CASES'
common/numbers.h|common/digits.h|form a circle
platform/records.h|surveyrep/listing.h|platform/records.h includes surveyrep/listing.h
standins/names.cpp|surveyrep/listing.h|standins/names.cpp includes surveyrep/listing.h
linux_platform/trace.cpp|standins/trace.h|linux_platform/trace.cpp includes standins/trace.h
roamkick/roamkick.cpp|linux_platform/driver.h|roamkick/roamkick.cpp includes linux_platform/driver.h
streamcheck/receiver.cpp|linux_platform/filter.h|streamcheck/receiver.cpp includes linux_platform/filter.h
tools/extra.cpp|platform/records.h|folder tools/
CASES
[ $failed -eq 0 ] && echo "includes check: every case as expected"
exit $failed
