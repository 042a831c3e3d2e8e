# Sourced by the end-to-end scripts: a work directory removed at exit with
# the processes started meanwhile, waits that poll, and a real X display
# (Xvfb) whatever platform the other tests use.

source "$(dirname "${BASH_SOURCE[0]}")/standin.sh"

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    cat "$work/zlkw.out" >&2 2>/dev/null || true
    exit 1
}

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

# Xvfb picks a free display number itself and writes it to descriptor 3:
# scripts that run side by side never share, or take down, one display.
# -noreset: by default the server resets when its last client leaves and
# closes a connection that arrives meanwhile, so a program started right
# after a short-lived client (xdpyinfo, xdotool) could not connect.
start_display() {
    export QT_QPA_PLATFORM=xcb
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    pids+=($!)
    wait_for 10 grep -q '[0-9]' "$work/display" || fail "no X display"
    export DISPLAY=":$(head -1 "$work/display")"
    wait_for 10 xdpyinfo || fail "no X display"
}

# A window manager, for what only a window manager does: iconify, close box.
# Ready once openbox runs its startup command, when it manages the screen:
# its _NET_SUPPORTING_WM_CHECK comes earlier, and a window mapped in between
# was once left unmanaged (mapped, without WM_STATE), so nothing iconified it.
start_window_manager() {
    openbox --startup "touch $work/wm-ready" >/dev/null 2>&1 &
    pids+=($!)
    wait_for 10 test -e "$work/wm-ready" || fail "no window manager"
}

# The stand-in service with the demo account, and a shop directory in
# $work/shop with the client ($1) signed in to it ($2: zlkw-tool); the
# stand-in program is $3. Sets $address and $service (its process).
lay_out_shop() {
    local zlkw="$1" tool="$2" standin="$3"
    start_standin "$standin" "$work/service" "$work/service.out" demo || fail "the stand-in did not start"
    service=$standin_pid
    pids+=("$service")

    mkdir -p "$work/shop/Data" "$work/runtime"
    chmod 700 "$work/runtime"
    cp "$zlkw" "$work/shop/zlkw"
    printf 'firebird' >"$work/shop/Data/SHOP.FDB"
    printf '[DataBase]\r\nType=0\r\nFile=Data/SHOP.FDB\r\n' >"$work/shop/System.ini"
    cat >"$work/shop/zlkw.ini" <<INI
[Server]
Server=$address
[GBAK]
GbakTime=21:00:00
[LOGIN]
LoginName=demo
LogoinPassword=$("$tool" encrypt demo123demo)
INI
}

# Starts the client in $work/shop; sets $client to its process.
start_client() {
    (cd "$work/shop" && XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" exec ./zlkw) \
        >"$work/zlkw.out" 2>&1 &
    client=$!
    pids+=("$client")
}

# The window manager closes the window as its close box does: it asks the
# program to (WM_DELETE_WINDOW), which may refuse. Asked for through the
# window manager (_NET_CLOSE_WINDOW), not by its Alt+F4: under load that
# key now and then reached the window itself, past the manager's grab.
close_box() {
    wmctrl -i -c "$1"
}

# "Normal", "Iconic", or nothing for a window the window manager let go.
window_state() {
    xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: \(.*\)/\1/p'
}

# The exact title a window shows, as the window manager sees it.
window_title() {
    xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# The client's icon in the notification area: its small window.
tray_icon() {
    xdotool search --classname zlkw | while read -r candidate; do
        geometry="$(xdotool getwindowgeometry "$candidate" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')"
        [ "${geometry:-999}" -le 64 ] && echo "$candidate"
    done | head -n 1
}
