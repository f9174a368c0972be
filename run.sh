#!/usr/bin/env bash
# Builds the two programs and starts quazzle in quazzle-home/, a working directory of its own.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-dependencies build
# A first build needs neither the test suite nor the benchmarks; a build tree that ./test.sh
# has configured keeps its settings.
options=()
[[ -f build/CMakeCache.txt ]] || options=(-DQUAZZLE_TESTS=OFF -DQUAZZLE_BENCHMARKS=OFF)
cmake -S . -B build "${options[@]}"
cmake --build build -j "$(nproc)" --target quazzle quazzle-portable
# A working directory with the example datafile and banner; the user's own files are kept.
home=$(tools/prepare-home)
cd "$home"
exec "$OLDPWD/build/fullscreen/quazzle"
