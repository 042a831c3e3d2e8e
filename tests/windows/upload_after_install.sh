#!/usr/bin/env bash
# Run by installer_test.sh on the installed host directory ($1): the
# installed zlkw-tool.exe uploads the shop's database to the Linux stand-in
# service that scripts/windows-test started, as the account installer.
#
#   ZLKW_UPLOAD_SERVER    the service's HOST:PORT
#   ZLKW_UPLOAD_PASSWORD  the account's stored password (cipher text)
#   ZLKW_UPLOAD_STORE     the service's archive folder of the account
#   ZLKW_UPLOAD_FIREBIRD  a folder with gfix.exe and gbak.exe (Windows path)
set -euo pipefail
dir="$1"
printf '[Server]\r\nServer=%s\r\n[LOGIN]\r\nLoginName=installer\r\nLogoinPassword=%s\r\n[Firebird]\r\nInstance=%s\r\n' \
    "$ZLKW_UPLOAD_SERVER" "$ZLKW_UPLOAD_PASSWORD" "$ZLKW_UPLOAD_FIREBIRD" >"$dir/zlkw.ini"
stored() { (find "$ZLKW_UPLOAD_STORE" -name '*.7z' 2>/dev/null || true) | wc -l; }
before="$(stored)"
(cd "$dir" && wine ./zlkw-tool.exe upload --yes)
after="$(stored)"
if [ "$after" -ne $((before + 1)) ]; then
    echo "FAIL: the installed zlkw-tool.exe stored no archive ($before before, $after after)" >&2
    exit 1
fi
archive="$(find "$ZLKW_UPLOAD_STORE" -name '*.7z' -newer "$dir/zlkw.ini" | head -1)"
7zz e -so "$archive" | cmp - "$dir/Data/SHOP.FDB"
echo "PASS: the installed zlkw-tool.exe uploaded the database: $(basename "$archive")"
