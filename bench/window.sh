#!/usr/bin/env bash
# The window host under Xvfb on the sample report, without an audio device:
# the time from the start of the process to the first presented frame, and
# the share of one core the process takes in the menu, during transitions and
# on a text page (its threads' run times from /proc over PHASE_SECONDS of wall time per
# phase; the X server's share beside it), and the share of frames late or
# dropped over the whole run.
# During the transitions DOSBox runs beside it, on an X server of its own, in
# a window of the same size: a page-flip loop of our own (bench/dos_flip.py:
# 320x240 unchained, each frame a page filled, the start address flipped, the
# retrace waited for) at cycles=max, normal2x (at 1280x960 the overlay output
# stretches that to the window). Both processes and both X servers are
# measured over the same seconds, and the ratios printed with their targets.
# Without dosbox (scripts/install-deps.sh bench installs it) that comparison
# is skipped, and said so.
# A scale is a number for --scale, or "default" for none: the largest that
# the 1600x1200 screen holds, 2x (a 1280x960 window).
# Targets: during back-to-back mosaic transitions at most 1.5% of a core at
# 1x (640x480) and 2.5% at the default scale, and against DOSBox at most a
# tenth of its process and a quarter of its process and X server together;
# at most 2% in the menu at both; at 1x the first frame under 200 ms; at
# every scale at most 0.5% of the frames late or dropped (a loaded machine
# may miss the odd one).
# Usage: bench/window.sh BUILD_DIR [SCALE...]   (default: 1 default; PHASE_SECONDS, default 15)
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
scales=("${@:2}")
[ ${#scales[@]} -gt 0 ] || scales=(1 default)
seconds=${PHASE_SECONDS:-15}
here=$(cd "$(dirname "$0")" && pwd)
vellorum="$build/vellorum"
sample="$build/sample"
[ -x "$vellorum" ] || { echo "window: $vellorum not built" >&2; exit 1; }
for tool in Xvfb xdotool cc; do
    command -v "$tool" >/dev/null || { echo "window: $tool missing (scripts/install-deps.sh bench)" >&2; exit 1; }
done

work=$(mktemp -d)
pid=""
xvfb=""
dosbox_pid=""
dosbox_xvfb=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    stop_dosbox
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/../scripts/xvfb.bash"
. "$here/figures.bash"
start_xvfb "$work" || { echo "window: Xvfb did not start" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy

cc -O2 -shared -fPIC -o "$work/first_present.so" "$here/window_first_present.c" -ldl || exit 1

dosbox=1
if ! command -v dosbox >/dev/null; then
    dosbox=0
    echo "window: dosbox is not installed (scripts/install-deps.sh bench): no comparison with it"
elif ! mkdir -p "$work/dos/c" "$work/dos/home" || ! python3 "$here/dos_flip.py" modex "$work/dos/c/FLIP.COM"; then
    dosbox=0
    echo "window: the page-flip program for DOSBox could not be written: no comparison with it"
fi

# DOSBox running the page-flip loop in a window of SIZE (WIDTHxHEIGHT), on
# an X server of its own; sets dosbox_pid and dosbox_xvfb. Returns 1 (and
# says why) when no such window shows.
start_dosbox() {
    local size=$1 output own_display=$DISPLAY own_xvfb=$xvfb window geometry
    if [ "$size" = 640x480 ]; then
        output="output=surface"
    else
        output=$'output=overlay\nwindowresolution='"$size"
    fi
    cat >"$work/dos/dosbox.conf" <<CONF
[sdl]
$output
[render]
frameskip=0
aspect=false
scaler=normal2x
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[dos]
xms=false
ems=false
umb=false
[ipx]
ipx=false
[autoexec]
mount c $work/dos/c
c:
FLIP.COM
CONF
    rm -rf "$work/dos/x"
    mkdir -p "$work/dos/x"
    start_xvfb "$work/dos/x"
    local started=$?
    dosbox_xvfb=$xvfb
    local display=$DISPLAY
    xvfb=$own_xvfb
    DISPLAY=$own_display
    export xvfb DISPLAY
    if [ $started -ne 0 ]; then
        dosbox_xvfb=""
        echo "window: no X server for DOSBox: no comparison with it" >&2
        return 1
    fi
    HOME="$work/dos/home" DISPLAY=$display dosbox -conf "$work/dos/dosbox.conf" >"$work/dos/dosbox.log" 2>&1 &
    dosbox_pid=$!
    # Titled after the program once it runs.
    window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --name 'FLIP' | head -n1)
    geometry=$(DISPLAY=$display xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/^ *Geometry: //p')
    if [ "$geometry" != "$size" ]; then
        echo "window: DOSBox's window is ${geometry:-not there}, not $size: no comparison with it" >&2
        tail -n 5 "$work/dos/dosbox.log" >&2
        stop_dosbox
        return 1
    fi
}

stop_dosbox() {
    [ -n "$dosbox_pid" ] && kill "$dosbox_pid" 2>/dev/null && wait "$dosbox_pid" 2>/dev/null
    [ -n "$dosbox_xvfb" ] && kill "$dosbox_xvfb" 2>/dev/null && wait "$dosbox_xvfb" 2>/dev/null
    dosbox_pid=""
    dosbox_xvfb=""
}

status=0
ticks=$(getconf CLK_TCK)

# A process's CPU time in nanoseconds: the sum of its threads' run times
# (schedstat), exact where utime and stime count whole clock ticks (10 ms,
# a twentieth of the process's time during a 15 s phase); the ticks where the
# kernel keeps no schedstat.
cpu_ns() {
    local p=${1:-$pid}
    if [ -r "/proc/$p/schedstat" ]; then
        cat "/proc/$p"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
    else
        awk -v hz="$ticks" '{ sub(/.*\) /, ""); printf "%.0f\n", ($12 + $13) * 1e9 / hz }' \
            "/proc/$p/stat" 2>/dev/null || echo 0
    fi
}
key() { xdotool key --delay 0 "$@"; }
# Prints the share of one core (percent) over `seconds` of wall time that
# vellorum took, then the X server's, and while DOSBox runs, its own and its
# X server's; with arguments, types those keys one after another, one every
# 0.9 s, meanwhile.
measure() {
    local t0 c0 s0 d0=0 e0=0 t1 c1 s1 d1=0 e1=0
    t0=$(date +%s%N); c0=$(cpu_ns); s0=$(cpu_ns "$xvfb")
    [ -n "$dosbox_pid" ] && d0=$(cpu_ns "$dosbox_pid") && e0=$(cpu_ns "$dosbox_xvfb")
    if [ $# -gt 0 ]; then
        local end=$((t0 + seconds * 1000000000)) i=0 keys=("$@")
        while [ "$(date +%s%N)" -lt "$end" ]; do
            key "${keys[i % ${#keys[@]}]}"
            i=$((i + 1))
            sleep 0.9
        done
    else
        sleep "$seconds"
    fi
    t1=$(date +%s%N); c1=$(cpu_ns); s1=$(cpu_ns "$xvfb")
    [ -n "$dosbox_pid" ] && d1=$(cpu_ns "$dosbox_pid") && e1=$(cpu_ns "$dosbox_xvfb")
    awk -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v d="$((d1 - d0))" -v e="$((e1 - e0))" \
        -v t="$((t1 - t0))" 'BEGIN { k = 100 / t
            printf "%.3f %.3f %.3f %.3f", c * k, s * k, d * k, e * k }'
}

# One scale: the first frame, then the three phases of one run.
run_scale() {
    local scale=$1 first_us first_ms menu transitions text window exit_status late late_pct emulated firsts mark run
    local menu_server transitions_server text_server dosbox_cpu dosbox_server enlarger compared=0
    local size=(--scale "$scale") label="${scale}x" geometry limit=""
    [ "$scale" = default ] && size=() && label="the default scale"
    case $scale in
    1) limit=1.5 ;;
    default) limit=2.5 ;;
    esac
    # --- Start to the first presented frame: the median of five starts.
    firsts=()
    for run in 1 2 3 4 5; do
        mark="$work/first.$run"
        rm -f "$mark" "$mark.start"
        VELLORUM_FIRST_PRESENT_FILE="$mark" LD_PRELOAD="$work/first_present.so" \
            bash -c 'date +%s%N >"$0.start"; exec "$@"' "$mark" \
            "$vellorum" --no-sound "${size[@]}" -C "$sample" >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 200); do [ -s "$mark" ] && break; sleep 0.02; done
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
        [ -s "$mark" ] || { echo "window: no frame was presented within 4 s" >&2; exit 1; }
        firsts+=($((($(cat "$mark") - $(cat "$mark.start")) / 1000)))
    done
    first_us=$(printf '%s\n' "${firsts[@]}" | sort -n | sed -n 3p)

    # --- CPU share in each phase of one run.
    "$vellorum" --no-sound "${size[@]}" --stats -C "$sample" >"$work/run.out" 2>"$work/run.err" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name 'Vellorum$' | head -n1)
    [ -n "$window" ] || { echo "window: no window appeared" >&2; cat "$work/run.err" >&2; exit 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null
    geometry=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/^ *Geometry: //p')
    xdotool mousemove --window "$window" 10 10
    sleep 0.5

    key 1 # the prompt: no music
    sleep 1.5
    read -r menu menu_server _ <<<"$(measure)"
    # DOSBox's page flipping beside the transitions, in a window of this size.
    if [ "$dosbox" = 1 ]; then
        if start_dosbox "$geometry"; then compared=1; else status=1; fi
    fi
    # Row 0's list has four photos: forward to the last and back, a transition
    # (49 frames, about 0.82 s) every 0.9 s.
    for _ in 1 2 3 4 5 6; do key Up; sleep 0.05; done
    key Return
    sleep 1.5
    read -r transitions transitions_server dosbox_cpu dosbox_server \
        <<<"$(measure equal equal equal minus minus minus)"
    stop_dosbox
    sleep 0.5 # let the last transition end: Esc during one is dropped
    key Escape
    sleep 1.5
    for _ in 1 2 3 4 5 6 7 8; do key Down; sleep 0.05; done
    key Return # the four-page text
    sleep 2
    read -r text text_server _ <<<"$(measure)"
    key Escape # the text fades out and the menu in: keys typed meanwhile are dropped
    sleep 2.5
    key Escape # leaves the program; the final screen stays until a key
    sleep 2
    key space
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && { echo "window: the program did not end" >&2; kill "$pid"; }
    wait "$pid"
    exit_status=$?
    pid=""

    enlarger=$(sed -n 's/^vellorum: window picture enlarged //p' "$work/run.err")
    late=$(sed -n 's/^vellorum: frames late or dropped //p' "$work/run.err")
    emulated=$(sed -n 's/^vellorum: frames emulated //p' "$work/run.err")
    first_ms=$(awk -v u="$first_us" 'BEGIN { printf "%.1f", u / 1000 }')
    late_pct=$(late_share "$late" "$emulated")
    printf 'window host at %s (%s) under Xvfb, no sound (%s s a phase)\n' "$label" "${geometry:-?}" "$seconds"
    printf '  start to first presented frame  %6s ms   (target < 200)\n' "$first_ms"
    printf '  menu                            %6s %%    (target <= 2; the X server %s %%)\n' "$menu" "$menu_server"
    printf '  mosaic transitions              %6s %%    (target <= %s; the X server %s %%)\n' \
        "$transitions" "${limit:-none}" "$transitions_server"
    if [ "$compared" = 1 ]; then
        printf '  DOSBox beside the transitions   %6s %%    (its X server %s %%)\n' "$dosbox_cpu" "$dosbox_server"
        read -r process_ratio total_ratio <<<"$(awk -v c="$transitions" -v s="$transitions_server" \
            -v d="$dosbox_cpu" -v e="$dosbox_server" 'BEGIN {
                if (d + 0 <= 0 || d + e <= 0) { print "? ?"; exit }
                printf "%.3f %.3f", c / d, (c + s) / (d + e) }')"
        printf "    the process against DOSBox's   %6s      (target <= 0.10)\n" "$process_ratio"
        printf '    with the X servers            %6s      (target <= 0.25)\n' "$total_ratio"
    fi
    printf '  text page                       %6s %%    (the X server %s %%)\n' "$text" "$text_server"
    printf '  the picture enlarged %s\n' "${enlarger:-through the window surface}"
    printf '  frames emulated %s, late or dropped %s (%s%%, target <= 0.5), exit status %s\n' \
        "${emulated:-?}" "${late:-?}" "$late_pct" "$exit_status"

    local at="window host at $label"
    figure "$at: frames late or dropped" "$late_pct" "% of frames" "<=" 0.5 || status=1
    figure "$at: exit status" "$exit_status" "" "==" 0 || status=1
    if [ "$scale" = 1 ]; then # the first frame's target holds for the starting scale
        figure "$at: start to the first presented frame" "$first_ms" ms "<" 200 || status=1
    else
        figure "$at: start to the first presented frame" "$first_ms" ms
    fi
    figure "$at: menu" "$menu" "% of a core" "<=" 2 || status=1
    if [ -n "$limit" ]; then
        figure "$at: mosaic transitions" "$transitions" "% of a core" "<=" "$limit" || status=1
    else
        figure "$at: mosaic transitions" "$transitions" "% of a core"
    fi
    figure "$at: text page" "$text" "% of a core"
    figure "$at: the X server meanwhile, in the menu" "$menu_server" "% of a core"
    figure "$at: the X server meanwhile, during transitions" "$transitions_server" "% of a core"
    if [ "$compared" = 1 ]; then
        figure "$at: DOSBox beside the transitions, its process" "$dosbox_cpu" "% of a core"
        figure "$at: DOSBox beside the transitions, its X server" "$dosbox_server" "% of a core"
        figure "$at: transitions against DOSBox, the process" "$process_ratio" "of DOSBox's" "<=" 0.10 || status=1
        figure "$at: transitions against DOSBox, with the X servers" "$total_ratio" "of DOSBox's" "<=" 0.25 || status=1
    fi
}

for scale in "${scales[@]}"; do run_scale "$scale"; done
exit $status
