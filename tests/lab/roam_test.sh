#!/usr/bin/env bash
# roamkick for Linux hosts in the radio lab (roam/): three access points of LabRoam in a bridge,
# the station roaming at every pass while a stream runs from the bridge to it.
# Usage: roam_test.sh BUILD_DIR OUT_DIR psk|ft|snooping
#   psk       WPA2-PSK: every associated pass moved the station to another access point (one line
#             a roam on standard error, each from where the last went); standard output the
#             handset's lines exactly; every loss run of the receiver within a roam, and the
#             receiver's count of dropped datagrams the capture's
#   ft        the same with FT-PSK, every roam a fast transition
#   snooping  IGMP snooping on the bridge: the station still moves at every pass, and the
#             receiver's statistics show the stream lost for whole periods after roams
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$1
out=$2
scenario=$3
. "$here/lab_check.sh"

lab_run "$out" "$here/roam/$scenario.sh" --bin "$build/linux_platform/bin/roamkick" \
	--bin "$build/streamcheck/streamcheck" \
	--lib "$build/linux_platform/libhalyx.so" --lib "$build/linux_platform/libmoriba.so"

passes=$(sed -n 's/.*PASSES=\${PASSES:-\([0-9]*\)}.*/\1/p' "$here/roam/$scenario.sh")
# The handset's lines: every pass associated, the period 3.
{
	printf 'Invoking Adapter Init \n'
	for i in $(seq 1 "$passes"); do printf '%d/%d  Invoking roaming trigger, period = 3...\n' "$i" "$i"; done
} >"$out/roamkick.expected"
head -n $((passes + 1)) "$out/roamkick.txt" >"$out/roamkick.head"
same "roamkick's standard output" "$out/roamkick.expected" "$out/roamkick.head"

# One line a roam, each from where the last one went, to another access point of the three.
fast='(no fast transition)'
[ "$scenario" = ft ] && fast='(fast transition)'
awk -v passes="$passes" -v fast="$fast" '
	NR > passes { next }
	!/^roamkick: roamed from 02:00:00:00:0[012]:00 \(24(12|37|62) MHz\) to 02:00:00:00:0[012]:00 \(24(12|37|62) MHz\) in [0-9]+ ms, (no scan first|after a scan), signal -[0-9]+ dBm, / ||
	    index($0, fast) == 0 { print "not a roam of LabRoam: " $0; bad++; next }
	{ from = $4; to = $8
	  if (from == to) { print "pass " NR " stayed: " $0; bad++ }
	  if (NR > 1 && from != last) { print "pass " NR " started from " from ", not from " last; bad++ }
	  last = to }
	END { if (NR < passes) { print NR " roam lines for " passes " passes"; bad++ } exit bad > 0 }
' "$out/roamkick.err" >"$out/roams.problems" || { fail "roamkick's standard error:"; cat "$out/roams.problems"; }

[ "$(cat "$out/receiver.status")" = 0 ] || fail "the receiver ended with status $(cat "$out/receiver.status")"
[ -s "$out/receiver.err" ] && { fail "the receiver wrote on standard error:"; cat "$out/receiver.err"; }
received=$(wc -l <"$out/rx.txt")
[ "$received" -ge 200 ] || fail "only $received datagrams reached the station"
dropped=$(sed -n 's/^Total packets dropped = //p' "$out/receiver.txt")

# The loss runs on the way to the station, from the capture: each gap in the numbers between two
# arrivals, with their times, against the roams' times (loss_per_roam).
"$here/loss_per_roam" "$out/roamkick.err" "$out/connected.txt" "$out/rx.txt" >"$out/loss.txt"
grep '^mismatch' "$out/loss.txt" && fail "roamkick's roams and wpa_supplicant's connections do not pair"
outside=$(awk '$1 == "outside" { n++ } END { print n + 0 }' "$out/loss.txt")
gaps=$(awk '$1 == "gap" { s += $2 } END { print s + 0 }' "$out/loss.txt")
[ "$gaps" = "$dropped" ] || fail "the receiver counted ${dropped:-no} datagrams dropped, the capture $gaps"

case $scenario in
psk | ft)
	[ "$(cat "$out/snooping.txt")" = 0 ] || fail "the bridge snoops: multicast_snooping $(cat "$out/snooping.txt")"
	[ "$outside" = 0 ] || { fail "loss runs outside the roams:"; grep '^outside' "$out/loss.txt"; }
	;;
snooping)
	# Away from the access point that it joined through, the station gets nothing: at least one
	# whole period (3 s, 150 datagrams) lost in one run, as the receiver's statistics say.
	nine=$(awk '/^occur:/ { print $NF }' "$out/receiver.txt")
	[ "${dropped:-0}" -ge 150 ] && [ "${nine:-0}" -ge 1 ] ||
		{ fail "the receiver's statistics do not show the stream lost after a roam:"; sed -n '/^---/,$p' "$out/receiver.txt"; }
	[ "$(cat "$out/snooping.txt")" = 1 ] || fail "the bridge does not snoop: multicast_snooping $(cat "$out/snooping.txt")"
	;;
esac
grep '^roam' "$out/loss.txt"
finish
