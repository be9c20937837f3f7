# In the lab VM: networks whose access points share a BSSID with another entry of the kernel's
# scan results. HiddenNet hides its name (ap0.conf, ap1.conf); the station on wlan6 found it by
# a probe for the name. LabNet's two access points (ap2.conf, ap4.conf) share their BSSIDs with
# a network named Decoy (ap3.conf, ap5.conf), which beacons from before them; the station on
# wlan7. Lab\0Net (ap8.conf) has a zero byte in its name. Each radio keeps its own scan results. surveyrep on each station's interface, and on
# LabNet's with every network; beside each run the kernel's scan results as iw reads them.
. /lab/functions.sh
set -x
radios 9 || exit 1
access_points ap3.conf ap5.conf || exit 1
sleep 6
access_points ap0.conf ap1.conf ap2.conf ap4.conf ap8.conf || exit 1
station wlan6 station-hidden.conf || exit 1
station wlan7 station-labnet.conf || exit 1

# survey NAME INTERFACE COUNT: surveyrep -c COUNT on INTERFACE into NAME.txt, its status into
# NAME.status (124 where it did not end in 180 s), the report into NAME.html, then the kernel's
# scan results into NAME.iw.
survey() {
	progress "survey $1: surveyrep -c $3 on $2${PLATFORM_WLAN_ALL_NETWORKS:+, every network}"
	echo "survey $1 starts at $(cut -d' ' -f1 /proc/uptime) s"
	PLATFORM_WLAN_INTERFACE=$2 timeout 180 surveyrep -c "$3" >"$OUT/$1.txt" 2>"$OUT/$1.err"
	echo $? >"$OUT/$1.status"
	echo "survey $1 ends at $(cut -d' ' -f1 /proc/uptime) s"
	iw dev "$2" scan dump >"$OUT/$1.iw"
	cp /var/log/sitesurvey.html "$OUT/$1.html"
}
survey hidden wlan6 3
survey spoofed wlan7 2
PLATFORM_WLAN_ALL_NETWORKS=1 survey all wlan7 2
