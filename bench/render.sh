#!/usr/bin/env bash
# Frames per second of the window drawing a race (race level 1 with its 5 AI riders, the autoplay
# bot riding) on Mesa's software renderer without a display: the time of a long run minus a short
# one, so start-up and scene loading cancel out. Usage: bench/render.sh [WxH ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${DL_BUILD_DIR:-$root/build}"
game="$build/dustline"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS="${LP_NUM_THREADS:-8}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'prefs-set GameMode int 1\nprefs-set CurrentLvlIndex int 0\nprefs-set PlayerName text "Bench"\n' >"$work/race.dls"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x720 640x360)
short=240 long=1440
for size in "${sizes[@]}"; do
  times=()
  for n in $short $long; do
    rm -rf "$work/data"
    "$game" --headless --script "$work/race.dls" --data-dir "$work/data" >/dev/null 2>&1
    start=$(date +%s.%N)
    "$game" --scene GamePlayOffRoad --autoplay --offline --window-size "$size" --frames "$n" \
      --screenshot "$work/frame.png" --data-dir "$work/data" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  fps=$(echo "($long - $short) / (${times[1]} - ${times[0]})" | bc -l)
  printf '%-10s %6.1f frames per second (LP_NUM_THREADS=%s, %s cores)\n' "$size" "$fps" "$LP_NUM_THREADS" "$(nproc)"
done
