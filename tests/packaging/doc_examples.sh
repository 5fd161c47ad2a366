#!/usr/bin/env bash
# Every example in the README and the manual pages, taken from the documents
# themselves so that the two cannot drift apart, is run as written and does
# what its words say:
#   - each block of commands ends with status 0;
#   - each shot:NAME is written, and a name that says what it shows shows it
#     (slide or photo: the 320x240 photo screen; menu, credits, text or page:
#     the 640x480 mode 12h screen);
#   - --frames DIR holds --max-frames N frames, --wav FILE holds sound, and
#     a photo file that vlt pack writes passes vlt check;
#   - no run complains of a missing or unusable file.
# README blocks are the fenced ones without a language or marked sh; a block
# marked otherwise (text, for a file's contents) is not run. Manual page
# blocks are the .nf/.fi displays under EXAMPLES; one that starts with a
# "# FILE" line gives files' contents, which are written where the reader is.
# The blocks of one document run one after another as a reader would type
# them, in one folder. Lines running make are the build and test themselves
# and are left out. The examples run in a scratch folder: /usr/share/vellorum
# is the built sample, /tmp and ~ are folders of the scratch (~ holding
# camera pictures), and a window run becomes a short headless one (no
# display).
#   doc_examples.sh SOURCE_DIR VELLORUM VLT SAMPLE_DIR
set -uo pipefail
src=$(realpath "$1") vellorum=$(realpath "$2") vlt=$(realpath "$3") sample=$(realpath "$4")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# --- The world the examples run in -------------------------------------------
mkdir -p "$scratch/bin" "$scratch/share" "$scratch/checkout/build/tools/vlt"
cp -r "$sample" "$scratch/share/vellorum"
complaints=$scratch/complaints
cat >"$scratch/bin/vellorum" <<EOF
#!/usr/bin/env bash
# The examples' vellorum: a window run becomes a short headless one, and a
# run that --max-frames ends has done what was asked.
args=("\$@") limited=0 headless=0
for a in "\$@"; do
  case \$a in --headless) headless=1 ;; --max-frames) limited=1 ;; esac
done
if [ \$headless = 0 ]; then args=(--headless --max-frames 120 "\${args[@]}"); limited=1; fi
"$vellorum" "\${args[@]}" 2> >(tee -a "$complaints" >&2)
s=\$?
[ \$s = 3 ] && [ \$limited = 1 ] && s=0
exit \$s
EOF
chmod +x "$scratch/bin/vellorum"
# The examples' python3: a web server started in a folder is not left
# running; it is checked to have a published report to serve.
real_python=$(command -v python3)
cat >"$scratch/bin/python3" <<EOF
#!/usr/bin/env bash
if [ "\${1:-}" = -m ] && [ "\${2:-}" = http.server ]; then
  [ -f index.html ] && [ -f report.json ] && [ -f vellorum.wasm.gz ] && exit 0
  echo "python3 -m http.server: \$(pwd) holds no published report" >&2
  exit 1
fi
exec "$real_python" "\$@"
EOF
chmod +x "$scratch/bin/python3"
# vlt web needs the web player, which only make web builds.
have_player=0
[ -f "$(dirname "$vlt")/../../web/index.html" ] && have_player=1
ln -s "$vlt" "$scratch/bin/vlt"
ln -s "$scratch/bin/vellorum" "$scratch/checkout/build/vellorum"
ln -s "$scratch/share/vellorum" "$scratch/checkout/build/sample"
ln -s "$vlt" "$scratch/checkout/build/tools/vlt/vlt"

# Camera pictures for the examples that start from ~/party/*.jpg or
# ~/Pictures/*.jpg.
home=$scratch/home
mkdir -p "$home/party" "$home/Pictures"
have_jpegs=0
if command -v convert >/dev/null; then
  "$vlt" unpack "$sample/report.vlt" "$scratch/unpacked" >/dev/null &&
    for png in "$scratch"/unpacked/*.png; do
      convert "$png" "$home/party/$(basename "$png" .png).jpg" || break
    done &&
    for n in 1 2 3; do convert "$scratch/unpacked/0$n.png" "$home/Pictures/beach0$n.jpg" || break; done &&
    have_jpegs=1
fi

# --- The examples ---------------------------------------------------------------
# Each block goes to a file of its own, in the order of its document.
blocks=$scratch/blocks
mkdir -p "$blocks"
awk -v out="$blocks/readme" '
  /^```/ {
    if (!inside) { inside = 1; run = ($0 ~ /^```(sh)?[[:space:]]*$/); n++; next }
    inside = 0; next
  }
  inside && run { print > sprintf("%s-%02d.sh", out, n) }
' "$src/README.md"
for page in "$src/man/vellorum.6" "$src/man/vlt.1"; do
  awk -v out="$blocks/$(basename "$page")" '
    /^\.SH/ { examples = ($0 ~ /^\.SH EXAMPLES/); next }
    examples && /^\.nf/ { inside = 1; n++; next }
    examples && /^\.fi/ { inside = 0; next }
    inside { print > sprintf("%s-%02d.sh", out, n) }
  ' "$page"
done

# A block that starts with "# FILE" lines gives the contents of files: each
# goes into the folder the reader is in by then, and a text its menu names
# "of your own" gets a few lines of ours.
write_contents() { # BLOCK FOLDER
  awk -v dir="$2" '/^# [A-Za-z0-9_.\/-]+$/ { file = dir "/" $2; printf "" > file; next }
                   file { print >> file }' "$1"
  [ -f "$2/menu.txt" ] || return 0
  for text in $(grep -oE '\| *text +[^ ]+' "$2/menu.txt" | awk '{ print $NF }'); do
    mkdir -p "$2/texts"
    [ -f "$2/texts/$text" ] || printf 'A day by the sea.\nWe came back brown.\n' >"$2/texts/$text"
  done
}

ran=0 page=
for block in "$blocks"/*.sh; do
  name=$(basename "$block" .sh)
  # A document is read in one terminal: its blocks share the folder the
  # reader is in, and /tmp.
  if [ "${name%-*}" != "$page" ]; then
    page=${name%-*}
    tmp=$scratch/tmp/$page here=$scratch/work/$page
    mkdir -p "$tmp" "$here"
    cp "$sample/report.vlt" "$here/"
    [ "$page" = readme ] && here=$scratch/checkout
  fi
  # Roff escapes to plain text; an escape not known here would reach the
  # shell as written and is a fault of the page or of this list.
  sed -i -e 's/\\-/-/g' -e 's/\\(aq/'"'"'/g' -e 's/\\(dq/"/g' -e 's/\\e/\\/g' -e 's/\\(ti/~/g' "$block"
  grep -q '\\[(&]' "$block" && fail "$name: a roff escape this test does not know: $(grep '\\[(&]' "$block")"
  if grep -qE '^# [A-Za-z0-9_./-]+$' <(grep -m1 . "$block"); then
    write_contents "$block" "$here"
    continue
  fi
  sed -i -e '/^[[:space:]]*make\( \|$\)/d' -e '/^[[:space:]]*sudo /d' "$block"
  text=$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$block")
  grep -q '[^[:space:]]' <<<"$text" || continue
  if grep -qE '[~]/(party|Pictures)/' <<<"$text" && [ $have_jpegs = 0 ]; then
    echo "SKIP: $name: ImageMagick's convert is missing, so there are no camera pictures"
    continue
  fi
  if grep -qE '(^|[;&|] *)vlt web ' <<<"$text" && [ $have_player = 0 ]; then
    echo "SKIP: $name: no web player in the build (make web)"
    continue
  fi
  ran=$((ran + 1))
  text=${text//\/tmp/$tmp}
  text=${text//\/usr\/share\/vellorum/$scratch/share/vellorum}
  : >"$complaints"
  cd "$here" || exit 1
  out=$(HOME=$home PATH="$scratch/bin:$PATH" timeout 120 \
    bash -e -o pipefail -c "$text"$'\n'"pwd >'$scratch/where'" 2>&1)
  s=$?
  cd "$scratch" || exit 1
  [ $s -eq 0 ] || { fail "$name ended with status $s:"; echo "$text"; echo "$out" | tail -5; continue; }
  here=$(cat "$scratch/where")
  if grep -Ei 'cannot|no report|not a MOD|unknown|error' "$complaints" >/dev/null; then
    fail "$name: $(grep -Ei 'cannot|no report|not a MOD|unknown|error' "$complaints" | head -3)"
  fi

  for shot in $(grep -oE 'shot:[A-Za-z0-9_.-]+' <<<"$text" | sed 's/^shot://'); do
    file=$(find "$scratch/checkout" "$here" "$tmp" -name "$shot.png" -newer "$block" | head -1)
    [ -n "$file" ] || { fail "$name: shot:$shot wrote no $shot.png"; continue; }
    size=$(od -An -tu1 -j16 -N8 "$file" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }')
    want=
    case $shot in
      *slide* | *photo*) want=320x240 ;;
      *menu* | *credits* | *text* | *page*) want=640x480 ;;
    esac
    [ -z "$want" ] || [ "$size" = "$want" ] ||
      fail "$name: $shot.png is $size, not the $want of the screen its name says"
  done
  frames=$(grep -oE -- '--frames [^ ]+' <<<"$text" | awk '{ print $2 }')
  limit=$(grep -oE -- '--max-frames [0-9]+' <<<"$text" | awk '{ print $2 }')
  if [ -n "$frames" ] && [ -n "$limit" ]; then
    count=$(find "$frames" -name '*.png' | wc -l)
    [ "$count" -eq "$limit" ] || fail "$name: $count frames in $frames, not $limit"
  fi
  for wav in $(grep -oE -- '--wav [^ ]+' <<<"$text" | awk '{ print $2 }'); do
    [ "$(stat -c %s "$wav" 2>/dev/null || echo 0)" -gt 44 ] || fail "$name: no sound in $wav"
  done
  for packed in $(grep -oE -- 'vlt pack .* -o [^ ]+' <<<"$text" | awk '{ print $NF }'); do
    packed=${packed/#\~/$home}
    [[ $packed == /* ]] || packed=$here/$packed
    "$vlt" check "$packed" >/dev/null || fail "$name: vlt check refuses $packed"
  done
done

[ $ran -ge 4 ] || fail "only $ran example blocks found: are the documents still where this test reads them?"
[ $status -eq 0 ] && echo "documentation examples: $ran blocks ran and did what they say"
exit $status
