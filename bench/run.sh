#!/usr/bin/env bash
# Builds and runs every benchmark and prints one table: name, figure, unit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" >/dev/null
build="${DL_BUILD_DIR:-$root/build}"
out="$(mktemp -d)"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  "$b" --benchmark_format=json --benchmark_min_time=0.5 >"$out/$(basename "$b").json" 2>/dev/null
done
python3 - "$out" <<'PY'
import json, os, sys
rows = []
for f in sorted(os.listdir(sys.argv[1])):
    for b in json.load(open(os.path.join(sys.argv[1], f)))["benchmarks"]:
        extra = {k: v for k, v in b.items() if k not in ("name", "run_name", "run_type", "repetitions",
                 "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
                 "family_index", "per_family_instance_index", "aggregate_name")}
        rows.append((b["name"], f"{b['real_time']:.2f} {b['time_unit']}",
                     ", ".join(f"{k}={v:.4g}" if isinstance(v, float) else f"{k}={v}" for k, v in extra.items())))
w = max(len(r[0]) for r in rows) if rows else 10
print(f"{'benchmark':<{w}}  {'time':>14}  counters")
for n, t, c in rows:
    print(f"{n:<{w}}  {t:>14}  {c}")
PY
rm -rf "$out"
