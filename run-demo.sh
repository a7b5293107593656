#!/usr/bin/env bash
# Builds the programs and starts Quarvel with the simulated meter attached
# ("prollen": Prollen instead; "metersim": the simulated meter on a pseudo-terminal).
# Without a display it saves screenshots and runs one command-line read instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
build_dir=${BUILD_DIR:-build}
program=quarvel
case "${1:-}" in
    prollen|quarvel) program=$1; shift ;;
    metersim) shift; exec "$build_dir/sim/metersim" "$@" ;;
esac
if [ "$program" = prollen ]; then
    gui="$build_dir/prollen/app/prollen"
    cli=("$build_dir/cli/prollen-cli" --settings "$build_dir/demo-prollen.ini" --demo 写设备地址)
else
    gui="$build_dir/quarvel/shell/quarvel"
    cli=("$build_dir/cli/quarvel-cli" --settings "$build_dir/demo.ini" --demo
         综合信息 --tick 当前日期 --tick 当前时间 --press 读数据)
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
    exec "$gui" --demo "$@"
fi
echo "No display: writing screenshots to $build_dir/screenshots and asking the simulated meter."
QT_QPA_PLATFORM=offscreen "$gui" --settings "${cli[2]}" --screenshots "$build_dir/screenshots"
exec "${cli[@]}"
