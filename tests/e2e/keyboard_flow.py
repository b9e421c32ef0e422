#!/usr/bin/env python3
"""A first start played with the keyboard alone, through xdotool under Xvfb: no pointer at all.

The game starts as a player starts it (dustline --data-dir TMP --offline). Tab (and the arrows)
move the focus, which the game draws as a bright ring around the focused control: each step
presses keys until the ring shows around the control it wants, as a player watching the screen
would, then Enter. Enter on the name panel starts typing in its field, the name is typed and Enter
confirms it (the panel's OK). In the menu the first Tab rings Play, its main control, and the
arrows follow the screen's reading order (Down from the profile rings FREE COINS, the next row,
not PRIVACY at the bottom); MORE GAMES and RATE US, with no address to open, are not offered.
Escape leaves the settings (whose back control is named Save) and the garage; Play is chosen again;
Select, Race and level 1 follow; the loading screen offers Continue as soon as the race has
loaded, and Enter takes it, well before the 10-second bar is full. Then the race: Up rides the
bike forward, Escape pauses it (the pause panel comes up, the game's time stands still), Escape
again resumes.

Where each control lies comes from the game's UI report (DUSTLINE_UI_REPORT=1), as in
full_flow.py; each step is checked by what the game records (events.jsonl, log.txt) and by the
ring in that step's screenshot, kept in the output folder as NN_step.png.

  keyboard_flow.py --game PATH --out DIR

Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed."""

import argparse
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
import full_flow  # noqa: E402
from full_flow import StepFailed, xdotool  # noqa: E402

NAME = "Keys"
PLAYER_AT = re.compile(r"^Player at \((-?[\d.]+), (-?[\d.]+), (-?[\d.]+)\)")


class KeyboardGame(full_flow.Game):
    """The game on a fresh data directory, without the autoplay bot: the keys ride the bike."""

    def __init__(self, game, out, data=None):
        super().__init__(game, out, data, autoplay=False)

    def key(self, name):
        xdotool("key", name)
        time.sleep(0.25)

    def ring_strip(self, rect, side="top"):
        """A band just outside the control's top (or left) edge, where the focus ring is drawn (3
        to 4 pixels of it, a few pixels out, at this window size). The left one, for a control in
        a column, where the top one would catch the ring of the control above it."""
        x0, y0, x1, y1 = rect
        w, h = x1 - x0, y1 - y0
        if side == "left":
            return (x0 - 10, y0 + h // 4, x0, y1 - h // 4)
        return (x0 + w // 4, y0 - 10, x1 - w // 4, y0)

    def focus_on(self, path, what, keys=("Tab",), tries=30, side="top"):
        """Presses the keys in turn until the ring is drawn around the control; returns it."""
        r, c = self.control(path, what)
        before = self.picture().share(self.ring_strip(c["rect"], side), bright)
        for i in range(tries):
            self.key(keys[i % len(keys)])
            time.sleep(0.2)
            r, c = self.control(path, what)
            pic = self.picture()
            now = pic.share(self.ring_strip(c["rect"], side), bright)
            if now >= 0.15 and now > before + 0.12:
                name = self.keep("focus_" + path.split("/")[-1].lower())
                print("ok: %s: the focus ring around %s after %d key presses (%s)" % (name, path, i + 1, "/".join(keys)))
                return r, c
        raise StepFailed("no focus ring around %s after %d presses of %s" % (path, tries, "/".join(keys)))

    def enter(self, what, done, timeout=30):
        self.key("Return")
        self.wait(what, done, timeout, close_ads=False)


def bright(p):
    return min(p) > 215


def flow(g):
    g.wid = xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=60).split()[0]
    xdotool("windowfocus", g.wid)

    # The name panel: Enter goes into its field, the one thing the panel is for; type, Enter confirms
    # as the panel's OK.
    g.control("PlayerName_Panel/NameField", "the profile name panel", kind="input", timeout=180)
    g.key("Return")
    g.wait("the name field taking text", lambda: g.field_text("NameField") is not None, 10, close_ads=False)
    for ch in NAME:
        xdotool("type", "--delay", "100", ch)
        time.sleep(0.15)
    g.wait("the typed name", lambda: g.field_text("NameField") == NAME, 15, close_ads=False)
    g.enter("Enter to confirm the name and open the menu", lambda: g.report() and g.report().find("Menu_Panel/Play"))
    r = g.report()
    profile = r.find("Menu_Panel/Profile")
    if profile is None or profile["label"] != NAME:
        raise StepFailed("the profile button reads %r, not %r" % (profile and profile["label"], NAME))
    print("ok: Enter in the name field confirmed %r and opened the menu" % NAME)
    offered = [p for p in ("Menu_Panel/More", "Menu_Panel/RateUs") if r.find(p)]
    if offered or not r.find("Menu_Panel/Privacy"):
        raise StepFailed("the links offered: %s" % r.summary())
    print("ok: MORE GAMES and RATE US, with no address to open, are not offered; PRIVACY is")

    # The first focus is Play; the arrows go by rows (to FREE COINS, not PRIVACY, down from the
    # profile); Escape leaves the settings.
    g.focus_on("Menu_Panel/Play", "Play", tries=1)
    g.focus_on("Menu_Panel/Profile", "the profile", keys=("Up",), tries=2)
    g.focus_on("Menu_Panel/FreeCoins", "FREE COINS, the next row down", keys=("Down",), tries=1)
    g.focus_on("Menu_Panel/Settings", "Settings", keys=("Down",), tries=3, side="left")
    g.enter("Settings to open its panel", lambda: g.report() and g.report().find("Setting_Panel/Save"))
    g.key("Escape")
    g.wait("Escape to leave the settings", lambda: (lambda r: r and r.find("Menu_Panel/Play") and not r.find("Setting_Panel/Save"))(g.report()),
           20, close_ads=False)
    g.picture()
    g.keep("settings_escape")
    print("ok: Escape left the settings for the menu")

    # Play, then Escape back from the garage, then Play again.
    g.focus_on("Menu_Panel/Play", "Play")
    g.enter("Play to open the garage", lambda: "play_btn_click" in g.events() and g.report().find("Bike_Select/Select"))
    g.picture()
    g.keep("garage")
    plays = g.events().count("play_btn_click")
    g.key("Escape")
    g.wait("Escape to go back to the menu", lambda: (lambda r: r and r.find("Menu_Panel/Play") and not r.find("Bike_Select/Select"))(g.report()),
           20, close_ads=False)
    g.picture()
    g.keep("escape_back")
    print("ok: Escape in the garage went back to the main menu")
    g.focus_on("Menu_Panel/Play", "Play")
    g.enter("Play again", lambda: g.events().count("play_btn_click") > plays and g.report().find("Bike_Select/Select"))

    # Select, Race (with the arrows) and level 1.
    g.focus_on("Bike_Select/Select", "the garage's Select")
    g.enter("Select to open the mode choice", lambda: "mode_screen" in g.events() and g.report().find("ModeSelection/Race"))
    g.focus_on("ModeSelection/Race", "Race", keys=("Down", "Right", "Up", "Left"))
    g.enter("Race to open its levels", lambda: "level_selection_screen" in g.events() and g.report().find("Content/Level01"))
    g.focus_on("Content/Level01", "level 1")
    g.enter("level 1 to start the loading screen", lambda: "select_race_levelno_1" in g.events())
    shown = time.time()
    print("ok: Select, Race and level 1 chosen with Tab, the arrows and Enter")

    # The loading screen: Continue once the race has loaded, and Enter takes it. Game time runs no
    # faster than the wall clock, so a race begun within 9.5 s did not wait out the 10-second bar.
    g.control("LoadingScreen/Continue", "the loading screen's Continue", timeout=8)
    g.picture()
    g.keep("loading_continue")
    g.key("Return")
    g.wait("the race to start", lambda: "start_race_levelno_1" in g.events(), 150, close_ads=False)
    took = time.time() - shown
    if took >= 9.5:
        raise StepFailed("the race began %.1f s after the loading screen: Continue did not let it in" % took)
    print("ok: Enter on the loading screen's Continue began the race %.1f s after it came up" % took)

    # The race: ride forward with Up, then pause and resume with Escape.
    g.control("BikeControls/PauseButton", "the race's controls", timeout=60)
    time.sleep(1.0)
    xdotool("keydown", "Up")
    time.sleep(3.0)
    xdotool("keyup", "Up")
    g.key("Escape")
    g.wait("Escape to pause the race", lambda: "pause_btn_click" in g.events() and g.report().find("PausedPanel/ResumeButton"), 20,
           close_ads=False)
    g.picture()
    g.keep("paused")
    print("ok: Escape paused the race (pause_btn_click, the pause panel)")
    g.key("Escape")
    g.wait("Escape to resume", lambda: (lambda r: r and r.find("BikeControls/PauseButton") and not r.find("PausedPanel/ResumeButton"))(g.report()),
           20, close_ads=False)
    g.picture()
    g.keep("resumed")
    print("ok: Escape again resumed it")


def check_ride(g):
    """The bike went forward under the keys: where the window left it, against the level's start."""
    at = [PLAYER_AT.match(line) for line in g.log()]
    at = [m for m in at if m]
    if not at:
        raise StepFailed("the game logged no final position of the player")
    z = float(at[-1].group(3))
    if z < -100 + 15:
        raise StepFailed("the bike ended at z %.1f: Up did not ride it forward from the start at -100" % z)
    print("ok: Up rode the bike from z -100 to %.1f" % z)


def inner(game, out):
    return full_flow.inner(game, out, flow, check_ride, make=KeyboardGame,
                           done="the first start to the first race by keyboard alone in %d pictures")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    if a.inner:
        return inner(os.path.abspath(a.game), a.out)
    return full_flow.under_xvfb(__file__, a)


if __name__ == "__main__":
    sys.exit(main())
