# Helpers of the lab's test scripts (sourced): the run in the VM, and checks that report every
# difference before the test fails.

failures=0
# fail MESSAGE: one failed check; the test goes on to the others.
fail() {
	echo "FAILED: $*"
	failures=$((failures + 1))
}
# same NAME EXPECTED_FILE ACTUAL_FILE: the files are equal, else their difference.
same() {
	if ! diff -u "$2" "$3" >"$3.diff"; then
		fail "$1 differs from what is expected (- expected, + actual):"
		cat "$3.diff"
	fi
}
# finish: the test's status.
finish() {
	if [ "$failures" -ne 0 ]; then
		echo "$failures checks failed; the VM's output is in $out"
		exit 1
	fi
	echo "all checks passed"
	exit 0
}

# surveys_clean RUN...: each surveyrep run RUN in the VM's output ended with status 0, and its
# standard error holds no sanitizer's report and no crash (the library's notes are fine).
surveys_clean() {
	local run
	for run in "$@"; do
		[ "$(cat "$out/$run.status")" = 0 ] || fail "surveyrep ended with status $(cat "$out/$run.status") in the run $run"
		if grep -qE 'Sanitizer|runtime error|Segmentation|Aborted' "$out/$run.err"; then
			fail "the run $run reported:"
			cat "$out/$run.err"
		fi
	done
}

# lab_run OUT SCRIPT RADIOLAB_ARGS...: the scenario in the VM, its output in OUT (made afresh);
# skips the test (77) where the machine cannot run the lab, fails where the VM does.
lab_run() {
	local dir=$1 script=$2
	shift 2
	local why
	why=$("$repo/lab/radiolab" probe) || { echo "$why"; exit 77; }
	rm -rf "$dir"
	if ! "$repo/lab/radiolab" run "$@" "$script" "$dir"; then
		echo "FAILED: the scenario $(basename "$script") ended with status $(cat "$dir/status" 2>/dev/null || echo none); its output:"
		cat "$dir/vm.log" 2>/dev/null
		exit 1
	fi
}
