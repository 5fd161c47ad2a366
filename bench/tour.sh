#!/usr/bin/env bash
# The full tour of the sample report by the vellorum executable itself,
# headless: frames emulated per second and CPU seconds from --stats (target:
# at least 10,000 frames a second), without and with the music mixed in step
# (a --wav run); and the wall time of a headless start up to the first frame
# written, exit included.
# Usage: bench/tour.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
vellorum="$build/vellorum"
tourgen="$build/bench/bench_tour"
. "$(dirname "$0")/figures.bash"
needs tour "$vellorum" "$tourgen"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

stat_of() { sed -n "s/^vellorum: $1 //p" "$2"; }

# One tour; prints "frames cpu_seconds frames_per_second".
tour() {
    local prompt=$1
    shift
    "$tourgen" --print-tour "$prompt" >"$work/keys"
    "$vellorum" --headless --stats -C "$build/sample" --keys-file "$work/keys" "$@" >/dev/null 2>"$work/err"
    local rc=$?
    [ "$rc" -eq 0 ] || { echo "tour: exit status $rc" >&2; cat "$work/err" >&2; return 1; }
    local frames cpu
    frames=$(stat_of "frames emulated" "$work/err")
    cpu=$(stat_of "cpu seconds" "$work/err")
    awk -v f="$frames" -v c="$cpu" 'BEGIN { printf "%d %.3f %.0f\n", f, c, f / c }'
}

best_of_three() {
    local best="" line
    for _ in 1 2 3; do
        line=$(tour "$@") || return 1
        if [ -z "$best" ] || [ "$(echo "$line" | cut -d' ' -f3)" -gt "$(echo "$best" | cut -d' ' -f3)" ]; then best=$line; fi
    done
    echo "$best"
}

silent=$(best_of_three 1) || exit 1
with_sound=$(best_of_three 2 --wav "$work/tour.wav") || exit 1

# Start to the first frame: one frame written as a PNG, then the host stops.
firsts=()
for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$vellorum" --headless --max-frames 1 --frames "$work/frames" -C "$build/sample" >/dev/null 2>&1
    t1=$(date +%s%N)
    firsts+=($(((t1 - t0) / 1000)))
done
first_us=$(printf '%s\n' "${firsts[@]}" | sort -n | sed -n 3p)

read -r f c r <<<"$silent"
printf 'headless full tour (vellorum --headless --stats --keys "$(bench_tour --print-tour)")\n'
printf '  no music          %6d frames  %6.3f cpu s  %6d frames/s   (target >= 10000)\n' "$f" "$c" "$r"
figure "headless full tour, no music" "$r" frames/s ">=" 10000 || status=1
figure "headless full tour, no music: CPU time" "$c" s
read -r f c r <<<"$with_sound"
printf '  music, --wav      %6d frames  %6.3f cpu s  %6d frames/s\n' "$f" "$c" "$r"
figure "headless full tour, music mixed" "$r" frames/s
first_ms=$(awk -v u="$first_us" 'BEGIN { printf "%.1f", u / 1000 }')
printf '  start to first frame written, whole process: %s ms   (target < 200)\n' "$first_ms"
figure "headless start to the first frame written" "$first_ms" ms "<" 200 || status=1
exit $status
