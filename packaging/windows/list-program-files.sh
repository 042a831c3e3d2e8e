#!/usr/bin/env bash
# Writes the NSIS include that names every file and folder of a laid-out
# Windows program directory, for zlkw-setup.nsi (which runs it through
# !system while it compiles). Install, the in-use check and uninstall all
# walk these same lists, so the uninstaller removes exactly what the
# installer copied, whatever the build put into the directory.
#
#   list-program-files.sh PROGRAM_DIR OUTPUT.nsh UNINSTALLER_NAME
#
# zlkw.ini stays out of the lists: the installer copies it only where the
# shop has none. A program directory holding what belongs to the shop
# (System.ini, BackUp) or the uninstaller's own name is refused, since
# installing it would overwrite the shop's file.
set -euo pipefail
program_dir="$1" output="$2" uninstaller="$3"

fail() {
    echo "list-program-files.sh: $*" >&2
    exit 1
}

[ -d "$program_dir" ] || fail "no program directory $program_dir"
program_dir="$(cd "$program_dir" && pwd)"
# The include quotes the sources' paths in NSIS strings.
case "$program_dir" in *[\"\$]*) fail "NSIS cannot name files under $program_dir" ;; esac
for needed in zlkw.exe zlkw.ini; do
    [ -f "$program_dir/$needed" ] || fail "$program_dir has no $needed"
done
# Windows file names ignore case.
shop_file="$(find "$program_dir" -mindepth 1 -maxdepth 1 \( -iname System.ini -o -iname BackUp -o -iname "$uninstaller" \) -printf '%f\n' | head -n 1)"
[ -z "$shop_file" ] || fail "$program_dir holds $shop_file, which the installer must never put into a shop"

# NSIS strings take no '"' and read '$' as a variable; Windows takes neither
# '"' nor the other characters below in a file name.
check_name() {
    case "$1" in
    *[\"\$\<\>:\|\?\*\\]* | *[[:cntrl:]]*) fail "a file name Windows or NSIS cannot hold: $1" ;;
    esac
}

files=() directories=()
while IFS= read -r -d '' path; do
    check_name "$path"
    [ "$path" = zlkw.ini ] || files+=("$path")
done < <(cd "$program_dir" && find -L . -mindepth 1 -type f -printf '%P\0' | LC_ALL=C sort -z)
while IFS= read -r -d '' path; do
    check_name "$path"
    directories+=("$path")
done < <(cd "$program_dir" && find -L . -mindepth 1 -type d -printf '%P\0' | LC_ALL=C sort -z)

{
    echo "; Written by list-program-files.sh from $program_dir; do not edit."
    # Add/Remove Programs shows the size in KiB.
    echo "!define ZLKW_PROGRAM_KB $(du -skL "$program_dir" | cut -f1)"
    echo "!define ZLKW_SAMPLE_SETTINGS \"$program_dir/zlkw.ini\""
    echo
    echo "; Every file but zlkw.ini: its path in the program directory (Windows"
    echo "; form) and its source here."
    echo "!macro ZLKW_FOR_EACH_FILE ACTION"
    for path in "${files[@]}"; do
        echo "  !insertmacro \${ACTION} \"${path//\//\\}\" \"$program_dir/$path\""
    done
    echo "!macroend"
    echo
    echo "; Every folder, each after the one holding it."
    echo "!macro ZLKW_FOR_EACH_DIRECTORY ACTION"
    for path in "${directories[@]}"; do
        echo "  !insertmacro \${ACTION} \"${path//\//\\}\""
    done
    echo "!macroend"
    echo
    echo "; Every folder, each before the one holding it."
    echo "!macro ZLKW_FOR_EACH_DIRECTORY_DEEPEST_FIRST ACTION"
    for ((i = ${#directories[@]} - 1; i >= 0; i--)); do
        echo "  !insertmacro \${ACTION} \"${directories[i]//\//\\}\""
    done
    echo "!macroend"
} >"$output"
