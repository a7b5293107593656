#!/usr/bin/env bash
# Drives the bash completion of quarvel-cli, prollen-cli and metersim as bash does
# (COMP_WORDS/COMP_CWORD set, the function called, COMPREPLY read), in a
# non-interactive shell, against the built programs.
# Usage: check-completion.sh SOURCE_DIR QUARVEL_CLI PROLLEN_CLI METERSIM
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$(realpath "$2")" "$work/bin/quarvel-cli"
ln -s "$(realpath "$3")" "$work/bin/prollen-cli"
ln -s "$(realpath "$4")" "$work/bin/metersim"
export PATH="$work/bin:$PATH" HOME="$work/home" LC_ALL=C.UTF-8

# Serial devices as a machine shows them, in no particular order.
dev="$work/dev"
mkdir -p "$dev/serial/by-id"
touch "$dev/ttyS10" "$dev/ttyS2" "$dev/ttyUSB1" "$dev/ttyUSB0" "$dev/ttyACM0" "$dev/tty0" \
      "$dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"
_qp_devroot=$dev

source "$source_dir/packaging/bash-completion/quarvel-cli"
source "$source_dir/packaging/bash-completion/metersim"

failed=0
passed=0
# complete_words FUNCTION WORD...: COMPREPLY for the last word, one per line, in
# $got (called in this shell, so the completion keeps what it read).
complete_words() {
    local function=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" 2>/dev/null
    got=$(printf '%s\n' "${COMPREPLY[@]}")
}
# expect NAME EXPECTED ACTUAL: exact lists.
expect() {
    if [ "$2" == "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
    fi
}
# expect_has NAME WANTED ACTUAL: WANTED is one of the lines.
expect_has() {
    if grep -qxF -- "$2" <<<"$3"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED %s: no line "%s" in\n%s\n' "$1" "$2" "$3"
    fi
}

# A screen name, with or without the menu in front.
complete_words _qp_cli quarvel-cli --demo 综合
expect "screen name" "综合信息" "$got"
complete_words _qp_cli quarvel-cli 特殊功能 --press 保存退出 -- 综合
expect_has "screen name after --" "综合信息" "$got"
# bash splits KEY=VALUE at "=".
complete_words _qp_cli quarvel-cli --setting MLYS = 0 --port = COM1 综合
expect "screen name after --setting KEY=VALUE" "综合信息" "$got"
complete_words _qp_cli quarvel-cli 综合信息 --set 编程次数值 = 12 --tick 当前日
expect "step after --set CAPTION=TEXT" "当前日期" "$got"
complete_words _qp_cli quarvel-cli 浙江协议
expect "screen with shell characters" '浙江协议\(单相表\)' "$got"

# A screen's tick boxes, fields, entries and buttons, each for its own step.
complete_words _qp_cli quarvel-cli --demo 综合信息 --tick ''
expect_has "--tick" "当前日期" "$got"
expect_has "--tick in a group" "此框内为可设项目/日期时间数据块" "$got"
expect "--tick offers only tick boxes" "" "$(grep -xF 读数据 <<<"$got")"
complete_words _qp_cli quarvel-cli 综合信息 --set 当前
expect "--set: fields with =, the caption alone where it is unique" \
    "$(printf '%s\n' 当前日期值= 当前时间值=)" "$got"
complete_words _qp_cli quarvel-cli 初始化串口 --choose 低
expect "--choose: an entry that repeats goes with its control" \
    "$(printf '%s\n' DTR控制/发送时/低 DTR控制/接收时/低 RTS控制/发送时/低 RTS控制/接收时/低)" "$got"
complete_words _qp_cli quarvel-cli 长沙澄岭表规约 --open ''
expect "--open: buttons that open a child window" "$(printf '%s\n' 时区时段费率 事件扩展)" "$got"
complete_words _qp_cli quarvel-cli 综合信息 --press = 全
expect "--press=" "$(printf '%s\n' 全选 全选设置项)" "$got"

# Captions with blanks and full-width characters: escaped when typed bare, as
# they are inside an open quote; either way the shell reads back the caption.
complete_words _qp_cli quarvel-cli --demo 无功信息 --choose 上上月 --press 抄
expect "caption with spaces" '抄\ \ 读' "$got"
eval "words=($got)"
expect "escaped caption reads back" '抄  读' "${words[0]}"
complete_words _qp_cli quarvel-cli 无功信息 --press '"抄'
expect "caption with spaces in quotes" '抄  读' "$got"
complete_words _qp_cli quarvel-cli '"浙江协议(单相表)"' --tick 电表/表号 --press 通
expect "full-width space" '通　信' "$got"
complete_words _qp_cli quarvel-cli '浙江协议\(单相表\)' --press '全\ '
expect "steps after an escaped screen name" "$(printf '%s\n' '全\ \ 选' '全\ \ 清')" "$got"

# --port: the devices present in the order the settings screens list them, then
# the program's port numbers that --port accepts (COM7 of 通信设置 opens COM1).
complete_words _qp_cli quarvel-cli --port ''
expect "--port (quarvel-cli)" \
    "$(printf '%s\n' "$dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0" \
        "$dev/ttyUSB0" "$dev/ttyUSB1" "$dev/ttyACM0" "$dev/ttyS2" "$dev/ttyS10" \
        COM1 COM2 COM3 COM4 COM5 COM6)" "$got"
complete_words _qp_cli prollen-cli --demo --port C
expect "--port COM (prollen-cli)" "$(printf '%s\n' COM1 COM2 COM3 COM4)" "$got"
complete_words _qp_cli quarvel-cli --port = "$dev/ttyUSB0"
expect "--port=" "$dev/ttyUSB0" "$got"

# Options; after a screen also the steps and the bare --.
complete_words _qp_cli quarvel-cli 综合信息 --
for o in --tick --untick --press --open --close --version --demo --port --; do
    expect_has "option $o" "$o" "$got"
done
complete_words _qp_cli quarvel-cli 综合信息 --tick 当前日期 ''
expect_has "steps offered after a step" "--press" "$got"
complete_words _qp_cli prollen-cli 写
expect_has "prollen-cli command" "写设备地址" "$got"

# metersim: personas, devices, options.
complete_words _metersim metersim --persona ''
for p in anhui changsha jiangsu prollen shanghai zhejiang; do
    expect_has "metersim persona $p" "$p" "$got"
done
complete_words _metersim metersim --device ''
expect "metersim devices" "$(printf '%s\n' gps modbus ticker)" "$got"
complete_words _metersim metersim --persona = zh
expect "metersim --persona=" "zhejiang" "$got"
complete_words _metersim metersim --re
expect_has "metersim option" "--reply-delay" "$got"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
