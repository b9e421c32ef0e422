#!/usr/bin/env python3
"""The world seen mid-ride: a race, a stunt, a challenge by day, by night and in rain, and each
arena ground ridden by the autoplay bot in the window (offscreen, no display needed), each picture
checked by region: a sky with daylight and cloud in it (or the night's, or the rain's), a skyline broken by trees, hills or rocks rather than a flat edge,
and ground that looks like what it is (dirt, grass, snow with its ruts, sand). The pictures stay
in --out. Exit 0 when every check holds, 1 when one fails, 77 when the window cannot be made."""

import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import full_flow as ff  # noqa: E402
import pictures  # noqa: E402

W, H = 1280, 720
# Regions clear of the HUD: the sky above the skyline, the skyline, and the ground ahead.
SKY = (300, 110, 980, 190)
SKYLINE = (260, 200, 1020, 300)
GROUND = (300, 560, 1000, 640)


def blue_sky(m):
    return m[2] > m[0] + 10 and m[2] >= m[1]


def warm_sky(m):
    """Late in the day: as red as it is blue, give or take the clouds."""
    return m[0] > 40 and m[0] + 10 > m[2]


def grey_sky(m):
    return 70 < m[0] < 200 and abs(m[0] - m[2]) < 30


def lit_at_night(m):
    """Ground a rider can read by the lamp: neither black nor day-bright."""
    return 45 < max(m) < 120 and min(m) > 25


def dirt(m):
    return m[0] > m[2] + 15 and m[0] > 70


def grass(m):
    return m[1] > m[0] and m[1] > m[2] + 15


def snow(m):
    return min(m) > 160 and m[2] >= m[0] - 5


def sand(m):
    return m[0] > m[1] > m[2] + 20 and m[0] > 140


CASES = [
    # name, arguments, sky test, ground test, least skyline spread, least ground spread
    ("race04", ["--mode", "race", "--level", "4"], blue_sky, dirt, 14, 2),
    ("stunt01", ["--mode", "stunt", "--level", "1"], blue_sky, dirt, 14, 2),
    ("challenge01", ["--mode", "challenge", "--level", "1"], warm_sky, dirt, 10, 2),
    # The night level: a dark sky, the track still read by the challenge lamp; the rain level: grey.
    ("challenge02_night", ["--mode", "challenge", "--level", "2"], ff.night_sky, lit_at_night, 6, 2),
    ("challenge03_rain", ["--mode", "challenge", "--level", "3"], grey_sky, dirt, 10, 2),
    ("arena_green", ["--mode", "arena", "--ground", "green"], blue_sky, grass, 14, 2),
    # Snow shows its texture and the ruts of the course, not one white.
    ("arena_snow", ["--mode", "arena", "--ground", "snow"], blue_sky, snow, 14, 8),
    ("arena_desert", ["--mode", "arena", "--ground", "desert"], blue_sky, sand, 14, 2),
]

# Where a level's own scenery stands in the usual band of sky, its sky is read above it: the
# desert course's mesas and gate bars rise through the band wherever its ride is shot.
SKY_OF = {"arena_desert": (300, 10, 880, 90)}


# Shots taken at another moment than --frames: 15 s into an arena run a checkpoint's bar crosses
# the sky; 20 s in, the bike is in a banked turn with the ground and skyline in view. At 15 s
# the first stunt level's bike is on the gap's landing board, so it is shot on the dirt before.
FRAMES = {"arena_green": 1200, "arena_snow": 1200, "arena_desert": 1200, "stunt01": 700}


def shoot(game, args, out, frames):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    env.setdefault("LP_NUM_THREADS", "8")
    with tempfile.TemporaryDirectory() as data:
        subprocess.run([game, "--headless", "--script", "/dev/stdin", "--data-dir", data], input=b'prefs-set PlayerName text "Ana"\n',
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        r = subprocess.run([game] + args + ["--autoplay", "--offline", "--window-size", "%dx%d" % (W, H), "--frames", str(frames),
                                            "--screenshot", out, "--data-dir", data],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
    return r.returncode, r.stderr.decode("utf-8", "replace")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--frames", type=int, default=900, help="the frame shot: 15 s in, mid-ride")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    failures = []
    for name, extra, sky_ok, ground_ok, skyline_spread, ground_spread in CASES:
        path = os.path.join(args.out, name + ".png")
        if os.path.exists(path):
            os.remove(path)
        code, err = shoot(args.game, extra, path, FRAMES.get(name, args.frames))
        if not os.path.exists(path):
            if name == CASES[0][0] and "window" in err.lower():
                print("skipped: the window could not be made:", err.strip().splitlines()[-1:])
                return 77
            failures.append("%s: no picture (exit %d)" % (name, code))
            continue
        pic = pictures.read_png(path)
        sky_box = SKY_OF.get(name, SKY)
        sky, ground = pic.mean(sky_box), pic.mean(GROUND)
        facts = {"sky": [round(v) for v in sky], "sky spread": round(pic.spread(sky_box), 1),
                 "skyline spread": round(pic.spread(SKYLINE), 1), "ground": [round(v) for v in ground],
                 "ground spread": round(pic.spread(GROUND), 1)}
        print(name, facts)
        if not sky_ok(sky):
            failures.append("%s: the sky reads %s" % (name, facts["sky"]))
        if facts["sky spread"] < 1.0:
            failures.append("%s: the sky is one flat colour (no gradient or cloud)" % name)
        if facts["skyline spread"] < skyline_spread:
            failures.append("%s: the skyline is flat (spread %s, want %s)" % (name, facts["skyline spread"], skyline_spread))
        if not ground_ok(ground):
            failures.append("%s: the ground reads %s" % (name, facts["ground"]))
        if facts["ground spread"] < ground_spread:
            failures.append("%s: the ground is plain (spread %s, want %s)" % (name, facts["ground spread"], ground_spread))
    for f in failures:
        print("FAIL", f)
    print("%d passed, %d failed" % (len(CASES) - len({f.split(":")[0] for f in failures}), len({f.split(":")[0] for f in failures})))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
