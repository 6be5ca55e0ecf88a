#!/usr/bin/env bash
# Runs the benchmarks; figures only, no assertions.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export IRTA_EXE="$PWD/$build/irta" IRTA_BUILD="$PWD/$build"
for b in bench/*.js; do echo "== $b"; node "$b"; done
for b in "$build"/bench_*; do
  case $(basename "$b") in bench_bare_webkit) continue ;; esac
  [ -x "$b" ] && { echo "== $b"; "$b"; }
done
