# In the lab VM: the access points of ap*.conf, the station on wlan14 and an idle one on wlan15,
# then surveyrep on the station's interface: on LabNet (station.conf), with every network (PLATFORM_WLAN_ALL_NETWORKS),
# and on the network whose name is markup and control bytes. Beside each run, the kernel's
# scan results as iw reads them right after it.
. /lab/functions.sh
set -x
radios 16 || exit 1
access_points ap*.conf || exit 1
# Signal strengths that set the records' order: hwsim reports the sender's power less 50 dB.
iw dev wlan1 set txpower fixed 2000
iw dev wlan3 set txpower fixed 1800
iw dev wlan0 set txpower fixed 1600
iw dev wlan2 set txpower fixed 1400
export PLATFORM_WLAN_INTERFACE=wlan14

# survey NAME COUNT: surveyrep -c COUNT into NAME.txt, its status into NAME.status, the report
# into NAME.html, then the kernel's scan results into NAME.iw.
survey() {
	local started
	started=$(uptime_s)
	progress "survey $1: surveyrep -c $2 on $PLATFORM_WLAN_INTERFACE${PLATFORM_WLAN_ALL_NETWORKS:+, every network}"
	surveyrep -c "$2" >"$OUT/$1.txt" 2>"$OUT/$1.err"
	echo $? >"$OUT/$1.status"
	progress "survey $1: status $(cat "$OUT/$1.status") after $(($(uptime_s) - started)) s," \
		"$(grep -c '  channel:' "$OUT/$1.txt") records listed"
	iw dev wlan14 scan dump >"$OUT/$1.iw"
	cp /var/log/sitesurvey.html "$OUT/$1.html"
}
# associate CONF: the station, afresh, with CONF.
associate() {
	[ -f /run/wpa_wlan14.pid ] && stop "$(cat /run/wpa_wlan14.pid)" TERM
	station wlan14 "$1"
}

associate station.conf || exit 1
# Only beacons carry the DTIM period, and a scan's active dwell (30 ms) rarely holds one of the
# access point that beacons every 200 TU: passive scans of the channels of LabNet's other access
# points until each of them is among the kernel's results, and two more (some entries come of
# probe responses, which the radios' own scans draw, and only a later beacon adds to them), so
# that the kernel holds their beacons, which later probe responses do not replace; then an active
# scan of every channel for the rest. The first scan flushes the results, since the station's
# own scans left probe responses there; the later ones add to what the earlier ones heard.
# After the association, since the station's first scan flushes the kernel's results.
passive_scan() { iw dev wlan14 scan freq 2412 2462 5180 duration 250 $flush passive >/dev/null; flush=; }
beacons_heard() {
	passive_scan
	iw dev wlan14 scan dump >/tmp/beacons
	grep -q '^BSS 02:00:00:00:00:00' /tmp/beacons && grep -q '^BSS 02:00:00:00:02:00' /tmp/beacons &&
		grep -q '^BSS 02:00:00:00:03:00' /tmp/beacons
}
flush=flush
progress "passive scans until the beacons of LabNet's other access points are in"
within 240 beacons_heard || { echo "no beacons of every access point in 240 s"; exit 1; }
passive_scan
passive_scan
iw dev wlan14 scan >/dev/null
survey labnet 2

# The interface choice: wlan15, a station that is up and not associated, comes before wlan14 in
# the kernel's order (the newest radio first); unnamed, the associated wlan14 is surveyed. wlan0,
# an access point, named, is refused. The timeout: surveyed, wlan15 would wait for ever.
$IP link set wlan15 up
progress "the interface choice: unnamed beside an idle wlan15, then the access point's wlan0"
(unset PLATFORM_WLAN_INTERFACE; timeout 60 surveyrep -c 0 >"$OUT/choice.txt" 2>"$OUT/choice.err"; echo $? >"$OUT/choice.status")
PLATFORM_WLAN_INTERFACE=wlan0 surveyrep -c 0 >"$OUT/ap-mode.txt" 2>"$OUT/ap-mode.err"
echo $? >"$OUT/ap-mode.status"
iw dev >"$OUT/choice.iw"
$IP link set wlan15 down

# A survey ended by a signal within its first sweep's scan (which takes seconds here) aborts that
# scan: the next scan starts at once, not when the kernel's would have ended. SIGTERM stands for
# Ctrl-C, since a background process of this shell ignores SIGINT.
progress "surveyrep ended by SIGTERM within its first sweep's scan, then a scan of iw's"
surveyrep -c 1 >/dev/null 2>"$OUT/interrupted.err" &
interrupted=$!
sleep 2
kill -TERM $interrupted
wait $interrupted
echo $? >"$OUT/interrupted.status"
scan_starts() { iw dev wlan14 scan >/dev/null 2>&1; }
within 3 scan_starts
echo $? >"$OUT/after-interrupt.status"
PLATFORM_WLAN_ALL_NETWORKS=1 survey all 1
associate station-hostile.conf && survey hostile 1
