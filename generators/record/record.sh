#!/usr/bin/env bash
# Records a headless run of vellorum as an MP4 with sound.
#
#   generators/record/record.sh [OPTIONS] -o OUT.mp4 -- VELLORUM_ARGS...
#
# VELLORUM_ARGS are those of the run (-C DIR, --keys-file SCRIPT, --gus-port ...);
# the recorder adds --headless, --frames, --wav, --frame-times and --end-shot
# itself.
#
# Each frame is held for its own time: the modes run at different rates
# (59.94 Hz in mode 12h, about 59.7 Hz on the photo screen, about 70 Hz in
# text mode, and a short frame wherever a mode set cuts one off), so the
# recorder takes every frame's start from the machine's frame-time log and
# writes an ffconcat list with per-frame durations. Frame 0 starts at time 0
# with the sound, and frame k at its retrace, so picture and sound are in step
# for the whole run. Every frame size is scaled to the same 4:3 picture
# (nearest-neighbour to a whole multiple, then an area filter down), so the
# 720x400 text mode shows at 4:3 as on a monitor.
#
# Options:
#   -o FILE          the MP4 to write (required)
#   --vellorum PATH  the vellorum executable (default: vellorum on PATH)
#   --size WxH       output size, 4:3 (default 960x720)
#   --hold SECONDS   hold the picture left at the end of the run (the exit
#                    screen) this long (default 0: one frame)
#   --work DIR       keep the frames, sound and logs in DIR (default: a
#                    temporary folder, removed at the end)
#   --crf N          x264 quality (default 18)
#   --preset NAME    x264 preset (default medium)
#   --cfr            constant frame rate: the pictures sampled at --fps, a
#                    frame repeated or left out wherever the machine's rate
#                    differs, for editors that take no variable rate (by
#                    default each frame keeps its own time)
#   --fps RATE       the rate --cfr gives, as 60, 59.94 or 60000/1001
#                    (default 60)
#
# While encoding it says how far it has got on standard error: one line
# rewritten in place on a terminal, a line every tenth of the way elsewhere.
#
# Besides the MP4 it writes OUT.mp4.timeline: the number of frames of the run,
# the number of pictures in the video (the frames that last at least a
# microsecond, and the final screen), the video's length by the frame log and
# the sound's length, in seconds.
set -euo pipefail

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit "${1:-2}"; }

out='' vellorum=vellorum size=960x720 hold=0 work='' crf=18 preset=medium cfr=0 fps=60
while [ $# -gt 0 ]; do
  case "$1" in
    -o) out=$2; shift 2 ;;
    --vellorum) vellorum=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --hold) hold=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --crf) crf=$2; shift 2 ;;
    --preset) preset=$2; shift 2 ;;
    --cfr) cfr=1; shift ;;
    --fps) fps=$2; shift 2 ;;
    -h|--help) usage 0 ;;
    --) shift; break ;;
    *) echo "record: unknown option '$1'" >&2; usage ;;
  esac
done
[ -n "$out" ] || { echo "record: -o OUT.mp4 is needed" >&2; usage; }
[[ "$size" =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "record: bad --size '$size'" >&2; exit 2; }
width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
if [ $((width * 3)) -ne $((height * 4)) ] || [ $((width % 4)) -ne 0 ]; then
  echo "record: --size must be 4:3 with a width divisible by 4 (e.g. 640x480, 960x720)" >&2; exit 2
fi
[[ "$hold" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "record: bad --hold '$hold'" >&2; exit 2; }
if ! [[ "$fps" =~ ^[0-9]+([.][0-9]+|/[0-9]+)?$ ]] || ! awk -v r="$fps" 'BEGIN {
      n = split(r, q, "/"); v = n == 2 ? (q[2] > 0 ? q[1] / q[2] : 0) : r + 0; exit !(v >= 1 && v <= 1000) }'; then
  echo "record: bad --fps '$fps' (a rate from 1 to 1000, as 60, 59.94 or 60000/1001)" >&2; exit 2
fi
for tool in ffmpeg "$vellorum"; do
  command -v "$tool" >/dev/null || { echo "record: $tool not found" >&2; exit 1; }
done

mkdir -p "$(dirname "$out")"
if [ -n "$work" ]; then
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/vellorum-record.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
rm -rf "$work/frames" "$work/end.png"
mkdir -p "$work/frames"

# 1. The run. 0 is the program's own end, 3 a script used up or the frame
#    limit reached: both are complete recordings.
echo "record: running vellorum headless" >&2
status=0
"$vellorum" --headless "$@" --frames "$work/frames" --wav "$work/sound.wav" \
  --frame-times "$work/frame-times.txt" --end-shot "$work/end.png" >"$work/console.txt" 2>"$work/stderr.txt" || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
  echo "record: vellorum failed with status $status:" >&2
  cat "$work/stderr.txt" >&2
  exit 1
fi

# 2. The timeline. Durations are differences of start times rounded to the
#    microsecond (ffconcat's resolution), so the rounding never adds up; each
#    picture is opened with a microsecond time base, since the image reader's
#    own (1/25 s) would round every start to 40 ms. After the last retrace
#    comes the picture the program left on the screen (the exit screen), held
#    for --hold seconds, at least one frame.
awk -v hold="$hold" -v frames="$work/frames" -v final="$work/end.png" -v timeline="$out.timeline" '
  function us(ps) { return sprintf("%.0f", ps / 1e6) + 0 } # a number, not a string
  function entry(file, from, to) {
    if (to <= from) return
    printf "file %s\noption framerate 1000000\nduration %.6f\n", file, (to - from) / 1e6
    shown++
  }
  /^#/ { next }
  $1 == "end" { end = $2; next }
  { number[n] = $1; start[n] = $2; n++ }
  END {
    if (n == 0) { print "record: the run gave no frame" > "/dev/stderr"; exit 1 }
    if (end == "") end = start[n - 1]
    period = n > 1 ? start[n - 1] - start[n - 2] : 0
    held = hold * 1e12 > period ? hold * 1e12 : period
    print "ffconcat version 1.0"
    for (k = 0; k < n; k++)
      entry(sprintf("%s/%06d.png", frames, number[k]), k == 0 ? 0 : us(start[k]), us(k + 1 < n ? start[k + 1] : end))
    last = sprintf("%s/%06d.png", frames, number[n - 1])
    if ((getline line < final) >= 0) last = final
    entry(last, us(end), us(end + held))
    # The list ends with its last picture once more, so that the one before
    # keeps its duration (the last entry of a list lasts one tick).
    printf "file %s\noption framerate 1000000\n", last
    printf "frames %d\npictures %d\nvideo_seconds %.6f\nsound_seconds %.6f\n", n, shown, us(end + held) / 1e6, start[n - 1] / 1e12 > timeline
  }' "$work/frame-times.txt" >"$work/frames.ffconcat"
total=$(awk '$1 == "video_seconds" { print $2 }' "$out.timeline")
count=$(awk '$1 == "frames" { print $2 }' "$out.timeline")

# 3. The encoding. Each size goes to a whole multiple of itself near twice the
#    output (nearest-neighbour keeps the pixels square and sharp), then an area
#    filter takes it to the output size; colours in BT.709 as players expect.
#    No B-frames: with them the MP4 track length comes from the decode order
#    and falls short of the last frame's hold.
filter="scale=w='trunc($((width * 2))/iw)*iw':h='trunc($((height * 2))/ih)*ih':flags=neighbor"
filter+=",scale=${width}:${height}:flags=area:out_color_matrix=bt709:out_range=tv,setsar=1,format=yuv420p"
if [ "$cfr" = 1 ]; then
  # Each output frame shows the picture on screen at its start.
  echo "record: encoding $count frames, ${total} s, at a constant $fps frames a second, to $out" >&2
  filter="fps=$fps:round=down,$filter"
  timing=(-fps_mode cfr -r "$fps")
else
  echo "record: encoding $count frames, ${total} s, to $out" >&2
  timing=(-fps_mode passthrough -enc_time_base:v 1:1000000 -video_track_timescale 1000000)
fi
# ffmpeg's progress report on its standard output, said as a share of the
# video's length.
progress() {
  awk -v total="$total" -v tty="$([ -t 2 ] && echo 1 || echo 0)" '
    function say(pct, s) {
      if (tty) printf "\rrecord: encoding %3d%% (%.1f of %.1f s)", pct, s, total > "/dev/stderr"
      else if (pct >= shown + 10 || pct == 100) { printf "record: encoding %3d%% (%.1f of %.1f s)\n", pct, s, total > "/dev/stderr"; shown = pct - pct % 10 }
      fflush("/dev/stderr")
    }
    BEGIN { shown = 0 }
    /^out_time_us=[0-9]+$/ { s = substr($0, 13) / 1e6; pct = total > 0 ? int(100 * s / total) : 0; if (pct > 99) pct = 99; if (pct != last) say(last = pct, s) }
    $0 == "progress=end" { say(100, total); if (tty) printf "\n" > "/dev/stderr" }'
}
ffmpeg -hide_banner -loglevel error -nostats -progress pipe:1 -y \
  -f concat -safe 0 -i "$work/frames.ffconcat" \
  -i "$work/sound.wav" \
  -map 0:v:0 -map 1:a:0 \
  -vf "$filter" "${timing[@]}" \
  -c:v libx264 -preset "$preset" -crf "$crf" -tune animation -bf 0 \
  -color_primaries bt709 -color_trc bt709 -colorspace bt709 \
  -af "apad=whole_dur=$total" -c:a aac -b:a 192k \
  -movflags +faststart \
  "$out" </dev/null | progress
echo "record: wrote $out" >&2
