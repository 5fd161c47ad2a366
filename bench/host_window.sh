#!/usr/bin/env bash
# The window host under Xvfb on the sample report: the share of one core it
# takes while the menu (mode 12h) waits for a key, over IDLE_SECONDS (20) of
# wall time, and its --stats (the frames late or dropped among all); then the
# time from a key press sent to the window to the program (bench_host_window_keys).
# Targets: at most 2% of a core, at most 0.5% of the frames late or dropped,
# keys within a frame.
# Usage: bench/host_window.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${IDLE_SECONDS:-20}
vellorum="$build/vellorum"
[ -x "$vellorum" ] || { echo "host_window: $vellorum not built" >&2; exit 1; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "host_window: $tool missing (scripts/install-deps.sh bench)" >&2; exit 1; }
done

work=$(mktemp -d)
pid=""
xvfb=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../scripts/xvfb.bash"
. "$(dirname "$0")/figures.bash"
start_xvfb "$work" || { echo "host_window: Xvfb did not start" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy

status=0
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

"$vellorum" --stats --scale 1 -C "$build/sample" >/dev/null 2>"$work/stats" &
pid=$!
# The window is titled "REPORT TITLE — Vellorum", or "Vellorum" for a report without a title.
timeout 20 xdotool search --sync --onlyvisible --name 'Vellorum$' >/dev/null ||
    { echo "host_window: no window appeared" >&2; cat "$work/stats" >&2; exit 1; }
sleep 1
xdotool key Return # no music; on to the menu
sleep 3            # the menu fades in
before=$(cpu_ticks "$pid")
sleep "$seconds"
after=$(cpu_ticks "$pid")
kill -TERM "$pid"
wait "$pid"
pid=""
share=$(awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
echo "menu waiting in a window (1x, sound device open): ${share}% of a core over ${seconds} s"
sed -n 's/^vellorum: //p' "$work/stats" | grep -E "frames|underruns|cpu|slowest"
emulated=$(sed -n 's/^vellorum: frames emulated //p' "$work/stats")
late=$(sed -n 's/^vellorum: frames late or dropped //p' "$work/stats")
figure "window host 1x, menu waiting, sound device open" "$share" "% of a core" "<=" 2 || status=1
figure "window host 1x, menu waiting: frames late or dropped" "$(late_share "$late" "$emulated")" "% of frames" "<=" 0.5 || status=1

"$build/bench/bench_host_window_keys" --benchmark_counters_tabular=true \
    --benchmark_out="$work/keys.json" --benchmark_out_format=json || status=1
if [ -n "${BENCH_FIGURES:-}" ]; then
    python3 "$(dirname "$0")/gbench_figures.py" bench_host_window_keys "$work/keys.json" >>"$BENCH_FIGURES"
fi
exit $status
