#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the pictures the installed game carries from the game itself, on SDL's offscreen driver
# (no display needed): the metainfo's screenshots (a race start, a stunt level, the arena, the
# garage) and the application icon, the game's own bike in the garage cut to a rounded square,
# at every size the icon theme asks for.
#
#   tools/gen_packaging_art.sh [PATH/TO/dustline]      (default: build/dustline)
#
# Writes packaging/screenshots/*.jpg and packaging/icons/SIZE.png. The files are stored, not
# compared: the software renderer may differ by a few pixel values between machines, so
# regenerate them when the game's look has changed, and look at them before committing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GAME="$(realpath "${1:-$ROOT/build/dustline}")"
SHOTS="$ROOT/packaging/screenshots"
ICONS="$ROOT/packaging/icons"
[ -x "$GAME" ] || { echo "gen_packaging_art: no game at $GAME (build it first)" >&2; exit 1; }
command -v convert >/dev/null || { echo "gen_packaging_art: ImageMagick's convert is needed" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$SHOTS" "$ICONS"

# ride SHOT FRAMES OPTIONS...: see ride_shot.sh.
source "$ROOT/tools/ride_shot.sh"

# The garage, a bike turned side-on: the menu driven by a scenario script in the window.
garage() {
    printf '%s\n' 'prefs-set FirstTime int 0' 'prefs-set PlayerName text "Ana"' 'load MainMenu' 'frames 5' \
        'call UI_Manager.OnClickPlay' 'frames 5' 'seconds 9' > "$WORK/garage.dls"
    "$GAME" --script "$WORK/garage.dls" --window-size 1280x720 --screenshot "$WORK/garage.png" > /dev/null 2>&1
}

# The terrains' grain makes a lossless 1280x720 shot several times larger; JPEG keeps it small.
shot() {
    convert "$WORK/$1.png" -strip -quality 85 "$SHOTS/$1.jpg"
    echo "  screenshots/$1.jpg"
}

echo "rendering with $GAME"
ride race 215 --mode race --level 1
ride stunt 600 --mode stunt --level 1
ride arena 600 --mode arena --level 1 --ground snow
garage
for s in race stunt arena garage; do shot "$s"; done

# The icon: the bike's square of the garage shot, its corners rounded off to transparency.
ICON_CROP=250x250+532+220
convert "$WORK/garage.png" -crop "$ICON_CROP" +repage -resize 512x512! "$WORK/bike.png"
convert "$WORK/bike.png" \( -size 512x512 xc:none -fill white -draw "roundrectangle 0,0,511,511,96,96" \) \
    -alpha set -compose DstIn -composite "$WORK/icon.png"
for size in 16 22 24 32 48 64 128 256 512; do
    convert "$WORK/icon.png" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:$ICONS/$size.png"
done
echo "  icons/{16..512}.png from garage $ICON_CROP"
echo "written to $ROOT/packaging"
