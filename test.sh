#!/usr/bin/env bash
# Builds Quazzle and runs the whole test suite.
#   ./test.sh              the normal build, in build/
#   ./test.sh --sanitize   the same tests built with AddressSanitizer and UBSan, in build-asan/
#   ./test.sh --sanitize-threads
#                          the engine's tests, which scan datafiles on several threads, built
#                          with ThreadSanitizer, in build-tsan/
#   ./test.sh --arm64      both programs cross-built for 64-bit ARM, and the engine's and the
#                          portable program's tests run under qemu-user, in build-arm64/
#                          (installs the cross compiler and the arm64 libraries first)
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
if [ "${1:-}" = "--arm64" ]; then
    tools/install-dependencies arm64
    cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
        -DCMAKE_BUILD_TYPE=Release -DQUAZZLE_WERROR=ON -DQUAZZLE_TESTS=ON \
        -DQUAZZLE_BENCHMARKS=OFF >/dev/null
    cmake --build build-arm64 -j "$(nproc)" \
        --target quazzle quazzle-portable engine_test portable_test
    # ctest runs the test programs under qemu itself; the programs they start, through the
    # wrapper that the tests put before every program they run.
    for tests in engine portable; do
        (cd "build-arm64/tests/$tests" &&
            QUAZZLE_PROGRAM_WRAPPER=qemu-aarch64 ctest --output-on-failure -j "$(nproc)")
    done
    exit
fi
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "${selection[@]}"
