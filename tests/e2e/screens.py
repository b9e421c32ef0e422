#!/usr/bin/env python3
"""Screenshots of the game checked by region: the menu over its backdrop, the garage, the mode and
arena ground tiles with their pictures, the level list, a race at its countdown and in mid-race,
the complete panel and a full-screen house ad with its picture. Each state is reached by a
scenario script run in the window (--script with --screenshot); one more is the game's own window
loop from the menu (--scene with --frames). The pictures stay in the output folder.

  screens.py --game PATH --mode offscreen|xvfb --out DIR

offscreen needs no display (SDL's offscreen driver, EGL); xvfb runs under xvfb-run and exits 77
(skipped) when xvfb-run is not installed."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BUTTON = (255, 184, 51)  # the menu's button colour, (1, 0.72, 0.2)


def lum(c):
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]


def white(c):
    return min(c) > 215


def dark(c):
    return max(c) < 55


def light(c):
    return lum(c) > 180


def near(expected, tolerance):
    def check(m):
        return all(abs(a - b) <= tolerance for a, b in zip(m, expected)), "near %s ± %d" % (expected, tolerance)
    return check


def mean_is(test, text):
    return lambda m: (test(m), text)


def far_from(m, colour, distance):
    return max(abs(a - b) for a, b in zip(m, colour)) > distance


FLAT_MENU = (173, 144, 116)  # the flat colour the menu had behind its panels before the backdrop


PLAIN_CARD = (41, 61, 92)  # a house ad's card without its picture, (0.16, 0.24, 0.36)
MIN_SPREAD = 12  # luminance spread of a rendered picture; a plain box has none


def picture_check(pic, rect, plain):
    """A picture is drawn over the region: its colour is not the plain box's and it has texture."""
    m, spread = pic.mean(rect), pic.spread(rect)
    ok = spread >= MIN_SPREAD and max(abs(a - b) for a, b in zip(m, plain)) > 20
    found = "mean colour (%d, %d, %d), luminance spread %.1f" % (m + (spread,))
    return ok, "not the plain %s and a spread of at least %d" % (plain, MIN_SPREAD), found


# (what, region x0 y0 x1 y1 in a 1280x720 picture, kind, check)
#   kind "mean": check(mean colour); "share" / "share_max": (pixel test, least / most share of the region);
#   "picture": a picture drawn there, not the plain colour given
CHECKS = {
    "menu": [
        ("Play button in the menu's button colour", (460, 270, 520, 330), "mean", near(BUTTON, 20)),
        ("Exit button likewise", (460, 540, 520, 600), "mean", near(BUTTON, 20)),
        ("the white DUSTLINE title", (430, 50, 850, 130), "share", (white, 0.10)),
        ("the player's name on the profile button", (30, 18, 370, 82), "share", (white, 0.01)),
        ("the backdrop's lit ground behind the buttons, not black, not a button",
         (100, 300, 300, 500), "mean", mean_is(lambda m: lum(m) > 60 and far_from(m, BUTTON, 60), "lit, unlike a button")),
        # A band of rows, so a plain vertical gradient (the menu's old flat backdrop) has no spread in it.
        ("the backdrop drawn behind the menu panel: the bike on its stand, not a flat colour",
         (870, 360, 1260, 400), "picture", FLAT_MENU),
        ("the bike's tyres on the stand", (890, 300, 1180, 470), "share", (dark, 0.04)),
        ("the game's sky above the title, bluer than red", (400, 0, 880, 40), "mean", mean_is(lambda m: m[2] > m[0] + 30, "blue")),
        ("the backdrop beside Play unlike the button, so the button stands out", (380, 270, 440, 330), "mean",
         mean_is(lambda m: far_from(m, BUTTON, 80), "far from the button colour")),
        ("Play's label dark on the button", (590, 288, 690, 314), "share", (dark, 0.08)),
    ],
    "modes": [
        ("the %s tile's picture, not the plain tile" % m, (x0, 266, x0 + 220, 400), "picture", BUTTON)
        for m, x0 in (("Race", 110), ("Stunt", 390), ("Arena", 670), ("Challenge", 950))
    ] + [("the Race label's strip in the button colour", (105, 420, 160, 460), "mean", near(BUTTON, 20))],
    "grounds": [
        ("the %s ground's picture, not its plain tile" % g, (x0, 286, x0 + 230, 404), "picture", plain)
        for g, x0, plain in (("Green", 225, (89, 178, 77)), ("Snow", 525, (230, 242, 255)), ("Desert", 825, (230, 191, 115)))
    ] + [("the snow picture white with snow", (525, 350, 755, 404), "share", (white, 0.3)),
         ("the green picture green with grass", (225, 350, 455, 404), "mean", mean_is(lambda m: m[1] > m[0] + 20 and m[1] > m[2] + 20, "green")),
         ("the desert picture sand-coloured", (825, 350, 1055, 404), "mean", mean_is(lambda m: m[0] > m[2] + 50 and m[1] > m[2] + 20, "sand"))],
    "garage": [
        ("the power bar filled from the left", (226, 234, 270, 246), "mean", near(BUTTON, 30)),
        ("the power bar's empty end", (385, 234, 415, 246), "mean", mean_is(lambda m: lum(m) < 100, "dark track")),
        ("the showroom bike's tyres in the middle", (590, 330, 690, 600), "share", (dark, 0.04)),
        ("the Select button", (520, 600, 560, 660), "mean", near(BUTTON, 20)),
    ],
    "levels": [
        ("level 1 open: yellow-green", (45, 312, 135, 362), "mean",
         mean_is(lambda m: m[1] > 170 and m[0] > 140 and m[2] < 90, "yellow-green")),
        ("level 2 locked: a faded grey", (165, 312, 220, 362), "mean",
         mean_is(lambda m: max(m) - min(m) < 30 and 70 < lum(m) < 200, "grey")),
    ],
    "race_countdown": [
        ("sky above", (0, 0, 1280, 40), "mean", mean_is(lambda m: m[2] > m[0] + 10, "bluer than red")),
        ("ground below", (200, 620, 1080, 700), "mean", mean_is(lambda m: m[0] > m[2] and lum(m) > 50, "earth, lit")),
        ("the white countdown digit", (590, 160, 690, 320), "share", (white, 0.05)),
        ("the player's bike and its tyres", (615, 300, 665, 395), "share", (dark, 0.08)),
    ],
    "race_mid": [
        # This close to the camera the player's own tag is drawn small and faint: a pale plate,
        # over the earth of the track (which itself is far redder than blue).
        ("the player's own tag above the bike, faint", (612, 238, 668, 256), "share", (lambda c: c[2] > 100 and c[0] - c[2] < 60, 0.4)),
        ("the AI riders' name tags ahead", (440, 195, 760, 208), "share", (light, 0.04)),
        ("no tags beside the riders", (300, 195, 440, 208), "share_max", (light, 0.02)),
        ("sky above", (0, 0, 1280, 40), "mean", mean_is(lambda m: m[2] > m[0] + 10, "bluer than red")),
    ],
    "race_complete": [
        ("the LEVEL COMPLETE title", (360, 24, 920, 80), "share", (white, 0.10)),
        ("the player's name on the first row, under the header", (740, 166, 860, 196), "share", (white, 0.05)),
        ("the player's row highlighted", (560, 164, 1000, 198), "mean", mean_is(lambda m: m[0] > m[2] + 25 and m[0] > 80, "gold")),
        ("the Next button", (840, 590, 880, 670), "mean", mean_is(lambda m: m[0] > 200 and 110 < m[1] < 210 and m[2] < 100, "orange")),
    ],
    "house_ad": [
        ("the promotion's picture on its card, not the plain card", (140, 140, 300, 440), "picture", PLAIN_CARD),
        ("its yellow title on the caption band", (500, 452, 780, 506), "share", (lambda c: c[0] > 200 and c[1] > 150 and c[2] < 130, 0.08)),
        ("the dark screen around it", (20, 620, 1260, 700), "mean", near((15, 23, 36), 14)),
    ],
}
CHECKS["menu_window"] = CHECKS["menu"]


def check(name, path):
    pic = pictures.read_png(path)
    if (pic.width, pic.height) != (1280, 720):
        return ["%s: the picture is %dx%d, not 1280x720" % (name, pic.width, pic.height)]
    failures = []
    for what, rect, kind, test in CHECKS[name]:
        if kind == "mean":
            m = pic.mean(rect)
            ok, wanted = test(m)
            found = "mean colour (%d, %d, %d)" % m
        elif kind == "picture":
            ok, wanted, found = picture_check(pic, rect, test)
        elif kind == "share":
            pixel, least = test
            share = pic.share(rect, pixel)
            ok, wanted, found = share >= least, "at least %.0f%% of the region" % (least * 100), "%.1f%%" % (share * 100)
        else:
            pixel, most = test
            share = pic.share(rect, pixel)
            ok, wanted, found = share <= most, "at most %.0f%% of the region" % (most * 100), "%.1f%%" % (share * 100)
        print("  %-4s %s: %s (wanted %s)" % ("ok" if ok else "FAIL", what, found, wanted))
        if not ok:
            failures.append("%s: %s: %s, wanted %s" % (name, what, found, wanted))
    return failures


def run(cmd, env, what):
    r = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
    if r.returncode != 0:
        sys.stderr.write(r.stderr[-3000:])
        raise RuntimeError("%s exited with %d" % (what, r.returncode))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--mode", choices=["offscreen", "xvfb"], required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()

    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    prefix = []
    if a.mode == "offscreen":
        env["SDL_VIDEODRIVER"] = "offscreen"
    else:
        xvfb = shutil.which("xvfb-run")
        if not xvfb:
            print("xvfb-run is not installed: skipped")
            return 77
        env.pop("SDL_VIDEODRIVER", None)
        prefix = [xvfb, "-a", "-s", "-screen 0 1280x720x24"]
    os.makedirs(a.out, exist_ok=True)

    failures = []
    for name in [n for n in CHECKS if n != "menu_window"]:
        out = os.path.join(a.out, name + ".png")
        if os.path.exists(out):
            os.remove(out)
        print("%s:" % name)
        run(prefix + [a.game, "--script", os.path.join(HERE, "screens", name + ".dls"), "--screenshot", out], env, name)
        failures += check(name, out)

    # The game's own window loop, not a script: the menu of a returning player after 30 frames.
    print("menu_window:")
    data = tempfile.mkdtemp(prefix="dustline-e2e-")
    try:
        run([a.game, "--headless", "--data-dir", data, "--script", os.path.join(HERE, "screens", "returning_player.dls")], env, "preparing")
        out = os.path.join(a.out, "menu_window.png")
        run(prefix + [a.game, "--data-dir", data, "--offline", "--scene", "MainMenu", "--frames", "30", "--screenshot", out], env, "the window")
        failures += check("menu_window", out)
    finally:
        shutil.rmtree(data, ignore_errors=True)

    print("pictures kept in %s" % a.out)
    if failures:
        print("\n".join(["FAILED:"] + failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
