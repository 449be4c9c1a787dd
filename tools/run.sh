#!/usr/bin/env bash
# Builds everything and starts the renderer under Wine in its own folder, as
# the front end does: the manor scene as the screensaver (extra arguments go
# to it, for example /w for the wallpaper). On the current display when
# DISPLAY is set, else on a private Xvfb, where a screenshot is taken after a
# few seconds and the program is ended. The screenshot and Wine's output are
# left in build/windows-x64/run/; the renderer's log goes to the prefix's
# system folder ("Ashgrove Hall.log").
set -euo pipefail
. "$(dirname "$0")/lib/build.sh"

ensure_packages "${ASHGROVE_RUNTIME_PACKAGES[@]}" x11-apps netpbm
ashgrove_build

run=$ASHGROVE_BUILD/run
mkdir -p "$run"
program="$ASHGROVE_BUILD/screensaver/Ashgrove Hall 3D Screensaver.exe"
args=("$@")
cd "$(dirname "$program")"

if [ -n "${DISPLAY:-}" ]; then
    export WINEPREFIX=$run/prefix WINEDEBUG=-all
    wine "$program" "${args[@]}" >"$run/wine.log" 2>&1
    exit 0
fi

# A private display: the same environment the tests use, in its own folder.
state=$run/wine
"$ASHGROVE_ROOT/tools/wine-env.sh" start "$state" >/dev/null
trap '"$ASHGROVE_ROOT/tools/wine-env.sh" stop "$state" >/dev/null 2>&1 || true' EXIT
. "$state/env"
wine "$program" "${args[@]}" >"$run/wine.log" 2>&1 &
disown
sleep "${ASHGROVE_RUN_SECONDS:-8}"
xwd -root -silent -display "$DISPLAY" | xwdtopnm 2>/dev/null | pnmtopng >"$run/screenshot.png"
echo "Screenshot: $run/screenshot.png"
timeout 20 wineserver -k >/dev/null 2>&1 || true
