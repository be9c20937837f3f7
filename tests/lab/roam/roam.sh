# The roam scenarios' body: three access points of LabRoam on channels 1, 6 and 11 (wlan0 to
# wlan2, 02:00:00:00:00:00 to 02:00:00:00:02:00) in one bridge, br0, the distribution system; the
# station on wlan3 in a network namespace of its own, where the receiver runs; the sender on br0,
# the access points' side. roamkick (the Linux host's) makes the station roam every 3 s for PASSES
# associated passes. The script that sources this sets:
#   KEY       psk (WPA2-PSK) or ft (FT-PSK, mobility domain 4c41, FT over the DS allowed)
#   SNOOP     1: IGMP snooping on br0, with the bridge as querier; 0: none (every port floods)
#   METHOD    PLATFORM_ROAM_METHOD of roamkick (empty: its default)
#   PASSES    associated passes to wait for
# Output: roamkick.txt and roamkick.err (its standard output and error), connected.txt (the time
# and BSSID of each CONNECTED event of wpa_supplicant's log, wpa_wlan3.log, while roamkick ran),
# receiver.txt/.err/.status, rx.txt (the datagrams that reached wlan3: time and number),
# snooping.txt (the bridge's multicast_snooping at the end). The times are the VM's clock, as tcpdump's.
. /lab/functions.sh
GROUP=239.1.2.3
PORT=5004

ap_conf() { # INDEX CHANNEL
	cat <<CONF
interface=wlan$1
driver=nl80211
bridge=br0
ctrl_interface=/run/hostapd
ssid=LabRoam
country_code=DE
hw_mode=g
channel=$2
wmm_enabled=1
wpa=2
rsn_pairwise=CCMP
wpa_passphrase=radio-lab-passphrase
CONF
	if [ "$KEY" = ft ]; then
		cat <<CONF
wpa_key_mgmt=FT-PSK
mobility_domain=4c41
nas_identifier=ap$1.lab
r1_key_holder=0200000$1000$1
ft_psk_generate_local=1
ft_over_ds=1
r0kh=ff:ff:ff:ff:ff:ff * 00112233445566778899aabbccddeeff
r1kh=00:00:00:00:00:00 00:00:00:00:00:00 00112233445566778899aabbccddeeff
CONF
	else
		echo "wpa_key_mgmt=WPA-PSK"
	fi
}
station_conf() {
	local key=WPA-PSK
	[ "$KEY" = ft ] && key=FT-PSK
	cat <<CONF
ctrl_interface=/run/wpa_supplicant
network={
	ssid="LabRoam"
	key_mgmt=$key
	psk="radio-lab-passphrase"
}
CONF
}
in_s() { nsenter -t "$S" -n "$@"; }
connections() { grep -c 'CTRL-EVENT-CONNECTED' "$OUT/wpa_wlan3.log"; }
passes_done() { [ "$(wc -l <"$OUT/roamkick.txt")" -gt "$PASSES" ]; }
joined() { in_s $IP maddr show dev wlan3 | grep -q "inet $GROUP"; }

set -x
radios 4 || exit 1
if [ "$SNOOP" = 1 ]; then
	# Queries only at the start (the station joins later, unasked) and then after 10 minutes:
	# what the bridge learns is the join through the first access point.
	$IP link add br0 type bridge mcast_snooping 1 mcast_querier 1 mcast_query_interval 60000 \
		mcast_startup_query_count 1 || exit 1
else
	$IP link add br0 type bridge mcast_snooping 0 || exit 1
fi
$IP link set br0 up
$IP addr add 10.9.0.1/24 dev br0
$IP route add 224.0.0.0/4 dev br0
ap_conf 0 1 >/tmp/ap0.conf
ap_conf 1 6 >/tmp/ap1.conf
ap_conf 2 11 >/tmp/ap2.conf
station_conf >/tmp/station.conf
access_points /tmp/ap0.conf /tmp/ap1.conf /tmp/ap2.conf || exit 1
unshare -n sleep 100000 &
S=$!
sleep 0.2
iw phy phy3 set netns "$S" || exit 1
# As station() starts it, with time stamps in its log.
in_s $IP link set wlan3 up
in_s wpa_supplicant -B -t -i wlan3 -c /tmp/station.conf -P /run/wpa_wlan3.pid \
	-f "$OUT/wpa_wlan3.log" || exit 1
within 180 associated wlan3 nsenter -t "$S" -n || { echo "station wlan3 did not associate"; exit 1; }
in_s $IP addr add 10.9.0.2/24 dev wlan3
in_s $IP route add 224.0.0.0/4 dev wlan3
nsenter -t "$S" -n tcpdump -i wlan3 -U -w "$OUT/rx.pcap" "udp port $PORT" 2>"$OUT/tcpdump.log" &
CAPTURE=$!

PLATFORM_WLAN_INTERFACE=wlan3 nsenter -t "$S" -n streamcheck -r "$GROUP" "$PORT" \
	>"$OUT/receiver.txt" 2>"$OUT/receiver.err" &
RECEIVER=$!
within 60 joined || echo "the receiver did not join $GROUP within 60 s"
sleep 1
PLATFORM_WLAN_INTERFACE=br0 streamcheck -s "$GROUP" "$PORT" >"$OUT/sender.txt" 2>"$OUT/sender.err" &
SENDER=$!
sleep 2

: >"$OUT/roamkick.txt"
before=$(connections)
PLATFORM_WLAN_INTERFACE=wlan3 PLATFORM_WPA_CTRL_DIR=/run/wpa_supplicant \
	PLATFORM_ROAM_METHOD="$METHOD" nsenter -t "$S" -n roamkick 3 >"$OUT/roamkick.txt" \
	2>"$OUT/roamkick.err" &
ROAMKICK=$!
within $((PASSES * 4 + 120)) passes_done || echo "roamkick made $(wc -l <"$OUT/roamkick.txt") lines in time"
stop "$ROAMKICK" TERM
grep 'CTRL-EVENT-CONNECTED' "$OUT/wpa_wlan3.log" | tail -n +$((before + 1)) |
	sed 's/^\([0-9.]*\): .*Connection to \([0-9a-f:]*\) .*/\1 \2/' >"$OUT/connected.txt"
sleep 2
cat /sys/class/net/br0/bridge/multicast_snooping >"$OUT/snooping.txt"
stop "$SENDER" TERM
sleep 1
stop "$RECEIVER" INT
echo $? >"$OUT/receiver.status"
sleep 0.5
stop "$CAPTURE" INT
# Each datagram that reached the station: its time and its number (bytes 4 to 7 of the UDP data,
# little-endian, the header's 28 bytes in front).
tcpdump -r "$OUT/rx.pcap" -tt -nn -x 2>/dev/null | awk '
	/^[0-9]/ { t = $1 }
	$1 == "0x0020:" { b = $2 $3; n = 0
		for (i = 7; i >= 1; i -= 2) n = n * 256 + index("0123456789abcdef", substr(b, i, 1)) * 16 + index("0123456789abcdef", substr(b, i + 1, 1)) - 17
		print t, n }' >"$OUT/rx.txt"
exit 0
