#!/usr/bin/env bash
# End-to-end runs of roamkick under the WLAN driver simulator, output and driver requests compared
# exactly. Usage: roamkick_e2e_test.sh CASE ROAMKICK DRIVER_SO [EMULATOR]
# With an emulator (qemu-arm for the handset build) the simulator is preloaded inside it.
set -uo pipefail

case_name=$1 program=$2 driver=$3 emulator=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# qemu-arm offers no NETLINK_USERSOCK sockets, so there the event channel reports its failure,
# between the first line and the first pass.
init_out=$'Invoking Adapter Init \n'
init_err=
if [ -n "$emulator" ]; then
	init_out+=$'\nCan\'t initialize rtnetlink socket\n'
	init_err=$'rtnl_open: Protocol not supported\n'
fi
# A sanitized program takes the simulator before its sanitizer runtime: let it.
asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

# run LINES SIMULATOR-SETTINGS... -- ARGUMENTS...
# LINES 0 waits for the program to end; otherwise only the first LINES lines of the passes are
# read and the program ends on its next line (SIGPIPE). Sets out, err, log and status.
run() {
	local lines=$1
	shift
	local settings=("WLAN_SIM_LOG=$work/log" "WLAN_SIM_SLEEP=skip")
	while [ "$1" != -- ]; do
		settings+=("$1")
		shift
	done
	shift
	: >"$work/log"
	local command=()
	if [ -n "$emulator" ]; then
		# shellcheck disable=SC2206
		command=($emulator -E "LD_PRELOAD=$driver")
		for s in "${settings[@]}"; do command+=(-E "$s"); done
		command+=("$program")
	else
		command=(env "LD_PRELOAD=$driver" "ASAN_OPTIONS=$asan_options" "${settings[@]}" "$program")
	fi
	if [ "$lines" -eq 0 ] && [ -n "${closed:-}" ]; then
		# The listed descriptors closed in the program: stdin, or stdin and stderr.
		case $closed in
		0) "${command[@]}" "$@" <&- >"$work/out" 2>"$work/err" ;;
		0,2) "${command[@]}" "$@" <&- >"$work/out" 2>&- ;;
		esac
		status=$?
	elif [ "$lines" -eq 0 ] && [ -n "${full:-}" ]; then
		: >"$work/out"
		"${command[@]}" "$@" >/dev/full 2>"$work/err"
		status=$?
	elif [ "$lines" -eq 0 ]; then
		"${command[@]}" "$@" >"$work/out" 2>"$work/err"
		status=$?
	else
		local head_lines=$(($(printf %s "$init_out" | wc -l) + lines))
		"${command[@]}" "$@" 2>"$work/err" | head -n "$head_lines" >"$work/out"
		status=${PIPESTATUS[0]}
	fi
	out=$(cat "$work/out"; echo .)
	out=${out%.}
	err=$(cat "$work/err"; echo .)
	err=${err%.}
	log=$(cat "$work/log")
}

check() { # WHAT EXPECTED ACTUAL
	if [ "$2" != "$3" ]; then
		echo "FAIL [$case_name] $1"
		diff -u <(printf %s "$2") <(printf %s "$3") | tail -n +3
		failures=$((failures + 1))
	fi
}

# Checks stdout after the opening lines, stderr, and the first lines of the driver's log.
expect() { # WHAT PASS-LINES LOG-LINES
	check "$1: stdout" "$init_out$2" "$out"
	check "$1: stderr" "$init_err" "$err"
	local n
	n=$(printf '%s\n' "$3" | wc -l)
	check "$1: driver log" "$3" "$(printf '%s\n' "$log" | head -n "$n")"
}

zeros=$(printf '0%.0s' $(seq 320))
query='0x89f1 command=0x223864 direction=1 length=4 data=00000000'
trigger() { echo "0x89f0 command=0x22400c direction=2 length=168 data=050000000${1}000000$zeros${2:+ errno=$2}"; }
failed_query() { echo "$query errno=$1"; }
not_connected() { echo "$1/$2  Not invoking trigger, not connected..."; }
invoking() { echo "$1/$2  Invoking roaming trigger, period = $3..."; }

case $case_name in
no_arguments)
	run 0 WLAN_SIM_STATES=0 --
	check "not associated: status" 0 "$status"
	expect "not associated" "$(not_connected 1 1)"$'\n' "$query"$'\nsleep 0'
	check "not associated: one query only" 2 "$(printf '%s\n' "$log" | wc -l)"

	run 0 WLAN_SIM_STATES=4 --
	check "associated: status" 0 "$status"
	expect "associated" "$(invoking 1 1 0)"$'\n' "$query"$'\n'"$(trigger 0)"$'\nsleep 0'
	check "associated: one query only" 3 "$(printf '%s\n' "$log" | wc -l)"

	# Each driver state word of one pass: whether the adapter reads it as associated.
	while read -r state associated; do
		run 0 WLAN_SIM_STATES=$state --
		if [ "$associated" = yes ]; then
			expect "state $state" "$(invoking 1 1 0)"$'\n' "$query"$'\n'"$(trigger 0)"$'\nsleep 0'
		else
			expect "state $state" "$(not_connected 1 1)"$'\n' "$query"$'\nsleep 0'
		fi
	done <<'TABLE'
1 no
2 no
3 no
7 yes
9 yes
10 yes
11 no
255 no
TABLE
	;;
worked_example)
	run 3 "WLAN_SIM_STATES=0 4 4" -- 10 L
	expect "10 L" "$(not_connected 1 1)
$(invoking 1 2 10)
$(invoking 2 3 10)
" "$query
sleep 10
$query
$(trigger 1)
sleep 10
$query
$(trigger 1)
sleep 10"

	run 4 "WLAN_SIM_STATES=0 0 0 4" -- 1
	expect "three passes not connected, then associated" "$(not_connected 1 1)
$(not_connected 2 2)
$(not_connected 3 3)
$(invoking 1 4 1)
" "$query
sleep 1
$query
sleep 1
$query
sleep 1
$query
$(trigger 0)
sleep 1"
	;;
option_words)
	# word(s) after the period, then the expected optionL
	while IFS='|' read -r words flag; do
		read -ra extra <<<"$words"
		[ "$words" = "<empty>" ] && extra=("")
		run 0 WLAN_SIM_STATES=4 -- 0 "${extra[@]}"
		expect "option word '$words'" "$(invoking 1 1 0)"$'\n' "$query"$'\n'"$(trigger "$flag")"$'\nsleep 0'
	done <<'TABLE'
L|1
l|1
Long|1
loop|1
x|0
1|0
<empty>|0
L x|1
x L|0
TABLE
	;;
periods)
	# period argument | passes read | printed period | slept seconds | single pass
	while IFS='|' read -r period passes printed slept single; do
		if [ "$single" = yes ]; then
			# Reads up to a second pass, so that a program that loops is ended, and fails.
			run 2 WLAN_SIM_STATES=4 -- "$period"
			check "period '$period': status" 0 "$status"
		else
			run "$passes" WLAN_SIM_STATES=4 -- "$period"
		fi
		lines= requests=
		for i in $(seq "$passes"); do
			lines+="$(invoking "$i" "$i" "$printed")"$'\n'
			requests+="$query"$'\n'"$(trigger 0)"$'\n'"sleep $slept"$'\n'
		done
		expect "period '$period'" "$lines" "${requests%$'\n'}"
		if [ "$single" = yes ]; then
			check "period '$period': one pass" 3 "$(printf '%s\n' "$log" | wc -l)"
		fi
	done <<'TABLE'
0|1|0|0|yes
abc|1|0|0|yes
-3|1|-3|0|yes
07|3|7|7|no
 5|2|5|5|no
+2|2|2|2|no
3x|2|3|3|no
-2147483649|1|-2147483648|0|yes
-99999999999999999999|1|-2147483648|0|yes
2147483648|2|2147483647|2147483647|no
4294967296|2|2147483647|2147483647|no
TABLE
	;;
failed_queries)
	run 3 WLAN_SIM_STATES=4 WLAN_SIM_FAIL=0x223864:5:2 -- 1 L
	expect "query failing twice" "$(not_connected 1 1)
$(not_connected 2 2)
$(invoking 1 3 1)
" "$(failed_query 5)
sleep 1
$(failed_query 5)
sleep 1
$query
$(trigger 1)
sleep 1"

	# A state word the adapter maps: 5 reads as associated, 6 and 8 do not, 0x104 does.
	run 4 "WLAN_SIM_STATES=5 6 8 0x104" -- 2
	expect "mapped states" "$(invoking 1 1 2)
$(not_connected 1 2)
$(not_connected 2 3)
$(invoking 2 4 2)
" "$query
$(trigger 0)
sleep 2
$query
sleep 2
$query
sleep 2
$query
$(trigger 0)
sleep 2"
	;;
failed_triggers)
	run 2 WLAN_SIM_STATES=4 WLAN_SIM_FAIL=0x22400c:22 -- 1
	expect "trigger refused" "$(invoking 1 1 1)
$(invoking 2 2 1)
" "$query
$(trigger 0 22)
sleep 1
$query
$(trigger 0 22)
sleep 1"
	;;
closed_descriptors)
	# A closed descriptor 0 must not go to the control socket, which would read as no socket.
	for closed in 0 0,2; do
		run 0 WLAN_SIM_STATES=4 --
		check "closed $closed: status" 0 "$status"
		check "closed $closed: stdout" "$init_out$(invoking 1 1 0)"$'\n' "$out"
		[ "$closed" = 0 ] && check "closed $closed: stderr" "$init_err" "$err"
		check "closed $closed: driver log" "$query"$'\n'"$(trigger 0)"$'\nsleep 0' "$log"
	done
	closed=
	;;
failed_output)
	# The pass runs in full; that its lines were lost is told once, at the end.
	full=1
	run 0 WLAN_SIM_STATES=4 --
	full=
	check "output on /dev/full: status" 1 "$status"
	check "output on /dev/full: stderr" "${init_err}roamkick: standard output: write error"$'\n' "$err"
	check "output on /dev/full: driver log" "$query"$'\n'"$(trigger 0)"$'\nsleep 0' "$log"
	;;
*)
	echo "unknown case $case_name" >&2
	exit 2
	;;
esac

[ "$failures" -eq 0 ] && echo "PASS [$case_name]"
[ "$failures" -eq 0 ]
