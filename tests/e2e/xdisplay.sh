# Sourced by the end-to-end scripts: a work directory removed at exit with
# the processes started meanwhile, waits that poll, and a real X display
# (Xvfb) whatever platform the other tests use.

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Polls a command until it succeeds or the seconds are up.
wait_for() {
    local seconds="$1"
    shift
    for ((i = 0; i < seconds * 10; i++)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

start_display() {
    export QT_QPA_PLATFORM=xcb
    export DISPLAY=":$((100 + RANDOM % 400))"
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    wait_for 10 xdpyinfo || fail "no X display"
}
