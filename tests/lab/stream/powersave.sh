# Power save: station B in power save, the access point's DTIM period 3. $OUT/arrivals.txt has
# the arrival time at B of every datagram (tcpdump on B's interface), $OUT/power_save.txt what
# iw says of B's power save.
. ./stream.sh
set -x
stations ap-dtim3.conf || exit 1
in_b iw dev wlan2 set power_save on
in_b iw dev wlan2 get power_save >"$OUT/power_save.txt"
nsenter -t "$B" -n tcpdump -i wlan2 -U -w "$OUT/rx.pcap" "udp port $PORT" 2>"$OUT/rx-tcpdump.log" &
ARRIVALS=$!
sleep 1
receiver
sender
sleep 6
finish
stop "$ARRIVALS" INT
tcpdump -r "$OUT/rx.pcap" -tt -nn 2>/dev/null | cut -d' ' -f1 >"$OUT/arrivals.txt"
