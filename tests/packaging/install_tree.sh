#!/usr/bin/env bash
# `cmake --install` into a scratch prefix lays out what a package needs, and
# the installed programs find their files there: the desktop entry runs the
# installed sample report, its icon is there in every size, the manual pages
# are where man looks, and vellorum started in a folder without a photo file
# names the installed sample folder and how to run it.
#   install_tree.sh BUILD_DIR WORK_DIR
set -uo pipefail
build=$1 work=$2
status=0
fail() { echo "FAIL: $*"; status=1; }
rm -rf "$work" && mkdir -p "$work/empty"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

for f in bin/vellorum bin/vlt share/vellorum/report.vlt share/vellorum/amu-liz.mod \
         share/man/man6/vellorum.6* share/man/man1/vlt.1* share/applications/vellorum.desktop; do
  compgen -G "$prefix/$f" >/dev/null || fail "not installed: $f"
done
for size in 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/vellorum.png
  [ -f "$icon" ] || { fail "no ${size}x${size} icon"; continue; }
  # PNG signature, then IHDR: width and height, 8-bit RGBA (colour type 6).
  header=$(od -An -tx1 -j16 -N10 "$icon" | tr -d ' \n')
  printf -v want '%08x%08x0806' "$size" "$size"
  [ "$header" = "$want" ] || fail "${size}x${size} icon: IHDR $header, want $want (8-bit RGBA)"
done

desktop=$prefix/share/applications/vellorum.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = "vellorum -C $prefix/share/vellorum" ] || fail "desktop entry runs '$exec_line'"
grep -qx 'Icon=vellorum' "$desktop" || fail "desktop entry names no icon 'vellorum'"
grep -qE '^Categories=(.*;)?Game;' "$desktop" || fail "desktop entry is not in the Game category"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi

# The hint, from the installed copy, in a folder without report.vlt.
hint=$(cd "$work/empty" && "$prefix/bin/vellorum" --headless --max-frames 1 2>&1 >/dev/null | head -1)
case "$hint" in
  *"$prefix/share/vellorum"*"vellorum -C $prefix/share/vellorum"*) ;;
  *) fail "no hint at the installed sample report: '$hint'" ;;
esac
"$prefix/bin/vlt" check "$prefix/share/vellorum/report.vlt" || fail "the installed sample report does not pass vlt check"
# The web player, where make web has built it: vlt web from the installed
# tree alone, with the sample's tune when given none.
if [ -f "$build/web/index.html" ]; then
  [ -f "$prefix/share/vellorum/web/index.html" ] || fail "the web player is not installed"
  (cd "$work/empty" && "$prefix/bin/vlt" web -q "$prefix/share/vellorum/report.vlt" -o "$work/site") ||
    fail "the installed vlt web does not publish"
  [ -f "$work/site/report.json" ] && [ -f "$work/site/amu-liz.mod" ] && [ -f "$work/site/vellorum.wasm.gz" ] ||
    fail "the installed vlt web left no report.json, module or program"
fi
MANPATH=$prefix/share/man man -w vellorum >/dev/null 2>&1 || ! command -v man >/dev/null || fail "man does not find vellorum(6) in the installed tree"

[ $status -eq 0 ] && echo "install tree: complete, hint and desktop entry point at $prefix/share/vellorum"
exit $status
