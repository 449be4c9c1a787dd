#!/usr/bin/env bash
# Builds the scene viewer and shows scene packs with it under Wine:
#   tools/view-pack.sh PACK... [/camera=NAME]
# Packs load in the order given into one scene. On the current display when
# DISPLAY is set (Escape ends it); else on a private Xvfb, where the viewer
# draws a fixed run of frames, saves a screenshot and ends. The log and the
# screenshot are left in build/windows-x64/view/.
set -euo pipefail
. "$(dirname "$0")/lib/build.sh"

if [ $# -eq 0 ]; then
    echo "usage: tools/view-pack.sh PACK... [/camera=NAME]" >&2
    exit 2
fi

# Wine sees the Unix root as drive Z:; switches pass unchanged.
args=()
for arg in "$@"; do
    if [ "${arg#/camera=}" != "$arg" ]; then
        args+=("$arg")
    elif [ -f "$arg" ]; then
        args+=("Z:$(realpath "$arg")")
    else
        echo "view-pack: no such pack: $arg" >&2
        exit 2
    fi
done

ensure_packages "${ASHGROVE_RUNTIME_PACKAGES[@]}" "${ASHGROVE_HOST_TOOL_PACKAGES[@]}"
prefix=$("$ASHGROVE_ROOT/tools/build-deps.sh")
cmake --preset windows-x64 -S "$ASHGROVE_ROOT" -DASHGROVE_DEPS_PREFIX="$prefix" >/dev/null
cmake --build "$ASHGROVE_BUILD" -j "$(nproc)" --target SceneViewer

view=$ASHGROVE_BUILD/view
mkdir -p "$view"
viewer=$ASHGROVE_BUILD/tools/viewer/SceneViewer.exe
cd "$view"
rm -f SceneViewer.log SceneViewer*.jpg

if [ -n "${DISPLAY:-}" ]; then
    export WINEPREFIX=$view/prefix WINEDEBUG=-all
    wine "$viewer" "${args[@]}" >"$view/wine.log" 2>&1 || true
    echo "Log: $view/SceneViewer.log"
    exit 0
fi

# A private display: the same environment the tests use, in its own folder.
state=$view/wine
"$ASHGROVE_ROOT/tools/wine-env.sh" start "$state" >/dev/null
trap '"$ASHGROVE_ROOT/tools/wine-env.sh" stop "$state" >/dev/null 2>&1 || true' EXIT
. "$state/env"
timeout 300 wine "$viewer" "${args[@]}" "/TESTINGMODE=1,${ASHGROVE_VIEW_SECONDS:-2},0" >"$view/wine.log" 2>&1 || true
echo "Log: $view/SceneViewer.log"
if [ -f "$view/SceneViewer01.jpg" ]; then
    echo "Screenshot: $view/SceneViewer01.jpg"
else
    echo "view-pack: no screenshot was saved (see the log)" >&2
    exit 1
fi
