#!/usr/bin/env bash
# The sim program's set-up of its world under Wine: a world file with an error ends the program with
# exit code 2 and a message naming the file and line, before any flash is kept; a world without
# interfaces gives the program's own road for that, exit code 0 at once.
# Usage: sim_program_test.sh SIM_PROGRAM_EXE WORK_DIR
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/wine_env.sh"

rm -rf "$work/flash"
mkdir -p "$work"
wine_env_start "$work/prefix"
export FLASHSIM_FLASH_DIR
FLASHSIM_FLASH_DIR=$(wine_path "$work/flash")

printf 'device kmz revision=348\ndevice nmz revision=1\n' >"$work/bad_world.txt"
export FLASHSIM_WORLD
FLASHSIM_WORLD=$(wine_path "$work/bad_world.txt")
rc=0
wine_env_run 60 "$program" >"$work/bad_world.out" 2>&1 || rc=$?
[ "$rc" -eq 2 ] || { cat "$work/bad_world.out" >&2; wine_env_fail "bad world: exit code $rc, expected 2"; }
grep -q "bad_world.txt:2: unknown model 'nmz'" "$work/bad_world.out" ||
  { cat "$work/bad_world.out" >&2; wine_env_fail "bad world: no message naming the file and line 2"; }
[ ! -e "$work/flash" ] || wine_env_fail "bad world: the flash directory was made"

printf '# nothing connected\n' >"$work/empty_world.txt"
FLASHSIM_WORLD=$(wine_path "$work/empty_world.txt")
rc=0
wine_env_run 60 "$program" >"$work/empty_world.out" 2>&1 || rc=$?
[ "$rc" -ne 124 ] || wine_env_fail "empty world: the program was still running after 60 s"
[ "$rc" -eq 0 ] || { cat "$work/empty_world.out" >&2; wine_env_fail "empty world: exit code $rc, expected 0"; }
echo "sim program: bad world ends with exit code 2 and names bad_world.txt:2; empty world ends with 0"
