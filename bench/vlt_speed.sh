#!/usr/bin/env bash
# How long the sample photo file takes to render and a full 73-photo pack
# takes to run. Usage: bench/vlt_speed.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
photogen="$build/tools/photogen/photogen"
vlt="$build/tools/vlt/vlt"
for tool in "$photogen" "$vlt"; do
  [ -x "$tool" ] || { echo "vlt_speed: $tool not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); awk -v a="$start" -v b="$end" 'BEGIN{printf "%.2f", b-a}'; }

echo "processors: $(nproc)"
echo "photogen, 73 photos:              $(seconds "$photogen" "$work/report.vlt") s"
"$vlt" unpack "$work/report.vlt" "$work/unpacked"
echo "vlt pack, 73 unpacked records:    $(seconds "$vlt" pack -q "$work/unpacked" -o "$work/repacked.vlt") s"
cmp -s "$work/report.vlt" "$work/repacked.vlt" || { echo "vlt_speed: repack differs" >&2; exit 1; }
"$photogen" --preview "$work/true" $(seq 1 73)
echo "vlt pack, 73 true-colour photos:  $(seconds "$vlt" pack -q "$work/true" -o "$work/packed.vlt") s"
# Large photos: the 73 previews blown up to 4000x2500 JPEGs.
mkdir -p "$work/big"
for f in "$work"/true/0[1-8].png; do
  convert "$f" -resize 4000x2500 -quality 90 "$work/big/$(basename "${f%.png}").jpg" 2>/dev/null
done
echo "vlt pack, 8 photos of 4000x2500:  $(seconds "$vlt" pack -q "$work/big" -o "$work/big.vlt") s"
