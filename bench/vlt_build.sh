#!/usr/bin/env bash
# `vlt build` of a 73-photo report folder from JPEGs against `vlt pack` of the
# same JPEGs, side by side in one run (best of three each, taken in turn so
# that both see the same machine). The build reads and checks the folder's
# menu, captions, texts and pictures and writes the data chunk on top of the
# packing; it must stay within 1.5x of the pack. The folder leaves its menu
# background, text banner and console screens to be drawn from its index;
# the same folder with them supplied (as vlt unpack writes them) is built
# too, and drawing must keep the build within 1.3x of that.
# Usage: bench/vlt_build.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
photogen="$build/generators/photogen/photogen"
vlt="$build/tools/vlt/vlt"
. "$(dirname "$0")/figures.bash"
needs vlt_build "$photogen" "$vlt"
command -v convert >/dev/null || { echo "vlt_build: ImageMagick's convert missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); awk -v a="$start" -v b="$end" 'BEGIN{printf "%.3f", b-a}'; }

# 73 camera-sized JPEGs, and the sample folder with them in place of its photos.
"$photogen" --preview "$work/true" $(seq 1 73)
mkdir -p "$work/jpeg"
for f in "$work"/true/*.png; do
  convert "$f" -resize 1600x1000 -quality 90 "$work/jpeg/$(basename "${f%.png}").jpg"
done
"$vlt" new "$work/folder" 2>/dev/null
rm "$work"/folder/photos/*
cp "$work"/jpeg/*.jpg "$work/folder/photos/"
sed -i -E 's/^([0-9][0-9])\.png /\1.jpg /' "$work/folder/captions.txt"
sed -i -E 's/([0-9][0-9])\.png/\1.jpg/g' "$work/folder/menu.txt" "$work/folder/index.txt"
rm -rf "$work/folder/art/menu_background.png" "$work/folder/art/text_banner.png" "$work/folder/console"

# The same folder with the art and screens it drew supplied.
"$vlt" build -q "$work/folder" -o "$work/drawn.vlt"
"$vlt" unpack "$work/drawn.vlt" "$work/unpacked" >/dev/null
cp -r "$work/folder" "$work/supplied"
mkdir -p "$work/supplied/art" "$work/supplied/console"
cp "$work"/unpacked/art/menu_background.png "$work"/unpacked/art/text_banner.png "$work/supplied/art/"
cp "$work"/unpacked/console/*.txt "$work/supplied/console/"

best_pack=999 best_build=999 best_supplied=999
for _ in 1 2 3; do
  p=$(seconds "$vlt" pack -q "$work/jpeg" -o "$work/packed.vlt")
  b=$(seconds "$vlt" build -q "$work/folder" -o "$work/built.vlt")
  a=$(seconds "$vlt" build -q "$work/supplied" -o "$work/supplied.vlt")
  best_pack=$(awk -v a="$best_pack" -v b="$p" 'BEGIN{print (b<a)?b:a}')
  best_build=$(awk -v a="$best_build" -v b="$b" 'BEGIN{print (b<a)?b:a}')
  best_supplied=$(awk -v a="$best_supplied" -v b="$a" 'BEGIN{print (b<a)?b:a}')
done
cmp -s "$work/built.vlt" "$work/supplied.vlt" || { echo "vlt_build: the folder with its drawn art supplied builds into other bytes" >&2; exit 1; }
# vlt pack writes the records alone; the build puts its data chunk behind them.
records=$(stat -c %s "$work/packed.vlt")
cmp -s -n "$records" "$work/packed.vlt" "$work/built.vlt" || { echo "vlt_build: the build's photo records differ from the pack's" >&2; exit 1; }
ratio=$(awk -v b="$best_build" -v p="$best_pack" 'BEGIN{printf "%.2f", b/p}')
drawing=$(awk -v b="$best_build" -v a="$best_supplied" 'BEGIN{printf "%.2f", b/a}')
echo "processors: $(nproc)"
echo "vlt pack, 73 JPEGs of 1600x1000:          $best_pack s"
echo "vlt build, the same 73 in a report folder: $best_build s  (${ratio}x the pack; at most 1.50x)"
echo "vlt build, its art and screens supplied:   $best_supplied s  (drawn: ${drawing}x; at most 1.30x)"
figure "vlt pack of 73 JPEGs of 1600x1000" "$best_pack" s
figure "vlt build of the same in a report folder" "$best_build" s
figure "vlt build against vlt pack" "$ratio" "x the time" "<=" 1.5
figure "vlt build with its art supplied" "$best_supplied" s
figure "vlt build drawing its art against supplied art" "$drawing" "x the time" "<=" 1.3
