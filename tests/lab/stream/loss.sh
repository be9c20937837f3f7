# Loss: on the sender's interface a prio qdisc sends the datagrams numbered 30; 40-41; 50-52;
# 60-64 and 80-91 (loss runs of 1, 2, 3, 5 and 12) to a netem qdisc that drops all it gets, and
# everything else past it. $OUT/qdisc.txt has the qdiscs' statistics after the run.
. ./stream.sh
set -x
stations ap.conf || exit 1
in_a $TC qdisc add dev wlan1 root handle 1: prio bands 3 priomap 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 || exit 1
in_a $TC qdisc add dev wlan1 parent 1:3 handle 30: netem loss 100% || exit 1
for number in 30 40 41 50 51 52 $(seq 60 64) $(seq 80 91); do
	# The number, little-endian, 4 bytes into the datagram: 32 bytes into the IP packet.
	in_a $TC filter add dev wlan1 parent 1: protocol ip prio 1 u32 \
		match u32 "$(printf '0x%02x000000' "$number")" 0xffffffff at 32 flowid 1:3 || exit 1
done
receiver
sender
sleep 5
finish
in_a $TC -s qdisc show dev wlan1 >"$OUT/qdisc.txt"
