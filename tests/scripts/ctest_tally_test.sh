#!/usr/bin/env bash
# scripts/ctest-tally over ctest outputs of known counts: a skipped or disabled test is not a pass,
# a test not run for a fault is a failure, a preset without ctest's summary counts as a failure,
# checks count as tests, and the skipped part appears only when nonzero.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

cat >"$dir/mixed" <<'LOG'
Test project /src/build/armhf
    Start 1: surveyrep.SurveyRecords.Clamp
1/4 Test #1: surveyrep.SurveyRecords.Clamp ..........   Passed    0.01 sec
2/4 Test #2: wlan_adapter.EventChannel.Receives ...........***Skipped   0.00 sec
3/4 Test #3: wlan_adapter.EventChannel.Closes .............***Skipped   0.00 sec
4/4 Test #4: streamcheck.EndToEnd.Loss ..................***Failed    0.20 sec

75% tests passed, 1 tests failed out of 4

Total Test time (real) =   0.31 sec

The following tests did not run:
	  2 - wlan_adapter.EventChannel.Receives (Skipped)
	  3 - wlan_adapter.EventChannel.Closes (Skipped)

The following tests FAILED:
	  4 - streamcheck.EndToEnd.Loss (Failed)
Errors while running CTest
LOG
cat >"$dir/clean" <<'LOG'
Test project /src/build/host
1/2 Test #1: a ...   Passed    0.01 sec
2/2 Test #2: b ...   Passed    0.01 sec

100% tests passed, 0 tests failed out of 2

Total Test time (real) =   0.02 sec
LOG
cat >"$dir/notrun" <<'LOG'
Test project /src/build/asan
1/5 Test #1: one ...   Passed    0.01 sec
2/5 Test #2: two ...***Skipped   0.00 sec
    Start 3: three
3/5 Test #3: three ...***Not Run   0.00 sec
4/5 Test #4: four ...***Not Run   0.00 sec
5/5 Test #5: five ...***Failed    0.01 sec

40% tests passed, 3 tests failed out of 5

Total Test time (real) =   0.05 sec

The following tests did not run:
	  2 - two (Skipped)
	  3 - three (Not Run)
	  4 - four (Not Run)
	  6 - six (Disabled)

The following tests FAILED:
	  3 - three (Not Run)
	  4 - four (Not Run)
	  5 - five (Failed)
Errors while running CTest
LOG
: >"$dir/unbuilt"

fail=0
expect() {
	local want=$1 got
	shift
	got=$(scripts/ctest-tally "$@")
	if [ "$got" != "$want" ]; then
		echo "ctest-tally ${*##*/}: got \"$got\", want \"$want\"" >&2
		fail=1
	fi
}
expect "tests: 2 passed, 0 failed" "$dir/clean"
expect "tests: 3 passed, 1 failed, 2 skipped" "$dir/clean" "$dir/mixed"
expect "tests: 2 passed, 1 failed" "$dir/clean" "$dir/unbuilt"
expect "tests: 1 passed, 3 failed, 2 skipped" "$dir/notrun"
expect "tests: 5 passed, 1 failed" --checks 3 1 "$dir/clean"
[ "$fail" -eq 0 ] && echo "ctest-tally: ok"
exit "$fail"
