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

# The tests run with a home and a temporary folder of their own, empty at the start; a test that
# leaves settings, dialog history or files there (instead of in its own folder) fails the run.
probe=$(mktemp -d "${TMPDIR:-/tmp}/orv-suite.XXXXXX")
chmod 755 "$probe" # tests that drop to another user still reach their folders
mkdir "$probe/home" "$probe/tmp"
status=0
env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
  HOME="$probe/home" TMPDIR="$probe/tmp" \
  ctest --test-dir build --output-on-failure --timeout 300 -j "$jobs" || status=$?
left=$(cd "$probe" && find home tmp -mindepth 1 -maxdepth 3 | head -40)
if [ -n "$left" ]; then
  echo "The tests left these in their home or temporary folder:"
  echo "$left"
  status=1
fi
rm -rf "$probe"
exit "$status"
