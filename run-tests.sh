#!/usr/bin/env bash
# Builds everything and runs every test (offscreen, no hardware needed).
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
# Most tests wait on a line or a timer rather than compute, so three run per core;
# TEST_JOBS sets another number (the sanitizer build, whose tests compute more).
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "${TEST_JOBS:-$(( $(nproc) * 3 ))}" --timeout 300
