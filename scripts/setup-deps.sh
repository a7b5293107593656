#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need.
# As root it installs them; otherwise it prints the one apt-get line to run.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libgtest-dev
          libasound2-dev fonts-wqy-microhei qt6-translations-l10n socat clang libclang-rt-14-dev
          libmodbus-dev lintian help2man libxml2-utils ser2net)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
    echo "Please install the missing packages first:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
