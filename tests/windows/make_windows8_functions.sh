#!/usr/bin/env bash
# Writes windows8-functions.txt: the Windows API functions that MinGW-w64's
# headers declare for Windows 10 but not for Windows 7 SP1, which is how the
# headers mark what Windows 8 and later added (`#if _WIN32_WINNT >= 0x0602`,
# `NTDDI_VERSION >= NTDDI_WINBLUE`, ...). windows7_imports.sh refuses a
# program file that imports one of them.
#
#   make_windows8_functions.sh [OUT]   (default: windows8-functions.txt here)
#
# Every top-level header is compiled as C after <windows.h> (and what other
# headers assume was included first), once as for Windows 7 SP1 and once as
# for Windows 10, by both MinGW-w64 compilers (some functions exist for one
# architecture only); gcc's -aux-info writes a prototype of every function
# declared. A name declared only in the Windows 10 run goes into the list,
# with the header that declares it. Headers that do not compile as C (C++
# only, or in want of a header this does not guess) are left out and counted
# in the list's head; the DLLs of the C++-only ones that matter here (dcomp.h,
# dispatcherqueue.h) are refused whole by windows7-missing-dlls.txt.
#
# The headers are not the rule, only a reproducible reading of it: the rule
# is the "Minimum supported client" of each function on Microsoft Learn.
# Where the two disagree (a function of Windows 8 declared unguarded, one of
# Windows 7 guarded for Windows 8), windows8-functions-by-hand.txt says so,
# with the page. About a quarter of an hour of 4 cores (JOBS=N to change).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/windows8-functions.txt}"
jobs="${JOBS:-4}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

include="$(dirname "$(echo '#include <windows.h>' | x86_64-w64-mingw32-gcc -x c -M - | tr ' ' '\n' | grep '/windows\.h$')")"
mingw_version="$(printf '#include <_mingw.h>\n__MINGW64_VERSION_MAJOR.__MINGW64_VERSION_MINOR.__MINGW64_VERSION_BUGFIX\n' |
    x86_64-w64-mingw32-gcc -x c -E -P - | tail -n 1 | tr -d ' ')"
package="$(dpkg-query -W -f='${Package} ${Version}' mingw-w64-common 2>/dev/null || echo "mingw-w64 $mingw_version")"

# One header, one architecture, one Windows version: the names it declares
# (not those it defines inline: they are no imports), each with the header
# that declares it, into $work/<arch>-<version>/<header>. An empty file where
# it does not compile.
declared() {
    local cc="$1" arch="$2" winnt="$3" ntddi="$4" header="$5"
    local dir="$work/$arch-$winnt" aux
    aux="$dir/${header}.aux"
    : >"$dir/$header"
    for prelude in '#define SECURITY_WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <lm.h>' '#include <windows.h>'; do
        if printf '%s\n#include <%s>\n' "$prelude" "$header" |
            "$cc" -x c -fsyntax-only -w -D_WIN32_WINNT="$winnt" -DWINVER="$winnt" -DNTDDI_VERSION="$ntddi" \
                -aux-info "$aux" - 2>/dev/null; then
            # /* /usr/share/mingw-w64/include/fileapi.h:204:NC */ extern HANDLE CreateFile2 (LPCWSTR, ...);
            # /* /usr/share/mingw-w64/include/mapi.h:109:NC */ extern MAPILOGON MAPILogon;
            # The name is the first identifier before a " (" that is not
            # "(*" (a returned function pointer), else the last one.
            awk -v include="$include/" '
                index($0, "/* " include) != 1 || $2 !~ /:[NOI]C$/ { next }
                {
                    header = substr($2, length(include) + 1); sub(/:.*/, "", header)
                    text = $0; sub(/^[^*]*\*[^*]*\*\/ /, "", text); name = ""
                    while (match(text, /[A-Za-z_][A-Za-z0-9_]* \(/)) {
                        if (substr(text, RSTART + RLENGTH, 1) != "*") { name = substr(text, RSTART, RLENGTH - 2); break }
                        text = substr(text, RSTART + RLENGTH)
                    }
                    if (name == "" && match($0, /[A-Za-z_][A-Za-z0-9_]*;$/)) name = substr($0, RSTART, RLENGTH - 1)
                    if (name != "") print name, header
                }' "$aux" | sort -u >"$dir/$header"
            rm -f "$aux"
            return 0
        fi
    done
    rm -f "$aux"
}
export -f declared
export work include

headers="$(cd "$include" && ls -- *.h)"
for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
    arch="${triple%%-*}"
    # _WIN32_WINNT and NTDDI_VERSION of Windows 7 SP1 and of Windows 10.
    for version in 0x0601:0x06010100 0x0A00:0x0A00000B; do
        winnt="${version%%:*}"
        mkdir -p "$work/$arch-$winnt"
        echo "$headers" | xargs -P "$jobs" -I{} bash -c 'declared "$@"' _ "$triple-gcc" "$arch" "$winnt" "${version#*:}" {}
    done
done

# Only headers that compiled for both versions count, and both
# architectures' names go into the list.
compiled=0
skipped=0
: >"$work/new"
for header in $headers; do
    both=0
    for arch in i686 x86_64; do
        if [ -s "$work/$arch-0x0601/$header" ] && [ -s "$work/$arch-0x0A00/$header" ]; then
            cat "$work/$arch-0x0601/$header" >>"$work/$arch-old"
            cat "$work/$arch-0x0A00/$header" >>"$work/$arch-new"
            both=$((both + 1))
        fi
    done
    if [ "$both" -eq 2 ]; then
        compiled=$((compiled + 1))
    else
        skipped=$((skipped + 1))
    fi
done
for arch in i686 x86_64; do
    sort -u "$work/$arch-new" | awk 'NR == FNR { old[$1] = 1; next } !($1 in old)' "$work/$arch-old" - >>"$work/new"
done
# A name declared in more than one header keeps the first one.
sort -u "$work/new" | awk '!seen[$1]++' >"$work/list"

{
    echo "# Windows API functions that Windows 7 SP1 lacks: declared by MinGW-w64's"
    echo "# headers for Windows 10 (_WIN32_WINNT=WINVER=0x0A00, NTDDI_VERSION=0x0A00000B)"
    echo "# but not for Windows 7 SP1 (0x0601, 0x06010100), by i686- and x86_64-w64-mingw32-gcc."
    echo "# The rule is each function's \"Minimum supported client\" on Microsoft Learn;"
    echo "# where the headers disagree with it, windows8-functions-by-hand.txt corrects this list."
    echo "#"
    echo "# Generated by tests/windows/make_windows8_functions.sh from $package"
    echo "# (MinGW-w64 $mingw_version headers in $include): $compiled headers compiled as C,"
    echo "# $skipped left out (C++ only, or wanting a header included before them)."
    echo "# Do not edit: run the script again."
    echo "#"
    echo "# function header"
    cat "$work/list"
} >"$out"
echo "$(wc -l <"$work/list") functions into $out" >&2
