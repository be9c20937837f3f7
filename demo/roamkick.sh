#!/usr/bin/env bash
# Demo of roamkick against the WLAN driver simulator: the driver reports "not associated" once and
# "associated" from then on, so the first pass prints the not-connected line and every later pass
# sends the roaming trigger. Usage: demo/roamkick.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "roamkick 1 L, driver states 0 4 4 (period 1 s, stopped after four passes):"
WLAN_SIM_STATES="0 4 4" WLAN_SIM_LOG="$log" LD_PRELOAD="$build/standins/wlan_driver/libwlan_driver_sim.so" \
	"$build/roamkick/roamkick" 1 L | head -n 5 || true
echo
echo "What the driver saw (request, command, direction, length, first data bytes):"
cut -c1-100 "$log" | head -n 7
