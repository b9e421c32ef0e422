#!/usr/bin/env python3
"""The chase camera keeps the whole bike in the picture, in the game's window under Xvfb (or on
SDL's offscreen driver where xvfb-run is missing). Each shot is a ride scripted frame by frame on
the fixed clock (dustline --script FILE --screenshot PNG), so it is the same moment on every
machine, and the player's bike is found in it by its paint (the first bike's orange):

  fence   race level 1, ridden hard into the right-hand fence and along it: the bike stays whole
          in the picture, neither zoomed onto the rider nor run off the bottom;
  lion    race level 2, a rider who never moves: while the lion leaps and once it has caught the
          bike, as much of the bike shows as before the lion set off.

  camera_pictures.py --game PATH --out DIR

The pictures stay in DIR. Exit 0 when every check holds, 1 when one fails, 77 when no window can
be made."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402

W, H = 1280, 720
# The 3D picture between the HUD's left and right columns.
COLUMNS = (260, 1000)

START = 'prefs-set FirstTime int 0\nprefs-set PlayerName text "Ana"\n'
# Off the grid at full throttle, bearing right into the fence, then along it (frames).
FENCE = START + "level race 1\nhold 200\nhold 150 throttle 1 steer 0.8\nhold %d throttle 0.6 steer -0.1\n"
STAND = START + "level race 2\nhold 300\n"
LEAPING = START + "level race 2\nuntil LionMovement.isJumping == true timeout 30\nframes 10\n"
CAUGHT = START + "level race 2\nuntil MotorbikeController.crash == true timeout 30\nframes 30\n"


def bike_paint(px):
    r, g, b = px
    return r > 180 and 60 < g < 150 and b < 60 and r - g > 80 and g - b > 30


def find_bike(pic):
    """The count of the bike's paint pixels and their box (left, top, right, bottom), or None."""
    n, box = 0, None
    for y in range(pic.height):
        row = pic.rows[y]
        for x in range(*COLUMNS):
            if bike_paint(row[x * 3:x * 3 + 3]):
                n += 1
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    return n, box


def shoot(game, script, out):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    env.setdefault("LP_NUM_THREADS", "8")
    cmd = [game, "--script", "", "--screenshot", out, "--window-size", "%dx%d" % (W, H), "--offline"]
    if shutil.which("xvfb-run"):
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 %dx%dx24" % (W, H)] + cmd
        env.pop("SDL_VIDEODRIVER", None)
    else:
        env["SDL_VIDEODRIVER"] = "offscreen"
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "ride.dls")
        with open(path, "w") as f:
            f.write(script)
        cmd[cmd.index("")] = path
        r = subprocess.run(cmd + ["--data-dir", os.path.join(tmp, "data")], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=600)
    return r.returncode, r.stderr.decode("utf-8", "replace")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    shots = [("fence_%d" % n, FENCE % n) for n in (90, 120, 150)] + [("lion_stand", STAND), ("lion_leaping", LEAPING),
                                                                      ("lion_caught", CAUGHT)]
    found, failures = {}, []
    for name, script in shots:
        path = os.path.join(args.out, name + ".png")
        if os.path.exists(path):
            os.remove(path)
        code, err = shoot(args.game, script, path)
        if not os.path.exists(path):
            if name == shots[0][0] and "window" in err.lower():
                print("skipped: the window could not be made:", err.strip().splitlines()[-1:])
                return 77
            failures.append("%s: no picture (exit %d): %s" % (name, code, err.strip()[-300:]))
            continue
        found[name] = find_bike(pictures.read_png(path))
        print(name, "bike paint", found[name][0], "in", found[name][1])

    for name in [s[0] for s in shots if s[0].startswith("fence")]:
        if name not in found:
            continue
        n, box = found[name]
        if n < 40 or box is None:
            failures.append("%s: the bike is not in the picture (%d pixels of its paint)" % (name, n))
            continue
        # A whole bike at the chase distance: neither the rider filling the picture nor its
        # wheels cut off by the bottom edge.
        if box[3] - box[1] > 240 or box[3] > H - 20:
            failures.append("%s: the bike fills or leaves the picture (its paint spans %s)" % (name, box))
    stand = found.get("lion_stand", (0, None))[0]
    if "lion_stand" in found and stand < 200:
        failures.append("lion_stand: the standing bike shows only %d pixels of its paint" % stand)
    for name in ("lion_leaping", "lion_caught"):
        if name in found and stand and found[name][0] < stand // 2:
            failures.append("%s: the lion hides the bike (%d pixels of its paint, %d before the lion set off)" %
                            (name, found[name][0], stand))
    for f in failures:
        print("FAIL", f)
    print("%d shots, %d failures" % (len(shots), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
