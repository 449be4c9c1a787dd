#!/usr/bin/env bash
# Builds everything and runs every test under Wine; prints CTest's summary.
# Extra arguments go to ctest (for example -R Log).
set -euo pipefail
. "$(dirname "$0")/lib/build.sh"

ensure_packages "${ASHGROVE_RUNTIME_PACKAGES[@]}"
ashgrove_build
cd "$ASHGROVE_BUILD"
ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@"
