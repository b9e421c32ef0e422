#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game as a player installs it: cmake --install into a temporary prefix, the installed game
# run from another working directory (its version, a headless race with the bot), the installed
# desktop entry and metainfo validated, the man page checked against --help, then the .deb built
# with CPack, unpacked with dpkg -x into a temporary root, its game run there, and lintian over it.
#
#   tests/install/package.sh BUILD_DIR
#
# Exit 0 when all of it holds; 77 (skipped) when one of the tools is missing.
set -euo pipefail

BUILD="$(realpath "$1")"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
for tool in desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps lintian cpack python3; do
    command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Nothing of the source tree may stand in for the install.
unset DUSTLINE_ASSETS
fail() { echo "package: $*" >&2; exit 1; }
step() { echo "== $*"; }

# run_game GAME: the installed game from a folder of its own, as a player starts it.
run_game() {
    local game="$1" where="$WORK/elsewhere-$2"
    mkdir -p "$where"
    (cd "$where" && "$game" --version) | grep -qx "dustline [0-9.]*" || fail "$game --version"
    local out
    out="$(cd "$where" && "$game" --headless --autoplay --mode race --level 1 --data-dir "$WORK/data-$2")" ||
        fail "$game: the headless race did not complete: $out"
    grep -q "^Race complete$" <<<"$out" || fail "$game: no finish table in: $out"
    echo "$out" | head -n 3
}

step "cmake --install into a temporary prefix"
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" > "$WORK/install.log"
for f in bin/dustline share/dustline/assets/scenes/race.json share/applications/org.dustline.Dustline.desktop \
         share/metainfo/org.dustline.Dustline.metainfo.xml share/man/man6/dustline.6.gz share/doc/dustline/copyright; do
    [ -e "$PREFIX/$f" ] || fail "the install lacks $f"
done
for size in 16 22 24 32 48 64 128 256 512; do
    icon="$PREFIX/share/icons/hicolor/${size}x${size}/apps/org.dustline.Dustline.png"
    [ -e "$icon" ] || fail "the install lacks the ${size}px icon"
    python3 - "$icon" "$size" <<'EOF' || fail "$icon is not ${size}x${size}"
import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(24)
w, h = struct.unpack(">II", head[16:24])
sys.exit(0 if head[:8] == b"\x89PNG\r\n\x1a\n" and w == h == int(sys.argv[2]) else 1)
EOF
done
run_game "$PREFIX/bin/dustline" prefix

step "a copy of the game away from its data finds none and says so"
mkdir -p "$WORK/stray/bin"
cp "$PREFIX/bin/dustline" "$WORK/stray/bin/"
set +e
stray="$(cd "$WORK" && "$WORK/stray/bin/dustline" --headless --frames 1 --data-dir "$WORK/data-stray" 2>&1)"
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "game's data files are missing" <<<"$stray" || fail "a stray copy ran (status $status): $stray"

step "desktop entry, metainfo and man page"
desktop-file-validate "$PREFIX/share/applications/org.dustline.Dustline.desktop"
appstreamcli validate --no-net "$PREFIX/share/metainfo/org.dustline.Dustline.metainfo.xml"
gunzip -c "$PREFIX/share/man/man6/dustline.6.gz" > "$WORK/dustline.6"
python3 "$ROOT/tools/gen_manpage.py" --check "$PREFIX/bin/dustline" "$WORK/dustline.6"

step "cpack: the .deb"
(cd "$WORK" && cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/deb" > "$WORK/cpack.log") || { cat "$WORK/cpack.log"; fail "cpack failed"; }
DEB="$(ls "$WORK"/deb/dustline_*.deb)"
dpkg-deb --field "$DEB" Package Version Architecture Depends Section
depends="$(dpkg-deb --field "$DEB" Depends)"
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libepoxy0 libbullet libsqlite3-0 libcurl4 fonts-dejavu-core; do
    grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done

step "dpkg -x into a temporary root, the game run there"
dpkg-deb -x "$DEB" "$WORK/root"
# Debian keeps games in /usr/games.
[ -x "$WORK/root/usr/games/dustline" ] || fail "the package has no usr/games/dustline"
run_game "$WORK/root/usr/games/dustline" root

step "lintian"
# Errors fail the check; warnings are printed for whoever reads the log.
lintian --tag-display-limit 0 "$DEB" | tee "$WORK/lintian.txt" || true
if grep -q "^E:" "$WORK/lintian.txt"; then fail "lintian found errors"; fi
echo "package: all checks passed"
