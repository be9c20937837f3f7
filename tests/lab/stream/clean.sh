# A clean medium: a few hundred datagrams from A to B, and the group's filter entry on B's
# interface while the receiver runs and after it.
. ./stream.sh
set -x
stations ap.conf || exit 1
receiver
in_b $IP maddr show dev wlan2 >"$OUT/maddr-running.txt"
sender
sleep 6
ps -o pid,ppid,args >"$OUT/ps.txt"
finish
in_b $IP maddr show dev wlan2 >"$OUT/maddr-after.txt"
