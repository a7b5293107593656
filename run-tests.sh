#!/usr/bin/env bash
# Builds everything and runs every test (offscreen, no hardware needed).
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 300
