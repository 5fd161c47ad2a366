#!/usr/bin/env bash
# Peak memory of `vlt pack` on very large pictures (/usr/bin/time -v):
# a 600 KB PNG of 14000x14000, the largest picture vlt takes (300
# megapixels), one of each per processor at the default job count, and 73
# JPEGs of 4000x2500. Fails when a pack of huge PNGs at the default job
# count needs more than 2 GB, or when a picture just past the limit is not
# refused.
# Usage: bench/vlt_memory.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
vlt="$build/tools/vlt/vlt"
photogen="$build/generators/photogen/photogen"
. "$here/figures.bash"
needs vlt_memory "$vlt" "$photogen"
[ -x /usr/bin/time ] || { echo "vlt_memory: needs GNU time (apt-get install time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "SECONDS PEAK_MB" of one run of the command.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2; return 1; }
  awk '{printf "%.2f s, peak %d MB", $1, $2 / 1024}' "$work/time"
}
peak_mb() { awk '{print int($2 / 1024)}' "$work/time"; }
seconds() { awk '{print $1}' "$work/time"; }
# One pack: its line here and its two figures for the summary.
pack() {
  local what=$1; shift
  echo "$what: $(measure "$vlt" pack -q "$@" -o "$work/out.vlt")"
  figure "$what" "$(seconds)" s
  figure "$what: peak memory" "$(peak_mb)" MB "${limit[@]}" || true # checked below
}

python3 "$here/big_png.py" 14000 14000 "$work/huge.png"
python3 "$here/big_png.py" 17320 17320 "$work/largest.png"
python3 "$here/big_png.py" 17321 17321 "$work/too_large.png"
mkdir -p "$work/many"
mkdir -p "$work/many_largest"
for i in $(seq -w 1 "$(nproc)"); do
  ln "$work/huge.png" "$work/many/$i.png"
  ln "$work/largest.png" "$work/many_largest/$i.png"
done
"$photogen" --preview "$work/true" $(seq 1 73)
mkdir -p "$work/jpeg"
for f in "$work"/true/*.png; do
  convert "$f" -resize 4000x2500 -quality 90 "$work/jpeg/$(basename "${f%.png}").jpg"
done

echo "processors: $(nproc)"
limit=()
pack "vlt pack, one PNG of 14000x14000 ($(($(stat -c %s "$work/huge.png") / 1024)) KB)" "$work/huge.png"
pack "vlt pack, the largest picture, 17320x17320 (300 megapixels)" "$work/largest.png"
limit=("<=" 2048)
pack "vlt pack, $(nproc) PNGs of 14000x14000 at the default job count" "$work/many"
many=$(peak_mb)
pack "vlt pack, $(nproc) of the largest picture at the default job count" "$work/many_largest"
many=$((many > $(peak_mb) ? many : $(peak_mb)))
limit=()
pack "vlt pack, 73 JPEGs of 4000x2500 at the default job count" "$work/jpeg"
if "$vlt" pack -q "$work/too_large.png" -o "$work/out.vlt" 2>"$work/err"; then
  echo "vlt_memory: a picture of 17321x17321 was packed" >&2; exit 1
fi
echo "vlt pack, 17321x17321: $(cat "$work/err")"
[ "$many" -le 2048 ] || { echo "vlt_memory: $many MB for the huge PNGs, more than 2 GB" >&2; exit 1; }
