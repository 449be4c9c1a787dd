#!/usr/bin/env bash
# Fails when a Windows program imports a DLL that Windows does not ship:
# the MinGW runtime or anything else absent from the system folder.
set -euo pipefail
state=${ASHGROVE_WINE_STATE:?ASHGROVE_WINE_STATE names the test environment}
. "$state/env"
system32=$WINEPREFIX/drive_c/windows/system32
status=0
for exe in "$@"; do
    while read -r dll; do
        if [ -z "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
            echo "$(basename "$exe") imports $dll, which is not a Windows system DLL"
            status=1
        fi
    done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done
[ $status -eq 0 ] && echo "$# programs import only Windows system DLLs"
exit $status
