#!/usr/bin/env bash
# Runs the streamcheck benchmarks in a network namespace of their own.
# Usage: bench/streamcheck/run.sh [build-dir] [datagrams] [receiver|sender]
set -euo pipefail
build=${1:-build/host}
exec "$build/bench/streamcheck/streamcheck_bench" "$build/streamcheck/streamcheck" "${@:2}"
