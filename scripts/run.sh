#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
if [ -x build/orvalis ]; then
  exec build/orvalis "$@"
fi
echo "Built the libraries, tests and benchmarks. The program has no main window yet, so there is nothing to start."
