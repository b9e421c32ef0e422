#!/usr/bin/env bash
# Frames per second of the window drawing a level on Mesa's software renderer without a display,
# the autoplay bot riding: the time of a long run minus a short one, so start-up and scene loading
# cancel out. Usage: bench/render.sh [--mode MODE] [--level N] [--ground GROUND] [WxH ...]
# (default: race level 1, at 1280x720 and 640x360).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${DL_BUILD_DIR:-$root/build}"
game="$build/dustline"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS="${LP_NUM_THREADS:-8}"
mode=race level=1 ground=""
sizes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --mode) mode="$2"; shift 2 ;;
    --level) level="$2"; shift 2 ;;
    --ground) ground="$2"; shift 2 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x720 640x360)
extra=(--mode "$mode" --level "$level")
[ -z "$ground" ] || extra+=(--ground "$ground")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'prefs-set PlayerName text "Bench"\n' >"$work/name.dls"
short=300 long=1500
label="$mode $level${ground:+ $ground}"
for size in "${sizes[@]}"; do
  times=()
  for n in $short $long; do
    rm -rf "$work/data"
    "$game" --headless --script "$work/name.dls" --data-dir "$work/data" >/dev/null 2>&1
    start=$(date +%s.%N)
    "$game" "${extra[@]}" --autoplay --offline --window-size "$size" --frames "$n" \
      --screenshot "$work/frame.png" --data-dir "$work/data" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  fps=$(echo "($long - $short) / (${times[1]} - ${times[0]})" | bc -l)
  printf '%-10s %6.1f frames per second, %s (LP_NUM_THREADS=%s, %s cores)\n' "$size" "$fps" "$label" "$LP_NUM_THREADS" "$(nproc)"
done
