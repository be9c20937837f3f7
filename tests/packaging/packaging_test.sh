#!/usr/bin/env bash
# What the install components and the packages hold, listed exactly.
# Usage: packaging_test.sh BUILD_DIR ARCHITECTURE   (ARCHITECTURE: armhf, armel, or lab for a host build)
set -euo pipefail
build=$1
architecture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0

# compare WHAT EXPECTED ACTUAL
compare() {
	if [ "$2" != "$3" ]; then
		echo "FAIL: $1"
		diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") || true
		failed=1
	fi
}

handset_files='bin/roamkick
bin/streamcheck
bin/surveyrep
share/man/man1/roamkick.1
share/man/man1/streamcheck.1
share/man/man1/surveyrep.1'

cmake --install "$build" --component handset --prefix "$work/handset" >/dev/null
compare "the handset component installs the programs and their pages, no library" \
	"$handset_files" "$(cd handset && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$architecture" != lab ]; then
	compare "the handset's programs carry no RUNPATH" "" \
		"$(for p in handset/bin/*; do readelf -d "$p" | grep -E 'R(UN)?PATH' || true; done)"
fi

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >/dev/null
cd packages

if [ "$architecture" = lab ]; then
	archive=(handset-diag-lab-*.tar.gz)
	compare "the lab package holds the tools and the stand-ins" \
		"${archive[0]%.tar.gz}/README.md
${archive[0]%.tar.gz}/bin/roamkick
${archive[0]%.tar.gz}/bin/streamcheck
${archive[0]%.tar.gz}/bin/surveyrep
${archive[0]%.tar.gz}/lib/libhalyx.so
${archive[0]%.tar.gz}/lib/libmoriba.so
${archive[0]%.tar.gz}/lib/libwlan_driver_sim.so
${archive[0]%.tar.gz}/share/handset_diag/sample_survey.json
${archive[0]%.tar.gz}/share/man/man1/roamkick.1
${archive[0]%.tar.gz}/share/man/man1/streamcheck.1
${archive[0]%.tar.gz}/share/man/man1/surveyrep.1
${archive[0]%.tar.gz}/share/man/man5/survey-file.5
${archive[0]%.tar.gz}/share/man/man7/platform-standins.7
${archive[0]%.tar.gz}/share/man/man7/wlan-driver-sim.7" \
		"$(tar tzf "${archive[0]}" | grep -v '/$' | LC_ALL=C sort)"
	# Unpacked elsewhere, the tools find the stand-ins beside them.
	tar xzf "${archive[0]}"
	compare "an unpacked tool runs against the packed stand-ins" \
		" Please use use format streamcheck [-s or -r] [mc IP] [port #]" \
		"$("${archive[0]%.tar.gz}/bin/streamcheck" 2>&1)"
	exit $failed
fi

compare "packages made" "handset-diag-1.0.0-$architecture.tar.gz
handset-diag_1.0.0_$architecture.deb" "$(ls -1 *.deb *.tar.gz | LC_ALL=C sort)"
deb=handset-diag_1.0.0_$architecture.deb
compare "the .deb's architecture" "$architecture" "$(dpkg-deb -f "$deb" Architecture)"
compare "the .deb holds the handset component under /usr" \
	"drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/roamkick
-rwxr-xr-x ./usr/bin/streamcheck
-rwxr-xr-x ./usr/bin/surveyrep
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/man/
drwxr-xr-x ./usr/share/man/man1/
-rw-r--r-- ./usr/share/man/man1/roamkick.1
-rw-r--r-- ./usr/share/man/man1/streamcheck.1
-rw-r--r-- ./usr/share/man/man1/surveyrep.1" \
	"$(dpkg-deb -c "$deb" | awk '{print $1, $6}')"
compare "the .tar.gz holds the handset component alone" \
	"$(printf '%s\n' "$handset_files" | sed 's|^|usr/|')" \
	"$(tar tzf "handset-diag-1.0.0-$architecture.tar.gz" | grep -v '/$' | LC_ALL=C sort)"
exit $failed
