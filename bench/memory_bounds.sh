#!/usr/bin/env bash
# Peak memory where input size could make it grow: vlt check and vlt info of
# a 6 GB (sparse) photo file, vlt unpack of 20,000 records, and the headless
# host given the largest key script it takes and one past the limit. vlt
# pack of very large pictures is bench/vlt_memory.sh.
# Usage: bench/memory_bounds.sh BUILD_DIR
# Targets: vlt check, info and unpack under 64 MB; a key script's run within a few times the
# script's size; a script past the limit refused without reading it.
set -euo pipefail
build=${1:-build}
vlt="$build/tools/vlt/vlt"
vellorum="$build/vellorum"
. "$(dirname "$0")/figures.bash"
needs memory_bounds "$vlt" "$vellorum" /usr/bin/time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# Peak resident memory of a command in MB, and its wall time; the command's
# own status is ignored (check finds problems in a file of zeros' size).
peak() {
  local out="$work/time.txt"
  /usr/bin/time -v -o "$out" "$@" >/dev/null 2>&1 || true
  awk -F': ' '/Maximum resident set size/ {kb=$2} /Elapsed \(wall clock\)/ {t=$2}
              END {printf "%.1f MB in %s", kb/1024, t}' "$out"
}
mb() { awk -F': ' '/Maximum resident set size/ {printf "%d", $2/1024}' "$work/time.txt"; }

truncate -s 6G "$work/big.vlt"
echo "vlt check, 6 GB file:  $(peak "$vlt" check "$work/big.vlt")  (target under 64 MB)"
figure "vlt check of a 6 GB file: peak memory" "$(mb)" MB "<" 64 || status=1
echo "vlt info, 6 GB file:   $(peak "$vlt" info "$work/big.vlt")  (target under 64 MB)"
figure "vlt info of a 6 GB file: peak memory" "$(mb)" MB "<" 64 || status=1

# Unpack of a long file: 20,000 records (1.3 GB, sparse) into as many PNGs.
truncate -s $((20000 * 64778)) "$work/long.vlt"
echo "vlt unpack, 20000 records: $(peak "$vlt" unpack "$work/long.vlt" "$work/long")  (target under 64 MB)"
figure "vlt unpack of 20000 records: peak memory" "$(mb)" MB "<" 64 || status=1
rm -rf "$work/long" "$work/long.vlt"

# The largest script taken: 16 MiB of key names, most never used.
limit=$((16 * 1024 * 1024))
head -c "$limit" /dev/zero | tr '\0' ' ' >"$work/keys.txt"
printf 'Enter' | dd of="$work/keys.txt" conv=notrunc status=none
echo "key script of 16 MiB:  $(peak "$vellorum" --headless -C "$build/sample" --keys-file "$work/keys.txt" --max-frames 10)  (target under 64 MB)"
figure "headless run with a 16 MiB key script: peak memory" "$(mb)" MB "<" 64 || status=1
printf ' Enter' >>"$work/keys.txt"
echo "key script past it:    $(peak "$vellorum" --headless -C "$build/sample" --keys-file "$work/keys.txt" --max-frames 10)  (refused; target at most 16 MB)"
figure "a key script past 16 MiB refused: peak memory" "$(mb)" MB "<=" 16 || status=1
exit $status
