# Sourced by the window tests and benchmarks: starts a private Xvfb server,
# leaves its pid in $xvfb and exports DISPLAY. Returns 1 (with the server's
# log on standard error) when it does not come up.
#   . scripts/xvfb.bash; start_xvfb "$work" || exit 1
start_xvfb() {
    local dir=$1
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb=$!
    export xvfb
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
    if [ ! -s "$dir/display" ]; then
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    DISPLAY=":$(head -n1 "$dir/display")"
    export DISPLAY
}
