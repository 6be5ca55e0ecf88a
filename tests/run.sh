#!/usr/bin/env bash
# Runs every suite: unit (GoogleTest), page logic (node), page DOM (Chromium), end to end (Xvfb).
# Ends with one line "N passed, N failed". IRTA_SUITES picks layers, e.g. IRTA_SUITES="unit e2e".
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export IRTA_EXE="$PWD/$build/irta" IRTA_PAGES="$PWD/$build/pages" IRTA_BUILD="$PWD/$build"
out=$(mktemp -d)
suites=${IRTA_SUITES:-"unit page dom e2e"}
passed=0
failed=0

count_tap() {  # adds the totals of a node TAP report
  local p f c
  p=$(grep -E '^# pass [0-9]+' "$1" | tail -1 | awk '{print $3}')
  f=$(grep -E '^# fail [0-9]+' "$1" | tail -1 | awk '{print $3}')
  # a cancelled test (a file that crashed or timed out) is a failure too
  c=$(grep -E '^# cancelled [0-9]+' "$1" | tail -1 | awk '{print $3}')
  f=$(( ${f:-0} + ${c:-0} ))
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
  if [ -z "$p" ]; then failed=$((failed + 1)); echo "  (no report: counted as one failure)"; fi
  if [ "${f:-0}" != 0 ]; then
    grep -E '^\s*not ok' "$1" | head -40
    grep -B2 -A25 -E '^\s*not ok' "$1" | grep -vE '^\s*ok ' | head -200
  fi
}

node_layer() {  # name, folder, concurrency
  local files
  files=$(find "tests/$2" -name '*.test.js' 2>/dev/null | sort)
  [ -n "$files" ] || return 0
  echo "== $1"
  # shellcheck disable=SC2086
  node --test --test-reporter=tap --test-concurrency="$3" --test-timeout=300000 $files > "$out/$1.tap" 2>&1
  grep -E '^# (pass|fail|tests)' "$out/$1.tap" | tr '\n' ' '; echo
  count_tap "$out/$1.tap"
}

for suite in $suites; do
  case $suite in
  unit)
    # Host logic against fakes; the Linux facilities behind it; the stubs of a build without a desktop.
    for t in irta_unit irta_linux irta_none; do
      [ -x "$build/$t" ] || continue
      echo "== unit ($t)"
      (cd "$build" && "./$t" --gtest_brief=1 --gtest_output=json:"$out/$t.json" > "$out/$t.log" 2>&1)
      if [ -f "$out/$t.json" ]; then
        read -r n f < <(node -e 'const r=require(process.argv[1]);console.log(r.tests,r.failures+(r.errors||0))' "$out/$t.json")
        passed=$((passed + n - f)); failed=$((failed + f))
        echo "tests $n failed $f"
        [ "$f" = 0 ] || grep -E 'Failure|FAILED|error' -A8 "$out/$t.log" | head -120
      else
        failed=$((failed + 1)); tail -30 "$out/$t.log"
      fi
    done
    ;;
  page) node_layer page page 8 ;;
  dom) node_layer dom dom 4 ;;
  e2e) node_layer e2e e2e 4 ;;
  esac
done

rm -rf "$out"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
