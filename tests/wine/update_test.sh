#!/usr/bin/env bash
# End to end under Wine on the default world: the Solvane KMZ page's "Update" (with Ctrl held when
# asked), "Verify ok", OK, the power-off notice; then the flash the update left, the order in which
# it erased the regions, and what the next run (a power cycle) shows on the page.
# Usage: update_test.sh SHEET_DRIVER_EXE WORK_DIR [ctrl]
set -euo pipefail
driver=$1
work=$2
ctrl=${3:-}
source "$(dirname "$0")/wine_env.sh"

suffix=""
expected_sectors="$(seq -s ' ' 8 31)"
if [ "$ctrl" = ctrl ]; then
  suffix=-ctrl
  expected_sectors="$(seq -s ' ' 0 31)"
fi

rm -rf "$work/flash" "$work"/trace*.txt
mkdir -p "$work"
wine_env_start "$work/prefix"
unset FLASHSIM_WORLD
export FLASHSIM_FLASH_DIR FLASHSIM_TRACE
FLASHSIM_FLASH_DIR=$(wine_path "$work/flash")

step() {
  local name=$1
  shift
  FLASHSIM_TRACE=$(wine_path "$work/trace-$name.txt")
  local rc=0
  wine_env_run 100 "$driver" "$@" || rc=$?
  [ "$rc" -eq 0 ] || wine_env_fail "$name: exit code $rc"
}

# Sector numbers of the erase requests (code 0x226030) in a trace, in order (Windows ends its lines with CR LF).
erased_sectors() {
  awk '{ sub(/\r$/, "") } $1 == "request" && $3 == "code=0x226030" { sub("number=", "", $7); printf "%s%s", sep, $7; sep = " " }' "$1"
}
# Page writes (0x226034) whose input length is not the 260-byte page buffer.
short_writes() {
  awk '{ sub(/\r$/, "") } $1 == "request" && $3 == "code=0x226034" && $4 != "in=260"' "$1" | wc -l
}
# Requests that change flash: erases and page writes (0x226034).
flash_changes() {
  grep -c -E 'code=0x2260(30|34)' "$1" || true
}

step update "update$suffix"
sectors=$(erased_sectors "$work/trace-update.txt")
[ "$sectors" = "$expected_sectors" ] || wine_env_fail "erased sectors: $sectors; expected $expected_sectors"
grep -q 'code=0x226034' "$work/trace-update.txt" || wine_env_fail "the update trace holds no page write"
short=$(short_writes "$work/trace-update.txt")
[ "$short" -eq 0 ] || wine_env_fail "$short page writes in the trace do not show in=260"

step flash "check-flash$suffix"

step next-run check-page
changes=$(flash_changes "$work/trace-next-run.txt")
[ "$changes" -eq 0 ] || wine_env_fail "the next run changed flash ($changes requests) without an update"
echo "update${suffix}: Verify ok, notice shown, flash holds the images, next run shows Up-to-date"
