#!/usr/bin/env bash
# Builds Quazzle and starts it in quazzle-home/, a working directory of its own.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-dependencies
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
# A working directory with the example datafile and banner; the user's own files are kept.
home=$(tools/prepare-home)
cd "$home"
exec "$OLDPWD/build/fullscreen/quazzle"
