#!/usr/bin/env bash
# Builds the programs and starts Quarvel with the simulated meter attached.
# Without a display it saves screenshots and runs one command-line read instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
build_dir=${BUILD_DIR:-build}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
    exec "$build_dir/quarvel/shell/quarvel" --demo "$@"
fi
echo "No display: writing screenshots to $build_dir/screenshots and reading the simulated meter."
QT_QPA_PLATFORM=offscreen "$build_dir/quarvel/shell/quarvel" --settings "$build_dir/demo.ini" \
    --screenshots "$build_dir/screenshots"
exec "$build_dir/cli/quarvel-cli" --settings "$build_dir/demo.ini" --demo \
    综合信息 --tick 当前日期 --tick 当前时间 --press 读数据
