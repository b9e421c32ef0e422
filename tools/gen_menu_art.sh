#!/usr/bin/env bash
# Renders the pictures on the menu's mode tiles (race, stunt, arena, challenge) and arena ground
# tiles (green, snow, desert) from the game itself: each mode's first level ridden by the bot in
# the game's own window on SDL's offscreen driver (no display needed), one frame on the fixed
# clock, cut clear of the HUD and scaled with ImageMagick to the tile's picture at 1920x1080, its
# corners rounded off like the tile's.
#
#   tools/gen_menu_art.sh [PATH/TO/dustline]      (default: build/dustline)
#
# Writes assets/menu/mode_<mode>.png and assets/menu/ground_<ground>.png. The same game gives the
# same files on the same machine; the software renderer may differ by a few pixel values from one
# machine to another, so the files are stored, not compared: regenerate them when the levels'
# look has changed, and look at them before committing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GAME="$(realpath "${1:-$ROOT/build/dustline}")"
OUT="$ROOT/assets/menu"
[ -x "$GAME" ] || { echo "gen_menu_art: no game at $GAME (build it first)" >&2; exit 1; }
command -v convert >/dev/null || { echo "gen_menu_art: ImageMagick's convert is needed" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$OUT"

# The pictures' sizes: the tiles' picture boxes of assets/scenes/mainmenu.json (234x150 and
# 244x134 at 1280x720) at 1920x1080, and the crops of a 1280x720 shot of the same shape that
# leave out the HUD (level and timer boxes, Reset, speed, the progress bar, the arena's times).
MODE_SIZE=351x225 MODE_CROP=580x372+350+160 MODE_RADIUS=15
GROUND_SIZE=366x201 GROUND_CROP=622x342+340+170 GROUND_RADIUS=15

# ride SHOT FRAMES OPTIONS...: see ride_shot.sh.
source "$ROOT/tools/ride_shot.sh"

# tile SHOT CROP SIZE RADIUS OUTPUT: the region, scaled, with rounded corners gone to transparency.
tile() {
    local w="${3%x*}" h="${3#*x}"
    convert "$WORK/$1.png" -crop "$2" +repage -resize "$3!" \
        \( -size "$3" xc:none -fill white -draw "roundrectangle 0,0,$((w - 1)),$((h - 1)),$4,$4" \) \
        -alpha set -compose DstIn -composite -strip "PNG32:$OUT/$5.png"
    echo "  $5.png  from $1 $2"
}

echo "rendering with $GAME"
ride race 700 --mode race --level 1           # the pack at speed, the riders' tags over them
ride stunt 700 --mode stunt --level 1         # the line to the finish gate
ride challenge 700 --mode challenge --level 1
ride arena 1000 --mode arena --level 1 --ground snow
for ground in green snow desert; do ride "$ground" 1300 --mode arena --level 1 --ground "$ground"; done

for mode in race stunt arena challenge; do tile "$mode" "$MODE_CROP" "$MODE_SIZE" "$MODE_RADIUS" "mode_$mode"; done
for ground in green snow desert; do tile "$ground" "$GROUND_CROP" "$GROUND_SIZE" "$GROUND_RADIUS" "ground_$ground"; done
echo "written to $OUT"
