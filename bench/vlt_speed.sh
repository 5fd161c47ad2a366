#!/usr/bin/env bash
# How long the sample photo file takes to render and a full 73-photo pack
# takes to run. Usage: bench/vlt_speed.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
photogen="$build/generators/photogen/photogen"
vlt="$build/tools/vlt/vlt"
. "$(dirname "$0")/figures.bash"
needs vlt_speed "$photogen" "$vlt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Standard error is shown only when the command fails: the warning that 8
# photos are fewer than the menu needs is no news here.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN{printf "%.2f", b-a}'
}
# Says a figure both ways: a line here and one for the summary.
timed() { local what=$1 t; shift; t=$(seconds "$@"); printf '%-33s %s s\n' "$what:" "$t"; figure "$what" "$t" s; }

echo "processors: $(nproc)"
timed "photogen, 73 photos" "$photogen" "$work/report.vlt"
"$vlt" unpack "$work/report.vlt" "$work/unpacked"
timed "vlt pack, 73 unpacked records" "$vlt" pack -q "$work/unpacked" -o "$work/repacked.vlt"
cmp -s "$work/report.vlt" "$work/repacked.vlt" || { echo "vlt_speed: repack differs" >&2; exit 1; }
"$photogen" --preview "$work/true" $(seq 1 73)
timed "vlt pack, 73 true-colour photos" "$vlt" pack -q "$work/true" -o "$work/packed.vlt"
# Large photos: the 73 previews blown up to 4000x2500 JPEGs.
mkdir -p "$work/big"
for f in "$work"/true/0[1-8].png; do
  convert "$f" -resize 4000x2500 -quality 90 "$work/big/$(basename "${f%.png}").jpg" 2>/dev/null
done
timed "vlt pack, 8 photos of 4000x2500" "$vlt" pack -q "$work/big" -o "$work/big.vlt"
