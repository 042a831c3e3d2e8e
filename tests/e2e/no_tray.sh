#!/usr/bin/env bash
# The real program on a desktop without a notification area (a window
# manager, openbox, but no tray host): where the window would hide into
# the tray it goes down to the task bar instead, after ten seconds and on
# its close box, so the owner can always bring it back; and the exit
# question stays in reach on the window's own button.
#
#   no_tray.sh ZLKW STANDIN TOOL SCREENSHOT
set -euo pipefail
zlkw="$1" standin="$2" tool="$3" screenshot="$4"
source "$(dirname "$0")/../../scripts/lib/xdisplay.sh"

start_display
start_window_manager
lay_out_shop "$zlkw" "$tool" "$standin"
start_client

title='琥珀岗哨--数据保险柜'
wait_for 20 xdotool search --onlyvisible --name "$title" || fail "the window did not appear"
window="$(xdotool search --onlyvisible --name "$title" | head -n 1)"

is_iconic() { [ "$(window_state "$window")" = Iconic ]; }
wait_for 20 is_iconic || fail "the window was not minimised after ten seconds (state: $(window_state "$window"))"

xdotool windowactivate --sync "$window"
wait_for 10 bash -c "[ \"\$(xprop -id $window WM_STATE | sed -n 's/.*window state: //p')\" = Normal ]" \
    || fail "the window did not come back from the task bar"
xdotool windowactivate --sync "$window"
close_box "$window"
wait_for 10 is_iconic || fail "the close box did not minimise the window"
kill -0 "$client" || fail "the close box ended the program"

# The exit command on the window's own button: its question, then the end.
xdotool windowactivate --sync "$window"
sleep 0.5
xdotool mousemove --window "$window" 270 40 click 1
box='翎舟软件提示'
wait_for 10 xdotool search --onlyvisible --name "$box" || fail "no exit question"
question="$(xdotool search --onlyvisible --name "$box" | head -n 1)"
[ "$(window_title "$question")" = "$box" ] || fail "question title: $(window_title "$question")"
mkdir -p "$(dirname "$screenshot")"
import -window root "$screenshot"
xdotool windowactivate --sync "$question" key --clearmodifiers alt+y
for ((i = 0; i < 100; i++)); do
    kill -0 "$client" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$client" 2>/dev/null && fail "the program did not end after the exit question"
status=0
wait "$client" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status"
echo "minimised after ten seconds and by the close box, exit question answered, exit code 0; screenshot in $screenshot"
