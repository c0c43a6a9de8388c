#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
# Only the program: the tests and benchmarks take most of a full build's time.
cmake --build build -j "$(nproc)" --target orvalis
exec build/orvalis "$@"
