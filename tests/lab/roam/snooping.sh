# WPA2-PSK with IGMP snooping on the bridge: the group is forwarded only to the access point
# through which the station joined, so the stream is lost while the station is elsewhere.
KEY=psk SNOOP=1 METHOD= PASSES=${PASSES:-6}
. ./roam.sh
