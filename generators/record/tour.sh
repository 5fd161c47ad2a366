#!/usr/bin/env bash
# Prints the key script of a full tour of the report: music at port 220h,
# then every menu row from the top, each slide show photo by photo and each
# text page by page, and Esc at the end. The rows, their photo lists and the
# texts are read from the sample report's folder (data/menu.txt and
# data/texts/), so the tour follows them when they change.
#
#   generators/record/tour.sh [SOURCE_DIR] > tour.keys
#
# The holds are in frames (about 60 a second): long enough to look at each
# photo and page in a recording, short enough to keep it to a few minutes.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
menu=$src/data/menu.txt
[ -r "$menu" ] || { echo "tour: cannot read $menu" >&2; exit 1; }
# The row the menu starts on: index.txt's start (from 1), else the first
# row that opens something.
start=$(sed -n 's/^start *| *\([0-9][0-9]*\) *$/\1/p' "$src/data/index.txt")
if [ -n "$start" ]; then
  first_row=$((start - 1))
else
  first_row=$(awk '/^#/ { next } { if (index($0, "|")) { print n; exit } n++ }' "$menu")
fi
[ -n "$first_row" ] || { echo "tour: no row to start on in $menu" >&2; exit 1; }

photo_hold=150 # after a photo key: the 49-frame transition, then the photo
first_hold=180 # after Enter: the menu fades out, the first photo resolves
page_hold=240  # a text page
menu_hold=60   # back in the menu: it is drawn and fades in
move_hold=20   # between menu moves

# One line a menu row, top first: "photos N", "text FILE" or "none". Comment
# lines are no rows; an empty line is an empty row.
rows=$(awk '
  /^#/ { next }
  {
    action = "none"
    if (index($0, "|")) {
      split(substr($0, index($0, "|") + 1), word, " ")
      if (word[1] == "photos") { n = 0; for (i = 2; i in word; i++) n++; action = "photos " n }
      else if (word[1] == "text") action = "text " word[2]
    }
    print action
  }' "$menu")
[ -n "$rows" ] || { echo "tour: no menu rows in $menu" >&2; exit 1; }
count=$(wc -l <<<"$rows")

echo "# A full tour of the report, made by generators/record/tour.sh."
echo "wait:90 2 # the banner, then music with the card at port 220h"
echo "wait:$menu_hold"
# From the row the menu starts on to the top.
for _ in $(seq 1 "$first_row"); do echo "Up wait:$move_hold"; done
row=0
while read -r kind what; do
  if [ "$kind" = photos ] && [ "$what" -gt 0 ]; then
    echo "Enter wait:$first_hold # row $row: $what photos"
    for _ in $(seq 2 "$what"); do echo "Equals wait:$photo_hold"; done
    echo "Esc wait:$menu_hold"
  elif [ "$kind" = text ]; then
    lines=$(wc -l <"$src/data/texts/$what")
    echo "Enter wait:$page_hold # row $row: $what, $lines lines"
    # 25 lines a page; Down turns the page while more lines follow.
    for _ in $(seq 1 $((lines / 25))); do echo "Down wait:$page_hold"; done
    echo "Esc wait:$menu_hold"
  fi
  row=$((row + 1))
  [ "$row" -lt "$count" ] && echo "Down wait:$move_hold"
done <<<"$rows"
echo "Esc # leave: the exit screen"
