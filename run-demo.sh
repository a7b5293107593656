#!/usr/bin/env bash
# Builds the programs and starts the simulated meter on a pseudo-terminal.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
exec build/sim/metersim "$@"
