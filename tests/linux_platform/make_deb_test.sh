#!/usr/bin/env bash
# The laptop package: what it holds, what it depends on, lintian's verdict, and its surveyrep and
# roamkick runs from the unpacked package without LD_LIBRARY_PATH, in a network namespace without
# Wi-Fi.
# Usage: make_deb_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
. "$(dirname "$0")/../support/man_references.sh"
source_dir=$1 build=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A missing tool is named with the package that brings it.
mkdir "$work/path"
for f in /usr/bin/* /bin/*; do
	[ "$(basename "$f")" = dpkg-shlibdeps ] || ln -sf "$f" "$work/path/"
done
out=$(PATH=$work/path "$source_dir/linux_platform/package/make-deb" "$build" "$version" "$work" 2>&1) &&
	fail "make-deb without dpkg-shlibdeps made $out"
[ "$out" = "make-deb: dpkg-shlibdeps not found: install the Debian package dpkg-dev" ] ||
	fail "make-deb without dpkg-shlibdeps said: $out"

deb=$("$source_dir/linux_platform/package/make-deb" "$build" "$version" "$work")
[ "$(basename "$deb")" = "handset-diag-linux_${version}_amd64.deb" ] || fail "package named $deb"

expected='./usr/bin/roamkick -> ../lib/handset-diag-linux/bin/roamkick
./usr/bin/streamcheck -> ../lib/handset-diag-linux/bin/streamcheck
./usr/bin/surveyrep -> ../lib/handset-diag-linux/bin/surveyrep
./usr/lib/handset-diag-linux/bin/roamkick
./usr/lib/handset-diag-linux/bin/streamcheck
./usr/lib/handset-diag-linux/bin/surveyrep
./usr/lib/handset-diag-linux/lib/libhalyx.so
./usr/lib/handset-diag-linux/lib/libmoriba.so
./usr/share/doc/handset-diag-linux/changelog.gz
./usr/share/doc/handset-diag-linux/copyright
./usr/share/lintian/overrides/handset-diag-linux
./usr/share/man/man1/roamkick.1.gz
./usr/share/man/man1/streamcheck.1.gz
./usr/share/man/man1/surveyrep.1.gz
./usr/share/man/man7/platform-linux.7.gz'
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | sort)
[ "$files" = "$expected" ] || fail "the package holds:
$files"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { exit 1 }' || fail "files not owned by root"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in 'libc6 (>= 2.34)' libnl-3-200 libnl-genl-3-200; do
	case ", $depends," in *", $lib"[\ ,]*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done

if command -v lintian >/dev/null; then
	verdict=$(lintian --pedantic -I "$deb" 2>&1 | grep -v 'running with root privileges' || true)
	[ -z "$verdict" ] || fail "lintian: $verdict"
else
	echo "lintian not installed (scripts/install-deps all): its verdict not checked"
fi

dpkg-deb -x "$deb" "$work/root"

# surveyrep(1) names the variable and the library's page.
man=$work/root/usr/share/man
for want in 'Ev PLATFORM_WLAN_INTERFACE' 'Xr platform-linux 7'; do
	zcat "$man/man1/surveyrep.1.gz" | grep -q "$want" || fail "surveyrep(1) lacks $want"
done
# Every page that the pages name is in the package, and the programs' pages speak of the laptop.
if command -v mandoc >/dev/null; then
	mkdir "$work/pages"
	for p in "$man"/man*/*.gz; do zcat "$p" >"$work/pages/$(basename "$p" .gz)"; done
	lint=$(mandoc -T lint -W warning "$work/pages"/* 2>&1 || true)
	[ -z "$lint" ] || fail "mandoc: $lint"
	missing=$(LC_ALL=C comm -13 <(man_pages "$work/pages"/*) <(man_references "$work/pages"/*) | tr '\n' ' ')
	[ -z "$missing" ] || fail "the pages name pages that the package lacks: $missing"
	for page in surveyrep streamcheck; do
		words=$(mandoc -T ascii "$work/pages/$page.1" | col -b | grep -io 'handset\|tiwlan0' || true)
		[ -z "$words" ] || fail "$page(1) of the laptop package speaks of: $(echo $words)"
	done
else
	echo "mandoc not installed (scripts/install-deps all): the pages' text not checked"
fi
# A survey that does not start ends with status 1.
status=0
out=$(unshare -rn env -u LD_LIBRARY_PATH -u PLATFORM_WLAN_INTERFACE \
	"$work/root/usr/bin/surveyrep" -c 1 2>&1) || status=$?
[ "$status" = 1 ] || fail "surveyrep ended with $status"
want='libhalyx: no wireless interface in station mode: this host needs a Wi-Fi interface (iw dev lists them), or name one in PLATFORM_WLAN_INTERFACE
SiteSurvey unable to start properly -19'
[ "$out" = "$want" ] || fail "surveyrep from the package printed:
$out"
# The packaged roamkick is the Linux host's: without Wi-Fi it says why, and the pass is not connected.
status=0
out=$(unshare -rn env -u LD_LIBRARY_PATH -u PLATFORM_WLAN_INTERFACE \
	"$work/root/usr/bin/roamkick" 2>"$work/roamkick.err") || status=$?
[ "$status" = 0 ] || fail "roamkick ended with $status"
[ "$out" = "Invoking Adapter Init 
1/1  Not invoking trigger, not connected..." ] || fail "roamkick from the package printed:
$out"
grep -q '^roamkick: no wireless interface in station mode' "$work/roamkick.err" ||
	fail "roamkick from the package said on standard error: $(cat "$work/roamkick.err")"
zcat "$work/root/usr/share/man/man1/roamkick.1.gz" | grep -q PLATFORM_WPA_CTRL_DIR ||
	fail "the package's roamkick(1) is not the Linux host's page"
echo "linux package: $(basename "$deb") holds what it should"
