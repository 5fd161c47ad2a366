#!/usr/bin/env bash
# Quality of `vlt pack` on real photographs: for each photo, the PSNR of the
# packed record (as the VGA shows it, 6-bit palette) against the 320x200
# scaled source, beside ImageMagick's 242-colour Floyd-Steinberg result on
# the same source. Fails when vlt falls behind on any photo. The last column
# is vlt's own scaling too: the photo packed at its full size, against
# ImageMagick's Lanczos scaling in linear light.
# Usage: bench/vlt_quality.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
vlt="$build/tools/vlt/vlt"
. "$(dirname "$0")/figures.bash"
needs vlt_quality "$vlt"

# Photographs of landscapes, water, leaves, architecture and sky, shipped by
# Debian in the Plasma wallpaper set (93 MB), which the bench group of
# scripts/install-deps.sh installs.
pkg=plasma-workspace-wallpapers
if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
  echo "vlt_quality: needs the photographs of $pkg (scripts/install-deps.sh bench)" >&2; exit 1
fi
photos=(BytheWater ColdRipple ColorfulCups DarkestHour EveningGlow FallenLeaf
        Grey Kite OneStandsOut Path Volna summer_1am)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One photo, packed alone: the warning about the short file is no news here.
pack() { "$vlt" pack -q "$1" -o "$2" 2>"$work/err" || { cat "$work/err" >&2; return 1; }; }
psnr() { { compare -metric PSNR "$1" "$2" null: 2>&1 || true; } | awk '{print $1}'; }

printf '%-14s %10s %10s %8s %10s\n' photo vlt_dB im_dB diff full_dB
status=0
sum_vlt=0; sum_im=0; sum_full=0; n=0; behind=0
for name in "${photos[@]}"; do
  dir=/usr/share/wallpapers/$name/contents/images
  src=$(ls "$dir"/1920x1200.* 2>/dev/null | head -1 || true)
  [ -n "$src" ] || src=$(ls -S "$dir"/* | head -1)
  scaled="$work/$name.png"
  convert "$src" -resize '320x200^' -gravity center -extent 320x200 +repage -strip \
    -define png:color-type=2 "$scaled"
  pack "$scaled" "$work/$name.vlt"
  rm -rf "$work/un"
  "$vlt" unpack "$work/$name.vlt" "$work/un"
  convert "$scaled" -dither FloydSteinberg -colors 242 "$work/$name.im.png"
  a=$(psnr "$scaled" "$work/un/01.png")
  b=$(psnr "$scaled" "$work/$name.im.png")
  d=$(awk -v a="$a" -v b="$b" 'BEGIN{printf "%+.2f", a-b}')
  convert "$src" -colorspace RGB -filter Lanczos -resize '320x200^' -gravity center \
    -extent 320x200 -colorspace sRGB +repage -strip -define png:color-type=2 "$work/$name.ref.png"
  pack "$src" "$work/$name.full.vlt"
  rm -rf "$work/un"
  "$vlt" unpack "$work/$name.full.vlt" "$work/un"
  f=$(psnr "$work/$name.ref.png" "$work/un/01.png")
  printf '%-14s %10.2f %10.2f %8s %10.2f\n' "$name" "$a" "$b" "$d" "$f"
  sum_full=$(awk -v s="$sum_full" -v f="$f" 'BEGIN{print s+f}')
  sum_vlt=$(awk -v s="$sum_vlt" -v a="$a" 'BEGIN{print s+a}')
  sum_im=$(awk -v s="$sum_im" -v b="$b" 'BEGIN{print s+b}')
  n=$((n + 1))
  if awk -v a="$a" -v b="$b" 'BEGIN{exit !(a < b)}'; then status=1; behind=$((behind + 1)); fi
done
awk -v a="$sum_vlt" -v b="$sum_im" -v f="$sum_full" -v n="$n" \
  'BEGIN{printf "%-14s %10.2f %10.2f %+8.2f %10.2f\n", "mean", a/n, b/n, (a-b)/n, f/n}'
figure "vlt pack on $n photographs: mean PSNR" "$(awk -v a="$sum_vlt" -v n="$n" 'BEGIN{printf "%.2f", a/n}')" dB
figure "ImageMagick on the same: mean PSNR" "$(awk -v b="$sum_im" -v n="$n" 'BEGIN{printf "%.2f", b/n}')" dB
figure "photographs where vlt pack is behind ImageMagick" "$behind" "" "==" 0 || true
figure "vlt pack of the same at full size, against ImageMagick's linear-light Lanczos: mean PSNR" \
  "$(awk -v f="$sum_full" -v n="$n" 'BEGIN{printf "%.2f", f/n}')" dB
[ $status -eq 0 ] && echo "vlt_quality: vlt at least as good as ImageMagick on every photo" ||
  echo "vlt_quality: vlt behind ImageMagick on some photo"
exit $status
