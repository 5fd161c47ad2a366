#!/usr/bin/env bash
# libFuzzer runs of the module loader, the photo record reader, the data
# chunk's reader and the report folder's reader, built with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of
# their own (build-fuzz): the project itself with VELLORUM_FUZZ, so the
# targets run the program, the data set and the stand-in PC of the same
# targets and include roots as every other build. Each target runs for
# FUZZ_SECONDS (default 60) from a seed corpus written on the spot; a crash
# leaves its input in build-fuzz/findings/ and fails the run.
# Usage: scripts/fuzz.sh   (BUILD: the normal build folder, default build)
#        FUZZ_SECONDS=5 scripts/fuzz.sh   for a short run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD:-build}
fuzz_build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/install-deps.sh fuzz)" >&2; exit 1; }

# The generators and the layer check the fuzz build runs, the sample photo
# file the built-in set's film strip is drawn from, and the sample module
# for the corpus, from a normal build.
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target datasetgen make_text_font layer_check sample_module sample_photos >/dev/null
native=$(cd "$build" && pwd)

# A folder set up before the fuzz build was the project's own is set up again.
if [ -f "$fuzz_build/CMakeCache.txt" ] &&
    ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$fuzz_build/CMakeCache.txt"; then
    rm -rf "$fuzz_build"
fi
[ -f "$fuzz_build/build.ninja" ] ||
    cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Debug -DVELLORUM_FUZZ=ON -DVELLORUM_NATIVE_BUILD="$native" >/dev/null
cmake --build "$fuzz_build"
# FUZZ_SECONDS=0: build the targets only, as CI does, so that they cannot rot.
[ "$seconds" != 0 ] || exit 0

corpus="$fuzz_build/corpus"
findings="$fuzz_build/findings"
rm -rf "$corpus"
mkdir -p "$corpus/module_loader" "$corpus/photo_file" "$corpus/data_chunk" "$corpus/report_folder" \
    "$findings"
"$fuzz_build/make_seeds" "$corpus/module_loader" "$corpus/photo_file"
"$fuzz_build/dataset_seeds" "$corpus/data_chunk" "$corpus/report_folder" "$root/data"
cp "$build/sample/amu-liz.mod" "$corpus/module_loader/sample.mod"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
run() {
    local target=$1
    shift
    echo "== fuzz_$target for $seconds s"
    if "$fuzz_build/fuzz_$target" "$corpus/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" "$@" 2>"$fuzz_build/$target.log"; then
        grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$fuzz_build/$target.log" || true
    else
        echo "fuzz_$target found a fault; the input is in $findings:" >&2
        grep -E -A30 'ERROR|check failed|runtime error' "$fuzz_build/$target.log" | head -60 >&2
        status=1
    fi
}
run module_loader -max_len=131072
run photo_file -max_len=4096
run data_chunk -max_len=400000
run report_folder -max_len=65536
exit $status
