#!/usr/bin/env python3
"""The racing HUD of each mode in the real window: level 1 of the mode is started from the command
line (--mode, --autoplay, on a fresh data directory, so the bot rides it under the name "You"), and
once the ride has begun it is paused and resumed with the pause control (so the UI report lists
the riding HUD's texts), a picture is taken and the HUD is checked on it by region, where the
game's UI report says its texts are drawn:

  race       the position "N/6", the race time, the speed with its unit, the nitro gauge, the
             progress bar with the player's marker on it
  stunt      the Part's clock with "TIME LEFT" under it, speed, nitro, progress
  arena      "CHECKPOINTS" and "0/N", the running time and the ground's best, speed, nitro
  challenge  the race time, speed, nitro, progress

Each region must show what it says: words stand out of their plate, the plates are dark enough to
read them on, the gauge and the marker show their colours. The pictures stay in the output folder.

  hud_flow.py --game PATH --out DIR

Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed."""

import argparse
import json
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
import pictures  # noqa: E402

from full_flow import StepFailed, region_checks  # noqa: E402

TEXT = re.compile(r"^UI report (\d+): text (\{.*\})$")
GOLD = lambda p: p[0] > 200 and 150 < p[1] < 230 and p[2] < 120  # noqa: E731  the player's marker
ORANGE = lambda p: p[0] > 170 and 70 < p[1] < 190 and p[0] - p[2] > 110  # noqa: E731  the nitro fill, lit or not


class ModeGame(ff.Game):
    """The game in the window, started straight on level 1 of a mode."""

    def __init__(self, game, out, mode):
        self.game, self.out = game, out
        self.data = tempfile.mkdtemp(prefix="dustline-hud-")
        self.env = dict(os.environ, SDL_AUDIODRIVER="dummy", DUSTLINE_UI_REPORT="1")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.output = open(os.path.join(out, "game_output_%s.log" % mode), "w")
        self.proc = subprocess.Popen([game, "--mode", mode, "--level", "1", "--autoplay", "--window-size", "1280x720",
                                      "--offline", "--data-dir", self.data],
                                     env=self.env, stdout=self.output, stderr=subprocess.STDOUT)
        self.wid = None
        self.steps = 0
        self.ads_closed = 0
        self.latest = os.path.join(out, "latest.png")

    def close(self):
        """Ends the game (SIGTERM, then kill after 30 s) and leaves nothing of it behind."""
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.output.close()
        if os.path.exists(self.latest):
            os.remove(self.latest)
        shutil.rmtree(self.data, ignore_errors=True)

    def texts(self):
        """The texts of the latest UI report that lists any: {text: rect}, several of one text in a list."""
        by_report = {}
        for line in self.log():
            m = TEXT.match(line)
            if m:
                try:
                    t = json.loads(m.group(2))
                except ValueError:
                    continue
                by_report.setdefault(int(m.group(1)), []).append(t)
        if not by_report:
            return []
        return by_report[max(by_report)]


def find(texts, pattern):
    rx = re.compile(pattern)
    return next((t for t in texts if rx.fullmatch(t["text"])), None)


def words_on_plate(pic, what, t):
    """A text's letters stand out of the plate behind them, and the plate is dark enough to read them on."""
    x0, y0, x1, y1 = t["visible"]
    rect = (x0, y0, x1, y1)
    spread = pic.spread(rect)
    dark = pic.share(rect, lambda p: 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2] < 110)
    return [("%s %r: its letters stand out" % (what, t["text"]), spread > 25, "luminance spread %.0f" % spread),
            ("%s %r: on a dark plate" % (what, t["text"]), dark > 0.4, "%.0f%% of it dark" % (100 * dark))]


def hud_of(mode, texts):
    """What the mode's HUD must say, as (what, pattern) pairs."""
    common = [("the speed", r"\d{1,3}"), ("its unit", r"km/h"), ("the nitro caption", r"NITRO")]
    return {
        "race": [("the position caption", r"POSITION"), ("the position", r"[1-6]/6"), ("the race time", r"\d+:\d\d\.\d\d"),
                 ("the finish of the progress bar", r"FINISH")],
        "stunt": [("the stunt clock", r"\d\d:\d\d"), ("what the clock counts", r"TIME LEFT"), ("the finish of the progress bar", r"FINISH")],
        "arena": [("the checkpoints caption", r"CHECKPOINTS"), ("the checkpoints passed", r"\d+/\d+"),
                  ("the running time", r"Time: \d+\.\d\ds"), ("the ground's best", r"Best Time: (N/A|\d+\.\d\ds)")],
        "challenge": [("the race time", r"\d+:\d\d\.\d\d"), ("the finish of the progress bar", r"FINISH")],
    }[mode] + common


def ride(out, game, mode):
    print("%s:" % mode)
    g = ModeGame(game, out, mode)
    try:
        g.wid = ff.xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=60).split()[0]
        want = hud_of(mode, [])

        def riding():
            ts = g.texts()
            return ts if all(find(ts, p) for _, p in want) else None
        # The report lists texts when the controls on screen change: a pause and resume mid-ride,
        # as a player makes them, has it list the riding HUD.
        g.control("BikeControls/PauseButton", "the riding controls", timeout=120)
        time.sleep(4)  # past the mission panel, which the bot continues, and well into the ride
        g.press("BikeControls/PauseButton", "Pause", lambda: (lambda r: r and r.find("PausedPanel/ResumeButton"))(g.report()))
        g.press("PausedPanel/ResumeButton", "Resume", riding)
        texts = riding()
        time.sleep(1)
        pic = g.picture()
        name = g.keep("%s_riding" % mode)
        print("  picture: %s" % name)
        checks = []
        for what, pattern in want:
            t = find(texts, pattern)
            checks.append(("%s reads %r" % (what, pattern), t is not None, t["text"] if t else "not on screen"))
        # The big numbers a racer reads at a glance.
        for what, pattern in want:
            if what in ("the position", "the race time", "the speed", "the checkpoints passed", "the stunt clock"):
                checks += words_on_plate(pic, what, find(texts, pattern))
        s = ff.scale(g.report()) if g.report() else 1
        nitro = find(texts, r"NITRO")["visible"]
        gauge = (nitro[2] + 4 * s, nitro[1], nitro[2] + 120 * s, nitro[3])
        share = pic.share(gauge, ORANGE)
        checks.append(("the nitro gauge right of its caption shows its fill", share > 0.1, "%.0f%% orange" % (100 * share)))
        if mode != "arena":
            fin = find(texts, r"FINISH")["visible"]
            cy = (fin[1] + fin[3]) // 2
            bar = (fin[0] - 4 * s - 580 * s, cy - 20 * s, fin[0] - 4 * s, cy + 20 * s)
            share = pic.share(bar, GOLD)
            checks.append(("the progress bar left of FINISH carries the player's marker", share > 0.002, "%.2f%% gold" % (100 * share)))
        region_checks(name, pic, checks)
        # The HUD stays clear of the controls the Parts put on screen.
        report = g.report()
        for c in report.controls:
            for what, pattern in want:
                t = find(texts, pattern)
                r, v = c["rect"], t["visible"]
                if r[0] < v[2] and v[0] < r[2] and r[1] < v[3] and v[1] < r[3]:
                    raise StepFailed("%s: %s is under the %s %s" % (mode, what, c["kind"], c["path"]))
        return 0
    except (StepFailed, subprocess.SubprocessError, ValueError, TypeError) as e:
        try:
            if g.proc.poll() is None and g.wid:
                g.picture()
                shutil.copyfile(g.latest, os.path.join(out, "failed_%s.png" % mode))
        except (subprocess.SubprocessError, OSError):
            pass
        if os.path.exists(os.path.join(g.data, "log.txt")):
            shutil.copyfile(os.path.join(g.data, "log.txt"), os.path.join(out, "failed_%s_log.txt" % mode))
        print("FAILED: %s: %s" % (mode, e))
        return 1
    finally:
        g.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--mode", action="append", choices=["race", "stunt", "arena", "challenge"])
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    modes = a.mode or ["race", "stunt", "arena", "challenge"]
    if a.inner:
        failed = [m for m in modes if ride(a.out, os.path.abspath(a.game), m) != 0]
        print("%d passed, %d failed" % (len(modes) - len(failed), len(failed)))
        return 1 if failed else 0
    return ff.under_xvfb(__file__, a, [arg for m in modes for arg in ("--mode", m)], (".png", ".txt", ".log"))


if __name__ == "__main__":
    sys.exit(main())
