#!/usr/bin/env bash
# Whether Windows 7 SP1 (32- or 64-bit) can load every program file of a
# laid-out program directory: each *.exe and *.dll under it (Qt's plugin
# folders too) is read with objdump, and an import is refused when
#  - its DLL is one Windows 7 SP1 lacks (windows7-missing-dlls.txt), unless
#    the directory ships that DLL beside the programs;
#  - its function came with Windows 8 or later (windows8-functions.txt, from
#    MinGW-w64's headers, as windows8-functions-by-hand.txt corrects it from
#    Microsoft Learn), whatever the DLL.
# A file is refused too where its subsystem version is above Windows 7's 6.1
# (the loader turns it away as "not a valid Win32 application"), and where
# it has delay-load imports, which objdump does not list.
#
# Wine cannot tell: it implements the functions of Windows 8 and 10 whatever
# Windows version it reports. So this reads the import tables instead.
#
#   windows7_imports.sh PROGRAM_DIR
#
# Prints a PASS line per clean file and a FAIL line per refused import;
# exits with 1 on any FAIL. Needs x86_64-w64-mingw32-objdump (it reads
# pe-i386 files too).
set -uo pipefail
# objdump speaks the locale's language (the Windows suite runs in zh_CN):
# the reading below matches its English words.
export LC_ALL=C
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 PROGRAM_DIR" >&2
    exit 2
fi
dir="$(cd "$1" && pwd)"
objdump=x86_64-w64-mingw32-objdump

mapfile -t files < <(cd "$dir" && find . -type f \( -iname '*.exe' -o -iname '*.dll' \) -printf '%P\n' | LC_ALL=C sort)
if [ ${#files[@]} -eq 0 ]; then
    echo "FAIL: no *.exe or *.dll in $dir"
    exit 1
fi
# What the program directory itself ships: the loader finds it there first.
shipped="$(cd "$dir" && find . -maxdepth 1 -type f -iname '*.dll' -printf '%P\n')"

# One objdump per file; a marker line before each names it.
for file in "${files[@]}"; do
    echo "@@file $file"
    "$objdump" -p "$dir/$file" 2>&1 || echo "@@unreadable"
done | awk -v shipped="$shipped" '
    function glob_regex(glob,    regex) {
        regex = tolower(glob)
        gsub(/\./, "\\.", regex)
        gsub(/\*/, ".*", regex)
        gsub(/\?/, ".", regex)
        return "^" regex "$"
    }
    function missing_dll(dll,    i) {
        dll = tolower(dll)
        if (dll in beside && dll !~ /^(api|ext)-ms-/) return 0
        for (i = 1; i <= patterns; i++) if (dll ~ pattern[i]) return 1
        return 0
    }
    function fail(text) { print "FAIL: " file ": " text; failed[file] = 1; any = 1 }
    function finish() {
        if (file == "") return
        if (!format) fail("objdump reads no PE file here")
        else if (!(file in failed))
            printf "PASS: %s (%s): %d DLLs, %d functions, all in Windows 7 SP1\n", file, format, dlls, functions
    }
    BEGIN {
        n = split(shipped, names, "\n")
        for (i = 1; i <= n; i++) beside[tolower(names[i])] = 1
    }
    FILENAME != "-" && /^[ \t]*(#|$)/ { next }
    FILENAME ~ /missing-dlls/ { pattern[++patterns] = glob_regex($1); next }
    FILENAME ~ /functions\.txt$/ { newer[$1] = $2; next }
    FILENAME ~ /by-hand/ && $1 == "windows8" { newer[$2] = "Microsoft Learn"; next }
    FILENAME ~ /by-hand/ && $1 == "windows7" { delete newer[$2]; next }
    /^@@file / { finish(); file = substr($0, 8); format = ""; dlls = functions = 0; imports = 0; next }
    /^@@unreadable$/ { next }
    /file format pei?-/ { format = $NF; next }
    /^MajorSubsystemVersion/ { major = $2; next }
    /^MinorSubsystemVersion/ {
        if (major > 6 || (major == 6 && $2 > 1)) fail("subsystem version " major "." $2 ", above Windows 7 (6.1)")
        next
    }
    /^Entry d / && $3 !~ /^0+$/ { fail("delay-load imports, which this check cannot read"); next }
    /^The Import Tables/ { imports = 1; next }
    imports && /^[^ \t]/ { imports = 0 }
    imports && /^\tDLL Name: / {
        dll = $3; dlls++
        lacks = missing_dll(dll)
        next
    }
    imports && /^\t[0-9a-fA-F]+\t/ {
        functions++
        name = ($3 == "<none>") ? "ordinal " ($2 + 0) : $3
        if (lacks && (name in newer)) fail(dll " (not in Windows 7 SP1): " name " (Windows 8 or later, " newer[name] ")")
        else if (lacks) fail(dll " (not in Windows 7 SP1): " name)
        else if (name in newer) fail(dll ": " name " (Windows 8 or later, " newer[name] ")")
    }
    END { finish(); exit any ? 1 : 0 }
' "$here/windows7-missing-dlls.txt" "$here/windows8-functions.txt" "$here/windows8-functions-by-hand.txt" -
