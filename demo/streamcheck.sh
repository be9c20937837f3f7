#!/usr/bin/env bash
# Demonstrates streamcheck: a sender and a receiver for about four seconds in a network namespace of
# their own, where nftables drops a few datagrams, then the receiver's statistics after SIGINT.
# Usage: demo/streamcheck.sh <build-dir>
set -euo pipefail
build=$(cd "${1:?usage: $0 <build-dir>}" && pwd)
program="$build/streamcheck/streamcheck"

exec unshare -rn bash -s "$program" <<'INNER'
set -euo pipefail
program=$1
group=239.1.2.3
port=5000
ip link set lo up
ip route add 224.0.0.0/4 dev lo
# Loss to see: every 40th datagram, and three in a row out of every 90 of the rest.
nft add table inet demo
nft add chain inet demo input '{ type filter hook input priority 0; }'
nft add rule inet demo input udp dport $port numgen inc mod 40 == 0 drop
nft add rule inet demo input udp dport $port numgen inc mod 90 '<' 3 drop

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PLATFORM_STANDIN_TRACE=$work/trace

echo "\$ streamcheck -r $group $port"
"$program" -r $group $port &
receiver=$!
# The receiver is ready once it has joined the group.
for _ in $(seq 100); do
	grep -q 030201EF /proc/net/igmp && break
	sleep 0.05
done
"$program" -s $group $port >"$work/sender.out" &
sender=$!
sleep 4
kill -TERM $sender
wait $sender 2>/dev/null || true
sleep 0.1
kill -INT $receiver
wait $receiver
echo
echo "platform calls of the receiver and the sender (stand-in trace):"
sed 's/^/  /' "$work/trace"
INNER
