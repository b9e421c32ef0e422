#!/usr/bin/env bash
# Fuzzes the readers of what strangers send with libFuzzer, every target at once, for SECONDS each
# (default 600):
#   tests/fuzz/run.sh [SECONDS] [TARGET...]
# The targets: DocumentReaderFuzz (remote documents), ReplayFileFuzz (recorded rides),
# GhostFileFuzz (arena ghosts), ScenarioScriptFuzz (scenario scripts); naming some runs those only.
# Builds them, and the game that records the seeds, with clang in build-fuzz/, or
# $DL_FUZZ_BUILD_DIR (AddressSanitizer and UndefinedBehaviorSanitizer on). Each target's corpus/
# is seeded from ../shared/corpus (when that folder exists) and from the project: the bundled
# documents; rides and ghosts the game records as its bot rides one level of every mode; the
# scenarios of tests/scenarios and a ride written as a script. Prints libFuzzer's closing lines of
# each. Exit status: 0 no finding, 1 a finding (the input is kept in findings/TARGET/ of the build
# folder), 77 no clang on this machine, 3 a build failure.
set -euo pipefail

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(DocumentReaderFuzz ReplayFileFuzz GhostFileFuzz ScenarioScriptFuzz)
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
needs_game=0
for t in "${targets[@]}"; do [ "$t" = DocumentReaderFuzz ] || needs_game=1; done
game_target=()
[ "$needs_game" = 0 ] || game_target=(dustline)
cmake --build "$build" --target "${targets[@]}" "${game_target[@]}" >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log" >&2; exit 3; }
for t in "${targets[@]}"; do
  [ -x "$build/tests/fuzz/$t" ] || { echo "run.sh: no fuzz target at $build/tests/fuzz/$t after the build" >&2; exit 3; }
done

shared=$root/../shared/corpus
[ -d "$shared" ] && echo "seeding from $shared and the project" || echo "no $shared on this machine: seeding from the project only"
seeds=$build/seeds
if [ "$needs_game" = 1 ] && [ ! -d "$seeds/rides" ]; then
  # Real recordings: the bot rides one level of every mode (the arena on each ground), headless.
  rm -rf "$seeds.part" && mkdir -p "$seeds.part"
  for ride in "race 1" "stunt 1" "challenge 1" "arena 1 green" "arena 2 snow" "arena 3 desert"; do
    set -- $ride
    data=$seeds.part/data-$1-$2-${3:-}
    SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "$build/dustline" --headless --autoplay --mode "$1" --level "$2" \
      ${3:+--ground "$3"} --data-dir "$data" >"$data.log" 2>&1 || true
  done
  mkdir -p "$seeds.part/rides" "$seeds.part/ghosts" "$seeds.part/scripts"
  n=0
  for r in "$seeds.part"/data-*/replays/ride-*.dlr; do [ -f "$r" ] && cp -f "$r" "$seeds.part/rides/$((n += 1)).dlr"; done
  n=0
  for g in "$seeds.part"/data-*/replays/ghosts/*.ghost; do [ -f "$g" ] && cp -f "$g" "$seeds.part/ghosts/$((n += 1)).ghost"; done
  for r in "$seeds.part"/rides/*.dlr; do
    ASAN_OPTIONS=detect_leaks=0 "$build/dustline" --replay "$r" --to-script "$seeds.part/scripts/$(basename "$r" .dlr).dls" >/dev/null 2>&1 || true
  done
  rm -rf "$seeds" && mv "$seeds.part" "$seeds"
fi

# A binary target reads its first byte as the way in: odd, the rest is a whole file; even, the
# rest is a file's contents that the target frames with a good header and checksum.
frame_seeds() {
  python3 - "$1" "$2" "${@:3}" <<'EOF'
import pathlib, struct, sys
out, magic = pathlib.Path(sys.argv[1]), sys.argv[2].encode()
for i, f in enumerate(sys.argv[3:]):
    if not pathlib.Path(f).is_file():
        continue
    b = pathlib.Path(f).read_bytes()
    if len(b) < 14 or b[:4] != magic:
        continue
    (version,) = struct.unpack_from("<I", b, 10)
    (out / ("file-%d" % i)).write_bytes(b"\x01" + b)
    (out / ("contents-%d" % i)).write_bytes(b"\x00" + b[14 + version:-4])
EOF
}

seed() {
  local t=$1 corpus=$build/corpus/$1
  mkdir -p "$corpus"
  case $t in
    DocumentReaderFuzz)
      if [ -d "$shared" ]; then find "$shared" -type f -name '*.json' -exec cp -f {} "$corpus/" \;; fi
      cp -f "$root"/assets/remote/*.json "$corpus/"
      # The form an http(s) source serves: one JSON object holding both documents as texts.
      python3 - "$root/assets/remote" "$corpus/values.json" <<'EOF'
import json, pathlib, sys
d = pathlib.Path(sys.argv[1])
json.dump({p.stem: p.read_text() for p in sorted(d.glob("*.json"))}, open(sys.argv[2], "w"))
EOF
      ;;
    ReplayFileFuzz)
      files=("$seeds"/rides/*.dlr)
      if [ -d "$shared" ]; then mapfile -t -O ${#files[@]} files < <(find "$shared" -type f -name '*.dlr'); fi
      frame_seeds "$corpus" DLRP "${files[@]}"
      ;;
    GhostFileFuzz)
      files=("$seeds"/ghosts/*.ghost)
      if [ -d "$shared" ]; then mapfile -t -O ${#files[@]} files < <(find "$shared" -type f -name '*.ghost'); fi
      frame_seeds "$corpus" DLGH "${files[@]}"
      ;;
    ScenarioScriptFuzz)
      cp -f "$root"/tests/scenarios/*.dls "$seeds"/scripts/*.dls "$corpus/" 2>/dev/null || true
      # An if, not &&: a failed test as a function's last step would end the script under set -e.
      if [ -d "$shared" ]; then find "$shared" -type f -name '*.dls' -exec cp -f {} "$corpus/" \;; fi
      ;;
  esac
}

dict_of() {
  case $1 in
    DocumentReaderFuzz) echo "-dict=$root/tests/fuzz/documents.dict" ;;
    ScenarioScriptFuzz) echo "-dict=$root/tests/fuzz/scripts.dict" ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  seed "$t"
  mkdir -p "$build/findings/$t"
  (
    cd "$build/findings/$t"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$build/tests/fuzz/$t" "$build/corpus/$t" $(dict_of "$t") -max_total_time="$seconds" -max_len=65536 \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$t/" >"$build/fuzz-$t.log" 2>&1
  ) &
  pids+=($!)
done

found=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$build/fuzz-$t.log" >&2
    echo "run.sh: $t: libFuzzer found a fault (status $status); the input is in $build/findings/$t/" >&2
    found=1
    continue
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs|stat::)' "$build/fuzz-$t.log" | sed "s/^/$t: /"
done
exit "$found"
