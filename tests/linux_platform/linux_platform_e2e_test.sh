#!/usr/bin/env bash
# surveyrep and streamcheck over the Linux platform libraries, with real netlink and interface
# requests, in a network namespace of their own that has no Wi-Fi: the lines for an interface
# that cannot be surveyed, and the receive filter entry of a receiver, there while it runs and
# gone once it has ended, but for an entry made before it or held by another receiver.
# Usage: linux_platform_e2e_test.sh SURVEYREP STREAMCHECK LIBRARY_DIR
set -euo pipefail
if [ "${LINUX_PLATFORM_E2E_INSIDE:-}" != 1 ]; then
	exec env LINUX_PLATFORM_E2E_INSIDE=1 unshare -rn "$0" "$@"
fi
surveyrep=$1 streamcheck=$2 libs=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() { # what expected actual
	if [ "$2" != "$3" ]; then
		printf 'FAIL: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
		failed=1
	fi
}
export LD_LIBRARY_PATH=$libs
unset PLATFORM_LINUX_TRACE

ip link set lo up
if ! ip link add wl0 type veth peer name wl1; then
	echo "skipped: this kernel cannot make a veth pair in a network namespace"
	exit 77
fi
ip link set wl0 up

unable='SiteSurvey unable to start properly'
while IFS='|' read -r interface status line; do
	out=$(PLATFORM_WLAN_INTERFACE=$interface "$surveyrep" -c 1 2>&1) || out="$out
exit $?"
	check "surveyrep with PLATFORM_WLAN_INTERFACE=$interface" "$line
$unable $status
exit 1" "$out"
done <<'CASES'
|-19|libhalyx: no wireless interface in station mode: this host needs a Wi-Fi interface (iw dev lists them), or name one in PLATFORM_WLAN_INTERFACE
lo|-19|libhalyx: lo is not an nl80211 wireless interface: name one that iw dev lists in PLATFORM_WLAN_INTERFACE
wl0|-19|libhalyx: wl0 is not an nl80211 wireless interface: name one that iw dev lists in PLATFORM_WLAN_INTERFACE
wlan7|-19|libhalyx: PLATFORM_WLAN_INTERFACE names wlan7, which does not exist: name a wireless interface that iw dev lists
CASES

# The receiver's group joins on loopback, so that only the library's own entry lands on wl0.
ip route add 224.0.0.0/4 dev lo
# An entry of the filter as "address users static": /proc/net/dev_mcast's reference count and
# whether it was added as a static entry (ip maddr add, SIOCADDMULTI).
entries() { awk -v dev="$1" '$2 == dev { print $5 " " $3 " " $4 }' /proc/net/dev_mcast | sort; }
before=$(entries wl0)
with() { printf '%s\n%s\n' "$before" "$1" | sed '/^$/d' | sort; }
receive() { # interface [name [command...]]: starts a receiver of 239.1.2.3 on it, under the
	# command, its pid in $receiver
	local name=${2:-}
	PLATFORM_LINUX_TRACE=$work/trace$name PLATFORM_WLAN_INTERFACE=$1 \
		"${@:3}" "$streamcheck" -r 239.1.2.3 5000 >"$work/out$name" 2>"$work/err$name" &
	receiver=$!
	# Up to 30 s for the receiver to set its filter, on a loaded machine.
	local until=$((SECONDS + 30))
	while ! grep -q 'sent to filter' "$work/out$name" 2>/dev/null && [ $SECONDS -lt $until ]; do
		sleep 0.1
	done
}
stop() { # [pid [name]]
	local pid=${1:-$receiver} name=${2:-}
	kill -INT "$pid"
	wait "$pid" || echo "receiver status $?" >>"$work/err$name"
}

receive wl0
check "wl0's filter while the receiver runs" "$(with '01005e010203 1 0')" "$(entries wl0)"
stop
check "wl0's filter after the receiver" "$before" "$(entries wl0)"
check "the receiver's standard error" "" "$(cat "$work/err")"
check "the trace's first line" "WLAN_SetRxMulticastAddress(01:00:5e:01:02:03)" \
	"$(head -n 1 "$work/trace")"

# An entry made before the receiver stays after it.
ip maddr add 01:00:5e:01:02:03 dev wl0
receive wl0
check "wl0's filter with a static entry, while the receiver runs" "$(with '01005e010203 2 1')" \
	"$(entries wl0)"
stop
check "wl0's static entry after the receiver" "$(with '01005e010203 1 1')" "$(entries wl0)"
ip maddr del 01:00:5e:01:02:03 dev wl0

# Two receivers of one group: the first to end leaves the other's entry.
receive wl0 a
first=$receiver
receive wl0 b
check "wl0's filter with two receivers" "$(with '01005e010203 2 0')" "$(entries wl0)"
stop "$first" a
check "wl0's filter after the first of two receivers" "$(with '01005e010203 1 0')" "$(entries wl0)"
stop "$receiver" b
check "wl0's filter after both receivers" "$before" "$(entries wl0)"
check "the two receivers' standard error" "" "$(cat "$work/erra" "$work/errb")"

# A receiver without privileges (its bounding set emptied) is told what to do.
while IFS='|' read -r interface run line; do
	# shellcheck disable=SC2086 # the command's words
	receive "$interface" "" $run
	stop
	check "a receiver on ${interface:-the default interface}" "$line" "$(cat "$work/err")"
	grep -q '^Total packets received = 0' "$work/out" || {
		echo "FAIL: the receiver on $interface did not go on to its statistics"
		failed=1
	}
done <<'CASES'
lo||libhalyx: lo cannot take 01:00:5e:01:02:03 into its receive filter: Invalid argument
wl9||libhalyx: wl9 cannot take 01:00:5e:01:02:03 into its receive filter: No such device
wl0|setpriv --bounding-set=-all --inh-caps=-all|libhalyx: wl0 cannot take 01:00:5e:01:02:03 into its receive filter: Operation not permitted (run it as root)
||libhalyx: no wireless interface in station mode: this host needs a Wi-Fi interface (iw dev lists them), or name one in PLATFORM_WLAN_INTERFACE; the receive filter does not pass 01:00:5e:01:02:03
CASES

[ $failed -eq 0 ] && echo "linux platform end to end: all cases as expected"
exit $failed
