#!/usr/bin/env bash
# Builds Quazzle and runs the whole test suite.
#   ./test.sh              the normal build, in build/
#   ./test.sh --sanitize   the same tests built with AddressSanitizer and UBSan, in build-asan/
set -euo pipefail
cd "$(dirname "$0")"

build=build
options=()
if [ "${1:-}" = "--sanitize" ]; then
    build=build-asan
    options=(-DQUAZZLE_SANITIZE=ON -DQUAZZLE_BENCHMARKS=OFF)
fi

tools/install-dependencies
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
