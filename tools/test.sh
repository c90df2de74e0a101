#!/usr/bin/env bash
# Sets up a new Debian machine, builds every preset and runs every test.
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
ctest --preset host-asan -j "$jobs"
echo "== tests"
ctest --preset host -j "$jobs"
