#!/usr/bin/env bash
# Makes the README's pictures from the sample report with the headless host:
# the menu, a slide show, a text page (PNG, 1x) and an animated GIF of a
# mosaic transition, and the menu of a report of one's own (the README's
# summer example, with three of the sample's photos), all in docs/images/.
# Run it after changing anything that shows; the same build gives the same
# pictures.
#
#   scripts/screenshots.sh [BUILD_DIR]     (default: build)
#
# Needs ImageMagick's convert.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$root/docs/images
vellorum=$build/vellorum
sample=$build/sample
for f in "$vellorum" "$sample/report.vlt"; do
  [ -e "$f" ] || { echo "screenshots: $f is missing; build first" >&2; exit 1; }
done
command -v convert >/dev/null || { echo "screenshots: ImageMagick's convert is missing" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vellorum-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

run() { # KEYS [MORE OPTIONS]: a headless run of the sample report without music
  local keys=$1 status=0
  shift
  "$vellorum" --headless -C "${report:-$sample}" --keys "$keys" "$@" >/dev/null 2>"$work/stderr.txt" || status=$?
  # 3: the script ended while the program still runs, as these scripts do.
  [ $status -eq 0 ] || [ $status -eq 3 ] || { cat "$work/stderr.txt" >&2; exit 1; }
}

# Still pictures: the menu with its starting row, page one of the general
# report with the emblem turning behind it, and photo 53 from "Faces of Vorn".
# The waits let each fade finish.
run "Enter wait:120 shot:menu
     Down Down Enter wait:240 shot:textpage Esc wait:90
     Down Down Down Down Down Down Down Enter wait:150 Equals wait:120 shot:slideshow" --shots "$work"
for name in menu textpage slideshow; do
  # At most 256 colours on any of these screens: a palette PNG is lossless.
  convert "$work/$name.png" -strip -define png:compression-level=9 "PNG8:$out/$name.png"
done

# The mosaic transition from photo 5 to 53 and back, every frame of the run,
# then the two transitions cut out by where the pictures change.
run "Enter wait:60 Down Down Down Down Down Down Down Down Down Enter wait:150
     Equals wait:110 Minus wait:110" --frames "$work/frames"
frames=("$work"/frames/*.png)
changes=()
for ((k = 1; k < ${#frames[@]}; k++)); do
  cmp -s "${frames[k - 1]}" "${frames[k]}" || changes+=("$k")
done
# The last two runs of changing frames are the two transitions.
runs=$(printf '%s\n' "${changes[@]}" | awk 'NR == 1 || $1 != p + 1 { if (NR > 1) print s, p; s = $1 } { p = $1 } END { print s, p }' | tail -2)
read -r a1 a2 b1 b2 <<<"$(echo $runs)"
[ -n "${b2:-}" ] && [ $((a2 - a1)) -ge 40 ] && [ $((b2 - b1)) -ge 40 ] ||
  { echo "screenshots: no two transitions found in the run ($runs)" >&2; exit 1; }
# Every third frame (the photo screen runs at 59.7 Hz: 5/100 s in a GIF is
# close to three frames), each photo held for a second and a half.
pick() { for ((k = $1; k <= $2; k += 3)); do echo "${frames[k]}"; done; }
mapfile -t first < <(pick "$a1" "$a2")
mapfile -t second < <(pick "$b1" "$b2")
convert -loop 0 \
  -delay 150 "${frames[a1 - 1]}" -delay 5 "${first[@]}" \
  -delay 150 "${frames[a2]}" -delay 5 "${second[@]}" \
  -dither None -layers Optimize "$out/mosaic.gif"

# A report of one's own: the summer example of the README, built by vlt from
# three of the sample's photos, its art and screens drawn from its index.
vlt=$build/tools/vlt/vlt
"$vlt" new "$work/summer" >/dev/null 2>&1
rm -r "$work"/summer/photos/* "$work/summer/console"
"$vlt" unpack "$sample/report.vlt" "$work/unpacked" >/dev/null 2>&1
cp "$work/unpacked/12.png" "$work/summer/photos/beach01.png"
cp "$work/unpacked/40.png" "$work/summer/photos/beach02.png"
cp "$work/unpacked/60.png" "$work/summer/photos/beach03.png"
cat >"$work/summer/index.txt" <<'INDEX'
title | Summer by the Sea
event | SUMMER
year | 2026
initials | AT
heading | Anna & Tom
credit | photographs by Anna and Tom, July 2026
colour | #8A4B2A
start | 3
INDEX
cat >"$work/summer/captions.txt" <<'CAPTIONS'
beach01.png | The first morning | Anna and the dog
beach02.png | Low tide |
beach03.png | The harbour at dusk |
CAPTIONS
cat >"$work/summer/menu.txt" <<'MENU'
       Summer by the Sea 2026

Pictures:    The Beach    | photos beach01.png beach02.png beach03.png
Texts:    How it went     | text diary.txt
MENU
rm -f "$work"/summer/texts/*
printf '  How it went\n\nWe went to the sea, and came back brown.\n' >"$work/summer/texts/diary.txt"
mkdir -p "$work/own"
"$vlt" build -q "$work/summer" -o "$work/own/report.vlt"
report=$work/own run "Enter wait:120 shot:own_menu" --shots "$work"
convert "$work/own_menu.png" -strip -define png:compression-level=9 "PNG8:$out/own_menu.png"

ls -l "$out"/menu.png "$out"/textpage.png "$out"/slideshow.png "$out"/mosaic.gif "$out"/own_menu.png | awk '{ print "screenshots:", $5, $9 }'
