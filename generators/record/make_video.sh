#!/usr/bin/env bash
# `make video`: records the full tour of the sample report into
# BUILD/vellorum-tour.mp4, with the music, and says how long picture and
# sound run. Options after BUILD_DIR go to the recorder (record.sh --help),
# for instance --cfr for a constant 60 frames a second
# (make video VIDEOARGS=--cfr).
#
#   generators/record/make_video.sh BUILD_DIR [RECORDER_OPTION...]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift $(($# > 0 ? 1 : 0))
here=$(cd "$(dirname "$0")" && pwd)
out=$build/vellorum-tour.mp4
work=$build/vellorum-tour.work
for f in "$build/vellorum" "$build/sample/report.vlt" "$build/sample/amu-liz.mod"; do
  [ -e "$f" ] || { echo "make_video: $f is missing; build first" >&2; exit 1; }
done
command -v ffmpeg >/dev/null || { echo "make_video: ffmpeg is missing (scripts/install-deps.sh video)" >&2; exit 1; }

bash "$here/tour.sh" "$here/../.." >"$build/vellorum-tour.keys"
bash "$here/record.sh" --vellorum "$build/vellorum" -o "$out" --hold 4 --work "$work" "$@" -- \
  -C "$build/sample" --keys-file "$build/vellorum-tour.keys"
rm -rf "$work"

video=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$out")
audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$out")
echo "make_video: $out: $(awk '$1 == "frames" { print $2 }' "$out.timeline") frames," \
  "video ${video} s, sound ${audio} s, $(du -h "$out" | cut -f1)"
