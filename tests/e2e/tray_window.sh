#!/usr/bin/env bash
# The real program on a real X display with a window manager (openbox) and
# a real notification area (trayer): it signs in to the stand-in service,
# shows its window under its own title, hides it after ten seconds and on
# the close box, brings it back on a double-click of its tray icon, and
# takes an upload time typed into its settings.
#
#   tray_window.sh ZLKW STANDIN TOOL SCREENSHOT
set -euo pipefail
zlkw="$1" standin="$2" tool="$3" screenshot="$4"
source "$(dirname "$0")/../../scripts/lib/xdisplay.sh"

start_display
start_window_manager
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false --tint 0x303030 >/dev/null 2>&1 &
pids+=($!)

lay_out_shop "$zlkw" "$tool" "$standin"
start_client

title='琥珀岗哨--数据保险柜'
wait_for 20 xdotool search --onlyvisible --name "$title" || fail "the window did not appear"
window="$(xdotool search --onlyvisible --name "$title" | head -n 1)"
# Exactly the form's caption: no application name appended by Qt.
[[ "$(window_title "$window")" =~ ^琥珀岗哨--数据保险柜\ 版本\(R\):[0-9.]+$ ]] \
    || fail "window title: $(window_title "$window")"
tray="$(tray_icon)"
[ -n "$tray" ] || fail "no tray icon in the notification area"

# Hidden, not minimised, ten seconds after the start: the tray brings it back.
wait_for 20 bash -c "! xdotool search --onlyvisible --name '$title'" || fail "the window did not hide"
[ "$(window_state "$window")" != Iconic ] || fail "the window was minimised, not hidden"

xdotool mousemove --window "$tray" 8 8 click --repeat 2 --delay 120 1
wait_for 10 xdotool search --onlyvisible --name "$title" || fail "a double-click on the tray icon did not show the window"

# The close box hides it as well; the program goes on.
xdotool windowactivate --sync "$window"
close_box "$window"
wait_for 10 bash -c "! xdotool search --onlyvisible --name '$title'" || fail "the close box did not hide the window"
[ "$(window_state "$window")" != Iconic ] || fail "the close box minimised the window"
kill -0 "$client" || fail "the close box ended the program"
xdotool mousemove --window "$tray" 8 8 click --repeat 2 --delay 120 1
wait_for 10 xdotool search --onlyvisible --name "$title" || fail "the tray did not bring the window back"

# A new upload time typed into the settings as the owner types it, colons
# and all, then saved by its access key: saved as typed, the login kept.
xdotool windowactivate --sync "$window" mousemove --window "$window" 162 40 click 1
wait_for 10 xdotool search --onlyvisible --name 系统设置 || fail "设置 did not open the settings"
settings="$(xdotool search --onlyvisible --name 系统设置 | head -n 1)"
xdotool windowactivate --sync "$settings" type --delay 60 21:30:00
xdotool key --clearmodifiers alt+s
wait_for 10 xdotool search --onlyvisible --name 翎舟软件提示 || fail "no message after saving the settings"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name 翎舟软件提示 | head -n 1)" key Return
grep -qx 'GbakTime=21:30:00' "$work/shop/zlkw.ini" || fail "the typed time was not saved: $(cat "$work/shop/zlkw.ini")"
grep -qx 'LoginName=demo' "$work/shop/zlkw.ini" || fail "the login changed: $(cat "$work/shop/zlkw.ini")"
kill -0 "$client" || fail "saving a new time ended the program"

sleep 1
mkdir -p "$(dirname "$screenshot")"
import -window root "$screenshot"
echo "hidden after ten seconds and by the close box, shown from the tray, a typed time saved; screenshot in $screenshot"
