# Sourced by the benchmark scripts: each figure is said once through
# `figure`, which tells whether it meets its target and, when bench/run.sh
# runs the script, adds it to the summary that run.sh prints at the end.
#
#   figure WHAT VALUE UNIT [OP TARGET]
#
# OP is one of < <= >= > ==; without OP and TARGET the figure has no target
# and is only reported. A VALUE that is no number (a figure that could not be
# measured) falls short of any target. Returns 1 when the figure falls short.
# BENCH_FIGURES names the file the figures go to (tab-separated: what, value,
# unit, op, target, verdict); unset, they are only checked.

figure() {
    local what=$1 value=$2 unit=$3 op=${4:-} target=${5:-} verdict
    if [ -z "$op" ]; then
        verdict=-
    elif awk -v v="$value" -v op="$op" -v t="$target" 'BEGIN {
            if (v !~ /^[-+]?[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?$/) exit 1
            v += 0; t += 0
            if (op == "<") exit !(v < t)
            if (op == "<=") exit !(v <= t)
            if (op == ">=") exit !(v >= t)
            if (op == ">") exit !(v > t)
            if (op == "==") exit !(v == t)
            exit 2 }'; then
        verdict=ok
    else
        verdict=short
    fi
    if [ -n "${BENCH_FIGURES:-}" ]; then
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$what" "$value" "$unit" "$op" "$target" "$verdict" >>"$BENCH_FIGURES"
    fi
    [ "$verdict" != short ] || { echo "$what: $value $unit, short of the target $op $target" >&2; return 1; }
}

# The share of late or dropped frames in percent, from the counts the window
# host's --stats gives ("?" when either is missing).
late_share() {
    awk -v late="$1" -v all="$2" 'BEGIN {
        if (late !~ /^[0-9]+$/ || all !~ /^[0-9]+$/ || all == 0) { print "?"; exit }
        printf "%.3f", 100 * late / all }'
}

# needs SCRIPT FILE...: ends the script with a line naming the first of the
# programs it runs that is not there.
needs() {
    local script=$1 file
    shift
    for file; do
        [ -x "$file" ] || { echo "$script: $file not there" >&2; exit 1; }
    done
}
