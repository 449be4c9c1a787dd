#!/usr/bin/env bash
# Builds everything and starts the renderer under Wine in its own folder, as
# the front end does: the manor scene as the screensaver (extra arguments go
# to it, for example /w for the wallpaper). On the current display when
# DISPLAY is set, else on a private Xvfb, where a screenshot is taken once
# the scene is drawn and the program is ended. The screenshot and Wine's output are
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
    . "$ASHGROVE_ROOT/tools/lib/rasteriser-threads.sh"
    export WINEPREFIX=$run/prefix WINEDEBUG=-all LP_NUM_THREADS=$(rasteriser_threads)
    wine "$program" "${args[@]}" >"$run/wine.log" 2>&1
    exit 0
fi

# A private display: the same environment the tests use, in its own folder.
# The screenshot waits until the scene is drawn (the log says the splash
# picture is gone, at most a minute, and the picture moves), then
# ASHGROVE_RUN_SECONDS more.
state=$run/wine
"$ASHGROVE_ROOT/tools/wine-env.sh" start "$state" >/dev/null
trap '"$ASHGROVE_ROOT/tools/wine-env.sh" stop "$state" >/dev/null 2>&1 || true' EXIT
. "$state/env"
log="$WINEPREFIX/drive_c/windows/system32/Ashgrove Hall.log"
rm -f "$log"
wine "$program" "${args[@]}" >"$run/wine.log" 2>&1 &
renderer=$!
status=0
for ((waited = 0; ; waited++)); do
    grep -qs "Deleting splash screen" "$log" && break
    if ! kill -0 "$renderer" 2>/dev/null; then
        echo "The renderer ended before it drew the scene; see $log and $run/wine.log" >&2
        status=1
        break
    fi
    if ((waited >= 600)); then
        echo "The renderer drew no scene within a minute; see $log" >&2
        status=1
        break
    fi
    sleep 0.1
done
# The first frames of the scene compile Mesa's shaders and may take seconds
# each: wait until the picture moves.
shot() { xwd -root -silent -display "$DISPLAY" | xwdtopnm 2>/dev/null | pnmtopng >"$1"; }
if ((status == 0)); then
    shot "$run/first.png"
    for ((waited = 0; waited < 120; waited++)); do
        sleep 0.5
        shot "$run/screenshot.png"
        cmp -s "$run/first.png" "$run/screenshot.png" || break
    done
    rm -f "$run/first.png"
    sleep "${ASHGROVE_RUN_SECONDS:-2}"
fi
shot "$run/screenshot.png"
echo "Screenshot: $run/screenshot.png"
echo "Renderer log: $log"
timeout 20 wineserver -k >/dev/null 2>&1 || true
exit "$status"
