#!/usr/bin/env bash
# windows7_imports.sh against small real programs of both architectures,
# built here with MinGW-w64: a directory of what Windows 7 SP1 has passes
# file by file, and each kind of refusal names its file, DLL and function.
#
#   windows7_imports_test.sh
#
# Prints PASS/FAIL lines; the exit code is non-zero on any failure.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
pass() { echo "PASS: $*"; }
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Windows 7's: TzSpecificLocalTimeToSystemTimeEx too, which the headers
# declare for Windows 8 only.
cat >"$work/windows7.c" <<'EOF'
#define _WIN32_WINNT 0x0602
#include <windows.h>
#include <dwmapi.h>
#include <uxtheme.h>
int main(void)
{
    SYSTEMTIME local = {2024, 1, 1, 1}, utc;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    TzSpecificLocalTimeToSystemTimeEx(NULL, &local, &utc);
    return (int)DwmFlush() + IsThemeActive() + (int)now.dwLowDateTime + utc.wHour;
}
EOF
cat >"$work/plugin.c" <<'EOF'
#include <windows.h>
__declspec(dllexport) DWORD plugin(void) { return GetTickCount(); }
EOF
# Windows 8 and later: a function the headers guard (CreateFile2), one they
# do not (GetSystemTimePreciseAsFileTime), an API set and SHCORE.dll.
cat >"$work/windows8.c" <<'EOF'
#include <windows.h>
#include <shellscalingapi.h>
#include <synchapi.h>
int main(void)
{
    FILETIME now;
    int zero = 0;
    UINT x = 0, y = 0;
    GetSystemTimePreciseAsFileTime(&now);
    WaitOnAddress(&zero, &zero, sizeof zero, 0);
    GetDpiForMonitor(NULL, MDT_EFFECTIVE_DPI, &x, &y);
    return CreateFile2(L"x", GENERIC_READ, 0, OPEN_EXISTING, NULL) != NULL;
}
EOF
# A redistributable's DLL, by an import library of our own.
printf 'LIBRARY vcruntime140.dll\nEXPORTS\nvcruntime_thing\n' >"$work/vcruntime140.def"
printf 'void vcruntime_thing(void);\nint main(void) { vcruntime_thing(); return 0; }\n' >"$work/redist.c"

for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
    arch="${triple%%-*}"
    cc="$triple-gcc"
    good="$work/$arch-good" bad="$work/$arch-bad"
    mkdir -p "$good/plugins/styles" "$bad/sub"
    if ! { "$cc" -O1 -o "$good/windows7.exe" "$work/windows7.c" -ldwmapi -luxtheme &&
        "$cc" -O1 -shared -o "$good/plugins/styles/plugin.dll" "$work/plugin.c" &&
        "$triple-dlltool" -d "$work/vcruntime140.def" -l "$work/$arch-vcruntime140.a" &&
        "$cc" -O1 -o "$good/redist.exe" "$work/redist.c" "$work/$arch-vcruntime140.a" &&
        cp "$good/plugins/styles/plugin.dll" "$good/vcruntime140.dll" &&
        "$cc" -O1 -D_WIN32_WINNT=0x0A00 -o "$bad/windows8.exe" "$work/windows8.c" -lshcore -lsynchronization &&
        "$cc" -O1 -o "$bad/sub/redist.exe" "$work/redist.c" "$work/$arch-vcruntime140.a" &&
        "$cc" -O1 -Wl,--major-subsystem-version,6,--minor-subsystem-version,2 -o "$bad/windows8-subsystem.exe" \
            "$work/windows7.c" -ldwmapi -luxtheme; }; then
        fail "$arch: the test programs do not build"
        continue
    fi
    echo "not a program" >"$bad/text.dll"

    output="$("$here/windows7_imports.sh" "$good")"
    status=$?
    format="$([ "$arch" = i686 ] && echo pei-i386 || echo pei-x86-64)"
    passes="$(grep -c "^PASS: .* ($format): " <<<"$output")"
    if [ "$status" -eq 0 ] && [ "$passes" -eq 4 ] && ! grep -q '^FAIL' <<<"$output"; then
        pass "$arch: Windows 7's own DLLs and functions (one the headers guard for Windows 8), a plugin in a subfolder and a shipped redistributable: a PASS per file"
    else
        fail "$arch: the Windows 7 directory gave exit code $status and $passes PASS lines of 4:"$'\n'"$output"
    fi

    output="$("$here/windows7_imports.sh" "$bad")"
    status=$?
    [ "$status" -eq 1 ] || fail "$arch: the Windows 8 directory gave exit code $status, not 1"
    while IFS='|' read -r expected what; do
        if grep -qiF -- "FAIL: $expected" <<<"$output"; then
            pass "$arch: $what"
        else
            fail "$arch: $what: no line \"FAIL: $expected\" in:"$'\n'"$output"
        fi
    done <<'EOF'
windows8.exe: KERNEL32.dll: CreateFile2 (Windows 8 or later, fileapi.h)|a function the headers declare for Windows 8 only
windows8.exe: KERNEL32.dll: GetSystemTimePreciseAsFileTime (Windows 8 or later, Microsoft Learn)|a Windows 8 function the headers declare for Windows 7 too
windows8.exe: api-ms-win-core-synch-l1-2-0.dll (not in Windows 7 SP1): WaitOnAddress (Windows 8 or later|an API set, and its function
windows8.exe: shcore.dll (not in Windows 7 SP1): GetDpiForMonitor|a DLL of Windows 8.1
sub/redist.exe: vcruntime140.dll (not in Windows 7 SP1): vcruntime_thing|a redistributable the directory does not ship beside the programs
windows8-subsystem.exe: subsystem version 6.2, above Windows 7 (6.1)|a program marked for Windows 8
text.dll: objdump reads no PE file here|a file objdump cannot read
EOF
    grep -q '^PASS: windows8' <<<"$output" && fail "$arch: a refused file also has a PASS line:"$'\n'"$output"
done
[ "$failures" -eq 0 ]
