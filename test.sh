#!/usr/bin/env bash
# Builds Quazzle and runs the whole test suite.
#   ./test.sh              the normal build, in build/
#   ./test.sh --sanitize   the same tests built with AddressSanitizer and UBSan, in build-asan/
set -euo pipefail
cd "$(dirname "$0")"

build=build
options=()
selection=()
if [ "${1:-}" = "--sanitize" ]; then
    build=build-asan
    options=(-DQUAZZLE_SANITIZE=ON -DQUAZZLE_BENCHMARKS=OFF)
    selection=(-LE package)  # the package is built and checked by the normal run
fi

tools/install-dependencies
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "${selection[@]}"
