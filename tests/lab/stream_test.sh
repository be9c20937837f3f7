#!/usr/bin/env bash
# streamcheck over the air in the radio lab (stream/): sender on station A, receiver on station
# B, each in a network namespace of its own, the datagrams through the access point.
# Usage: stream_test.sh BUILD_DIR OUT_DIR clean|loss|powersave
#   clean      every datagram received, the statistics block exact; on the medium each datagram
#              once as a group frame from the access point, UDP length 184, TTL 30; the group
#              in B's multicast list while the receiver runs, and not after
#   loss       the numbers that the sender's qdisc drops (netem's counter) are what the receiver
#              counts as dropped, run by run
#   powersave  B in power save, DTIM period 3: complete and in order, and in bursts a DTIM
#              interval apart (the pattern is printed)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$1
out=$2
scenario=$3
. "$here/lab_check.sh"

lab_run "$out" "$here/stream/$scenario.sh" --bin "$build/streamcheck/streamcheck" \
	--lib "$build/linux_platform/libhalyx.so" --lib "$build/linux_platform/libmoriba.so"

# The stream on the medium: every frame from the access point (02:00:00:00:00:00) to the group's
# address that carries a datagram of station A (02:00:00:00:01:00), one line each: its sequence
# number, its IP TTL and its UDP length (from the header's bytes).
awk '
	/^[0-9]/ { frame = index($0, " DA:01:00:5e:01:02:03 BSSID:02:00:00:00:00:00 SA:02:00:00:00:01:00 ") > 0
		ttl = $0; sub(/.*ttl /, "", ttl); sub(/,.*/, "", ttl) }
	frame && $1 == "0x0010:" { udplength = strtonum("0x" $6) }
	frame && $1 == "0x0020:" {
		b = $2 $3; n = 0
		for (i = 7; i >= 1; i -= 2) n = n * 256 + hex(substr(b, i, 2))
		print n, ttl, udplength
		frame = 0
	}
	function hex(t,   v, i) { v = 0; for (i = 1; i <= length(t); i++) v = v * 16 + index("0123456789abcdef", substr(t, i, 1)) - 1; return v }
	function strtonum(t) { return hex(substr(t, 3)) }
' "$out/air.txt" >"$out/air.frames"
awk '$2 != 30 || $3 != 184 { bad++ } END { exit bad > 0 }' "$out/air.frames" ||
	fail "frames on the medium with another TTL or UDP length than 30 and 184: $(awk '$2 != 30 || $3 != 184' "$out/air.frames" | head -n 3)"
last=$(tail -n 1 "$out/air.frames" | cut -d' ' -f1)
[ "${last:-0}" -ge 100 ] || fail "the medium carried ${last:-no} datagrams, fewer than 100"

# The numbers dropped on the way, one a line (loss.sh's filters).
dropped_numbers() { [ "$scenario" = loss ] && printf '%s\n' 30 40 41 50 51 52 $(seq 60 64) $(seq 80 91); }
# Each number up to the last once on the medium, in order, but the dropped ones.
seq 1 "${last:-0}" | grep -vxF -f <(dropped_numbers; echo none) >"$out/air.expected"
cut -d' ' -f1 "$out/air.frames" >"$out/air.numbers"
same "the datagrams' numbers on the medium" "$out/air.expected" "$out/air.numbers"

# The receiver's output for the numbers 1 to LAST with the dropped ones lost: the marks, 50
# received a line, and the statistics block. Percentages in single precision, as the receiver
# computes them.
expected_receiver() {
	awk -v last="$1" -v dropped="$(dropped_numbers | tr '\n' ' ')" '
	function fl(x,   s, e, m, r, d) {
		if (x == 0) return 0
		s = x < 0 ? -1 : 1; x *= s; e = 0
		while (x >= 2) { x /= 2; e++ }
		while (x < 1) { x *= 2; e-- }
		m = x * 8388608; r = int(m); d = m - r
		if (d > 0.5 || (d == 0.5 && r % 2 == 1)) r++
		x = r / 8388608
		for (; e > 0; e--) x *= 2
		for (; e < 0; e++) x /= 2
		return s * x
	}
	function pct(part, whole) { return whole == 0 ? 0 : fl(fl(fl(part) / fl(whole)) * 100) }
	BEGIN {
		split(dropped, d, " "); for (i in d) lost[d[i]] = 1
		print "Multicast address 01:00:5e:01:02:03"
		print "- 01:00:5e:01:02:03- sent to filter "
		for (n = 1; n <= last; n++) {
			if (n in lost) { printf "D"; run++; drops++; continue }
			if (run) { runs[run > 9 ? 9 : run]++; run = 0 }
			printf "r"; received++
			if (received % 50 == 0) printf "\n"
		}
		printf "\n-------------------------------------------------\n"
		sent = received + drops
		printf "Total packets sent = %d\n", sent
		printf "Total packets received = %d\n", received
		printf "Total packets dropped = %d\n", drops
		printf "Total # of late or repeats = 0\n"
		printf "Percentage received = %.2f %% \n", pct(received, sent)
		printf "Percentage dropped= %.2f %% \n", pct(drops, sent)
		dashes = "---------------------------------------------------------------"
		print dashes
		printf "runs: \t 1 \t 2 \t 3 \t 4 \t 5 \t 6 \t 7 \t 8 \t 9+ \n"
		printf "occur: "; for (k = 1; k <= 9; k++) printf "\t %d ", runs[k]; printf "\n"
		printf "total: "; for (k = 1; k <= 9; k++) printf "\t %d%s ", k * runs[k], k == 9 ? "+" : ""; printf "\n"
		print dashes
		printf "%% : "; for (k = 1; k <= 9; k++) printf "\t %.2f ", pct(k * runs[k], drops); printf "\n"
	}'
}
expected_receiver "${last:-0}" >"$out/receiver.expected"
same "the receiver's output (receiver.txt)" "$out/receiver.expected" "$out/receiver.txt"
[ "$(cat "$out/receiver.status")" = 0 ] || fail "the receiver ended with status $(cat "$out/receiver.status")"
[ -s "$out/receiver.err" ] && { fail "the receiver wrote on standard error:"; cat "$out/receiver.err"; }
grep -q X "$out/sender.txt" && fail "the sender marked a failed send"

case $scenario in
clean)
	# The library's membership of the group's address is one user more than the kernel's own
	# join gives a group, as it gives the all-hosts group 224.0.0.1 (01:00:5e:00:00:01).
	users() { sed -n "s/^	link  $1 users \([0-9]*\)$/\1/p" "$out/maddr-running.txt"; }
	all_hosts=$(users 01:00:5e:00:00:01) group=$(users 01:00:5e:01:02:03)
	[ -n "$all_hosts" ] && [ -n "$group" ] && [ "$group" -eq $((all_hosts + 1)) ] ||
		{ fail "B's interface lacks the library's entry of the group while the receiver runs:"; cat "$out/maddr-running.txt"; }
	grep -q '01:00:5e:01:02:03\|239\.1\.2\.3' "$out/maddr-after.txt" &&
		{ fail "B's interface keeps the group after the receiver ended:"; cat "$out/maddr-after.txt"; }
	;;
loss)
	# netem's own counter: what it dropped is what the receiver lost.
	grep -A1 '^qdisc netem 30:' "$out/qdisc.txt" | grep -q '(dropped 23,' ||
		{ fail "netem's statistics do not say 23 dropped:"; cat "$out/qdisc.txt"; }
	;;
powersave)
	grep -qx 'Power save: on' "$out/power_save.txt" || fail "B is not in power save: $(cat "$out/power_save.txt")"
	# Arrival pattern: a burst starts after a pause of more than 50 ms.
	awk '
		NR > 1 { gap = ($1 - prev) * 1000; if (gap > 50) { spacing[++b] = ($1 - start) * 1000; size[b] = n; n = 0; start = $1 } else if (gap > 10) inburst++ }
		NR == 1 { start = $1 }
		{ prev = $1; n++ }
		END {
			size[++b] = n
			for (i = 1; i <= b; i++) { s += size[i]; if (i == 1 || size[i] > maxs) maxs = size[i]; if (i == 1 || size[i] < mins) mins = size[i] }
			for (i = 1; i < b; i++) { t += spacing[i]; if (i == 1 || spacing[i] > maxt) maxt = spacing[i]; if (i == 1 || spacing[i] < mint) mint = spacing[i] }
			printf "arrivals: %d datagrams in %d bursts of %d to %d (mean %.1f); bursts %.0f to %.0f ms apart (mean %.1f ms); %d gaps of 10 to 50 ms within bursts\n", NR, b, mins, maxs, s / b, mint, maxt, t / (b - 1), inburst
			exit !(b >= 5 && t / (b - 1) > 250 && t / (b - 1) < 365 && s / b >= 5)
		}' "$out/arrivals.txt" >"$out/arrivals.pattern"
	status=$?
	cat "$out/arrivals.pattern"
	[ $status -eq 0 ] || fail "the datagrams did not arrive in bursts about a DTIM interval (307 ms) apart"
	;;
esac

finish
