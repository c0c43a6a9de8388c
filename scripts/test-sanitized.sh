#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (the program's code
# instrumented, the tests compiled plain and linked with the runtime) and runs the tests: all of
# them, or those matching the ctest pattern given (e.g. '^(base|script)\.').
# Not part of scripts/test.sh: it doubles the build time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# -O0 without debug information keeps this build cheap.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0 -DORV_SANITIZE=ON \
  -DORV_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan -R "${1:-.}" --output-on-failure --timeout 600 -j "$jobs"
