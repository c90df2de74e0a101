#!/usr/bin/env bash
# The release program under Wine, where no interface is connected: it must end at once with exit
# code 0, showing no window (a sheet or a message box would keep it running until the guard stops it).
# Usage: release_test.sh PROGRAM_EXE WORK_DIR
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/wine_env.sh"

[ -f "$program" ] || wine_env_fail "$program is missing"
mkdir -p "$work"
wine_env_start "$work/prefix"

rc=0
wine_env_run 60 "$program" >"$work/output.txt" 2>&1 || rc=$?
[ "$rc" -ne 124 ] || wine_env_fail "the program was still running after 60 s: it showed a window"
[ "$rc" -eq 0 ] || { cat "$work/output.txt" >&2; wine_env_fail "exit code $rc, expected 0"; }
echo "release program: no interface, exit code 0, no window"
