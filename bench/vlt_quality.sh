#!/usr/bin/env bash
# Quality of `vlt pack` on real photographs: for each photo, the PSNR of the
# packed record (as the VGA shows it, 6-bit palette) against the 320x200
# scaled source, beside ImageMagick's 242-colour Floyd-Steinberg result on
# the same source. Fails when vlt falls behind on any photo.
# Usage: bench/vlt_quality.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
vlt="$build/tools/vlt/vlt"
[ -x "$vlt" ] || { echo "vlt_quality: $vlt not built" >&2; exit 1; }

# Photographs of landscapes, water, leaves, architecture and sky, shipped by
# Debian in the Plasma wallpaper set (93 MB), which the bench group of
# scripts/install-deps.sh installs.
pkg=plasma-workspace-wallpapers
if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
  echo "vlt_quality: needs the photographs of $pkg (scripts/install-deps.sh bench)" >&2; exit 1
fi
. "$(dirname "$0")/figures.bash"
photos=(BytheWater ColdRipple ColorfulCups DarkestHour EveningGlow FallenLeaf
        Grey Kite OneStandsOut Path Volna summer_1am)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
psnr() { { compare -metric PSNR "$1" "$2" null: 2>&1 || true; } | awk '{print $1}'; }

printf '%-14s %10s %10s %8s\n' photo vlt_dB im_dB diff
status=0
sum_vlt=0; sum_im=0; n=0; behind=0
for name in "${photos[@]}"; do
  dir=/usr/share/wallpapers/$name/contents/images
  src=$(ls "$dir"/1920x1200.* 2>/dev/null | head -1 || true)
  [ -n "$src" ] || src=$(ls -S "$dir"/* | head -1)
  scaled="$work/$name.png"
  convert "$src" -resize '320x200^' -gravity center -extent 320x200 +repage -strip \
    -define png:color-type=2 "$scaled"
  "$vlt" pack -q "$scaled" -o "$work/$name.vlt"
  rm -rf "$work/un"
  "$vlt" unpack "$work/$name.vlt" "$work/un"
  convert "$scaled" -dither FloydSteinberg -colors 242 "$work/$name.im.png"
  a=$(psnr "$scaled" "$work/un/01.png")
  b=$(psnr "$scaled" "$work/$name.im.png")
  d=$(awk -v a="$a" -v b="$b" 'BEGIN{printf "%+.2f", a-b}')
  printf '%-14s %10.2f %10.2f %8s\n' "$name" "$a" "$b" "$d"
  sum_vlt=$(awk -v s="$sum_vlt" -v a="$a" 'BEGIN{print s+a}')
  sum_im=$(awk -v s="$sum_im" -v b="$b" 'BEGIN{print s+b}')
  n=$((n + 1))
  if awk -v a="$a" -v b="$b" 'BEGIN{exit !(a < b)}'; then status=1; behind=$((behind + 1)); fi
done
awk -v a="$sum_vlt" -v b="$sum_im" -v n="$n" 'BEGIN{printf "%-14s %10.2f %10.2f %+8.2f\n", "mean", a/n, b/n, (a-b)/n}'
figure "vlt pack on $n photographs: mean PSNR" "$(awk -v a="$sum_vlt" -v n="$n" 'BEGIN{printf "%.2f", a/n}')" dB
figure "ImageMagick on the same: mean PSNR" "$(awk -v b="$sum_im" -v n="$n" 'BEGIN{printf "%.2f", b/n}')" dB
figure "photographs where vlt pack is behind ImageMagick" "$behind" "" "==" 0 || true
[ $status -eq 0 ] && echo "vlt_quality: vlt at least as good as ImageMagick on every photo" ||
  echo "vlt_quality: vlt behind ImageMagick on some photo"
exit $status
