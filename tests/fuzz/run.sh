#!/usr/bin/env bash
# Runs every fuzz target for a fixed time, at most FUZZ_JOBS at once, and prints per target:
# executions, coverage, crashes. Seeds come from tests/fuzz/corpus/<target>; what the fuzzer
# adds stays in the build folder. Exit status 1 when any target crashed.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${FUZZ_JOBS:-4}
out="$build/fuzz-runs"
rm -rf "$out"
mkdir -p "$out/tmp"

run_one() {
  local name=$1 work="$out/$1"
  mkdir -p "$work/corpus" "$work/crashes"
  TMPDIR="$out/tmp" "$build/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 \
    -rss_limit_mb=4096 -artifact_prefix="$work/crashes/" "$work/corpus" "tests/fuzz/corpus/$name" \
    > "$work/log" 2>&1
  echo $? > "$work/status"
}

names=()
for exe in "$build"/fuzz_*; do
  [ -x "$exe" ] && names+=("$(basename "$exe" | sed 's/^fuzz_//')")
done
[ ${#names[@]} -gt 0 ] || { echo "no fuzz targets in $build"; exit 1; }

echo "fuzzing ${#names[@]} targets for ${seconds} s each, ${jobs} at a time"
running=0
for n in "${names[@]}"; do
  run_one "$n" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

crashed=0
printf '%-10s %14s %10s %10s %8s\n' target executions coverage features crashes
for n in "${names[@]}"; do
  log="$out/$n/log"
  execs=$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}')
  line=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED).*cov: ' "$log" | tail -1)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<< "$line")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<< "$line")
  crashes=$(find "$out/$n/crashes" -type f | wc -l)
  [ "$(cat "$out/$n/status")" = 0 ] || [ "$crashes" -gt 0 ] || crashes=1
  [ "$crashes" = 0 ] || { crashed=1; grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -5; }
  printf '%-10s %14s %10s %10s %8s\n' "$n" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$crashes"
done
rm -rf "$out/tmp"
exit $crashed
