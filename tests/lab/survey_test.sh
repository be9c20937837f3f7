#!/usr/bin/env bash
# surveyrep over the Linux platform library in the radio lab (survey/): the listing and report of
# LabNet as the access point configurations set it, agreeing with iw's reading of the same scan
# results; the interface choice; every network with the hostile neighbours; the network named
# with markup and control bytes. Usage: survey_test.sh BUILD_DIR OUT_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$1
out=$2
. "$here/lab_check.sh"

lab_run "$out" "$here/survey/survey.sh" --bin "$build/surveyrep/surveyrep" \
	--lib "$build/linux_platform/libhalyx.so" --lib "$build/linux_platform/libmoriba.so"

# One listing block as Part of the console listing prints it, for an access point of LabNet:
# WPA2-PSK with CCMP, country DE, the BSS load of bss_load_test=12:80:20, hostapd's default
# WMM parameters with U-APSD.
# labnet_block NAME BSSID CHANNEL SIGNAL REFERENCE FLAGS WARNINGS BEACON DTIM VOICE_AIFSN
labnet_block() {
	local name=$1 bssid=$2 channel=$3 signal=$4 reference=$5 flags=$6 warnings=$7 beacon=$8 dtim=$9
	local vo=${10}
	echo "$name  $bssid  channel:$channel"
	echo "RSSI current:$signal  highest:$signal  lowest:$signal"
	echo "Channel Utilization: 80"
	echo "station count: 12"
	echo "available Admission Capacity: 20"
	echo "Reference AP:$reference Warning Flags $flags"
	for w in $warnings; do echo "Warning $w"; done
	echo "CFIE Present: FALSE"
	echo "IBSS Present: FALSE"
	echo "Freq Hopping: FALSE"
	echo "Beacon Interval:$beacon  DTIM Period:$dtim"
	echo "Country DE"
	echo "Proxy Arp support:FALSE"
	if [ "$channel" -gt 14 ]; then
		echo "Basic Rates 6 12 24 "
		echo "Optional Rates 9 18 36 48 54 "
	else
		echo "Basic Rates 1 2 5 11 "
		echo "Optional Rates 6 9 12 18 24 36 48 54 "
	fi
	echo "WMM Supported:TRUE"
	echo "U-APSD Supported:TRUE"
	printf '%s\n' "AC:Best Effort(0)" "Admission Control: FALSE" "AIFSN:3  ECWMin:4  ECWMax:10  TXOpLimit:0"
	printf '%s\n' "AC:Background(1)" "Admission Control: FALSE" "AIFSN:7  ECWMin:4  ECWMax:10  TXOpLimit:0"
	printf '%s\n' "AC:Video(2)" "Admission Control: FALSE" "AIFSN:2  ECWMin:3  ECWMax:4  TXOpLimit:94"
	printf '%s\n' "AC:Voice(3)" "Admission Control: FALSE" "AIFSN:$vo  ECWMin:2  ECWMax:3  TXOpLimit:47"
	echo "Channels and Power"
	if [ "$channel" -gt 14 ]; then
		# DE on 5 GHz, as hostapd sends wireless-regdb's rules: 36-48 at 23 dBm, 52-64 at 20,
		# 100-140 at 26, 149-169 and 171, 172, 173 at 13.
		printf '\t%s\t%s\t%s\n' 36:23 40:23 44:23 48:23 52:20 56:20 60:20 64:20 100:26 104:26 \
			108:26 112:26 116:26 120:26 124:26 128:26 132:26 136:26 140:26 149:13 153:13 \
			157:13 161:13 165:13 169:13 171:13 172:13 173:13 | sed 's/\t*$//'
	else
		# DE on 2.4 GHz: channels 1 to 13 at 20 dBm.
		printf '\t%s\t%s\t%s\n' 1:20 2:20 3:20 4:20 5:20 6:20 7:20 8:20 9:20 10:20 11:20 12:20 13:20 |
			sed 's/\t*$//'
	fi
	printf '%s\n' "Multicast Cipher:CCMP" "Unicast Cipher:CCMP" "AKM:WPA2_PSK" "bssLostCount=0" ""
}

# LabNet's four access points, the reference (the station's, channel 6, 20 dBm) first, then by
# signal: channel 36 at 18 dBm, channel 1 at 16, channel 11 at 14 (hwsim: power less 50 dB).
# The reference's own warnings: no proxy ARP (0x1000), basic rates below 11 Mb/s (0x100000).
# Channel 36 against it: nothing, its 5 GHz rates not compared with 2.4 GHz ones. Channel 11:
# beacon interval 200 and DTIM period 3 (and its Voice AIFSN, which the report marks).
# The names: the access points' own, from Cisco's element on channel 1 and Aruba's on channel
# 36; the others the network's with the BSSID's last two bytes.
labnet_sweep() {
	labnet_block "LabNet 01:00" 02:00:00:00:01:00 6 -30 TRUE 101000 "proxyArp lowRate" 100 2 2
	labnet_block Lobby-5G 02:00:00:00:03:00 36 -32 FALSE 0 "" 100 2 2
	labnet_block AP-Hall-East 02:00:00:00:00:00 1 -34 FALSE 0 "" 100 2 2
	labnet_block "LabNet 02:00" 02:00:00:00:02:00 11 -36 FALSE 3 "beaconInterval dtimPeriod" 200 3 3
}
{
	echo "SSID = LabNet"
	echo "------ Display 0 -------"
	labnet_sweep
	echo "------ Display 1 -------"
	labnet_sweep
} >"$out/labnet.expected"
same "the listing of LabNet (labnet.txt)" "$out/labnet.expected" "$out/labnet.txt"

# The report marks red the WMM parameters that differ from the reference's: the Voice AIFSN of
# the access point on channel 11 alone. One line per red cell of an access category's table:
# the access point's section, the category, the column.
awk '
	/td\.warning *\{color:red/ { n = split($0, t, /#I/); for (i = 2; i <= n; i++) { id = t[i]; sub(/[^0-9].*/, "", id); red["I" id] = 1 } }
	/<table class="bTable" id="M/ { section = $0; sub(/.*id="M/, "", section); sub(/".*/, "", section) }
	/<th class="columnHeading".* AC\(/ { ac = $0; sub(/<\/th>.*/, "", ac); sub(/.*> */, "", ac) }
	/<tr>/ { newrow = 1 }
	/<th class="columnHeading">/ { if (newrow) { nh = 0; newrow = 0 } h = $0; sub(/<\/th>.*/, "", h); sub(/.*>/, "", h); head[++nh] = h }
	/<td class="columnData"/ { if (newrow) { col = 0; newrow = 0 } col++; id = $0; sub(/.*id="/, "", id); sub(/".*/, "", id)
		if (ac != "" && (id in red)) print section, ac, head[col] }
	/<\/table>/ { ac = "" }' "$out/labnet.html" | sort -u >"$out/labnet.red-ac"
echo "020000000200 Voice AC(3) AIFSN" >"$out/labnet.red-ac.expected"
same "the access categories' cells marked red in labnet.html" "$out/labnet.red-ac.expected" "$out/labnet.red-ac"

# The power constraint (local_pwr_constraint=3), which the listing does not show: in the report,
# on channel 36 alone (hostapd sends the element on 5 GHz only).
awk '
	/<table class="bTable" id="M/ { section = $0; sub(/.*id="M/, "", section); sub(/".*/, "", section) }
	/<th class="rowHeading">802.11 Power Constraint:/ { getline v; sub(/<\/td>.*/, "", v); sub(/.*>/, "", v); print section, v }
' "$out/labnet.html" >"$out/labnet.power-constraint"
echo "020000000300 3" >"$out/labnet.power-constraint.expected"
same "the power constraints in labnet.html" "$out/labnet.power-constraint.expected" "$out/labnet.power-constraint"

# The interface choice: the associated station before one that is up and not, listed first
# (choice.iw); an access point's interface refused with its mode.
printf '%s\n' "SSID = LabNet" >"$out/choice.expected"
same "surveyrep without PLATFORM_WLAN_INTERFACE beside an idle station (choice.txt)" \
	"$out/choice.expected" "$out/choice.txt"
[ "$(cat "$out/choice.status")" = 0 ] || fail "surveyrep without PLATFORM_WLAN_INTERFACE ended with $(cat "$out/choice.status")"
grep -q 'wlan15' "$out/choice.err" && fail "surveyrep without PLATFORM_WLAN_INTERFACE took wlan15: $(cat "$out/choice.err")"
echo "SiteSurvey unable to start properly -19" >"$out/ap-mode.expected"
same "surveyrep on the access point's wlan0 (ap-mode.txt)" "$out/ap-mode.expected" "$out/ap-mode.txt"
echo "libhalyx: wlan0 is in AP mode, not station mode: name a station interface (iw dev lists each with its type) in PLATFORM_WLAN_INTERFACE" >"$out/ap-mode.err.expected"
same "surveyrep on the access point's wlan0 (ap-mode.err)" "$out/ap-mode.err.expected" "$out/ap-mode.err"
[ "$(cat "$out/ap-mode.status")" = 1 ] || fail "surveyrep on wlan0 ended with $(cat "$out/ap-mode.status")"

# A survey ended by SIGTERM in its scan: ended by the signal, the scan aborted, so that iw's scan
# starts within 3 s.
[ "$(cat "$out/interrupted.status")" = 143 ] || fail "surveyrep ended by SIGTERM with status $(cat "$out/interrupted.status")"
[ "$(cat "$out/after-interrupt.status")" = 0 ] || fail "the interface was busy for 3 s after surveyrep ended by SIGTERM"

surveys_clean labnet all hostile

# The listing against iw's reading of the kernel's scan results right after the run: per access
# point the channel, signal, beacon interval, country, BSS load, rates and WMM parameters, as
# "BSSID field value" lines. (iw shows the elements of a probe response where the kernel has one,
# and the DTIM period comes only in beacons.)
listing_facts() {
	awk '
	/^------ Display/ { n = 0; delete seen }
	/  [0-9a-f:]+  channel:[0-9]+$/ { b = $(NF - 1); sub("channel:", "", $NF); f[b] = b " channel " $NF; cur = b; next }
	cur == "" { next }
	/^RSSI current:/ { split($2, s, ":"); f[cur] = f[cur] "\n" cur " signal " s[2] }
	/^Beacon Interval:/ { split($2, x, ":"); f[cur] = f[cur] "\n" cur " beacon " x[2] }
	/^Country / { f[cur] = f[cur] "\n" cur " country " $2 }
	/^Channel Utilization:/ { f[cur] = f[cur] "\n" cur " load-utilisation " $3 }
	/^station count:/ { f[cur] = f[cur] "\n" cur " load-stations " $3 }
	/^available Admission Capacity:/ { f[cur] = f[cur] "\n" cur " load-capacity " $4 }
	/^Basic Rates/ { $1 = $2 = ""; f[cur] = f[cur] "\n" cur " basic" $0 }
	/^Optional Rates/ { $1 = $2 = ""; f[cur] = f[cur] "\n" cur " optional" $0 }
	/^AC:/ { ac = substr($0, 4, index($0, "(") - 4) }
	/^AIFSN:/ { f[cur] = f[cur] "\n" cur " ac " ac " " $0 }
	/^bssLostCount/ { cur = "" }
	END { for (b in f) print f[b] }' "$1" | sed 's/  *$//; s/   */ /g' | sort -u
}
iw_facts() {
	awk '
	function ecw(cw) { e = 0; cw += 1; while (cw > 1) { cw /= 2; e++ } return e }
	function add(k, v) { if (!((cur, k) in done)) { done[cur, k] = 1; print cur " " k " " v } }
	/^BSS / { cur = substr($2, 1, 17); basic = ""; optional = "" }
	/^\tfreq:/ { f = int($2); add("channel", f < 5000 ? (f == 2484 ? 14 : (f - 2407) / 5) : (f - 5000) / 5) }
	/^\tsignal:/ { add("signal", int($2)) }
	/^\tbeacon interval:/ { add("beacon", $3) }
	/^\tCountry:/ { add("country", $2) }
	/station count:/ { add("load-stations", $NF) }
	/channel utilisation:/ { split($NF, u, "/"); add("load-utilisation", u[1]) }
	/available admission capacity:/ { add("load-capacity", $(NF - 1)) }
	/^\t(Supported|Extended supported) rates:/ {
		for (i = $1 == "Supported" ? 3 : 4; i <= NF; i++) { r = $i; b = sub("\\*", "", r); r = int(r); if (b) basic = basic " " r; else optional = optional " " r }
	}
	/^\t(Extended supported rates|RSN|WPA|BSS Load|Supported operating|Extended capabilities|WMM)/ {
		if (basic != "" || optional != "") { add("basic", basic); add("optional", optional); basic = optional = "" }
	}
	/\* (BE|BK|VI|VO): / {
		ac = $2 == "BE:" ? "Best Effort" : $2 == "BK:" ? "Background" : $2 == "VI:" ? "Video" : "Voice"
		split($4, cw, "[-,]"); aifsn = $6; sub(",", "", aifsn); txop = 0
		for (i = 1; i <= NF; i++) if ($i == "TXOP") txop = $(i + 1) / 32
		add("ac " ac, "AIFSN:" aifsn " ECWMin:" ecw(cw[1]) " ECWMax:" ecw(cw[2]) " TXOpLimit:" txop)
	}' "$1" | sed 's/  *$//; s/   */ /g' | sort -u
}
listing_facts "$out/labnet.txt" >"$out/labnet.listing-facts"
iw_facts "$out/labnet.iw" | grep -f <(cut -d' ' -f1 "$out/labnet.listing-facts" | sort -u) >"$out/labnet.iw-facts"
# Four access points of 13 facts each (four of them one per access category).
[ "$(wc -l <"$out/labnet.listing-facts")" -eq 52 ] || fail "labnet.listing-facts: not 52 facts of four access points"
same "the listing's values against iw's (labnet)" "$out/labnet.iw-facts" "$out/labnet.listing-facts"

# Every network: the reference first, each access point once, and what the malformed elements
# leave: a truncated RSN element no cipher, a short WMM element no WMM, an odd country element
# its text without channels, a second Supported Rates element nothing (the first counts).
grep -E '  [0-9a-f:]{17}  channel:' "$out/all.txt" | sed 's/^.*  \([0-9a-f:]*\)  channel:/\1 /' >"$out/all.records"
{
	echo "02:00:00:00:01:00 6"
	printf '%s\n' "02:00:00:00:00:00 1" "02:00:00:00:02:00 11" "02:00:00:00:03:00 36" \
		"02:00:00:00:04:00 1" "02:00:00:00:05:00 6" "02:00:00:00:06:00 11" "02:00:00:00:07:00 1" \
		"02:00:00:00:08:00 6" "02:00:00:00:09:00 11" "02:00:00:00:0a:00 1" "02:00:00:00:0b:00 6" \
		"02:00:00:00:0c:00 11" "02:00:00:00:0d:00 1" | sort
} >"$out/all.records.expected"
{ head -n 1 "$out/all.records"; tail -n +2 "$out/all.records" | sort; } >"$out/all.records.sorted"
same "the access points of every network, the reference first (all.txt)" "$out/all.records.expected" "$out/all.records.sorted"

# block_of FILE BSSID: the listing block of one access point (the last listing's).
block_of() { awk -v b="$2" 'index($0, "  " b "  channel:") { p = 1; buf = "" } p { buf = buf $0 "\n" } /^bssLostCount/ { p = 0 } END { printf "%s", buf }' "$1"; }
# Lines each block holds, one access point a line: BSSID, then the lines separated by "|".
while IFS='|' read -r bssid lines; do
	block=$(block_of "$out/all.txt" "$bssid")
	IFS=';' read -r -a want <<<"$lines"
	for line in "${want[@]}"; do
		grep -qxF -- "$line" <<<"$block" || fail "the record of $bssid lacks the line '$line':$(printf '\n%s' "$block")"
	done
done <<'TABLE'
02:00:00:00:04:00|CafeOpen 04:00  02:00:00:00:04:00  channel:1;Multicast Cipher:None;WMM Supported:FALSE;Reference AP:FALSE Warning Flags 0
02:00:00:00:05:00|OldTkip 05:00  02:00:00:00:05:00  channel:6;Multicast Cipher:TKIP;Unicast Cipher:TKIP;AKM:WPA_PSK
02:00:00:00:06:00|"><script>a 06:00  02:00:00:00:06:00  channel:11
02:00:00:00:07:00|\x1b[2J\x07ctl\x0ana 07:00  02:00:00:00:07:00  channel:1
02:00:00:00:08:00|ABCDEFGHIJK 08:00  02:00:00:00:08:00  channel:6
02:00:00:00:09:00|hidden 09:00  02:00:00:00:09:00  channel:11
02:00:00:00:0a:00|Bad-RSN 0a:00  02:00:00:00:0a:00  channel:1;Multicast Cipher:None
02:00:00:00:0b:00|Bad-WMM 0b:00  02:00:00:00:0b:00  channel:6;WMM Supported:FALSE
02:00:00:00:0c:00|Bad-Country 0c:00  02:00:00:00:0c:00  channel:11;Country DE
02:00:00:00:0d:00|Bad-Rates 0d:00  02:00:00:00:0d:00  channel:1;Basic Rates 1 2 5 11 ;Optional Rates 6 9 12 18 24 36 48 54 
TABLE
for bssid in 02:00:00:00:0a:00 02:00:00:00:04:00; do
	block_of "$out/all.txt" "$bssid" | grep -q '^AKM:\|^Unicast' && fail "the record of $bssid names ciphers it does not carry"
done
block_of "$out/all.txt" 02:00:00:00:0c:00 | grep -A1 '^Channels and Power' | tail -n 1 | grep -q '^Multicast' ||
	fail "the record of 02:00:00:00:0c:00 lists channels from a partial triplet"

# Nothing injected: the names with markup and control bytes stand escaped on the console and in
# the report; no raw control byte, no tag from a name.
for run in labnet all hostile; do
	LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$out/$run.txt" && fail "the listing $run.txt holds a raw control byte"
	LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$out/$run.html" && fail "the report $run.html holds a raw control byte"
	grep -qi '<script' "$out/$run.html" && fail "the report $run.html holds a script tag from a name"
done
head -n 1 "$out/hostile.txt" | grep -qxF 'SSID = "><script>alert(1)</script>\x1b[2J' ||
	fail "hostile.txt: the network name, its control bytes escaped: $(head -n 1 "$out/hostile.txt")"
grep -qF 'Halyx Site Survey Report SSID:&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\x1b[2J </th>' "$out/hostile.html" ||
	fail "hostile.html: the heading with the name's markup and control bytes escaped"

finish
