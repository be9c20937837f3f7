# Helpers of the stream scenarios: one access point on wlan0 (CONF), station A on wlan1 and
# station B on wlan2, each station's radio in a network namespace of its own, so that a datagram
# from A reaches B only through the access point, over the air.
. /lab/functions.sh
GROUP=239.1.2.3
PORT=5004

# stations CONF: the access point and both stations; sets A and B to the pids whose network
# namespaces hold them, and starts the capture of the medium (hwsim0) into $OUT/air.pcap.
stations() {
	radios 3 || return 1
	access_points "$1" || return 1
	unshare -n sleep 100000 &
	A=$!
	unshare -n sleep 100000 &
	B=$!
	sleep 0.2
	iw phy phy1 set netns "$A" && iw phy phy2 set netns "$B" || return 1
	station wlan1 station.conf "$A" || return 1
	station wlan2 station.conf "$B" || return 1
	in_a $IP addr add 10.9.0.1/24 dev wlan1
	in_b $IP addr add 10.9.0.2/24 dev wlan2
	in_a $IP route add 224.0.0.0/4 dev wlan1
	in_b $IP route add 224.0.0.0/4 dev wlan2
	$IP link set hwsim0 up
	tcpdump -i hwsim0 -U -w "$OUT/air.pcap" 2>"$OUT/tcpdump.log" &
	CAPTURE=$!
	sleep 1
}
in_a() { nsenter -t "$A" -n "$@"; }
in_b() { nsenter -t "$B" -n "$@"; }
joined() { in_b $IP maddr show dev wlan2 | grep -q "inet $GROUP"; }

# receiver: streamcheck -r in B, output in $OUT/receiver.txt and .err; RECEIVER is its pid;
# returns once B has joined the group (or after 60 s).
receiver() {
	PLATFORM_WLAN_INTERFACE=wlan2 nsenter -t "$B" -n streamcheck -r "$GROUP" "$PORT" \
		>"$OUT/receiver.txt" 2>"$OUT/receiver.err" &
	RECEIVER=$!
	# The sender starts once the receiver has joined: under load its start can take seconds.
	within 60 joined || echo "the receiver did not join $GROUP in 60 s"
	progress "receiver on wlan2 (B) joined $GROUP"
	sleep 0.5
}
# sender: streamcheck -s in A, output in $OUT/sender.txt and .err; SENDER is its pid.
sender() {
	PLATFORM_WLAN_INTERFACE=wlan1 nsenter -t "$A" -n streamcheck -s "$GROUP" "$PORT" \
		>"$OUT/sender.txt" 2>"$OUT/sender.err" &
	SENDER=$!
	progress "sender on wlan1 (A) sends to $GROUP:$PORT every 20 ms"
}
# finish: ends the sender (which has no handler of its own), lets the last datagrams arrive, interrupts the receiver and ends the
# capture; $OUT/air.txt is the stream's frames on the medium as tcpdump reads them.
finish() {
	stop "$SENDER" TERM
	sleep 1
	stop "$RECEIVER" INT
	echo $? >"$OUT/receiver.status"
	sleep 0.5
	stop "$CAPTURE" INT
	tcpdump -r "$OUT/air.pcap" -nn -e -v -x "udp port $PORT" >"$OUT/air.txt" 2>/dev/null
	progress "stream ended, the receiver's status $(cat "$OUT/receiver.status"):" \
		"$(grep -m 1 '^Total packets received' "$OUT/receiver.txt")"
}
