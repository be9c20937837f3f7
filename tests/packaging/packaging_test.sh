#!/usr/bin/env bash
# What the install components and the packages hold, listed exactly.
# Usage: packaging_test.sh BUILD_DIR ARCHITECTURE   (ARCHITECTURE: armhf, armel, or lab for a host build)
set -euo pipefail
. "$(dirname "$0")/../support/man_references.sh"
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
# A handset build's component also holds the package's copyright and lintian's overrides.
if [ "$architecture" != lab ]; then
	handset_files='bin/roamkick
bin/streamcheck
bin/surveyrep
share/doc/handset-diag/copyright
share/lintian/overrides/handset-diag
share/man/man1/roamkick.1
share/man/man1/streamcheck.1
share/man/man1/surveyrep.1'
fi

cmake --install "$build" --component handset --prefix "$work/handset" >/dev/null
compare "the handset component installs the programs and their pages, no library" \
	"$handset_files" "$(cd handset && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$architecture" != lab ]; then
	compare "the handset's programs carry no RUNPATH" "" \
		"$(for p in handset/bin/*; do readelf -d "$p" | grep -E 'R(UN)?PATH' || true; done)"
	# The lab's pages are not on the handset: its pages name only each other.
	compare "the handset's pages refer only to the handset's pages" "roamkick.1: streamcheck(1) surveyrep(1)
streamcheck.1: roamkick(1) surveyrep(1)
surveyrep.1: roamkick(1) streamcheck(1)" \
		"$(cd handset/share/man/man1 && for p in *.1; do
			echo "$p: $(man_references "$p" | tr '\n' ' ' | sed 's/ $//')"
		done)"
	compare "mandoc finds nothing in the handset's pages" "" \
		"$(mandoc -T lint -W warning handset/share/man/man1/*.1 2>&1 || true)"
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
	pages=("${archive[0]%.tar.gz}"/share/man/man*/*)
	compare "the lab's pages name only pages that the lab package holds" "" \
		"$(LC_ALL=C comm -13 <(man_pages "${pages[@]}") <(man_references "${pages[@]}"))"
	exit $failed
fi

compare "packages made" "handset-diag-1.0.0-$architecture.tar.gz
handset-diag_1.0.0_$architecture.deb" "$(ls -1 *.deb *.tar.gz | LC_ALL=C sort)"
deb=handset-diag_1.0.0_$architecture.deb
compare "the .deb's architecture" "$architecture" "$(dpkg-deb -f "$deb" Architecture)"
compare "the .deb depends on the programs' glibc floor" "libc6 (>= 2.4)" "$(dpkg-deb -f "$deb" Depends)"
# A synopsis, then one paragraph: continuation lines and no " ." separator.
description=$(dpkg-deb -f "$deb" Description)
compare "the .deb's description has one extended paragraph" "yes" \
	"$([ "$(wc -l <<<"$description")" -gt 2 ] && ! grep -qx ' \.' <<<"$description" && echo yes)"
# Lintian: no tag left but the overridden ones, each with its reason in the package.
lintian_output=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges' || true)
compare "lintian finds nothing that is not overridden" "" "$lintian_output"
compare "lintian's overridden tags" "bogus-mail-host
no-changelog
uncompressed-manual-page" \
	"$(lintian --tag-display-limit 0 --show-overrides "$deb" 2>&1 | sed -n 's/^O: [^ ]* \([^ ]*\).*/\1/p' | LC_ALL=C sort -u)"
compare "the .deb holds the handset component under /usr" \
	"drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/roamkick
-rwxr-xr-x ./usr/bin/streamcheck
-rwxr-xr-x ./usr/bin/surveyrep
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/doc/
drwxr-xr-x ./usr/share/doc/handset-diag/
-rw-r--r-- ./usr/share/doc/handset-diag/copyright
drwxr-xr-x ./usr/share/lintian/
drwxr-xr-x ./usr/share/lintian/overrides/
-rw-r--r-- ./usr/share/lintian/overrides/handset-diag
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
