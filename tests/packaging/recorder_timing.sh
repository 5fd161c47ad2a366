#!/usr/bin/env bash
# The recorder holds each frame for its own time: over a short run through
# the three screen modes (text mode at about 70 Hz, the menu at 59.94 Hz, the
# photo screen at about 59.7 Hz) every picture of the MP4 starts when the
# machine's frame log says, the video lasts as long as its frames, the sound
# as long as the video, and every mode shows at 4:3; the recorder says how
# far the encoding has got; with --cfr the same run comes out at a constant
# 60 frames a second, as long as before; and make video's tour script runs
# the program to its end.
#   recorder_timing.sh SOURCE_DIR VELLORUM SAMPLE_DIR WORK_DIR   (exit 77: no ffmpeg)
set -uo pipefail
src=$1 vellorum=$2 sample=$3 work=$4
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "ffmpeg missing"; exit 77; }
status=0
fail() { echo "FAIL: $*"; status=1; }
rm -rf "$work" && mkdir -p "$work"

# The prompt, music at 220h, up to the heading row's slide show, one photo
# on, back to the menu and out. Frames are held about 60 per second.
keys="wait:40 2 wait:60 Up Up Up Up Up Up Enter wait:150 Equals wait:90 Esc wait:60 Esc"
bash "$src/generators/record/record.sh" --vellorum "$vellorum" -o "$work/run.mp4" --work "$work/run" \
  --hold 0.5 --preset ultrafast -- -C "$sample" --keys "$keys" 2>"$work/record.err" ||
  { cat "$work/record.err"; echo "FAIL: the recorder failed"; exit 1; }
log=$work/run/frame-times.txt
timeline=$work/run.mp4.timeline
value() { awk -v k="$1" '$1 == k { print $2 }' "$timeline"; }

# The run went through all three rates (within 0.1%), so the check below
# covers frames of every length.
rates=$(awk '!/^#/ && $1 != "end" { if (n++) print 1e12 / ($2 - p); p = $2 }' "$log" | awk '
  function near(r, f) { return r > f * 0.999 && r < f * 1.001 }
  { if (near($1, 70.086)) t++; else if (near($1, 59.94)) m++; else if (near($1, 59.71)) p++ }
  END { print t + 0, m + 0, p + 0 }')
read -r text menu photo <<<"$rates"
[ "$text" -ge 20 ] && [ "$menu" -ge 20 ] && [ "$photo" -ge 20 ] ||
  fail "frames at 70 / 59.94 / 59.7 Hz: $text / $menu / $photo (20 of each expected)"

# Every picture starts where the log says: frame 0 at 0 with the sound,
# frame k at its retrace (a frame that lasts no time, cut off by a mode set
# or by the end of the program, is left out), then the exit screen at the
# end, and the closing copy of it when the video ends.
frames=$(grep -vc '^#\|^end' "$log")
[ "$(value frames)" = "$frames" ] || fail "timeline says $(value frames) frames, the log $frames"
awk -v video="$(value video_seconds)" '
  /^#/ { next }
  $1 == "end" { end = $2; next }
  { start[n++] = $2 }
  END {
    for (k = 0; k < n; k++) {
      next_start = k + 1 < n ? start[k + 1] : end
      if (sprintf("%.0f", next_start / 1e6) != sprintf("%.0f", start[k] / 1e6)) printf "%.7f\n", k ? start[k] / 1e12 : 0
    }
    printf "%.7f\n%.7f\n", end / 1e12, video
  }' "$log" >"$work/want.txt"
ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$work/run.mp4" | sort -g >"$work/got.txt"
wanted=$(wc -l <"$work/want.txt") packets=$(wc -l <"$work/got.txt")
[ "$wanted" -eq "$packets" ] || fail "$packets video packets, $wanted pictures expected"
read -r late worst < <(paste "$work/want.txt" "$work/got.txt" | awk '
  { d = $2 - $1; if (d < 0) d = -d; if (d > worst) worst = d; if (d > 0.001) late++ }
  END { printf "%d %.7f\n", late, worst }')
[ "$late" -eq 0 ] || fail "$late pictures start more than 1 ms away from their frame (worst ${worst} s)"

# Lengths: the video by the log, the sound as the video, each within one frame.
video=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$work/run.mp4")
audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$work/run.mp4")
wav=$(ffprobe -v error -show_entries stream=duration -of csv=p=0 "$work/run/sound.wav")
awk -v v="$video" -v a="$audio" -v want="$(value video_seconds)" -v wav="$wav" -v sound="$(value sound_seconds)" \
  'function abs(x) { return x < 0 ? -x : x }
   BEGIN {
     frame = 1 / 70.086
     if (abs(v - want) >= frame) { printf "FAIL: video %.6f s, the frames add up to %.6f s\n", v, want; bad = 1 }
     if (abs(a - v) >= frame) { printf "FAIL: sound %.6f s, video %.6f s\n", a, v; bad = 1 }
     if (abs(wav - sound) >= 1 / 44100 * 2) { printf "FAIL: the run wrote %.6f s of sound for %.6f s\n", wav, sound; bad = 1 }
     printf "video %.6f s, frames %.6f s, sound %.6f s\n", v, want, a
     exit bad
   }' || status=1

# 4:3 whatever the mode: square pixels in a 4:3 picture.
geometry=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,sample_aspect_ratio -of csv=p=0 "$work/run.mp4")
[ "$geometry" = "960,720,1:1" ] || fail "picture geometry $geometry, not 960x720 with square pixels"

grep -q '^record: encoding 100%' "$work/record.err" || fail "no progress said while encoding: $(cat "$work/record.err")"

# --cfr: the same run at a constant 60 frames a second, every packet 1/60 s
# after the one before, as long as the frames and the sound.
bash "$src/generators/record/record.sh" --vellorum "$vellorum" -o "$work/cfr.mp4" --work "$work/cfr" \
  --hold 0.5 --preset ultrafast --cfr -- -C "$sample" --keys "$keys" 2>"$work/cfr.err" ||
  { cat "$work/cfr.err"; fail "the recorder failed with --cfr"; }
cfr_rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate,avg_frame_rate -of csv=p=0 "$work/cfr.mp4")
[ "$cfr_rate" = "60/1,60/1" ] || fail "--cfr: frame rates $cfr_rate, not 60/1"
ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$work/cfr.mp4" | sort -g |
  awk 'NR > 1 { d = $1 - p; if (d < 1 / 60 - 1e-5 || d > 1 / 60 + 1e-5) uneven++ } { p = $1 }
       END { if (uneven) { printf "FAIL: --cfr: %d packets not 1/60 s after the one before\n", uneven; exit 1 } }' || status=1
cfr_video=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$work/cfr.mp4")
cfr_audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$work/cfr.mp4")
awk -v v="$cfr_video" -v a="$cfr_audio" -v want="$(awk '$1 == "video_seconds" { print $2 }' "$work/cfr.mp4.timeline")" '
  function abs(x) { return x < 0 ? -x : x }
  BEGIN { if (abs(v - want) >= 1 / 60 || abs(a - want) >= 1 / 60) {
    printf "FAIL: --cfr: video %.6f s, sound %.6f s, the frames %.6f s\n", v, a, want; exit 1 } }' || status=1

# make video's tour: a script from the sample's own folder that goes through
# every row and ends the program itself (0), not by running out (3).
bash "$src/generators/record/tour.sh" "$src" >"$work/tour.keys" 2>"$work/tour.err" || { cat "$work/tour.err"; fail "tour.sh failed"; }
"$vellorum" --headless -C "$sample" --keys-file "$work/tour.keys" >/dev/null 2>"$work/tour.run.err"
tour_status=$?
[ "$tour_status" -eq 0 ] || fail "the tour of make video ends with status $tour_status: $(head -3 "$work/tour.run.err")"

[ $status -eq 0 ] && echo "recorder: $packets pictures on time (worst ${worst} s) for $frames frames at 70 / 59.94 / 59.7 Hz: $text / $menu / $photo"
exit $status
