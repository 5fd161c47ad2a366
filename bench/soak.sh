#!/usr/bin/env bash
# The soak: a million frames of random keys through the whole program, with
# random photo files and the sample module, in an AddressSanitizer +
# UndefinedBehaviorSanitizer build with LeakSanitizer on (bench_soak_driver
# says what it checks). Builds that in BUILD_DIR/soak-asan first.
# Usage: bench/soak.sh BUILD_DIR   (SOAK_FRAMES, default 1000000; SOAK_SEED)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
soak_build="$build/soak-asan"
frames=${SOAK_FRAMES:-1000000}
seed=${SOAK_SEED:-1995}

if [ ! -f "$soak_build/build.ninja" ]; then
    cmake -S "$source_dir" -B "$soak_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELLORUM_SANITIZE=ON >"$soak_build.configure.log" 2>&1 ||
        { cat "$soak_build.configure.log" >&2; exit 1; }
fi
cmake --build "$soak_build" --target bench_soak_driver sample_module >"$soak_build.build.log" 2>&1 ||
    { tail -40 "$soak_build.build.log" >&2; exit 1; }

# A small quarantine, so that the resident memory settles within the warm-up.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
. "$(dirname "$0")/figures.bash"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$soak_build/bench/bench_soak_driver" --soak --frames "$frames" --seed "$seed" --sample-dir "$soak_build/sample" |
    tee "$log" || status=$?
figure "soak under the sanitizers" "$(sed -n 's/^soak: .* \([0-9][0-9]*\) frames\/s$/\1/p' "$log")" frames/s
figure "soak: resident memory from warm-up to the end" "$(sed -n 's/^soak: resident memory .*, \([-+][0-9][0-9]*\) KB from warm-up.*/\1/p' "$log")" KB
exit $status
