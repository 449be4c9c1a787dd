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
# A test program can die in the middle of its tests with status 0 (Wine
# ends a thread that has no stack left to report an overflow on that way).
# Google Test makes this file when its tests start and removes it when they
# have all run; one left behind means the program ended early.
marker=$(mktemp "$state/running.XXXXXX")
rm -f "$marker"
export TEST_PREMATURE_EXIT_FILE="Z:$marker"
status=0
wine "$@" || status=$?
if [ -e "$marker" ]; then
    rm -f "$marker"
    echo "wine-run: $(basename "$1") ended before its tests finished (exit status $status)" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
