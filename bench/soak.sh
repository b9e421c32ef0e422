#!/usr/bin/env bash
# The soak: RACES races in a row (default 300) in one headless process, the autoplay bot riding
# race level 1 and the scene reloaded by the result panel's Retry each time. Passes when every
# race completed and resident memory grew by at most 10 MB from the first race to the last.
# With DL_BUILD_DIR set to a sanitizer build (cmake -DDL_SANITIZE=ON) LeakSanitizer checks the
# process at exit too. Usage: bench/soak.sh [RACES]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${DL_BUILD_DIR:-$root/build}"
races="${1:-300}"
[ -x "$build/dustline" ] || "$root/scripts/build.sh" >/dev/null
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
"$build/dustline" --profile-race 1 --races "$races" >"$out" || status=$?
grep -v '^Race [0-9]*: complete' "$out"
grew="$(sed -n 's/.*grew \(-\{0,1\}[0-9.]*\) MB.*/\1/p' "$out")"
if [ "$status" -ne 0 ]; then
  echo "soak: the game exited with $status"
  exit 1
fi
if grep -q 'not counted in a sanitizer build' "$out"; then
  # The sanitizer keeps freed memory in quarantine: resident memory says nothing of leaks there,
  # LeakSanitizer does (a leak fails the run above).
  echo "soak: $races races under the sanitizers, no leak reported"
  exit 0
fi
if [ -z "$grew" ] || [ "$(echo "$grew > 10" | bc -l)" = 1 ]; then
  echo "soak: resident memory grew by ${grew:-an unknown amount} MB (at most 10 allowed)"
  exit 1
fi
echo "soak: $races races, resident memory grew by $grew MB"
