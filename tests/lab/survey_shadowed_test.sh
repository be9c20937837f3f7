#!/usr/bin/env bash
# surveyrep over the Linux platform library in the radio lab (shadowed/) where one BSSID has
# more than one entry in the kernel's scan results: a network that hides its name, and a network
# whose BSSIDs another network beacons under. Each survey ends, names the network and lists the
# reference first under its own BSSID, and the network's other access point after it.
# Usage: survey_shadowed_test.sh BUILD_DIR OUT_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$1
out=$2
. "$here/lab_check.sh"

lab_run "$out" "$here/shadowed/shadowed.sh" --timeout 840 --bin "$build/surveyrep/surveyrep" \
	--lib "$build/linux_platform/libhalyx.so" --lib "$build/linux_platform/libmoriba.so"

surveys_clean hidden spoofed all

# last_listing FILE: the network's name, then the records of the last display as
# "BSSID channel:N reference".
last_listing() {
	head -n 1 "$1"
	awk '/^------ Display/ { n = 0; delete r }
		/  [0-9a-f:]+  channel:[0-9]+$/ { b = $(NF - 1) " " $NF }
		/^Reference AP:/ { r[++n] = b " " ($2 == "AP:TRUE" ? "reference" : "") }
		END { for (i = 1; i <= n; i++) print r[i] }' "$1" | sed 's/ *$//'
}

# HiddenNet: its name comes from the station's association, and the access point on channel 6,
# which hides its name too, answers the probe for that name from the second sweep.
printf '%s\n' "SSID = HiddenNet" "02:00:00:00:00:00 channel:1 reference" \
	"02:00:00:00:01:00 channel:6" >"$out/hidden.expected"
last_listing "$out/hidden.txt" >"$out/hidden.records"
same "the last listing of HiddenNet (hidden.txt)" "$out/hidden.expected" "$out/hidden.records"

# LabNet: both access points under LabNet, none under Decoy.
printf '%s\n' "SSID = LabNet" "02:00:00:00:02:00 channel:11 reference" \
	"02:00:00:00:04:00 channel:6" >"$out/spoofed.expected"
last_listing "$out/spoofed.txt" >"$out/spoofed.records"
same "the last listing of LabNet (spoofed.txt)" "$out/spoofed.expected" "$out/spoofed.records"

# Every network: each BSSID once, LabNet's under LabNet (Decoy's entries are the less fresh of
# their BSSIDs, LabNet's the network's). HiddenNet's access points, which this radio never probes
# for by name, are heard only where a scan's stay on their channel holds a beacon: at most once.
last_listing "$out/all.txt" >"$out/all.listing"
{ head -n 2 "$out/all.listing"; tail -n +3 "$out/all.listing" | grep -v '^02:00:00:00:0[01]:00 ' | sort; } >"$out/all.records"
printf '%s\n' "SSID = LabNet" "02:00:00:00:02:00 channel:11 reference" \
	"02:00:00:00:04:00 channel:6" "02:00:00:00:08:00 channel:6" >"$out/all.expected"
same "the last listing of every network (all.txt), HiddenNet's left out" "$out/all.expected" "$out/all.records"
for bssid in 02:00:00:00:00:00 02:00:00:00:01:00; do
	[ "$(grep -c "^$bssid " "$out/all.listing")" -le 1 ] || fail "all.txt lists $bssid more than once"
done
# The name with a zero byte shows it escaped, on the console and in the report.
grep -q '^Lab\\x00Net.*  02:00:00:00:08:00  channel:6$' "$out/all.txt" ||
	fail "all.txt: no heading of 02:00:00:00:08:00 under Lab\\x00Net"
grep -q '>Lab\\x00Net' "$out/all.html" || fail "all.html: no Lab\\x00Net"
for run in spoofed all; do
	grep -q Decoy "$out/$run.txt" && fail "$run.txt lists an access point under Decoy's name"
done
# The kernel did hold both entries of each shared BSSID.
for bssid in 02:00:00:00:02:00 02:00:00:00:04:00; do
	[ "$(grep -c "^BSS $bssid" "$out/spoofed.iw")" -ge 2 ] ||
		fail "spoofed.iw: the kernel held one entry of $bssid, not the two the scenario is about"
done
grep -q '^BSS 02:00:00:00:00:00' "$out/hidden.iw" || fail "hidden.iw: no entry of the hidden access point"

finish
