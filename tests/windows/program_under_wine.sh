#!/usr/bin/env bash
# zlkw.exe run whole under Wine, on an X display with Windows's own platform
# plugin, in a host directory with a Chinese name:
# - in a shop laid out as the installer leaves it, after an upload made
#   there with zlkw-tool.exe, it starts, opens its window without a
#   message, speaks to the Linux stand-in service (the window then shows
#   the upload's row and the customer), and ends with exit code 0 after
#   关闭(&C) and 是(&Y);
# - where it must not run (a second instance, no System.ini beside it, the
#   database missing, a database on another machine, no Firebird), it shows
#   one message box and ends with exit code 0 after its OK.
# The screen of each case goes to SCREENS (the texts of the boxes are Qt's
# drawing, which X cannot read back: look at them there).
#
#   program_under_wine.sh PROGRAM_DIR STANDIN_ADDRESS ACCOUNT ZLKW_TOOL TOOLS_DIR SCREENS
#
# ACCOUNT is an account of the stand-in with the password demo123 and no
# upload today; ZLKW_TOOL the Linux zlkw-tool (for the cipher text);
# TOOLS_DIR holds the stand-in gfix.exe and gbak.exe.
set -euo pipefail
program="$1" address="$2" account="$3" tool="$4" tools="$5" screens="$6"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/lib/xdisplay.sh"
trap 'wineserver -k 2>/dev/null || true; cleanup' EXIT

# Before Wine starts: its processes take the display they are born with.
start_display
start_window_manager
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LANG=zh_CN.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
unset QT_QPA_PLATFORM
"$here/../../scripts/wine-boot" "$work/wine-boot.log"
mkdir -p "$screens"

title='琥珀岗哨--数据保险柜'
box='翎舟软件提示'
password="$("$tool" encrypt "demo123$account" --key quilt)"

# A host directory with the programs, a database and the client's settings;
# $2 is System.ini, $3 more lines of zlkw.ini.
lay_out() {
    local shop="$WINEPREFIX/drive_c/$1"
    mkdir -p "$shop/Data" "$shop/Firebird"
    cp -r "$program"/. "$shop/"
    head -c 300000 /dev/urandom >"$shop/Data/SHOP.FDB"
    cp "$tools/gfix.exe" "$tools/gbak.exe" "$shop/Firebird/"
    [ -z "$2" ] || printf '%b' "$2" | iconv -f UTF-8 -t GBK >"$shop/System.ini"
    printf '[Server]\r\nServer=%s\r\n[GBAK]\r\nGbakTime=21:00:00\r\n[LOGIN]\r\nLoginName=%s\r\nLogoinPassword=%s\r\n%b' \
        "$address" "$account" "$password" "$3" | iconv -f UTF-8 -t GBK >"$shop/zlkw.ini"
    echo "$shop"
}

# Starts zlkw.exe in a host directory; its process id in $started.
start_program() {
    (cd "$1" && exec wine ./zlkw.exe) >"$work/$2.out" 2>&1 &
    started=$!
    pids+=("$started")
}

# Waits for a process to end by itself; fails unless its exit code is 0.
expect_exit_zero() {
    local pid="$1" name="$2" status=0
    wait_for 30 bash -c "! kill -0 $pid" || fail "$name: the program did not end"
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/$name.out" >&2; fail "$name: exit code $status"; }
}

# Presses a key in the first visible window named $1, again until that
# window goes (a key may come before the window takes input).
press() {
    local window
    window="$(xdotool search --onlyvisible --name "$1" | head -n 1)"
    for ((i = 0; i < 50; i++)); do
        timeout 5 xdotool windowactivate --sync "$window" key "$2" >/dev/null 2>&1 || true
        sleep 0.3
        xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -qx "$window" || return 0
    done
    fail "$1 took no $2"
}

# One message box, OK on it, exit code 0.
expect_one_box() {
    local pid="$1" name="$2"
    wait_for 60 xdotool search --onlyvisible --name "$box" || { import -window root "$screens/$name.png"; fail "$name: no message box"; }
    sleep 1
    import -window root "$screens/$name.png"
    press "$box" Return
    expect_exit_zero "$pid" "$name"
    echo "PASS: $name: one message box, then exit code 0 ($screens/$name.png)"
}

firebird='[Firebird]\r\nInstance=C:\\翎舟XX管理系统\\Firebird\r\n'
shop="$(lay_out 翎舟XX管理系统 '[DataBase]\r\nFile=Data\\SHOP.FDB\r\n' "$firebird")"
(cd "$shop" && wine ./zlkw-tool.exe upload --yes >"$work/tool.out" 2>&1) || { cat "$work/tool.out" >&2; fail "zlkw-tool.exe upload"; }
start_program "$shop" running
running=$started
wait_for 60 xdotool search --onlyvisible --name "$title" || { import -window root "$screens/running.png"; fail "no main window"; }
sleep 5
import -window root "$screens/running.png"
port="${address##*:}"
# The conversations it had with the stand-in, open or closed (TIME-WAIT
# stays a minute), and no message box: it signed in.
ss -Htan "( dport = :$port or sport = :$port )" | grep -v LISTEN | grep -q . \
    || fail "the program never spoke to the stand-in"
! xdotool search --onlyvisible --name "$box" >/dev/null 2>&1 || fail "a message box at the start"
echo "PASS: the window is open and the program is connected to the stand-in ($screens/running.png)"

# A second instance in the same directory, while the first runs.
start_program "$shop" second
expect_one_box "$started" second-instance

# The refusals of the start, each in a host directory of its own.
declare -A refusals=(
    [no-system-ini]=''
    [database-missing]='[DataBase]\r\nFile=Data\\NONE.FDB\r\n'
    [database-elsewhere]='[DataBase]\r\nFile=192.168.0.8:D:\\Data\\SHOP.FDB\r\n'
)
# The first instance holds the single-instance guard: it ends first.
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "$title" | head -n 1)" key alt+c
wait_for 30 xdotool search --onlyvisible --name "$box" || fail "no question after 关闭"
import -window root "$screens/close-question.png"
press "$box" y
expect_exit_zero "$running" running
echo "PASS: 关闭(&C) and 是(&Y) end the program with exit code 0"

for name in "${!refusals[@]}"; do
    dir="$(lay_out "翎舟$name" "${refusals[$name]}" "$firebird")"
    start_program "$dir" "$name"
    expect_one_box "$started" "$name"
done
# No Firebird: no registry entry in this prefix, and no setting.
dir="$(lay_out 翎舟no-firebird '[DataBase]\r\nFile=Data\\SHOP.FDB\r\n' '')"
start_program "$dir" no-firebird
expect_one_box "$started" no-firebird
