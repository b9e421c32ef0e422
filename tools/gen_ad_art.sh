#!/usr/bin/env bash
# Renders the house ads' pictures from the game itself: each promotion shows the part of the game
# it promotes, drawn by the game's own renderer on SDL's offscreen driver (no display needed), then
# cut and scaled with ImageMagick to the boxes the ad overlay draws at 1280x720: a 900x144 banner
# strip and the 1024x461 card of a full-screen ad.
#
#   tools/gen_ad_art.sh [PATH/TO/dustline]      (default: build/dustline)
#
# Writes assets/ads/art/banner_<id>.png and assets/ads/art/fullscreen_<id>.png for the creatives of
# assets/ads/house_ads.json. The files are stored, not compared: the software renderer's output may
# differ by a few pixel values from one machine to another, so regenerate them only when the
# game's look has changed, and look at them before committing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GAME="$(realpath "${1:-$ROOT/build/dustline}")"
OUT="$ROOT/assets/ads/art"
[ -x "$GAME" ] || { echo "gen_ad_art: no game at $GAME (build it first)" >&2; exit 1; }
command -v convert >/dev/null || { echo "gen_ad_art: ImageMagick's convert is needed" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$OUT"

# ride SHOT MODE LEVEL_KEY FRAMES: level 1 of a mode in the game's own window loop, the bot riding,
# frame FRAMES on the fixed clock (so the same moment on every machine).
ride() {
    local data="$WORK/data-$1"
    mkdir -p "$data"
    printf 'prefs-set FirstTime int 0\nprefs-set PlayerName text "Ana"\nprefs-set GameMode int %s\nprefs-set %s int 0\nprefs-set Arena int 0\n' \
        "$2" "$3" > "$WORK/$1.dls"
    "$GAME" --headless --data-dir "$data" --script "$WORK/$1.dls" > /dev/null
    "$GAME" --data-dir "$data" --offline --scene GamePlayOffRoad --autoplay --frames "$4" \
        --window-size 1280x720 --screenshot "$WORK/$1.png" > /dev/null 2>&1
}

# menu SHOT SCRIPT_LINES...: the menu driven by a scenario script in the window, its last frame.
menu() {
    local shot="$1"
    shift
    printf '%s\n' 'prefs-set FirstTime int 0' 'prefs-set PlayerName text "Ana"' 'load MainMenu' 'frames 5' "$@" > "$WORK/$shot.dls"
    "$GAME" --script "$WORK/$shot.dls" --window-size 1280x720 --screenshot "$WORK/$shot.png" > /dev/null 2>&1
}

# card SHOT WxH+X+Y OUTPUT: a region of a 1280x720 shot, scaled to the full-screen ad's card. The
# regions leave out the race's and the menu's own buttons and labels where they can, and keep the
# subject in the upper part of the card, above the caption band.
card() {
    convert "$WORK/$1.png" -crop "$2" +repage -resize '1024x461!' -strip "PNG24:$OUT/$3.png"
    echo "  $3.png  from $1 $2"
}

# banner SHOT SUBJECT BACKDROP OUTPUT INSET: the subject region (a bike, the gates, the prizes) INSET
# pixels from the left of the strip, where the banner leaves the picture clear, over the backdrop
# region stretched to the strip. Both regions span the same rows of the shot, so their light matches.
banner() {
    convert "$WORK/$1.png" \( -clone 0 -crop "$3" +repage -resize '900x144!' \) \( -clone 0 -crop "$2" +repage -resize x144 \) \
        -delete 0 -gravity west -geometry "+$5+0" -composite -strip "PNG24:$OUT/$4.png"
    echo "  $4.png  from $1 $2 over $3"
}

echo "rendering with $GAME"
ride riders 1 CurrentLvlIndex 215       # the start of race level 1: the AI riders beside the player
ride stunt 2 CurrentStuntLvlIndex 600   # a stunt level on its clock, the finish gate ahead
ride arena 3 CurrentArenaLvlIndex 600   # the arena ground with its checkpoint gates
menu garage 'prefs-set bike3 int 1' 'call UI_Manager.OnClickPlay' 'frames 5' 'call BikeSelection.OnClickNext' 'call BikeSelection.OnClickNext' \
    'call BikeSelection.OnClickNext' 'seconds 9'   # a faster bike, owned (no padlock), turned side-on
menu daily 'call UI_Manager.OnClickDailyReward' 'seconds 1.5'

banner arena 480x250+560+130 240x250+1040+130 banner_arena 0
banner garage 270x290+520+182 490x290+790+182 banner_garage 40
banner daily 395x160+225+190 220x160+1060+190 banner_daily 30
card stunt 1060x477+220+106 fullscreen_stunt
card riders 1060x477+220+106 fullscreen_challenge
card garage 1010x455+70+90 fullscreen_garage
card daily 1060x477+110+100 fullscreen_daily
echo "written to $OUT"
