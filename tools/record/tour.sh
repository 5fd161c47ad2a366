#!/usr/bin/env bash
# Prints the key script of a full tour of the report: music at port 220h,
# then every menu row from the top, each slide show photo by photo and each
# text page by page, and Esc at the end. The photo lists and the texts are
# read from the sources, so the tour follows them when they change.
#
#   tools/record/tour.sh [SOURCE_DIR] > tour.keys
#
# The holds are in frames (about 60 a second): long enough to look at each
# photo and page in a recording, short enough to keep it to a few minutes.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
tables=$src/data/tables.h
[ -r "$tables" ] || { echo "tour: cannot read $tables" >&2; exit 1; }

photo_hold=150 # after a photo key: the 49-frame transition, then the photo
first_hold=180 # after Enter: the menu fades out, the first photo resolves
page_hold=240  # a text page
menu_hold=60   # back in the menu: it is drawn and fades in
move_hold=20   # between menu moves

# The photo lists one behind the other, each with the menu row it belongs to
# ("28, 29, 30, 38, 0xFF,   // row 0"): "row count" lines.
lists=$(sed -n '/PhotoLists\[/,/};/p' "$tables" | awk '
  /\/\/ row [0-9]+/ {
    line = $0; sub(/\/\/.*/, "", line)
    n = gsub(/(0x[0-9A-Fa-f]+|[0-9]+)/, "&", line) - 1   # the entries before 0xFF
    row = $0; sub(/.*\/\/ row /, "", row); sub(/[^0-9].*/, "", row)
    print row, n
  }')
[ -n "$lists" ] || { echo "tour: no photo lists found in $tables" >&2; exit 1; }

# The text rows and their sources, in menu order.
declare -A text_of=([6]=credits.txt [7]=results.txt [8]=report.txt [9]=greetings.txt [10]=about.txt)

photos_in_row() { awk -v r="$1" '$1 == r { print $2; found = 1 } END { if (!found) print 0 }' <<<"$lists"; }

echo "# A full tour of the report, made by tools/record/tour.sh."
echo "wait:90 2 # the banner, then music with the card at port 220h"
echo "wait:$menu_hold"
# The menu starts on row 6; go to the top.
for _ in 1 2 3 4 5 6; do echo "Up wait:$move_hold"; done
for row in $(seq 0 24); do
  photos=$(photos_in_row "$row")
  if [ "$photos" -gt 0 ]; then
    echo "Enter wait:$first_hold # row $row: $photos photos"
    for _ in $(seq 2 "$photos"); do echo "Equals wait:$photo_hold"; done
    echo "Esc wait:$menu_hold"
  elif [ -n "${text_of[$row]:-}" ]; then
    lines=$(wc -l <"$src/data/texts/${text_of[$row]}")
    echo "Enter wait:$page_hold # row $row: ${text_of[$row]}, $lines lines"
    # 25 lines a page; Down turns the page while more lines follow.
    for _ in $(seq 1 $((lines / 25))); do echo "Down wait:$page_hold"; done
    echo "Esc wait:$menu_hold"
  fi
  [ "$row" -lt 24 ] && echo "Down wait:$move_hold"
done
echo "Esc # leave: the exit screen"
