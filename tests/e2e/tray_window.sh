#!/usr/bin/env bash
# The real program on a real X display with a real notification area
# (trayer): it signs in to the stand-in service, shows its window, hides
# it after ten seconds, and comes back on a double-click of its tray icon.
#
#   tray_window.sh ZLKW STANDIN TOOL SCREENSHOT
set -euo pipefail
zlkw="$1" standin="$2" tool="$3" screenshot="$4"
source "$(dirname "$0")/xdisplay.sh"

fail() {
    echo "FAIL: $*" >&2
    cat "$work/zlkw.out" >&2 2>/dev/null || true
    exit 1
}

start_display
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false --tint 0x303030 >/dev/null 2>&1 &
pids+=($!)

"$standin" --data "$work/service" --add-account demo demo123 --limit 50 --client-name 翎舟示范超市 >/dev/null
"$standin" --data "$work/service" --listen 127.0.0.1:0 >"$work/service.out" 2>&1 &
pids+=($!)
wait_for 10 grep -q 'listening on' "$work/service.out" || fail "the stand-in did not start"
address="$(sed -n 's/^listening on \([^,]*\),.*/\1/p' "$work/service.out")"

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

(cd "$work/shop" && XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" ./zlkw >"$work/zlkw.out" 2>&1) &
pids+=($!)

title='琥珀岗哨--数据保险柜'
wait_for 20 xdotool search --onlyvisible --name "$title" || fail "the window did not appear"
tray="$(xdotool search --classname zlkw | while read -r window; do
    geometry="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')"
    [ "${geometry:-999}" -le 64 ] && echo "$window"
done | head -n 1)"
[ -n "$tray" ] || fail "no tray icon in the notification area"

# Hidden ten seconds after the start.
wait_for 20 bash -c "! xdotool search --onlyvisible --name '$title'" || fail "the window did not hide"

xdotool mousemove --window "$tray" 8 8 click --repeat 2 --delay 120 1
wait_for 10 xdotool search --onlyvisible --name "$title" || fail "a double-click on the tray icon did not show the window"
sleep 1
mkdir -p "$(dirname "$screenshot")"
import -window root "$screenshot"
echo "window shown from the tray; screenshot in $screenshot"
