#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`: clang with AddressSanitizer and UBSan) and runs each
# for a bounded time; prints each target's executions and findings. Usage: tools/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
targets=(discovery page_reads verify)

# The usual tools, and clang with libFuzzer's runtime (clang's runtime libraries).
tools/setup.sh clang-14 libclang-rt-14-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

out=build/fuzz/runs
status=0
summary=()
for t in "${targets[@]}"; do
  rm -rf "$out/findings/$t"
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  log="$out/$t.log"
  echo "== fuzz $t for ${seconds}s"
  set +e
  # One process per target; a finding stops it and leaves its input under findings/.
  ASAN_OPTIONS=quarantine_size_mb=64 \
    "build/fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/findings/$t/" "$out/corpus/$t" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  findings=$(find "$out/findings/$t" -type f | wc -l)
  [ "$rc" -eq 0 ] || { status=1; tail -n 30 "$log"; }
  summary+=("$t: ${runs:-?} executions in ${seconds}s, $findings findings (exit $rc; log $log)")
done

echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
exit $status
