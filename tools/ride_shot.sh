# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tools that make pictures from the game (GAME: the game, WORK: a scratch folder).
#
# ride SHOT FRAMES LEVEL_OPTIONS...: a level started from the command line in the game's window
# loop, the bot riding, frame FRAMES on the fixed clock (the same moment on every machine),
# written to $WORK/SHOT.png.
ride() {
    local shot="$1" frames="$2"
    shift 2
    mkdir -p "$WORK/data-$shot"
    printf '%s\n' 'prefs-set FirstTime int 0' 'prefs-set PlayerName text "Ana"' > "$WORK/$shot.dls"
    "$GAME" --headless --data-dir "$WORK/data-$shot" --script "$WORK/$shot.dls" > /dev/null
    "$GAME" --data-dir "$WORK/data-$shot" --offline --autoplay "$@" --frames "$frames" \
        --window-size 1280x720 --screenshot "$WORK/$shot.png" > /dev/null 2>&1
}
