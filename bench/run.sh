#!/usr/bin/env bash
# Builds the game and runs every benchmark: the Google Benchmark programs of bench/, then the
# whole-process measurements of bench/process.py (the profiled headless race, start-up, scene
# loads, resident memory, the window's frames per second on each mode's richest level: race 13,
# stunt 10, challenge 7, arena 2 on snow), and prints one table of the figures we hold ourselves
# to: figure, target, pass or miss, and the command that gave it.
# Usage: bench/run.sh [--runs N] [--no-render]   (DL_BUILD_DIR: another build folder)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${DL_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" >/dev/null
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  "$b" --benchmark_format=json --benchmark_min_time=0.5 >"$out/$(basename "$b").json" 2>/dev/null
done
DL_BUILD_DIR="$build" python3 "$root/bench/process.py" --game "$build/dustline" --gbench "$out" "$@"
