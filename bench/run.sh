#!/usr/bin/env bash
# Runs the benchmarks; figures only, no assertions. Ends with one table of the main figures and
# their goals, gathered from the lines the benchmarks mark with "@@".
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export IRTA_EXE="$PWD/$build/irta" IRTA_BUILD="$PWD/$build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
{
  for b in bench/*.js; do echo "== $b"; node "$b"; done
  for b in "$build"/bench_*; do
    case $(basename "$b") in bench_bare_webkit | bench_first_pixels) continue ;; esac
    [ -x "$b" ] && { echo "== $b"; "$b"; }
  done
} 2>&1 | tee "$log" | grep -v '^@@'
echo
echo "== summary"
grep '^@@' "$log" | awk -F '\t' 'BEGIN { printf "%-62s %-26s %s\n", "figure", "value", "goal" }
  { printf "%-62s %-26s %s\n", $2, $3, $4 }'
