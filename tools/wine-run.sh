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
exec wine "$@"
