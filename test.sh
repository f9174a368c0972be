#!/usr/bin/env bash
# Builds Quazzle and runs the whole test suite.
#   ./test.sh              the normal build, in build/
#   ./test.sh --sanitize   the same tests built with AddressSanitizer and UBSan, in build-asan/
#   ./test.sh --sanitize-threads
#                          the engine's tests, which scan datafiles on several threads, built
#                          with ThreadSanitizer, in build-tsan/
set -euo pipefail
cd "$(dirname "$0")"

build=build
# Warnings fail the build here, so that no new one reaches a user's build.
options=(-DQUAZZLE_WERROR=ON -DQUAZZLE_TESTS=ON -DQUAZZLE_BENCHMARKS=ON)
selection=()
if [ "${1:-}" = "--sanitize" ]; then
    build=build-asan
    options=(-DQUAZZLE_WERROR=ON -DQUAZZLE_TESTS=ON -DQUAZZLE_SANITIZE=ON -DQUAZZLE_BENCHMARKS=OFF)
    selection=(-LE package)  # the package is built and checked by the normal run
fi

tools/install-dependencies
if [ "${1:-}" = "--sanitize-threads" ]; then
    cmake -S . -B build-tsan -DQUAZZLE_WERROR=ON -DQUAZZLE_TESTS=ON -DQUAZZLE_SANITIZE_THREADS=ON \
        -DQUAZZLE_BENCHMARKS=OFF >/dev/null
    cmake --build build-tsan -j "$(nproc)" --target engine_test
    TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/engine/engine_test
    exit
fi
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "${selection[@]}"
