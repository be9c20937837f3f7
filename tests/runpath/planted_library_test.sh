#!/bin/sh
# No RUNPATH or RPATH entry of a built or installed program or library is empty (an empty entry
# makes the loader search the working directory), and the programs, built and installed, run
# from a folder of planted libraries under the names they need without loading any of them.
# Usage: planted_library_test.sh BUILD_DIR PLANTED_LIBRARY [EMULATOR...]
set -eu
build=$1
planted=$2
shift 2
emulator=$*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/install" >/dev/null

# Every ELF file of the build tree and the installed tree.
find "$build" "$work/install" -path '*/CMakeFiles' -prune -o -type f -print |
	while read -r f; do
		[ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
		readelf -d "$f" 2>/dev/null | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]$/\1/p' |
			while read -r path; do
				case ":$path:" in
				*::*) echo "$f: empty entry in [$path]" ;;
				esac
			done
	done >"$work/empty"
if [ -s "$work/empty" ]; then
	cat "$work/empty"
	exit 1
fi

plant=$work/plant
mkdir -p "$plant/var-log"
for name in libc.so.6 libm.so.6 libgcc_s.so.1 libstdc++.so.6 libpthread.so.0 libdl.so.2 \
	libhalyx.so libmoriba.so; do
	cp "$planted" "$plant/$name"
done

cd "$plant"
for dir in "$build" "$work/install"; do
	for program in roamkick/roamkick streamcheck/streamcheck surveyrep/surveyrep; do
		[ "$dir" = "$build" ] || program=bin/${program#*/}
		# roamkick: one pass, no driver here; streamcheck: the usage line; surveyrep: one
		# listing and its report, in a /var/log of its own.
		case $program in
		*roamkick) args=0 ;;
		*streamcheck) args= ;;
		*surveyrep) args="-c 1" ;;
		esac
		# shellcheck disable=SC2086 # the emulator's and the program's words
		if ! unshare -rm sh -c 'mount --bind var-log /var/log && exec "$@"' sh \
			$emulator "$dir/$program" $args >"$work/out" 2>&1; then
			echo "$dir/$program failed beside planted libraries:"
			cat "$work/out"
			exit 1
		fi
		if [ -e planted-loaded ]; then
			echo "$dir/$program loaded a library from the working directory"
			exit 1
		fi
	done
done
echo "RUNPATH: no empty entries; nothing loaded from the working directory"
