#!/usr/bin/env bash
# Runs the tool under Wine on simulated interfaces: one of each model, on older firmware. Each
# interface's flash is kept in sim-flash/ (no build step owns it), so a second run sees the first
# run's update; removing that folder starts again from older firmware and leaves the build as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/windows-x64-sim"
flash="$root/sim-flash"

tools/setup.sh
cmake --preset windows-x64-sim >/dev/null
cmake --build --preset windows-x64-sim --target flashtool_program -j "$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'EOF'
run: there is no display ($DISPLAY is empty), and the tool is a Windows program with a window.
run: on a machine without a screen, give it a virtual one:
run:     xvfb-run -a tools/run.sh
run: (the window is then invisible; take a screenshot to see it, and end the run with Ctrl+C).
EOF
  exit 1
fi

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
# No Mono/Gecko installer prompts and no desktop menu entries in a new prefix.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
# Windows sees the Linux file system as drive Z:.
export FLASHSIM_FLASH_DIR="Z:$flash"

[ -d "$WINEPREFIX" ] || echo "run: first start: Wine prepares $WINEPREFIX (a few seconds)"
echo "run: the interfaces' flash is kept in $flash (remove it to start again from older firmware)"
exec wine "$build/SolvaneFlashUpdate.exe"
