# Helpers of the scenarios' scripts, which source /lab/functions.sh in the lab VM.
# busybox runs its own applets of these names before any program on PATH: iproute2's by path.
IP=/usr/sbin/ip
TC=/usr/sbin/tc

# radios N: loads mac80211_hwsim with N radios (wlan0 to wlanN-1, addresses 02:00:00:00:nn:00,
# with nn the radio's index in hex) in the regulatory domain DE, whose channels the scenarios use.
radios() {
	modprobe mac80211_hwsim radios="$1" || return 1
	iw reg set DE
	local i=0
	while [ ! -e "/sys/class/net/wlan$(($1 - 1))" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
}

# access_points CONF...: one hostapd for every configuration given; waits until each is enabled.
access_points() {
	hostapd -B -P /run/hostapd.pid -f "$OUT/hostapd.log" "$@" || return 1
	local conf ifname i
	for conf in "$@"; do
		ifname=$(sed -n 's/^interface=//p' "$conf")
		i=0
		until hostapd_cli -p /run/hostapd -i "$ifname" status 2>/dev/null | grep -q '^state=ENABLED'; do
			[ $i -lt 300 ] || { echo "access point $ifname did not start"; return 1; }
			sleep 0.1
			i=$((i + 1))
		done
	done
}

# station IF CONF [NETNS_PID]: wpa_supplicant on IF with CONF, in the network namespace of
# NETNS_PID when given; waits for the association.
station() {
	local run=""
	[ -n "${3:-}" ] && run="nsenter -t $3 -n"
	$run $IP link set "$1" up
	$run wpa_supplicant -B -i "$1" -c "$2" -P "/run/wpa_$1.pid" -f "$OUT/wpa_$1.log" || return 1
	local i=0
	until $run iw dev "$1" link | grep -q '^Connected to'; do
		[ $i -lt 600 ] || { echo "station $1 did not associate"; return 1; }
		sleep 0.1
		i=$((i + 1))
	done
}

# stop PID SIGNAL: sends SIGNAL to the background process PID ($! of a command, not of a
# function, which would be a subshell) and waits up to 10 s for it to end, then kills it; the
# status is the process's, or 137 after the kill. A background process of this shell, which has
# no job control, starts with SIGINT ignored: only a program that sets its own handler ends on it.
stop() {
	kill -"$2" "$1" 2>/dev/null
	local i=0
	while kill -0 "$1" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
	kill -0 "$1" 2>/dev/null && { echo "pid $1 did not end on SIG$2"; kill -KILL "$1"; }
	wait "$1"
}
