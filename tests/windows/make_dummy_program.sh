#!/usr/bin/env bash
# Lays out a stand-in of the Windows program directory the build makes, for
# testing the installer before (or without) the real build: the real file
# names, zlkw.exe and zlkw-tool.exe as tiny real programs (dummy_program.c),
# the real sample zlkw.ini, and small text files for the libraries and
# plugins. Needs MinGW-w64 (x86_64-w64-mingw32-gcc).
#
#   make_dummy_program.sh DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir="$1"
rm -rf "$dir"
mkdir -p "$dir"/{platforms,sqldrivers,styles,tls}
for program in zlkw zlkw-tool; do
    x86_64-w64-mingw32-gcc -municode -O2 -s -o "$dir/$program.exe" "$here/dummy_program.c"
done
cp "$root/packaging/zlkw.ini" "$dir/zlkw.ini"
for library in 7z sqlite3 Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6Sql Qt6Xml Qt6Svg \
    libstdc++-6 libgcc_s_seh-1 libwinpthread-1 \
    platforms/qwindows platforms/qoffscreen platforms/qminimal \
    sqldrivers/qsqlite sqldrivers/qsqlodbc styles/qwindowsvistastyle \
    tls/qschannelbackend tls/qcertonlybackend; do
    echo "stand-in for $library.dll" >"$dir/$library.dll"
done
echo "$dir"
