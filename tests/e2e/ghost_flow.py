#!/usr/bin/env python3
"""The arena's ghost, end to end: the autoplay bot rides arena level 1 on the green ground headless
and sets its first best time, which keeps the run's ghost in the data directory; then the same
level opens in the window on that data directory, the player presses the task panel's continue and
stands still at the start. The ghost rides off along the bot's line: pictures half a second apart
must show a see-through, blue-tinted rider moving over the ground ahead of the player's bike, and
the HUD reads the ghost's time ("Ghost: 26.15s") beside the running time. The pictures stay in the
output folder.

  ghost_flow.py --game PATH --out DIR

Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
import full_flow as ff  # noqa: E402
import hud_flow  # noqa: E402

from full_flow import StepFailed, region_checks  # noqa: E402


class ArenaGame(hud_flow.ModeGame):
    """Arena level 1 on green in the window, on a data directory that already holds a best run."""

    def __init__(self, game, out, data):
        self.game, self.out, self.data = game, out, data
        self.env = dict(os.environ, SDL_AUDIODRIVER="dummy", DUSTLINE_UI_REPORT="1")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.output = open(os.path.join(out, "game_output.log"), "w")
        self.proc = subprocess.Popen([game, "--mode", "arena", "--level", "1", "--ground", "green", "--window-size", "1280x720",
                                      "--offline", "--data-dir", data], env=self.env, stdout=self.output, stderr=subprocess.STDOUT)
        self.wid = None
        self.steps = 0
        self.ads_closed = 0
        self.latest = os.path.join(out, "latest.png")


def best_run(game, data, out):
    """Run 1: the bot's headless ride, which must set the ground's first best and keep its ghost."""
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen")
    r = subprocess.run([game, "--headless", "--autoplay", "--mode", "arena", "--level", "1", "--ground", "green", "--data-dir", data],
                       env=env, capture_output=True, text=True, timeout=300)
    with open(os.path.join(out, "run1_output.txt"), "w") as f:
        f.write(r.stdout + r.stderr)
    m = re.search(r"Best\s+(\d+\.\d\d)s, a new best", r.stdout)
    if r.returncode != 0 or not m:
        raise StepFailed("run 1: the bot's ride set no best (exit %d): %s" % (r.returncode, r.stdout.strip()[-300:]))
    ghost = os.path.join(data, "replays", "ghosts", "green.ghost")
    if not os.path.exists(ghost):
        raise StepFailed("run 1 set a best of %ss but kept no ghost at %s" % (m.group(1), ghost))
    print("ok: run 1: the bot set the best time %ss and its ghost was kept (%d bytes)" % (m.group(1), os.path.getsize(ghost)))
    return m.group(1)


def moving_ghost(before, after, world):
    """The pixels that changed between two pictures of a still camera, and how many of them the
    ghost's blue tint came over (bluer against red than they were)."""
    x0, y0, x1, y1 = world
    changed = blue = 0
    a, b = before.pixels(x0, y0, x1, y1), after.pixels(x0, y0, x1, y1)
    for p, q in zip(a, b):
        if abs(p[0] - q[0]) + abs(p[1] - q[1]) + abs(p[2] - q[2]) > 45:
            changed += 1
            if (q[2] - q[0]) - (p[2] - p[0]) > 20:
                blue += 1
    return changed, blue


def flow(out, game):
    data = tempfile.mkdtemp(prefix="dustline-ghost-")
    g = None
    try:
        best = best_run(game, data, out)
        g = ArenaGame(game, out, data)
        g.wid = ff.xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=60).split()[0]
        g.press("TaskPanel/ContinueButton", "Continue",
                lambda: (lambda r: r and r.find("BikeControls/PauseButton") and not r.find("TaskPanel/ContinueButton"))(g.report()), timeout=120)
        # The player stands still; the ghost leaves the start along its line.
        shots = []
        for k in range(8):
            time.sleep(0.5)
            shots.append((g.picture(), g.keep("ghost_%d" % k)))
        w, h = shots[0][0].width, shots[0][0].height
        world = (0, int(h * 0.3), w, int(h * 0.8))  # between the top HUD and the gauges
        checks = []
        seen = []
        for (p, _), (q, name) in zip(shots, shots[1:]):
            changed, blue = moving_ghost(p, q, world)
            seen.append((name, changed, blue))
        best_pair = max(seen, key=lambda s: s[2])
        area = (world[2] - world[0]) * (world[3] - world[1])
        print("  moving pixels per picture: %s" % ", ".join("%s %d (%d blue)" % s for s in seen))
        checks.append(("a see-through rider moves ahead of the standing bike", best_pair[1] > area * 0.0005,
                       "%d pixels changed in %s" % (best_pair[1], best_pair[0])))
        checks.append(("the moving rider is the ghost's blue", best_pair[2] > best_pair[1] * 0.15,
                       "%d of %d changed pixels turned blue" % (best_pair[2], best_pair[1])))
        region_checks(best_pair[0], shots[-1][0], checks)

        # The report lists the riding HUD's texts after a pause and resume, as in the HUD flow.
        want = "Ghost: %ss" % best
        g.press("BikeControls/PauseButton", "Pause", lambda: (lambda r: r and r.find("PausedPanel/ResumeButton"))(g.report()))
        g.press("PausedPanel/ResumeButton", "Resume", lambda: hud_flow.find(g.texts(), re.escape(want)))
        time.sleep(1)
        pic = g.picture()
        name = g.keep("ghost_time")
        t = hud_flow.find(g.texts(), re.escape(want))
        clock = hud_flow.find(g.texts(), r"Time: \d+\.\d\ds")
        checks = [("the HUD reads the ghost's time %r" % want, t is not None, t["text"] if t else "not on screen")]
        if t and clock:
            checks.append(("the ghost's time sits under the running time", 0 < t["visible"][1] - clock["visible"][3] < 40 and
                           abs(t["visible"][2] - clock["visible"][2]) < 60, "%s below %s" % (t["visible"], clock["visible"])))
            spread = pic.spread(tuple(t["visible"]))
            checks.append(("its letters stand out", spread > 25, "luminance spread %.0f" % spread))
        region_checks(name, pic, checks)
        return 0
    except (StepFailed, subprocess.SubprocessError, ValueError, TypeError, OSError) as e:
        print("FAILED: %s" % e)
        if g is not None and os.path.exists(os.path.join(data, "log.txt")):
            shutil.copyfile(os.path.join(data, "log.txt"), os.path.join(out, "failed_log.txt"))
        return 1
    finally:
        if g is not None:
            g.close()
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    if a.inner:
        return flow(a.out, os.path.abspath(a.game))
    return ff.under_xvfb(__file__, a, (), (".png", ".txt", ".log"))


if __name__ == "__main__":
    sys.exit(main())
