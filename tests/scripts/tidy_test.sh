#!/usr/bin/env bash
# scripts/checks/tidy over a file of known faults, one of each kind the dialect forbids, and over
# the same file written in the dialect: every fault is reported once, at its place, and the
# written file passes. Skipped (77) where clang-tidy or clang-query is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
for tool in clang-tidy clang-query; do
	command -v "$tool" >/dev/null || { echo "skipped: no $tool (scripts/install-deps all)"; exit 77; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

cat >"$dir/faults.cpp" <<'CPP'
#include <string.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

typedef int Count;
const int LIMIT = 4;
enum { WIDTH = 8 };

int faults(double d, const char *text)
{
	const int LOCAL_LIMIT = 2;
	std::size_t n = std::strlen(text);
	std::uint32_t word = 0;
	return (int)d + int(n) + LIMIT + WIDTH + LOCAL_LIMIT + word;
}
CPP
cat >"$dir/dialect.cpp" <<'CPP'
#include <cstdlib>
#include <cstring>
#include <ios>
#include <string>

using Count = int;
constexpr int LIMIT = 4;
constexpr int WIDTH = 8;
enum Shape { ROUND, SQUARE };
const std::string NAME = std::string("x", 1);

int dialect(double d, const char *text)
{
	constexpr int LOCAL_LIMIT = 2;
	const size_t n = strlen(text);
	const std::streamsize width = static_cast<std::streamsize>(n); // C++'s own type
	return static_cast<int>(d) + static_cast<int>(width) + LIMIT + WIDTH + LOCAL_LIMIT + ROUND;
}
CPP

# database DIR FILE: a compile database of one file, laid out as CMake writes one.
database() {
	mkdir -p "$1"
	cat >"$1/compile_commands.json" <<JSON
[
{
  "directory": "$dir",
  "command": "c++ -std=c++17 -c $2",
  "file": "$2"
}
]
JSON
}
database "$dir/faults-build" "$dir/faults.cpp"
database "$dir/dialect-build" "$dir/dialect.cpp"

fail=0
got=$(scripts/checks/tidy --root "$dir" "$dir/faults-build" 2>&1) && {
	echo "tidy passed a file of faults" >&2
	fail=1
}
want="$dir/faults.cpp:1:10: error: inclusion of deprecated C++ header 'string.h'; consider using 'cstring' instead [modernize-deprecated-headers]
$dir/faults.cpp:7:1: error: use 'using' instead of 'typedef' [modernize-use-using]
$dir/faults.cpp:8:1: warning: named constant that is not constexpr [dialect]
$dir/faults.cpp:9:1: warning: anonymous enum: name its values as constexpr constants [dialect]
$dir/faults.cpp:13:2: warning: named constant that is not constexpr [dialect]
$dir/faults.cpp:14:2: warning: C library type qualified with std:: [dialect]
$dir/faults.cpp:14:18: warning: C library name qualified with std:: [dialect]
$dir/faults.cpp:15:2: warning: C library type qualified with std:: [dialect]
$dir/faults.cpp:16:9: error: C-style casts are discouraged; use static_cast [google-readability-casting]
$dir/faults.cpp:16:18: error: C-style casts are discouraged; use static_cast [google-readability-casting]
tidy: 10 findings against the dialect of CONTRIBUTING.md"
if [ "$got" != "$want" ]; then
	echo "tidy over the faults:" >&2
	diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2 || true
	fail=1
fi
if ! got=$(scripts/checks/tidy --root "$dir" "$dir/dialect-build" 2>&1) ||
	[ "$got" != "tidy: 1 files, nothing found" ]; then
	echo "tidy over the file in the dialect: $got" >&2
	fail=1
fi
[ "$fail" -eq 0 ] && echo "tidy: ok"
