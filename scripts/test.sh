#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Let clones of the tree share one compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

# The base library, the platform layer and the command language once more under AddressSanitizer and
# UndefinedBehaviorSanitizer.
# -O0 without debug info keeps this second build cheap.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0 -DORV_SANITIZE=ON -DORV_CORE_ONLY=ON -DORV_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs" --target base_tests platform_tests script_tests
ctest --test-dir build-asan -R '^(base|platform|script)\.' --output-on-failure --timeout 300 -j "$jobs"

ctest --test-dir build --output-on-failure --timeout 300 -j "$jobs"
