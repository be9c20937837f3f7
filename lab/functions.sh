# Helpers of the scenarios' scripts, which source /lab/functions.sh in the lab VM.
# busybox runs its own applets of these names before any program on PATH: iproute2's by path.
IP=/usr/sbin/ip
TC=/usr/sbin/tc

# progress TEXT: one line of what the scenario is doing, which lab/radiolab shows as it runs.
progress() { echo "lab: $*"; }

# uptime_s: whole seconds since the VM booted, the clock of every wait below.
uptime_s() { cut -d. -f1 /proc/uptime; }

# within SECONDS CMD...: runs CMD every 0.1 s until it succeeds (status 0) or SECONDS have passed
# (status 1). Waits are bounded by time, with room for a VM of TCG on a loaded 2-core machine.
within() {
	local deadline=$(($(uptime_s) + $1))
	shift
	until "$@"; do
		[ "$(uptime_s)" -lt "$deadline" ] || return 1
		sleep 0.1
	done
}

# radios N: loads mac80211_hwsim with N radios (wlan0 to wlanN-1, addresses 02:00:00:00:nn:00,
# with nn the radio's index in hex) in the regulatory domain DE, whose channels the scenarios use.
radios() {
	modprobe mac80211_hwsim radios="$1" || return 1
	iw reg set DE
	within 30 [ -e "/sys/class/net/wlan$(($1 - 1))" ] || { echo "radio wlan$(($1 - 1)) did not appear"; return 1; }
	progress "$1 hwsim radios, wlan0 to wlan$(($1 - 1))"
}

# access_points CONF...: one hostapd for every configuration given; waits until each is enabled.
access_points() {
	hostapd -B -P /run/hostapd.pid -f "$OUT/hostapd.log" "$@" || return 1
	local conf ifname
	for conf in "$@"; do
		ifname=$(sed -n 's/^interface=//p' "$conf")
		within 120 ap_enabled "$ifname" || { echo "access point $ifname did not start"; return 1; }
	done
	progress "$# access points up (hostapd):" $(sed -n 's/^interface=//p' "$@")
}
ap_enabled() { hostapd_cli -p /run/hostapd -i "$1" status 2>/dev/null | grep -q '^state=ENABLED'; }

# station IF CONF [NETNS_PID]: wpa_supplicant on IF with CONF, in the network namespace of
# NETNS_PID when given; waits for the association.
station() {
	local run=""
	[ -n "${3:-}" ] && run="nsenter -t $3 -n"
	$run $IP link set "$1" up
	$run wpa_supplicant -B -i "$1" -c "$2" -P "/run/wpa_$1.pid" -f "$OUT/wpa_$1.log" || return 1
	within 180 associated "$1" $run || { echo "station $1 did not associate"; return 1; }
	progress "station $1 associated ($2)"
}
# associated IF [COMMAND...]: IF is associated, as COMMAND (nsenter ...) runs iw.
associated() {
	local ifname=$1
	shift
	"$@" iw dev "$ifname" link | grep -q '^Connected to'
}

# stop PID SIGNAL: sends SIGNAL to the background process PID ($! of a command, not of a
# function, which would be a subshell) and waits up to 30 s for it to end, then kills it; the
# status is the process's, or 137 after the kill. A background process of this shell, which has
# no job control, starts with SIGINT ignored: only a program that sets its own handler ends on it.
stop() {
	kill -"$2" "$1" 2>/dev/null
	within 30 ended "$1" || { echo "pid $1 did not end on SIG$2"; kill -KILL "$1"; }
	wait "$1"
}
ended() { ! kill -0 "$1" 2>/dev/null; }
