#!/usr/bin/env bash
# The Windows installer under Wine, as a shop's server would run it
# silently: it installs only into a host system's directory, keeps the
# shop's files, and its uninstaller takes away what it put there and
# nothing else.
#
#   installer_test.sh SETUP_EXE [PROGRAM_DIR]
#
# With PROGRAM_DIR (the directory the setup was built from) every file of
# it must be installed byte for byte. With ZLKW_AFTER_INSTALL set, that
# shell command runs after the install with the installed directory's Unix
# path as its last argument and must exit with 0; WINEPREFIX then names the
# test's Wine prefix. WINEARCH (win32 or win64) chooses a 32-bit or a 64-bit
# Windows; the prefix reports Windows 7 SP1, the oldest Windows the
# installer takes. Needs Wine and MinGW-w64 (for hold_file.c). Prints
# PASS/FAIL lines; the exit code is non-zero on any failure.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 SETUP_EXE [PROGRAM_DIR]" >&2
    exit 2
fi
setup="$(realpath "$1")"
program_dir="${2:+$(realpath "$2")}"

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No menu entries in the desktop's own menus, no offer of Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
unset DISPLAY WAYLAND_DISPLAY
# Wine names Unix files in the locale's character set: the Chinese folder
# names need a UTF-8 locale, the shop's own preferably.
if locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
    export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
else
    export LC_ALL=C.UTF-8 LANG=C.UTF-8
fi
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

passes=0 failures=0
pass() {
    echo "PASS: $*"
    passes=$((passes + 1))
}
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
expect() {
    local what="$1"
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

wine_log="$work/wine.log"
"$here/../../scripts/wine-boot" "$wine_log" || { echo "FAIL: wineboot"; exit 1; }
drive_c="$WINEPREFIX/drive_c"
uninstaller=zlkw-uninstall.exe
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zlkw'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/琥珀岗哨--数据保险柜.lnk"
sample="$(cd "$here/../.." && pwd)/packaging/windows/zlkw.ini"
[ -z "$program_dir" ] || sample="$program_dir/zlkw.ini"

# Every entry under a directory, sorted: its type, the SHA-256 of a file,
# its path.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%y %P\0' |
        while IFS= read -r -d '' entry; do
            if [ "${entry%% *}" = f ]; then
                echo "f $(sha256sum <"${entry#* }" | cut -d' ' -f1) ${entry#* }"
            else
                echo "${entry%% *} - ${entry#* }"
            fi
        done) | LC_ALL=C sort
}

install() { wine "$setup" /S "/D=$1" >>"$wine_log" 2>&1; }
# Run in place the uninstaller ends before its exit code is read, but it
# cannot remove its own file.
uninstall_in_place() { wine "$1\\$uninstaller" /S "_?=$1" >>"$wine_log" 2>&1; }
# As Add/Remove Programs runs it: it copies itself to the temporary folder,
# starts the copy and ends; wineserver -w waits for the copy too.
uninstall_as_shop() {
    wine "$1\\$uninstaller" /S >>"$wine_log" 2>&1 && wineserver -w
}
# The Add/Remove Programs entry's install location, empty without one. The
# installer is 32-bit: on a 64-bit Windows its entry is in the 32-bit view.
record_location() {
    wine reg export "$key" 'C:\record.reg' /y /reg:32 >>"$wine_log" 2>&1 || return 0
    iconv -f UTF-16LE -t UTF-8 "$drive_c/record.reg" | tr -d '\r' |
        sed -n 's/^"InstallLocation"="\(.*\)"$/\1/p' | sed 's/\\\\/\\/g'
    rm -f "$drive_c/record.reg"
}
# The start with Windows in the machine's Run key, in registry view $1 (32
# or 64), empty without one.
run_value() {
    wine reg export "$run_key" 'C:\run.reg' /y "/reg:$1" >>"$wine_log" 2>&1 || return 0
    iconv -f UTF-16LE -t UTF-8 "$drive_c/run.reg" | tr -d '\r' |
        sed -n 's/^"zlkw.exe"="\(.*\)"$/\1/p' | sed 's/\\\\/\\/g; s/\\"/"/g'
    rm -f "$drive_c/run.reg"
}
no_record() { [ -z "$(record_location)" ] && [ ! -e "$shortcut" ]; }
# The installed programs: the whole program directory when it is known.
programs_installed() {
    local dir="$1" path
    if [ -n "$program_dir" ]; then
        while IFS= read -r -d '' path; do
            [ "$path" = zlkw.ini ] && continue
            cmp -s "$program_dir/$path" "$dir/$path" || return 1
        done < <(cd "$program_dir" && find -L . -type f -printf '%P\0')
    fi
    [ -f "$dir/zlkw.exe" ] && [ -f "$dir/zlkw-tool.exe" ] && [ -f "$dir/7z.dll" ] && [ -f "$dir/$uninstaller" ]
}
same() { [ "$1" = "$2" ] || { diff <(echo "$1") <(echo "$2") | sed 's/^/    /'; false; }; }
# What a folder holds, or that there is none.
contents() { if [ -d "$1" ]; then ls -A "$1"; else echo "(no folder)"; fi; }
# Every line of the first snapshot in the second: nothing of it changed.
kept() { [ -z "$(LC_ALL=C comm -23 <(echo "$1") <(echo "$2"))" ]; }
# The paths of a snapshot's entries.
paths() { echo "$1" | cut -d' ' -f3- | LC_ALL=C sort; }
# A snapshot without the entries at the given paths.
without() {
    LC_ALL=C awk 'NR == FNR { gone[$0]; next } { path = $0; sub(/^[^ ]+ [^ ]+ /, "", path) } !(path in gone)' \
        <(echo "$2") <(echo "$1")
}

# (a) A shop's host system directory: the host's System.ini (GBK, as the
# host writes it), a database, the shop's own zlkw.ini and an upload's
# work folder.
make_host() {
    local dir="$drive_c/$1"
    mkdir -p "$dir/Data" "$dir/BackUp"
    printf '[DataBase]\r\nFile=Data\\SHOP.FDB\r\n' |
        iconv -f UTF-8 -t GBK >"$dir/System.ini"
    head -c 200000 /dev/urandom >"$dir/Data/SHOP.FDB"
    head -c 5000 /dev/urandom >"$dir/BackUp/BackUp.7z"
}
shop='翎舟测试管理系统'
shop_dir="$drive_c/$shop"
make_host "$shop"
printf '[GBAK]\r\nGbakTime=21:00:00\r\n[LOGIN]\r\nLoginName=翎舟超市\r\nLogoinPassword=0A1B2C\r\n' |
    iconv -f UTF-8 -t GBK >"$shop_dir/zlkw.ini"
shop_before="$(snapshot "$shop_dir")"

# (b) Anywhere without System.ini the install fails and leaves no trace.
for folder in 空目录 不存在的目录; do
    [ "$folder" = 空目录 ] && mkdir "$drive_c/$folder"
    before="$(contents "$drive_c/$folder")"
    install "C:\\$folder"
    status=$?
    expect "install into $folder (no System.ini) fails: exit code $status" [ "$status" -ne 0 ]
    expect "install into $folder leaves it as it was" same "$before" "$(contents "$drive_c/$folder")"
done
expect "no Add/Remove Programs entry after the refused installs" same "" "$(record_location)"

# (b2) A Windows older than 7 SP1 is refused with its own exit code: XP,
# Vista, and Windows 7 without its service pack, which Wine reports from
# the system's own registry values when no version is set for it.
windows_version() {
    if [ "$1" = win7-without-sp1 ]; then
        local view nt='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
        wine reg delete 'HKCU\Software\Wine' /v Version /f >>"$wine_log" 2>&1
        for view in 32 64; do
            wine reg add "$nt" /v CurrentVersion /t REG_SZ /d 6.1 /f "/reg:$view" >>"$wine_log" 2>&1
            wine reg add "$nt" /v CurrentBuild /t REG_SZ /d 7600 /f "/reg:$view" >>"$wine_log" 2>&1
            wine reg add "$nt" /v CurrentBuildNumber /t REG_SZ /d 7600 /f "/reg:$view" >>"$wine_log" 2>&1
            wine reg add "$nt" /v CSDVersion /t REG_SZ /d "" /f "/reg:$view" >>"$wine_log" 2>&1
            wine reg add 'HKLM\System\CurrentControlSet\Control\Windows' /v CSDVersion /t REG_DWORD /d 0 /f \
                "/reg:$view" >>"$wine_log" 2>&1
        done
        return
    fi
    wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$1" /f >>"$wine_log" 2>&1
}
if [ "${WINEARCH:-win64}" = win32 ]; then old_windows=(winxp vista); else old_windows=(winxp64 vista); fi
for version in "${old_windows[@]}" win7-without-sp1; do
    windows_version "$version"
    before="$(snapshot "$shop_dir")"
    install "C:\\$shop"
    status=$?
    windows_version win7
    expect "install on $version is refused: exit code $status" [ "$status" -eq 5 ]
    expect "the refused install on $version leaves the host directory as it was" same "$before" "$(snapshot "$shop_dir")"
    expect "no Add/Remove Programs entry after the install on $version" same "" "$(record_location)"
done

# (c) The install into the host directory. On a 64-bit Windows an
# installation of the earlier 64-bit build may be there: its record in the
# 64-bit registry view and its Qt 6 libraries.
if [ "${WINEARCH:-win64}" = win64 ]; then
    wine reg add "$key" /v InstallLocation /t REG_SZ /d "C:\\$shop" /f /reg:64 >>"$wine_log" 2>&1
    wine reg add "$run_key" /v zlkw.exe /t REG_SZ /d "\"C:\\$shop\\zlkw.exe\"" /f /reg:64 >>"$wine_log" 2>&1
    echo "a Qt 6 library" >"$shop_dir/Qt6Core.dll"
fi
install "C:\\$shop"
status=$?
expect "install into the host directory: exit code $status" [ "$status" -eq 0 ]
if [ "${WINEARCH:-win64}" = win64 ]; then
    expect "the earlier 64-bit build's record and Qt 6 library are gone" \
        eval '! wine reg query "$key" /reg:64 >>"$wine_log" 2>&1 && [ ! -e "$shop_dir/Qt6Core.dll" ]'
    expect "its start with Windows moved to the 32-bit view" \
        eval '[ -z "$(run_value 64)" ] && same "\"C:\\$shop\\zlkw.exe\"" "$(run_value 32)"'
    wine reg delete "$run_key" /v zlkw.exe /f /reg:32 >>"$wine_log" 2>&1
fi
expect "the programs are installed" programs_installed "$shop_dir"
expect "the shop's zlkw.ini, System.ini, database and BackUp\\ are unchanged" \
    kept "$shop_before" "$(snapshot "$shop_dir")"
expect "the Add/Remove Programs entry is in HKLM and names the directory" \
    same "C:\\$shop" "$(record_location)"
expect "the start menu entry is there" [ -f "$shortcut" ]
added="$(LC_ALL=C comm -13 <(paths "$shop_before") <(paths "$(snapshot "$shop_dir")"))"

# (d) The project's own check of the installed programs.
if [ -n "${ZLKW_AFTER_INSTALL:-}" ]; then
    bash -c "$ZLKW_AFTER_INSTALL"' "$1"' zlkw-after-install "$shop_dir"
    status=$?
    expect "ZLKW_AFTER_INSTALL on the installed directory: exit code $status" [ "$status" -eq 0 ]
else
    echo "SKIP: ZLKW_AFTER_INSTALL is not set"
fi

# A running client: neither the installer nor the uninstaller touches
# anything until it has ended. A library of an older version shows whether
# the installer replaced any file before it met the running program.
echo "an older 7z.dll" >"$shop_dir/7z.dll"
installed="$(snapshot "$shop_dir")"
i686-w64-mingw32-gcc -municode -O2 -o "$drive_c/hold_file.exe" "$here/hold_file.c" ||
    fail "hold_file.c does not build"
wine 'C:\hold_file.exe' "C:\\$shop\\zlkw.exe" 'C:\held' >>"$wine_log" 2>&1 &
holder=$!
for ((i = 0; i < 300; i++)); do
    [ -e "$drive_c/held" ] && break
    sleep 0.1
done
if [ -e "$drive_c/held" ]; then
    install "C:\\$shop"
    status=$?
    expect "install over the running client is refused: exit code $status" [ "$status" -ne 0 ]
    uninstall_in_place "C:\\$shop"
    status=$?
    expect "uninstall under the running client is refused: exit code $status" [ "$status" -ne 0 ]
    expect "both left the directory as it was" same "$installed" "$(snapshot "$shop_dir")"
    rm -f "$drive_c/held"
else
    fail "hold_file.exe did not take zlkw.exe"
fi
wait "$holder"

# (e) The uninstall takes away what the install put there, nothing else:
# the shop's files, and whatever ZLKW_AFTER_INSTALL's programs made, stay
# byte for byte.
expected="$(without "$(snapshot "$shop_dir")" "$added")"
uninstall_in_place "C:\\$shop"
status=$?
expect "uninstall in place: exit code $status" [ "$status" -eq 0 ]
expect "only what was not installed is left, byte for byte (and the running uninstaller)" \
    same "$expected" "$(without "$(snapshot "$shop_dir")" "$uninstaller")"
[ -n "${ZLKW_AFTER_INSTALL:-}" ] ||
    expect "the shop's files are as before the install" same "$shop_before" "$expected"
expect "the shop's BackUp\\ and its file are there" [ -f "$shop_dir/BackUp/BackUp.7z" ]
expect "the Add/Remove Programs entry is gone" same "" "$(record_location)"
expect "the start menu entry is gone" [ ! -e "$shortcut" ]

# A host directory without zlkw.ini gets the sample. Installed twice (an
# upgrade), the sample is still the installer's: the uninstaller removes it
# while untouched and keeps it from the shop's first change on.
second='翎舟第二店'
second_dir="$drive_c/$second"
make_host "$second"
second_before="$(snapshot "$second_dir")"
for change in untouched changed; do
    install "C:\\$second" && install "C:\\$second"
    status=$?
    expect "install twice into a host directory without zlkw.ini: exit code $status" [ "$status" -eq 0 ]
    expect "zlkw.ini is the sample" cmp -s "$sample" "$second_dir/zlkw.ini"
    expected="$second_before"
    if [ "$change" = changed ]; then
        printf 'GbakTime=22:00:00\r\n' >>"$second_dir/zlkw.ini"
        expected="$(printf '%s\n%s' "$second_before" "$(snapshot "$second_dir" | grep ' zlkw\.ini$')" | LC_ALL=C sort)"
    fi
    uninstall_as_shop "C:\\$second"
    expect "uninstall as Add/Remove Programs runs it, zlkw.ini $change: everything installed is gone, the uninstaller too" \
        same "$expected" "$(snapshot "$second_dir")"
    expect "and so are its Add/Remove Programs entry and start menu entry" no_record
    rm -f "$second_dir/zlkw.ini"
done

echo "$passes passed, $failures failed"
if [ "$failures" -ne 0 ]; then
    echo "Wine's output:" >&2
    tail -n 40 "$wine_log" >&2
    exit 1
fi
