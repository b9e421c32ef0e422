#!/usr/bin/env bash
# Fuzzes the remote-document readers with libFuzzer for SECONDS (default 600):
#   tests/fuzz/run.sh [SECONDS]
# Builds just the fuzz target with clang in build-fuzz/, or $DL_FUZZ_BUILD_DIR (AddressSanitizer and
# UndefinedBehaviorSanitizer on), seeds its corpus/ from ../shared/corpus (when that folder exists)
# and assets/remote, and prints libFuzzer's closing lines. Exit status: 0 no finding, 1 a finding
# (the input is kept in findings/ of the build folder), 77 no clang on this machine, 3 a build failure.
set -euo pipefail

seconds=${1:-600}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${DL_FUZZ_BUILD_DIR:-$root/build-fuzz}
cc=$(command -v clang || true)
cxx=$(command -v clang++ || true)
if [ -z "$cc" ] || [ -z "$cxx" ]; then
  echo "run.sh: clang is not installed (scripts/setup.sh installs it); not fuzzing" >&2
  exit 77
fi

mkdir -p "$build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  # Line tables are all a finding's stack needs, and they keep the build short.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDL_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; rm -f "$build/CMakeCache.txt"; exit 3; }
fi
cmake --build "$build" --target DocumentReaderFuzz >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log" >&2; exit 3; }

fuzzer=$build/tests/fuzz/DocumentReaderFuzz
[ -x "$fuzzer" ] || { echo "run.sh: no fuzz target at $fuzzer after the build" >&2; exit 3; }

corpus=$build/corpus
findings=$build/findings
mkdir -p "$corpus" "$findings"
shared=$root/../shared/corpus
if [ -d "$shared" ]; then
  find "$shared" -type f -name '*.json' -exec cp -f {} "$corpus/" \;
  echo "seeded from $shared and assets/remote"
else
  echo "no $shared on this machine: seeded from assets/remote only"
fi
cp -f "$root"/assets/remote/*.json "$corpus/"
# The form an http(s) source serves: one JSON object holding both documents as texts.
python3 - "$root/assets/remote" "$corpus/values.json" <<'EOF'
import json, pathlib, sys
d = pathlib.Path(sys.argv[1])
json.dump({p.stem: p.read_text() for p in sorted(d.glob("*.json"))}, open(sys.argv[2], "w"))
EOF

log=$build/fuzz.log
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$fuzzer" "$corpus" -dict="$root/tests/fuzz/documents.dict" -max_total_time="$seconds" \
  -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log" >&2
  echo "run.sh: libFuzzer found a fault (status $status); the input is in $findings/" >&2
  exit 1
fi
grep -E '^(#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs|stat::)' "$log"
