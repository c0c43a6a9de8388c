#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. The program starts in the folder
# this script was called from, so relative file names given to it name the files there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$root"
  bash scripts/install-deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
  # Only the program: the tests and benchmarks take most of a full build's time.
  cmake --build build -j "$(nproc)" --target orvalis
)
exec "$root/build/orvalis" "$@"
