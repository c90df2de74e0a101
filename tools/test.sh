#!/usr/bin/env bash
# Sets up a new Debian machine, builds every preset and runs every test: the host tests (with and
# without sanitizers), then the Wine tests of the programs (their own Xvfb display and Wine prefixes).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

jobs=$(nproc)
for preset in host host-asan windows-x86 windows-x64-sim; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

echo "== tests (sanitizers)"
ctest --preset host-asan -j "$jobs" -LE sweep
echo "== tests"
ctest --preset host -j "$jobs" -LE sweep
echo "== tests under Wine"
ctest --test-dir build/windows-x64-sim/tests/wine -L wine -j "$jobs" --output-on-failure
