#!/usr/bin/env bash
# The window host in a real X server. Keys typed with xdotool reach the
# program, the window shows the same picture as the headless host does for the
# same keys (at 1x, and repeated pixel for pixel at 2x), the final screen stays
# until a key, and the exit status is the program's.
# Then the same with the real program: the menu after the sound-card prompt,
# and the credits when it ends.
# Last, a report of one's own: its window is titled after it.
# Usage: window_smoke.sh PROBE WORKDIR [VELLORUM SAMPLE_DIR [VLT]]
#   PROBE: the window host with the test program of tests/host/programs
set -uo pipefail
probe=$(realpath "$1")
work=$2
vellorum=${3:+$(realpath "$3")}
sample=${4:+$(realpath "$4")}
vlt=${5:+$(realpath "$5")}

if ! command -v Xvfb >/dev/null; then
    echo "skipped: Xvfb is not installed (scripts/install-deps.sh installs it)"
    exit 77
fi
for tool in xdotool import compare convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

here=$(cd "$(dirname "$0")" && pwd)
# Under the sanitizers: what the desktop libraries keep at exit is no leak of
# ours (make test passes the same file; this is for a plain ctest run).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../lsan.supp:print_suppressions=0}

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
cd "$work" || exit 1 # where F12 saves its pictures
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# SMOKE_PART=1 or 2 runs one half of the cases, each on an X server of its
# own, so that CTest runs the two at once; unset, every case runs.
part=${SMOKE_PART:-all}
in_part() { [ "$part" = all ] || [ "$part" = "$1" ]; }

. "$here/../../scripts/xvfb.bash"
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; }
trap cleanup EXIT
start_xvfb "$work" || { echo "FAIL: Xvfb did not start"; exit 1; }
export SDL_AUDIODRIVER=dummy

# What the headless host shows after Down and Shift+2.
"$probe" --headless --keys "Down Shift+2 shot:reference" --shots "$work" >/dev/null 2>"$work/headless.err"
status=$?
[ "$status" -eq 3 ] || fail "headless run: exit status $status, wanted 3 (script used up)"
convert "$work/reference.png" -scale 200% "$work/reference2x.png"

# Starts a window host (PROGRAM ARGS...) in the background; sets pid and window.
start_window() {
    local name=$1
    shift
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name 'Vellorum$' | head -n1)
    if [ -z "$window" ]; then
        fail "$name: no window appeared"; cat "$work/$name.err"
        return 1
    fi
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool mousemove --window "$window" 10 10
    sleep 0.3
}

# Waits for the window host to end (at most 15 s); sets status.
wait_exit() {
    local name=$1
    for _ in $(seq 150); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$name: still running"
        kill -KILL "$pid"
    fi
    wait "$pid"
    status=$?
}

# The screenshot must show exactly the reference; waits a little for the
# picture to settle, since the keys go in at the next retrace.
expect_picture() {
    local name=$1 reference=$2 size=$3 tries=${4:-20}
    local differing=""
    for _ in $(seq "$tries"); do
        import -window "$window" "$work/$name.png" 2>/dev/null
        differing=$(compare -metric AE "$work/$name.png" "$reference" null: 2>&1)
        [ "$differing" = "0" ] && break
        sleep 0.1
    done
    local got
    got=$(identify -format '%wx%h' "$work/$name.png" 2>/dev/null)
    [ "$got" = "$size" ] || fail "$name: window is $got, wanted $size"
    [ "$differing" = "0" ] || fail "$name: $differing pixels differ from $(basename "$reference")"
}

# 1x: keys reach the program, the picture matches; Esc ends the program, the
# final screen stays until a key, and the exit status is the program's (7).
if in_part 1 && start_window window1x "$probe" --scale 1 --stats; then
    xdotool key Down
    xdotool key shift+2
    expect_picture window1x "$work/reference.png" 640x480
    # F12 saves the picture and is not passed to the program (which would draw a band).
    xdotool key F12
    sleep 0.3
    [ -f "$work/vellorum-0001.png" ] || fail "window1x: F12 saved no picture"
    grep -q "vellorum-0001.png" "$work/window1x.err" || fail "window1x: F12 did not say where it saved"
    [ "$(compare -metric AE "$work/vellorum-0001.png" "$work/reference.png" null: 2>&1)" = "0" ] ||
        fail "window1x: the F12 picture differs from the reference"
    # The notice saying so shows in the window only, and fades away.
    import -window "$window" "$work/window1x-notice.png" 2>/dev/null
    [ "$(compare -metric AE "$work/window1x-notice.png" "$work/reference.png" null: 2>&1)" != "0" ] ||
        fail "window1x: no notice in the window after F12"
    expect_picture window1x-after-f12 "$work/reference.png" 640x480 40
    xdotool key Escape
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "window1x: the window did not stay after the program ended"
    xdotool key space
    wait_exit window1x
    [ "$status" -eq 7 ] || fail "window1x: exit status $status, wanted 7"
    grep -q "done ═╬═ █" "$work/window1x.out" || fail "window1x: console text missing from standard output"
    grep -q "frames presented" "$work/window1x.err" || fail "window1x: no --stats figures"
fi

# 2x: whole-scale enlargement repeats each pixel. SIGTERM ends the run with
# 143 and no message.
if in_part 1 && start_window window2x "$probe" --scale 2 --no-sound; then
    xdotool key Down
    xdotool key shift+2
    expect_picture window2x "$work/reference2x.png" 1280x960
    kill -TERM "$pid"
    wait_exit window2x
    [ "$status" -eq 143 ] || fail "window2x: exit status $status after SIGTERM, wanted 143"
    [ ! -s "$work/window2x.err" ] || fail "window2x: SIGTERM was not quiet: $(cat "$work/window2x.err")"
fi

# Xvfb draws on the CPU alone (no DRI3): the host enlarges, and --stats says
# why. It has the SYNC clock: three frames are made at each wake.
if in_part 1; then
    grep -q "window picture enlarged by the host: the X server has no DRI3" "$work/window1x.err" ||
        fail "window1x: --stats does not say that the host enlarged the picture, and why"
    grep -q "window frames made at a wake 3, the later held back" "$work/window1x.err" ||
        fail "window1x: --stats does not say that frames were held back: $(cat "$work/window1x.err")"
fi

# Each side forced (VELLORUM_X11_ENLARGE, for tests): the host repeating the
# pixels into window-sized images in shared memory that the server copies,
# and the server enlarging through RENDER; and the host's side once more with
# every frame shown as it comes (VELLORUM_X11_HOLD=off), one frame a wake.
# All show the same picture at 1x and, once the window is made 1280x960 (a
# larger image for the host), at 2x.
while read -r name enlarger hold frames; do
    said="by the host"
    [ "$enlarger" = server ] && said="by the X server (RENDER)"
    if in_part 1 && start_window "$name" env VELLORUM_X11_ENLARGE=$enlarger VELLORUM_X11_HOLD=$hold \
        "$probe" --scale 1 --no-sound --stats; then
        xdotool key Down
        xdotool key shift+2
        expect_picture "$name-1x" "$work/reference.png" 640x480
        # Moved first: a screenshot takes only what lies on the 1600x1200 screen.
        xdotool windowmove "$window" 0 0
        xdotool windowsize "$window" 1280 960
        expect_picture "$name-2x" "$work/reference2x.png" 1280x960 40
        kill -TERM "$pid"
        wait_exit "$name"
        grep -q "window picture enlarged $said, as VELLORUM_X11_ENLARGE asks" "$work/$name.err" ||
            fail "$name: not enlarged $said: $(cat "$work/$name.err")"
        grep -q "window frames made at a wake $frames\b" "$work/$name.err" ||
            fail "$name: not $frames frames a wake: $(cat "$work/$name.err")"
    fi
done <<'CASES'
enlarged-by-host host on 3
enlarged-by-server server on 2
host-unheld host off 1
CASES

# The smooth fit at 1280x960 is a whole factor too: the host's own scaler
# repeats the same pixels as the display server does for the default fit.
if in_part 1 && start_window window2x-smooth "$probe" --scale 2 --no-sound --fit smooth; then
    xdotool key Down
    xdotool key shift+2
    expect_picture window2x-smooth "$work/reference2x.png" 1280x960
    kill -TERM "$pid"
    wait_exit window2x-smooth
fi

# Quitting: the close button while the program runs is the person's way to
# quit (0), SIGINT is Ctrl+C's 130; neither says anything. Job control keeps
# SIGINT from being ignored in the background job.
if in_part 2 && [ -n "${CLOSE_WINDOW:-}" ] && start_window closed "$probe" --scale 1 --no-sound; then
    "$CLOSE_WINDOW" "$window"
    wait_exit closed
    [ "$status" -eq 0 ] || fail "closed: exit status $status after the close button, wanted 0"
    [ ! -s "$work/closed.err" ] || fail "closed: not quiet: $(cat "$work/closed.err")"
fi
set -m
if in_part 2 && start_window interrupted "$probe" --scale 1 --no-sound; then
    kill -INT "$pid"
    wait_exit interrupted
    [ "$status" -eq 130 ] || fail "interrupted: exit status $status after SIGINT, wanted 130"
    [ ! -s "$work/interrupted.err" ] || fail "interrupted: not quiet: $(cat "$work/interrupted.err")"
fi
set +m

# Paused while every row changes from frame to frame, and with frames held
# back in the X server: the notice stays on show, not drawn over by them.
if in_part 2 && start_window paused-cycling env PATTERN_CYCLING=1 "$probe" --scale 1 --no-sound; then
    sleep 0.5
    xdotool key Pause
    sleep 0.4
    import -window "$window" "$work/paused-cycling.png"
    ink=$(convert "$work/paused-cycling.png" -fill black +opaque "#F0F0E8" -fill white -opaque "#F0F0E8" \
        -format "%[fx:round(mean*w*h)]" info:)
    [ "${ink:-0}" -gt 0 ] || fail "paused-cycling: no notice on show while paused"
    kill -TERM "$pid"
    wait_exit paused-cycling
fi

# With no sound card (ALSA finds none here) the host says so in one line of
# its own; ALSA's own complaints stay off the terminal.
if in_part 2 && start_window nosound env SDL_AUDIODRIVER=alsa "$probe" --scale 1; then
    kill -TERM "$pid"
    wait_exit nosound
    ! grep -q "ALSA lib" "$work/nosound.err" || fail "nosound: ALSA's own lines reached standard error"
    [ "$(wc -l <"$work/nosound.err")" -le 1 ] || fail "nosound: more than one line: $(cat "$work/nosound.err")"
fi

# Pause: keys typed while paused are dropped, and after Pause again the
# program goes on from where it stood (only Shift+2's band shows).
"$probe" --headless --keys "Shift+2 shot:reference-paused" --shots "$work" >/dev/null 2>&1
if in_part 2 && start_window paused "$probe" --scale 1 --no-sound; then
    xdotool key Pause
    sleep 0.3
    xdotool key Down
    sleep 0.3
    xdotool key Pause
    xdotool key shift+2
    expect_picture paused "$work/reference-paused.png" 640x480
    kill -TERM "$pid"
    wait_exit paused
fi

# Without a display the host says so and suggests --headless.
DISPLAY="" "$probe" --no-sound >/dev/null 2>"$work/nodisplay.err"
status=$?
[ "$status" -eq 1 ] || fail "no display: exit status $status, wanted 1"
grep -q -- "--headless" "$work/nodisplay.err" || fail "no display: no hint at --headless"

# The real program: Enter at the prompt (no music), Down in the menu; Esc
# fades out to the credits, which stay in the window until a key and go to
# standard output too; the exit status is the program's (0).
if in_part 2 && [ -n "$vellorum" ]; then
    "$vellorum" --headless -C "$sample" --keys "Enter wait:200 shot:menu0 Down shot:menu" --shots "$work" \
        >/dev/null 2>"$work/menu-headless.err"
    status=$?
    [ "$status" -eq 3 ] || fail "menu, headless: exit status $status, wanted 3"
    if start_window menu "$vellorum" --scale 1 -C "$sample"; then
        # The title bar names the report the window shows.
        title=$(sed -n 's/^title *| *//p' "$here/../../data/index.txt")
        [ "$(xdotool getwindowname "$window")" = "$title — Vellorum" ] ||
            fail "menu: the window is titled '$(xdotool getwindowname "$window")', not after the report '$title'"
        xdotool key Return
        # The menu drops keys typed before it looks for one: wait until it
        # has faded in completely.
        expect_picture menu-faded-in "$work/menu0.png" 640x480 50
        sleep 0.2
        xdotool key Down
        expect_picture menu "$work/menu.png" 640x480
        xdotool key Escape
        sleep 2
        kill -0 "$pid" 2>/dev/null || fail "menu: the window did not keep the credits on show"
        grep -q "┌─" "$work/menu.out" || fail "menu: the credits' box characters are not on standard output"
        xdotool key Return
        wait_exit menu
        [ "$status" -eq 0 ] || fail "menu: exit status $status, wanted 0"
    fi

    # Paused on a text page the cube stands still; Pause again and it turns.
    if start_window text "$vellorum" --scale 1 --no-sound -C "$sample"; then
        xdotool key Return
        expect_picture text-menu "$work/menu0.png" 640x480 50
        sleep 0.2
        xdotool key Return
        sleep 1.5
        xdotool key Pause
        sleep 0.3
        import -window "$window" "$work/text-paused1.png"
        sleep 0.5
        import -window "$window" "$work/text-paused2.png"
        [ "$(compare -metric AE "$work/text-paused1.png" "$work/text-paused2.png" null: 2>&1)" = "0" ] ||
            fail "text: the picture changed while paused"
        xdotool key Pause
        sleep 0.5
        import -window "$window" "$work/text-going-on.png"
        [ "$(compare -metric AE "$work/text-paused2.png" "$work/text-going-on.png" null: 2>&1)" != "0" ] ||
            fail "text: the picture stood still after Pause again"
        kill -TERM "$pid"
        wait_exit text
    fi
fi

# A report built from a folder of one's own carries its title in its data.
if in_part 2 && [ -n "$vellorum" ] && [ -n "$vlt" ]; then
    mkdir -p "$work/own/photos" "$work/own-run"
    convert -size 64x40 gradient:navy-orange "$work/own/photos/dunes.png"
    printf 'title | Dunes at Dusk\n' >"$work/own/index.txt"
    printf 'dunes.png | The dunes |\n' >"$work/own/captions.txt"
    printf '    The Dunes | photos dunes.png\n' >"$work/own/menu.txt"
    if "$vlt" build -q "$work/own" -o "$work/own-run/report.vlt" 2>"$work/own-build.err"; then
        if start_window own "$vellorum" --scale 1 --no-sound -C "$work/own-run"; then
            [ "$(xdotool getwindowname "$window")" = "Dunes at Dusk — Vellorum" ] ||
                fail "own report: the window is titled '$(xdotool getwindowname "$window")', not 'Dunes at Dusk — Vellorum'"
            kill -TERM "$pid"
            wait_exit own
        fi
    else
        fail "own report: vlt build failed: $(cat "$work/own-build.err")"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "window smoke test: $failures failure(s); files in $work"
    exit 1
fi
echo "window smoke test: passed"
