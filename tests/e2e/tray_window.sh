#!/usr/bin/env bash
# The real program on a real X display with a window manager (openbox) and
# a real notification area (trayer): it signs in to the stand-in service,
# shows its window under its own title, hides it after ten seconds and on
# the close box, and brings it back on a double-click of its tray icon.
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
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
wait_for 10 bash -c "! xdotool search --onlyvisible --name '$title'" || fail "the close box did not hide the window"
[ "$(window_state "$window")" != Iconic ] || fail "the close box minimised the window"
kill -0 "$client" || fail "the close box ended the program"
xdotool mousemove --window "$tray" 8 8 click --repeat 2 --delay 120 1
wait_for 10 xdotool search --onlyvisible --name "$title" || fail "the tray did not bring the window back"
sleep 1
mkdir -p "$(dirname "$screenshot")"
import -window root "$screenshot"
echo "hidden after ten seconds and by the close box, shown from the tray; screenshot in $screenshot"
