#!/usr/bin/env bash
# Builds everything and starts the renderer under Wine: on the current
# display when there is one, else on a private Xvfb. The log and a
# screenshot are left in build/windows-x64/run/.
set -euo pipefail
. "$(dirname "$0")/lib/build.sh"

ensure_packages "${ASHGROVE_RUNTIME_PACKAGES[@]}"
ashgrove_build

renderer="$ASHGROVE_BUILD/screensaver/Ashgrove Hall 3D Screensaver.exe"
if [ ! -f "$renderer" ]; then
    echo "Built. There is nothing to run yet: the renderer is not part of the build so far."
    exit 0
fi
echo "The renderer is built at $renderer"
