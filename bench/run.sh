#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark executables, then the scripts
# bench/*.sh other than this one. Usage: bench/run.sh BUILD_DIR
set -uo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  # It needs a display: host_window.sh runs it under Xvfb.
  [ "$(basename "$b")" = bench_host_window_keys ] && continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true || status=1
done
for s in "$here"/*.sh; do
  [ "$(basename "$s")" = run.sh ] && continue
  echo "== $(basename "$s")"
  bash "$s" "$build" || status=1
done
exit $status
