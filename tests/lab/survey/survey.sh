# In the lab VM: the access points of ap*.conf, the station of station.conf on wlan14, then
# surveyrep on the station's interface, with the kernel's scan of the same sweep beside it.
. /lab/functions.sh
set -x
radios 15 || exit 1
access_points ap*.conf || exit 1
# Signal strengths that set the records' order: hwsim reports the sender's power less 50 dB.
iw dev wlan1 set txpower fixed 2000
iw dev wlan3 set txpower fixed 1800
iw dev wlan0 set txpower fixed 1600
iw dev wlan2 set txpower fixed 1400
station wlan14 station.conf || exit 1
iw dev wlan14 scan >"$OUT/iw-scan.txt"
iw dev wlan14 link >"$OUT/link.txt"
