#!/usr/bin/env bash
# Lays out a stand-in of the Windows program directory the build makes, for
# testing the installer before (or without) the real build: the real file
# names, zlkw.exe and zlkw-tool.exe as tiny real programs (dummy_program.c),
# the real sample zlkw.ini, and small text files for the libraries and
# plugins. Needs MinGW-w64 (i686-w64-mingw32-gcc).
#
#   make_dummy_program.sh DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir="$1"
rm -rf "$dir"
mkdir -p "$dir"/{platforms,sqldrivers,styles}
for program in zlkw zlkw-tool; do
    i686-w64-mingw32-gcc -municode -O2 -s -o "$dir/$program.exe" "$here/dummy_program.c"
done
cp "$root/packaging/zlkw.ini" "$dir/zlkw.ini"
for library in 7z sqlite3 Qt5Core Qt5Gui Qt5Widgets Qt5Network Qt5Sql Qt5Xml \
    libstdc++-6 libgcc_s_dw2-1 libwinpthread-1 \
    platforms/qwindows platforms/qoffscreen platforms/qminimal \
    sqldrivers/qsqlite sqldrivers/qsqlodbc styles/qwindowsvistastyle; do
    echo "stand-in for $library.dll" >"$dir/$library.dll"
done
echo "$dir"
