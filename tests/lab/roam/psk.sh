# WPA2-PSK: roamkick's default trigger moves the station at every pass while the stream runs.
KEY=psk SNOOP=0 METHOD= PASSES=${PASSES:-8}
. ./roam.sh
