#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark executables, then the scripts
# bench/*.sh other than this one; then a summary of every figure they gave,
# each against its target, and which fell short. The status is 1 when a
# figure fell short or a benchmark failed.
# Usage: bench/run.sh BUILD_DIR
set -uo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export BENCH_FIGURES="$work/figures.tsv"
: >"$BENCH_FIGURES"
failed=()
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  # It needs a display: host_window.sh runs it under Xvfb.
  [ "$name" = bench_host_window_keys ] && continue
  # It runs from soak.sh, in a sanitizer build.
  [ "$name" = bench_soak_driver ] && continue
  echo "== $name"
  "$b" --benchmark_counters_tabular=true --benchmark_out="$work/$name.json" --benchmark_out_format=json ||
    failed+=("$name (exit $?)")
  python3 "$here/gbench_figures.py" "$name" "$work/$name.json" >>"$BENCH_FIGURES"
done
for s in "$here"/*.sh; do
  name=$(basename "$s")
  [ "$name" = run.sh ] && continue
  echo "== $name"
  bash "$s" "$build" || failed+=("$name (exit $?)")
done

echo
echo "== summary"
awk -F'\t' '
  NR == FNR { if (length($1) > width) width = length($1); next }
  { n++; if ($4 != "") targeted++
    if ($6 == "short") short[++s] = sprintf("%s: %s %s, target %s %s", $1, $2, $3, $4, $5)
    target = $4 == "" ? "" : "(" $4 " " $5 ")"
    mark = $6 == "ok" ? "ok" : $6 == "short" ? "SHORT" : ""
    printf "  %-5s %-*s %12s %-14s %s\n", mark, width, $1, $2, $3, target }
  END {
    printf "%d figures, %d of them with a target: %d met, %d short\n", n, targeted, targeted - s, s
    for (i = 1; i <= s; i++) printf "  short: %s\n", short[i]
    exit s > 0 }' "$BENCH_FIGURES" "$BENCH_FIGURES"
status=$?
for f in "${failed[@]}"; do echo "  failed: $f"; done
[ ${#failed[@]} -eq 0 ] || status=1
exit $status
