#!/usr/bin/env bash
# Other racing games beside ours, run and timed on this machine the same way (software GL, null
# audio, a fresh HOME each run): headless race speed, start to the screen, peak resident memory.
# Installs them first (as root, with apt-get; they are not part of the game's setup).
# Usage: bench/peers.sh [--runs N] [--shots DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${DL_BUILD_DIR:-$root/build}"
export PATH="$PATH:/usr/games"
missing=()
for p in supertuxkart trigger-rally torcs; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "bench/peers.sh: install ${missing[*]} first (sudo apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi
[ -x "$build/dustline" ] || "$root/scripts/build.sh" >/dev/null
exec python3 "$root/bench/peers.py" --game "$build/dustline" "$@"
