#!/usr/bin/env bash
# The real program started in host directories whose System.ini it cannot
# use (plain text where the host keeps cipher text), on a real X display:
# each time one message box says why, and after its OK the program ends
# with exit code 0, where it used to abort (exit code 134) without a word.
#
#   start_errors.sh ZLKW TOOL SCREENSHOT
set -euo pipefail
zlkw="$1" tool="$2" screenshot="$3"
source "$(dirname "$0")/../../scripts/lib/xdisplay.sh"

start_display

box='翎舟软件提示'
mkdir -p "$(dirname "$screenshot")"
cases=(
    'address-service:[DataBase]\r\nType=1\r\nID=zz\r\nPath=http://127.0.0.1:1\r\n'
    'transfer-database:[DataBase]\r\nType=4\r\nPath1=http://127.0.0.1:1\r\n'
)
for entry in "${cases[@]}"; do
    name="${entry%%:*}"
    shop="$work/$name"
    mkdir -p "$shop" "$work/runtime-$name"
    chmod 700 "$work/runtime-$name"
    cp "$zlkw" "$shop/zlkw"
    printf "${entry#*:}" >"$shop/System.ini"
    printf '[LOGIN]\r\nLoginName=demo\r\nLogoinPassword=%s\r\n' "$("$tool" encrypt demo123demo)" >"$shop/zlkw.ini"

    (cd "$shop" && XDG_RUNTIME_DIR="$work/runtime-$name" XDG_CONFIG_HOME="$work/config" exec ./zlkw) \
        >"$work/$name.out" 2>&1 &
    program=$!
    pids+=("$program")
    wait_for 20 xdotool search --onlyvisible --name "$box" \
        || { cat "$work/$name.out" >&2; fail "$name: no message box"; }
    [ "$name" = address-service ] && import -window root "$screenshot"
    # OK on the box until it goes (a key may come before the box takes input).
    first="$(xdotool search --onlyvisible --name "$box" | head -n 1)"
    for ((i = 0; i < 50; i++)); do
        timeout 5 xdotool windowfocus --sync "$first" key Return >/dev/null 2>&1 || true
        sleep 0.2
        xdotool search --onlyvisible --name "$box" 2>/dev/null | grep -qx "$first" || break
    done
    status=0
    for ((i = 0; i < 100; i++)); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program" 2>/dev/null; then
        xdotool search --onlyvisible --name "$box" >/dev/null 2>&1 && fail "$name: a second message"
        fail "$name: the program did not end after its one message"
    fi
    wait "$program" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/$name.out" >&2; fail "$name: exit code $status"; }
    echo "$name: one message, exit code 0"
done
