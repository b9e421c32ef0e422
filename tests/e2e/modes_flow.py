#!/usr/bin/env python3
"""Stunt, challenge and each arena ground ridden through the real window, as full_flow.py rides a
race: a returning player (name already given) starts the game, the splash's house ad is closed
with its close control, then Play, the garage's Select and the mode are clicked; the mode's level
list (stunt, challenge) or the arena's grounds and Start are clicked (the chosen ground marked, and
its own course ridden: Green level 1, Snow 2, Desert 3); the loading screen runs, the autoplay bot
rides level 1 (the arena: the ground's course), the complete panel comes up, and its way on is
clicked: Next (level 2 starts) in stunt and challenge, Restart in the arena, where Next is off.

Every click lands where the game's UI report says the control is, and each step is checked on its
screenshot by region and on what the game records; the pictures stay in the output folder as
NN_step.png. Only the profile name is set beforehand, by a headless script on the same data
directory, so each run starts past the first start.

  modes_flow.py --game PATH --out DIR --mode stunt|challenge|arena-green|arena-snow|arena-desert

Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed."""

import argparse
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
import full_flow as ff  # noqa: E402
import screens  # noqa: E402

from full_flow import StepFailed, inset, region_checks, scale  # noqa: E402

# What each run rides: the mode's button in the mode choice, its word in the analytics events,
# its stored mode number, and for the list modes how many level buttons the list offers.
MODES = {
    "stunt": dict(button="Stunt", word="stunt", number=2, levels=10, current="CurrentStuntLvlIndex", high="HighStuntLevelSelected"),
    # Challenge level 2 is ridden at night: its sky is the night's.
    "challenge": dict(button="Challenge", word="challenge", number=4, levels=7, current="CurrentChallengeLvlIndex",
                      high="HighChallengeLevelSelected", night2=True),
}
GROUNDS = {"green": (0, "Green", "GreenBestTime"), "snow": (1, "Snow", "SnowBestTime"), "desert": (2, "Desert", "DesertBestTime")}
# How each ground's floor reads in the ride's picture: a player must tell them apart.
GROUND_LOOKS = {
    "green": ("grass green", lambda m: m[1] > m[0] + 30 and m[1] > m[2] + 30),
    "snow": ("snow white", lambda m: min(m) > 200 and max(m) - min(m) < 25),
    "desert": ("sand, yellower than snow", lambda m: m[0] > m[2] + 30 and m[1] > m[2] + 15),
}
LEVEL_SIZE = 110  # a level button's side on the reference canvas


def count(g, event):
    return g.events().count(event)


def to_mode_choice(g):
    """The splash and its house ad, then from the main menu through the garage to the mode choice."""
    g.wid = ff.xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=60).split()[0]
    ff.splash_ad(g)
    g.control("Menu_Panel/Play", "the main menu", timeout=120)
    g.press("Menu_Panel/Play", "Play", lambda: "play_btn_click" in g.events())
    g.control("Bike_Select/Select", "the garage's Select button")
    g.press("Bike_Select/Select", "Select", lambda: "mode_screen" in g.events())
    r, _ = g.control("ModeSelection/Race", "the mode choice")
    g.park_pointer(r)
    g.picture()
    name = g.keep("modes")
    print("ok: %s: Play and Select led to the mode choice" % name)


def level_list(g, m):
    """The mode's list: every level it offers drawn whole where reported; level 1 open, the rest locked."""
    g.press("ModeSelection/" + m["button"], m["button"],
            lambda: m["word"] + "_mode" in g.events() and "level_selection_screen" in g.events())
    r, level1 = g.control("Content/Level01", "the %s levels" % m["word"])
    g.park_pointer(r)
    r = g.report()
    pic = g.picture()
    name = g.keep("levels")
    side = LEVEL_SIZE * scale(r)
    checks = []
    for i in range(1, m["levels"] + 1):
        c = r.find("Content/Level%02d" % i)
        if not c:
            checks.append(("level %d offered" % i, False, "not reported: it cannot be clicked"))
            continue
        w, h = c["rect"][2] - c["rect"][0], c["rect"][3] - c["rect"][1]
        checks.append(("level %d drawn whole" % i, abs(w - side) <= 2 and abs(h - side) <= 2,
                       "%dx%d px seen of a %.0f px button" % (w, h, side)))
        checks.append(("level %d %s" % (i, "open" if i == 1 else "locked"), c["usable"] == (i == 1),
                       "usable" if c["usable"] else "not usable"))
    beyond = r.find("Content/Level%02d" % (m["levels"] + 1))
    checks.append(("no level beyond %d" % m["levels"], beyond is None, "reported" if beyond else "none"))
    r1 = r.find("Content/Level01")
    if r1:
        m1 = pic.mean(inset(r1["rect"], 10))
        checks.append(("level 1 drawn yellow-green where reported", m1[1] > 170 and m1[0] > 140 and m1[2] < 90, "mean colour (%d, %d, %d)" % m1))
    last = r.find("Content/Level%02d" % m["levels"])
    if last:
        # Its upper left quarter: the padlock sits at the right, the label at the bottom.
        x0, y0, x1, y1 = last["rect"]
        ml = pic.mean((x0 + 8, y0 + 8, (x0 + x1) // 2, (y0 + y1) // 2))
        checks.append(("level %d drawn a locked grey where reported" % m["levels"], max(ml) - min(ml) < 30 and 70 < screens.lum(ml) < 200,
                       "mean colour (%d, %d, %d)" % ml))
    region_checks(name, pic, checks)
    print("ok: %s: %s logged %s_mode and level_selection_screen; its %d levels in view, level 1 open" % (name, m["button"], m["word"], m["levels"]))
    g.press("Content/Level01", "level 1", lambda: "select_%s_levelno_1" % m["word"] in g.events())


def arena_grounds(g, ground):
    """The arena's panel: the ground's button, then Start."""
    env, button, _ = GROUNDS[ground]
    g.press("ModeSelection/Arena", "Arena", lambda: "arena_mode" in g.events())
    r, c = g.control("ArenaPanel/" + button, "the arena's grounds")
    g.park_pointer(r)
    pic = g.picture()
    name = g.keep("grounds")
    region_checks(name, pic, [("the %s ground offered" % b, r.find("ArenaPanel/" + b) is not None,
                               "reported" if r.find("ArenaPanel/" + b) else "missing") for _, b, _ in GROUNDS.values()]
                  + [("Start offered", r.find("ArenaPanel/Start") is not None, "reported" if r.find("ArenaPanel/Start") else "missing")])
    # The choice leaves no event: it is read back from the store after the run ("Arena"). The
    # panel marks it: a gold frame round the chosen tile and a CHOSEN tag above it, on no other.
    g.click(c["x"], c["y"])
    time.sleep(0.5)
    pic = g.picture()
    name = g.keep("ground_chosen")
    s = scale(r)
    gold = lambda m: m[0] > 200 and m[1] > 150 and m[2] < 110

    def mark(b):
        x0, y0, x1, y1 = r.find("ArenaPanel/" + b)["rect"]
        cx = (x0 + x1) // 2
        return [("tag", (int(cx - 62 * s), int(y0 - 26 * s), int(cx - 48 * s), int(y0 - 4 * s))),
                ("frame", (int(x0 - 7 * s), int(y0 + 30 * s), int(x0 - 2 * s), int(y1 - 30 * s)))]
    checks = []
    for _, b, _ in GROUNDS.values():
        for part, region in mark(b):
            m = pic.mean(region)
            want = b == button
            checks.append(("%s's %s %s" % (b, part, "gold" if want else "not drawn"), gold(m) == want, "mean colour (%d, %d, %d)" % m))
    region_checks(name, pic, checks)
    print("ok: %s: Arena logged arena_mode; %s clicked and marked chosen" % (name, button))
    # Each ground has its own course: the arena level of the ground's number.
    g.press("ArenaPanel/Start", "Start", lambda: "select_arena_levelno_%d" % (env + 1) in g.events())


def ride(g, word, ground=None, level=1):
    """The loading screen, the level's start, the bot's ride in mid-course and its finish; in the
    arena the floor under the ride shows the chosen ground."""
    name = ff.loading_screen(g)
    print("ok: %s: the loading screen came up" % name)
    start = "start_%s_levelno_%d" % (word, level)
    g.wait("the level to start (%s)" % start, lambda: start in g.events(), 120)
    r, pause = g.control("BikeControls/PauseButton", "the level's controls", timeout=60)
    started = time.time()
    # Mid-course: a few seconds into the ride, past the task panel the bot closes.
    g.wait("the bot under way", lambda: time.time() > started + 6 and not (g.report() and g.report().find("TaskPanel/ContinueButton")), 60)
    r = g.report()
    pause = r.find("BikeControls/PauseButton") or pause
    pic = g.picture()
    name = g.keep("ride")
    sky = (0, r.top, r.width, r.top + 30)
    checks = [
        ("sky above the course", ff.sky_drawn(pic.mean(sky)), "mean colour (%d, %d, %d)" % pic.mean(sky)),
        ("the pause button drawn where reported", (lambda m: m[0] > 200 and m[2] < 120)(pic.mean(inset(pause["rect"], 12))),
         "mean colour (%d, %d, %d)" % pic.mean(inset(pause["rect"], 12))),
    ]
    if ground:
        # The floor to the right of the bot and clear of the banner's strip.
        floor = (int(r.width * 0.6), int(r.height * 0.6), int(r.width * 0.85), r.height - r.bottom - 10)
        look, test = GROUND_LOOKS[ground]
        m = pic.mean(floor)
        checks.append(("the floor %s" % look, test(m), "mean colour (%d, %d, %d)" % m))
    region_checks(name, pic, checks)
    print("ok: %s: %s logged, the bot rides" % (name, start))

    def finished():
        failed = [e for e in g.events() if e.startswith("fail_")]
        if failed:
            said = [line for line in g.log() if line in ("Time has run out!", "failed") or line.startswith("Player is on")][-3:]
            raise StepFailed("the bot lost %s level %d (%s); the log: %s" % (word, level, ", ".join(failed), "; ".join(said) or "nothing more"))
        return g.logged("complete")
    g.wait("the bot to finish (\"complete\" in the log)", finished, 400)
    if "complete_%s_levelno_%d" % (word, level) not in g.events():
        raise StepFailed("no complete_%s_levelno_%d event" % (word, level))


def complete_panel(g, word, next_usable, level=1):
    r, nxt = g.control("CompletePanel/NextButton", "the complete panel", timeout=60, usable=False)
    g.park_pointer(r)
    r = g.report()
    nxt = r.find("CompletePanel/NextButton") or nxt
    pic = g.picture()
    name = g.keep("complete")
    title = ff.canvas(r, 360, 24, 920, 80)
    checks = [("the LEVEL COMPLETE title", pic.share(title, screens.white) > 0.08, "%.0f%% white" % (100 * pic.share(title, screens.white))),
              ("Next %s" % ("usable" if next_usable else "off"), nxt["usable"] == next_usable, "usable" if nxt["usable"] else "not usable")]
    if next_usable:
        m = pic.mean(inset(nxt["rect"], 12))
        checks.append(("Next, orange", m[0] > 200 and 110 < m[1] < 210 and m[2] < 100, "mean colour (%d, %d, %d)" % m))
    else:
        restart = r.find("CompletePanel/RestartButton")
        checks.append(("Restart offered", bool(restart and restart["usable"]), "usable" if restart and restart["usable"] else "missing or not usable"))
    region_checks(name, pic, checks)
    print("ok: %s: \"complete\" logged, complete_%s_levelno_%d, the complete panel" % (name, word, level))
    return r


def on_course(g, after, what, picture, night=False):
    r, pause = g.control("BikeControls/PauseButton", what, timeout=60, after=after)
    pic = g.picture()
    name = g.keep(picture)
    sky = (0, r.top, r.width, r.top + 30)
    drawn = ff.night_sky if night else ff.sky_drawn
    region_checks(name, pic, [("%s sky above the course" % ("a night" if night else "the"), drawn(pic.mean(sky)),
                               "mean colour (%d, %d, %d)" % pic.mean(sky))])
    return name


def list_mode(g, m):
    to_mode_choice(g)
    level_list(g, m)
    ride(g, m["word"])
    r = complete_panel(g, m["word"], True)
    nxt = "start_%s_levelno_2" % m["word"]
    g.press("CompletePanel/NextButton", "Next", lambda: nxt in g.events(), timeout=60)
    name = on_course(g, r.number, "level 2's controls", "next_level", m.get("night2", False))
    print("ok: %s: Next started level 2 (%s)" % (name, nxt))


def arena(g, ground):
    level = GROUNDS[ground][0] + 1
    to_mode_choice(g)
    arena_grounds(g, ground)
    ride(g, "arena", ground, level)
    r = complete_panel(g, "arena", False, level)
    started = "start_arena_levelno_%d" % level
    g.press("CompletePanel/RestartButton", "Restart", lambda: count(g, started) >= 2, timeout=60)
    name = on_course(g, r.number, "the restarted level's controls", "restart")
    print("ok: %s: Restart rode the %s ground's course again (%s)" % (name, ground, started))


def prepare(game, data, out, mode):
    """A returning player: the name given; in the arena another ground last chosen, so the click shows."""
    lines = ["prefs-set FirstTime int 0", 'prefs-set PlayerName text "%s"' % ff.NAME]
    if mode.startswith("arena-"):
        lines.append("prefs-set Arena int %d" % ((GROUNDS[mode[6:]][0] + 1) % 3))
    ff.headless_script(game, data, os.path.join(out, "prepare.dls"), lines, "preparing the data directory")


def stored_checks(mode):
    if mode in MODES:
        m = MODES[mode]
        lines = ["expect pref GameMode == %d" % m["number"], "expect pref %s == 1" % m["current"], "expect pref %s == 1" % m["high"],
                 "expect pref coin >= 100", "expect pref CoinsCollected == 100"]
        said = "mode %d, level 2 unlocked and current, 100 coins paid" % m["number"]
    else:
        env, _, key = GROUNDS[mode[6:]]
        others = [k for _, _, k in GROUNDS.values() if k != key]
        lines = ["expect pref GameMode == 3", "expect pref Arena == %d" % env, "expect pref CurrentArenaLvlIndex == %d" % env,
                 "expect pref %s < 3.4e38" % key, "expect pref %s == absent" % others[0], "expect pref %s == absent" % others[1],
                 "expect pref coin >= 100"]
        said = "mode 3, ground %d, a best time under %s and none for the others, coins paid" % (env, key)

    def check(g):
        ff.headless_script(g.game, g.data, os.path.join(g.out, "stored_check.dls"), lines, "stored preferences")
        print("ok: stored: " + said)
    return check


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--mode", required=True, choices=sorted(MODES) + ["arena-" + g for g in GROUNDS])
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    if a.inner:
        game = os.path.abspath(a.game)
        data = tempfile.mkdtemp(prefix="dustline-%s-" % a.mode)
        started = time.time()
        try:
            prepare(game, data, a.out, a.mode)
        except StepFailed as e:
            shutil.rmtree(data, ignore_errors=True)
            print("FAILED: %s" % e)
            return 1
        steps = (lambda g: list_mode(g, MODES[a.mode])) if a.mode in MODES else (lambda g: arena(g, a.mode[6:]))
        code = ff.inner(game, a.out, steps, stored_checks(a.mode), data)
        print("%s: %.0f s in the window" % (a.mode, time.time() - started))
        return code
    return ff.under_xvfb(__file__, a, ["--mode", a.mode], (".png", ".txt", ".dls", ".log"))


if __name__ == "__main__":
    sys.exit(main())
