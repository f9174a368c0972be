#!/usr/bin/env bash
# Builds Quazzle and starts it in quazzle-home/, a working directory of its own.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-dependencies
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
mkdir -p quazzle-home
cd quazzle-home
exec ../build/portable/quazzle-portable
