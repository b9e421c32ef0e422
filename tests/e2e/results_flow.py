#!/usr/bin/env python3
"""What the result panels and the race's level list show in the real window, checked by region on
the screenshot where the game's UI report says each thing is drawn:

  levels  a returning player opens the race list from the menu (with its banner): all 13 level
          buttons are drawn whole as the list opens, the 13th a locked grey up to its edge
  fail    stunt level 1 left standing until its clock runs out: LEVEL FAILED says why, in letters
          that stand out of the panel, and the riding screen's clock ("TIME LEFT") and level
          number are no longer drawn under the panel
  race    race level 1 ridden by the bot: the finish table lists all six riders, each with a time
          or "not finished", and the level number is no longer drawn under the panel

  results_flow.py --game PATH --out DIR --part levels|fail|race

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
import screens  # noqa: E402

from full_flow import StepFailed, inset, region_checks, scale  # noqa: E402

TEXT = re.compile(r"^UI report (\d+): text (\{.*\})$")
LEVEL_SIZE = 110  # a level button's side on the reference canvas
# Texts of the riding screen that must not be drawn while a result panel is up.
RIDING_ONLY = ("HUD/TimerDisplay/", "HUD/LevelNo/", "HUD/BestTimeDisplay/", "HUD/CurrentTimeDisplay/")


class Game(ff.Game):
    """The game in the window on a data directory of its own, started with `args`."""

    def __init__(self, game, out, data, args):
        self.game, self.out, self.data = game, out, data
        self.env = dict(os.environ, SDL_AUDIODRIVER="dummy", DUSTLINE_UI_REPORT="1")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.output = open(os.path.join(out, "game_output.log"), "w")
        self.proc = subprocess.Popen([game, "--data-dir", data, "--offline", "--window-size", "1280x720"] + args,
                                     env=self.env, stdout=self.output, stderr=subprocess.STDOUT)
        self.wid = None
        self.steps = 0
        self.ads_closed = 0
        self.latest = os.path.join(out, "latest.png")

    def texts(self, after=0):
        """The texts of the latest UI report newer than `after` that lists any."""
        by_report = {}
        for line in self.log():
            m = TEXT.match(line)
            if m and int(m.group(1)) > after:
                try:
                    by_report.setdefault(int(m.group(1)), []).append(json.loads(m.group(2)))
                except ValueError:
                    pass  # still being written
        return by_report[max(by_report)] if by_report else []


def text_at(texts, path):
    return next((t for t in texts if t["path"] == path), None)


def letters_on_panel(pic, what, t):
    """A text's letters stand out of the panel they are drawn on."""
    spread = pic.spread(t["visible"])
    return (what + " drawn where reported", spread > 25, "luminance spread %.0f" % spread)


def riding_texts_gone(texts):
    left = [t["path"] + " " + repr(t["text"]) for t in texts if t["path"].startswith(RIDING_ONLY)]
    return ("the riding screen's texts no longer drawn under the panel", not left, ", ".join(left) or "none")


def levels(g):
    g.wid = ff.xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=60).split()[0]
    ff.splash_ad(g)
    g.press("Menu_Panel/Play", "Play", lambda: "play_btn_click" in g.events())
    g.press("Bike_Select/Select", "Select", lambda: "mode_screen" in g.events())
    g.press("ModeSelection/Race", "Race", lambda: "level_selection_screen" in g.events())
    r, _ = g.control("Content/Level13", "the race list's 13th level", usable=False)
    g.park_pointer(r)
    r = g.report()
    pic = g.picture()
    name = g.keep("race_levels")
    side = LEVEL_SIZE * scale(r)
    checks = [("the menu's banner strip kept clear at the bottom", r.bottom > 0, "%d px" % r.bottom)]
    for i in range(1, 14):
        c = r.find("Content/Level%02d" % i)
        w, h = (c["rect"][2] - c["rect"][0], c["rect"][3] - c["rect"][1]) if c else (0, 0)
        checks.append(("level %d drawn whole as the list opens" % i, c is not None and abs(w - side) <= 2 and abs(h - side) <= 2,
                       "%dx%d px seen of a %.0f px button" % (w, h, side)))
    last = r.find("Content/Level13")
    if last:
        x0, y0, x1, y1 = last["rect"]
        # The strip along its right edge, above the label and left of the padlock's column.
        m = pic.mean((x1 - 8, (y0 + y1) // 2 - 4, x1 - 2, (y0 + y1) // 2 + 4))
        checks.append(("level 13 a locked grey up to its right edge", max(m) - min(m) < 30 and 70 < screens.lum(m) < 200,
                       "mean colour (%d, %d, %d)" % m))
    region_checks(name, pic, checks)
    print("ok: %s: the race list shows its 13 levels whole beside the banner" % name)


def fail(g):
    g.wid = ff.xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=60).split()[0]
    g.press("TaskPanel/ContinueButton", "the mission's Continue", lambda: g.report() and not g.report().find("TaskPanel/ContinueButton"),
            timeout=20)
    started = time.time()
    r, _ = g.control("FailPanel/RetryButton", "the fail panel as the clock runs out", timeout=90)
    if not g.logged("Time has run out!"):
        raise StepFailed("the level failed, but not by its clock")
    print("ok: the stunt clock ran out %.0f s after Continue" % (time.time() - started))
    g.park_pointer(r)
    texts = g.wait("the fail panel's texts", lambda: (lambda ts: ts if text_at(ts, "HUD/FailPanel/Reason") else None)(g.texts(r.number - 1)), 20)
    pic = g.picture()
    name = g.keep("fail_reason")
    reason = text_at(texts, "HUD/FailPanel/Reason")
    title = text_at(texts, "HUD/FailPanel/Title")
    checks = [("the reason reads the clock's", reason["text"] == "The time ran out before the finish.", repr(reason["text"])),
              letters_on_panel(pic, "the reason", reason),
              ("the reason under the title", bool(title) and reason["visible"][1] >= title["visible"][3], "title %s, reason %s" %
               (title["visible"] if title else None, reason["visible"])),
              riding_texts_gone(texts)]
    region_checks(name, pic, checks)
    print("ok: %s: LEVEL FAILED says %r" % (name, reason["text"]))


def race(g):
    g.wid = ff.xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=60).split()[0]

    def finished():
        if "fail_race_levelno_1" in g.events():
            raise StepFailed("the bot lost race level 1")
        return g.logged("complete")
    g.wait("the bot to finish race level 1 (\"complete\" in the log)", finished, 400)
    r, _ = g.control("CompletePanel/NextButton", "the complete panel", timeout=60)
    g.park_pointer(r)
    texts = g.wait("the finish table's texts",
                   lambda: (lambda ts: ts if text_at(ts, "HUD/CompletePanel/StatsRace/Row1/Name") else None)(g.texts(r.number - 1)), 20)
    pic = g.picture()
    name = g.keep("finish_table")
    checks, out = [], 0
    for row in range(1, 7):
        rider = text_at(texts, "HUD/CompletePanel/StatsRace/Row%d/Name" % row)
        when = text_at(texts, "HUD/CompletePanel/StatsRace/Row%d/Time" % row)
        checks.append(("row %d names a rider" % row, rider is not None, repr(rider["text"]) if rider else "no name drawn"))
        if rider:
            checks.append(letters_on_panel(pic, "row %d's name" % row, rider))
        ok = when is not None and (when["text"] == "not finished" or re.fullmatch(r"\d+:\d\d\.\d\d", when["text"]))
        checks.append(("row %d has a time or \"not finished\"" % row, bool(ok), repr(when["text"]) if when else "no time drawn"))
        out += 1 if when and when["text"] == "not finished" else 0
    checks.append(riding_texts_gone(texts))
    region_checks(name, pic, checks)
    print("ok: %s: all six riders on the table, %d of them not finished" % (name, out))


PARTS = {
    "levels": (levels, []),
    "fail": (fail, ["--mode", "stunt", "--level", "1"]),
    "race": (race, ["--mode", "race", "--level", "1", "--autoplay"]),
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--part", required=True, choices=sorted(PARTS))
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    if not a.inner:
        return ff.under_xvfb(__file__, a, ["--part", a.part], (".png", ".txt", ".dls", ".log"))
    game = os.path.abspath(a.game)
    data = tempfile.mkdtemp(prefix="dustline-results-")
    steps, args = PARTS[a.part]
    try:
        # A returning player: past the first start, so the menu opens on its main panel.
        ff.headless_script(game, data, os.path.join(a.out, "prepare.dls"),
                           ["prefs-set FirstTime int 0", 'prefs-set PlayerName text "%s"' % ff.NAME], "preparing the data directory")
    except StepFailed as e:
        shutil.rmtree(data, ignore_errors=True)
        print("FAILED: %s" % e)
        return 1
    return ff.inner(game, a.out, steps, lambda g: None, data, make=lambda game, out, data: Game(game, out, data, args),
                    done="%s: %%d steps" % a.part)


if __name__ == "__main__":
    sys.exit(main())
