#!/usr/bin/env bash
# Runs a Windows program in the test environment that wine-env.sh started.
# CTest uses it as the cross-compiling emulator.
set -euo pipefail
state=${ASHGROVE_WINE_STATE:?ASHGROVE_WINE_STATE names the test environment}
if [ ! -f "$state/env" ]; then
    echo "wine-run: no test environment in $state (run the tests through ctest)" >&2
    exit 2
fi
. "$state/env"
# A test may ask for Wine's own checks (WINEDEBUG=warn+heap: its heaps are
# checked and damage found is reported as a "warn:heap" line).
if [ -n "${ASHGROVE_WINEDEBUG:-}" ]; then
    export WINEDEBUG=$ASHGROVE_WINEDEBUG
fi
exec wine "$@"
