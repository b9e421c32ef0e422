#!/usr/bin/env python3
"""A first-time player's whole way through the real window, clicked with xdotool under Xvfb.

The game starts as a player starts it (dustline --data-dir TMP --offline --autoplay): the splash,
its full-screen house ad (closed with its close control), then the profile name is clicked, typed
one character a call and confirmed with OK; Play, the garage's Select, the Race mode and level 1
are clicked; the loading screen runs, the autoplay bot rides the race to the finish, the complete
panel comes up and Next starts level 2. The house ads' banner stays on the whole way, as it is for
a player.

Every click point comes from the game: with DUSTLINE_UI_REPORT=1 it writes, each time its UI has
settled, where each control a click can reach lies (UI report lines in log.txt). Each step is
verified by what the game records (events.jsonl, log.txt and, after the run, the preferences read
back by a headless --script) and by a region check on that step's screenshot, kept in the output
folder as NN_step.png in the order taken. Waits poll the log and the window, with generous bounds.

  full_flow.py --game PATH --out DIR

Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed."""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
import pictures  # noqa: E402
import screens  # noqa: E402

NAME = "Rider"
REPORT = re.compile(r"^UI report (\d+): (.*)$")
HEADER = re.compile(r"^(\d+)x(\d+), top (\d+), bottom (\d+), (\d+) controls$")
PLAIN_BANNER = (26, 41, 61)  # a house banner without its picture, (0.1, 0.16, 0.24) at 0.95 over the game


class StepFailed(Exception):
    pass


def xdotool(*args, timeout=20):
    return subprocess.run(["xdotool"] + [str(a) for a in args], check=True, stdout=subprocess.PIPE,
                          text=True, timeout=timeout).stdout.strip()


def near(c, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(c, expected))


class Report:
    """One settled layout as the game reported it."""

    def __init__(self, number, header, controls):
        self.number = number
        m = HEADER.match(header)
        self.width, self.height, self.top, self.bottom = (int(m.group(i)) for i in range(1, 5))
        self.controls = controls

    def find(self, path, kind=None):
        for c in self.controls:
            if (c["path"] == path or c["path"].endswith("/" + path)) and (kind is None or c["kind"] == kind):
                return c
        return None

    def summary(self):
        return "; ".join("%s %s%s" % (c["kind"], c["path"], "" if c["usable"] else " (unusable)") for c in self.controls) or "nothing"


class Game:
    def __init__(self, game, out, data=None, autoplay=True, offline=True):
        self.game, self.out = game, out
        # A data directory already past the first start may be handed in; it is removed at the end.
        self.data = data or tempfile.mkdtemp(prefix="dustline-flow-")
        self.env = dict(os.environ, SDL_AUDIODRIVER="dummy", DUSTLINE_UI_REPORT="1")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.output = open(os.path.join(out, "game_output.log"), "w")
        self.proc = subprocess.Popen([game, "--data-dir", self.data] + (["--offline"] if offline else []) + (["--autoplay"] if autoplay else []) +
                                     ["--window-size", "1280x720"], env=self.env, stdout=self.output, stderr=subprocess.STDOUT)
        self.wid = None
        self.steps = 0
        self.ads_closed = 0
        self.latest = os.path.join(out, "latest.png")

    # ---- what the game records
    def log(self):
        path = os.path.join(self.data, "log.txt")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n") for line in f]

    def logged(self, text):
        return text in self.log()

    def events(self):
        path = os.path.join(self.data, "events.jsonl")
        names = []
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    try:
                        names.append(json.loads(line)["name"])
                    except (ValueError, KeyError):
                        pass  # a line still being written
        return names

    def report(self):
        """The latest complete UI report, or None."""
        reports = {}
        for line in self.log():
            m = REPORT.match(line)
            if not m:
                continue
            n, body = int(m.group(1)), m.group(2)
            if body.startswith("{"):
                try:
                    if n in reports:
                        reports[n][1].append(json.loads(body))
                except ValueError:
                    pass  # the last line, still being written: that report counts as incomplete
            elif HEADER.match(body):
                reports[n] = (body, [])
        for n in sorted(reports, reverse=True):
            header, controls = reports[n]
            if int(HEADER.match(header).group(5)) == len(controls):
                return Report(n, header, controls)
        return None

    def alive(self, what):
        if self.proc.poll() is not None:
            raise StepFailed("the game exited (%d) while %s" % (self.proc.returncode, what))

    # ---- the player's hands and eyes
    def click(self, x, y):
        # No --sync: under Xvfb a move to where the pointer already is never reports back.
        xdotool("mousemove", "--window", self.wid, x, y)
        time.sleep(0.15)
        xdotool("click", "1")

    def park_pointer(self, report):
        """Moves the pointer off every control, so no button is drawn lit under it."""
        for x, y in [(8, report.height // 2), (report.width - 8, report.height // 2), (report.width // 2, 8)]:
            if not any(c["rect"][0] <= x < c["rect"][2] and c["rect"][1] <= y < c["rect"][3] for c in report.controls):
                xdotool("mousemove", "--window", self.wid, x, y)
                time.sleep(0.3)
                return

    def picture(self):
        subprocess.run(["import", "-window", self.wid, "PNG24:" + self.latest], timeout=30, check=True)
        return pictures.read_png(self.latest)

    def keep(self, name):
        """Keeps the last screenshot as the next step's picture."""
        self.steps += 1
        path = os.path.join(self.out, "%02d_%s.png" % (self.steps, name))
        shutil.copyfile(self.latest, path)
        return os.path.basename(path)

    # ---- waiting, event-driven
    def wait(self, what, ready, timeout, close_ads=True):
        """Polls until ready() gives something, closing any full-screen ad that can be closed."""
        end = time.time() + timeout
        while time.time() < end:
            self.alive("waiting for " + what)
            got = ready()
            if got:
                return got
            if close_ads:
                self.close_ad()
            time.sleep(0.2)
        r = self.report()
        raise StepFailed("timed out after %d s waiting for %s; the screen offers: %s" % (timeout, what, r.summary() if r else "no report yet"))

    def control(self, path, what, timeout=60, kind=None, usable=True, after=0):
        """Waits for a report newer than `after` in which the control can be clicked."""
        def ready():
            r = self.report()
            if r and r.number > after:
                c = r.find(path, kind)
                if c and (c["usable"] or not usable):
                    return r, c
            return None
        return self.wait(what, ready, timeout)

    def close_ad(self):
        """A full-screen house ad whose close control is up: kept as a step, checked, closed."""
        r = self.report()
        close = r.find("close", "overlay") if r else None
        if not close:
            return False
        self.park_pointer(r)
        pic = self.picture()
        name = self.keep("house_ad")
        # The promotion's picture on its card, not the plain card.
        card = (int(r.width * 0.12), int(r.height * 0.2), int(r.width * 0.24), int(r.height * 0.6))
        ok, wanted, found = screens.picture_check(pic, card, screens.PLAIN_CARD)
        if not ok:
            raise StepFailed("%s: the full-screen house ad shows no picture: %s, wanted %s" % (name, found, wanted))
        self.click(close["x"], close["y"])
        self.wait("the ad to close", lambda: (lambda n: n and not n.find("close", "overlay"))(self.report()), 20, close_ads=False)
        self.ads_closed += 1
        print("ok: %s: a full-screen house ad with its picture, closed with its close control" % name)
        return True

    def press(self, path, what, done, timeout=30):
        """Clicks a control where the game reports it and waits for done(). A click swallowed by a
        cover or an ad coming up at that moment is made again once the control is back."""
        r, c = self.control(path, what)
        for attempt in range(3):
            self.click(c["x"], c["y"])
            clicked_at, clicked_report = time.time(), r.number
            retry = None
            while time.time() < clicked_at + timeout and not retry:
                self.alive("waiting for " + what)
                if done():
                    return
                self.close_ad()
                now = self.report()
                if now and now.number > clicked_report and time.time() > clicked_at + 3:
                    again = now.find(path)
                    if again and again["usable"]:
                        retry = (now, again)
                time.sleep(0.2)
            if not retry:
                raise StepFailed("%s: clicked %s at (%d, %d), but nothing followed" % (what, path, c["x"], c["y"]))
            r, c = retry
            print("  (the click on %s did not land; clicking again)" % path)
        raise StepFailed("%s: three clicks on %s did not land" % (what, path))

    def field_text(self, path):
        r = self.report()
        c = r.find(path, "input") if r else None
        return None if c is None else c["label"]


def region_checks(name, pic, checks):
    failures = []
    for what, ok, found in checks:
        print("  %-4s %s: %s" % ("ok" if ok else "FAIL", what, found))
        if not ok:
            failures.append("%s: %s (%s)" % (name, what, found))
    if failures:
        raise StepFailed("; ".join(failures))


def inset(rect, d):
    return (rect[0] + d, rect[1] + d, rect[2] - d, rect[3] - d)


def scale(r):
    """Window pixels per unit of the 1280x720 reference canvas: the UI fits between the banners' strips."""
    return min(r.width / 1280, (r.height - r.top - r.bottom) / 720)


def canvas(r, x0, y0, x1, y1):
    """A region of a UI element anchored at the top centre, given on the reference canvas, in window pixels."""
    s, cx = scale(r), r.width / 2
    return (int(cx + (x0 - 640) * s), int(r.top + y0 * s), int(cx + (x1 - 640) * s), int(r.top + y1 * s))


def sky_drawn(m):
    """A sky over the course at any time of day: lit, with blue in it, and neither the loading
    screen's orange nor a panel's dark backdrop."""
    return screens.lum(m) > 60 and m[2] > 70 and not near(m, (237, 140, 51), 40)


def night_sky(m):
    """A night sky: dark, bluer than it is red, and not quite black."""
    return max(m) < 70 and m[2] >= m[0] + 5 and min(m) > 8


def mean_near(pic, rect, colour, tolerance):
    m = pic.mean(rect)
    return near(m, colour, tolerance), "mean colour (%d, %d, %d), wanted near %s" % (m + (colour,))


def banner_checks(pic, report):
    """The house banner at the bottom shows its picture, and the game's UI is laid out above it."""
    banner = next((c for c in report.controls if c["kind"] == "banner"), None)
    if not banner:
        return [("a house banner on screen", False, "none reported")]
    left = banner["rect"]
    # Its left part, where the picture is left clear of the band.
    clear = (left[0] + 12, left[1] + 12, left[0] + (left[2] - left[0]) * 2 // 5 - 12, left[3] - 12)
    ok, wanted, found = screens.picture_check(pic, clear, PLAIN_BANNER)
    return [("the banner %r shows its picture" % banner["path"], ok, found),
            ("the game's UI ends above the banner's strip", report.bottom >= left[3] - left[1] - 1,
             "%d px kept clear for a %d px banner" % (report.bottom, left[3] - left[1]))]


NO_AD = re.compile(r"^(Complete Level \d+ to see Ads |Placement configuration not found\.|Ads_Logs Interstitial_Splash Load Error.*)$")


def splash_ad(g):
    """The splash's interstitial, when the ads document lets it show: close_ad() keeps its picture
    and closes it through its close control. Otherwise the game's log says why none comes."""
    def decided():
        if g.ads_closed >= 1:
            return "shown and closed"
        for line in g.log():
            if NO_AD.match(line):
                return "none: " + line.strip()
        return None
    said = g.wait("the splash interstitial shown and closed, or the log saying why none comes", decided, 150)
    print("ok: the splash interstitial: %s" % said)


def loading_screen(g):
    """The menu's loading screen once it is up: its orange backdrop and the LOADING... title."""
    r, bar = g.control("LoadingScreen/LoadingBar", "the loading screen", kind="slider", usable=False)
    pic = g.picture()
    mid = (bar["rect"][0] + bar["rect"][2]) // 2
    above = (int(mid - 200 * scale(r)), int(bar["rect"][1] - 280 * scale(r)), int(mid + 200 * scale(r)), int(bar["rect"][1] - 140 * scale(r)))
    name = g.keep("loading")
    region_checks(name, pic, [
        ("the loading screen's orange backdrop", *mean_near(pic, (20, r.top + 20, 200, r.top + 200), (237, 140, 51), 25)),
        ("the white LOADING... title above the bar", pic.share(above, screens.white) > 0.03, "%.1f%% white" % (100 * pic.share(above, screens.white))),
    ])
    return name


def flow(g):
    g.wid = xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=60).split()[0]

    # 1. The splash screen, its bar filling.
    r, bar = g.control("SplashCanvas/LoadingPanel/LoadingBar", "the splash screen", kind="slider", usable=False, timeout=60)
    pic = g.picture()
    name = g.keep("splash")
    region_checks(name, pic, [
        ("the splash's orange backdrop", *mean_near(pic, (20, 20, 220, 200), (237, 140, 51), 20)),
        ("its bar drawn where reported", pic.spread(bar["rect"]) > 0 or near(pic.mean(bar["rect"]), (237, 140, 51), 60),
         "mean colour (%d, %d, %d)" % pic.mean(bar["rect"])),
    ])
    print("ok: %s: the first start opens on the splash" % name)

    # 2. Consent is not required, so the splash hands over at once and asks for its interstitial.
    splash_ad(g)
    r, field = g.control("PlayerName_Panel/NameField", "the profile name panel", kind="input", timeout=60)
    login = r.find("PlayerName_Panel/Login")
    g.park_pointer(r)
    pic = g.picture()
    name = g.keep("name_panel")
    region_checks(name, pic, [
        ("the name field, white", pic.share(inset(field["rect"], 6), screens.white) > 0.6,
         "%.0f%% white" % (100 * pic.share(inset(field["rect"], 6), screens.white))),
        ("OK in the menu's button colour", *mean_near(pic, inset(login["rect"], 8), screens.BUTTON, 30)),
    ] + banner_checks(pic, r))
    if "menu_screen" not in g.events():
        raise StepFailed("no menu_screen event for the menu")
    print("ok: %s: the profile name panel asks for a name (menu_screen logged)" % name)

    # 3. The name, one character a call: a busy machine can drop keys typed in a burst.
    g.press("PlayerName_Panel/NameField", "focusing the name field", lambda: True)
    for attempt in range(3):
        for ch in NAME:
            xdotool("type", "--delay", "100", ch)
            time.sleep(0.15)
        typed = g.wait("the typed name in the field", lambda: g.field_text("NameField"), 15)
        if typed == NAME:
            break
        print("  (the field reads %r, not %r: typing it again)" % (typed, NAME))
        for _ in typed:
            xdotool("key", "BackSpace")
            time.sleep(0.1)
        g.wait("the field emptied", lambda: g.field_text("NameField") == "", 15)
    else:
        raise StepFailed("the name field never read %r" % NAME)
    r, field = g.control("PlayerName_Panel/NameField", "the name field", kind="input")
    pic = g.picture()
    name = g.keep("name_typed")
    region_checks(name, pic, [("the typed name, dark on the white field", pic.share(inset(field["rect"], 6), screens.dark) > 0.01,
                               "%.1f%% dark" % (100 * pic.share(inset(field["rect"], 6), screens.dark)))])
    print("ok: %s: the field reads %r" % (name, NAME))

    # 4. OK stores the name and opens the main menu showing it.
    g.press("PlayerName_Panel/Login", "OK", lambda: g.report() and g.report().find("Menu_Panel/Play"))
    r, play = g.control("Menu_Panel/Play", "the main menu")
    profile = r.find("Menu_Panel/Profile")
    g.park_pointer(r)
    pic = g.picture()
    name = g.keep("menu")
    region_checks(name, pic, [
        ("the profile button shows the name", profile is not None and profile["label"] == NAME, repr(profile and profile["label"])),
        ("Play in the menu's button colour", *mean_near(pic, inset(play["rect"], 10), screens.BUTTON, 30)),
        ("the white DUSTLINE title above it", pic.share(canvas(r, 430, 50, 850, 130), screens.white) > 0.08,
         "%.0f%% white" % (100 * pic.share(canvas(r, 430, 50, 850, 130), screens.white))),
    ] + banner_checks(pic, r))
    print("ok: %s: OK opened the main menu with the name %r on the profile button" % (name, NAME))

    # 5. Play opens the garage.
    g.press("Menu_Panel/Play", "Play", lambda: "play_btn_click" in g.events())
    r, select = g.control("Bike_Select/Select", "the garage's Select button")
    g.park_pointer(r)
    pic = g.picture()
    name = g.keep("garage")
    region_checks(name, pic, [
        ("Select in the menu's button colour", *mean_near(pic, inset(select["rect"], 10), screens.BUTTON, 30)),
        # The showroom is 3D, drawn over the whole window whatever the UI's strips.
        ("the showroom bike's tyres in the middle", pic.share((590, 330, 690, 570), screens.dark) > 0.04,
         "%.1f%% dark" % (100 * pic.share((590, 330, 690, 570), screens.dark))),
    ] + banner_checks(pic, r))
    print("ok: %s: Play logged play_btn_click and opened the garage" % name)

    # 6. Select keeps the bike and opens the mode choice.
    g.press("Bike_Select/Select", "Select", lambda: "mode_screen" in g.events())
    r, race = g.control("ModeSelection/Race", "the mode choice")
    g.park_pointer(r)
    pic = g.picture()
    name = g.keep("modes")
    x0, y0, x1, y1 = race["rect"]
    # The tile's picture fills its top; its label sits on a strip of the button colour below.
    ok, wanted, found = screens.picture_check(pic, (x0 + 12, y0 + 12, x1 - 12, y0 + (y1 - y0) * 0.6), screens.BUTTON)
    region_checks(name, pic, [("Race's picture on its tile", ok, "%s, wanted %s" % (found, wanted)),
                              ("Race's label strip in the menu's button colour",
                               *mean_near(pic, (x0 + 8, y1 - (y1 - y0) * 0.2, x0 + (x1 - x0) * 0.2, y1 - 8), screens.BUTTON, 30))]
                  + [("the %s mode offered" % m, r.find("ModeSelection/" + m) is not None, "reported" if r.find("ModeSelection/" + m) else "missing")
                     for m in ("Stunt", "Arena", "Challenge")])
    print("ok: %s: Select logged mode_screen and offered the four modes" % name)

    # 7. Race opens its level list: level 1 open, level 2 locked.
    g.press("ModeSelection/Race", "Race", lambda: "race_mode" in g.events() and "level_selection_screen" in g.events())
    r, level1 = g.control("Content/Level01", "the race levels")
    level2 = r.find("Content/Level02")
    g.park_pointer(r)
    pic = g.picture()
    name = g.keep("levels")
    m1 = pic.mean(inset(level1["rect"], 10))
    checks = [("level 1 yellow-green", m1[1] > 170 and m1[0] > 140 and m1[2] < 90, "mean colour (%d, %d, %d)" % m1)]
    if level2:
        m2 = pic.mean(inset(level2["rect"], 10))
        checks += [("level 2 locked", not level2["usable"], "usable" if level2["usable"] else "not usable"),
                   ("level 2 a faded grey", max(m2) - min(m2) < 30 and 70 < screens.lum(m2) < 200, "mean colour (%d, %d, %d)" % m2)]
    else:
        checks.append(("level 2 shown", False, "not reported"))
    region_checks(name, pic, checks)
    print("ok: %s: Race logged race_mode and level_selection_screen; level 1 open, level 2 locked" % name)

    # 8. Level 1 starts the loading screen.
    g.press("Content/Level01", "level 1", lambda: "select_race_levelno_1" in g.events())
    name = loading_screen(g)
    print("ok: %s: level 1 logged select_race_levelno_1 and the loading screen came up" % name)

    # 9. The race scene after the loading screen's 10 seconds; the bot rides it.
    g.wait("the race to start", lambda: "start_race_levelno_1" in g.events(), 120)
    r, pause = g.control("BikeControls/PauseButton", "the race's controls", timeout=60)
    pic = g.picture()
    name = g.keep("race")
    sky = (0, r.top, r.width, r.top + 30)
    region_checks(name, pic, [
        ("sky above the course", sky_drawn(pic.mean(sky)), "mean colour (%d, %d, %d)" % pic.mean(sky)),
        ("the pause button drawn where reported", (lambda m: m[0] > 200 and m[2] < 120)(pic.mean(inset(pause["rect"], 12))),
         "mean colour (%d, %d, %d)" % pic.mean(inset(pause["rect"], 12))),
    ])
    print("ok: %s: the race started (start_race_levelno_1), the bot rides" % name)

    # 10. The finish: the decision countdown, then the complete panel.
    def finished():
        if "fail_race_levelno_1" in g.events():
            raise StepFailed("the bot lost race level 1 (fail_race_levelno_1): it did not finish ahead of the last AI rider")
        return g.logged("complete")
    g.wait("the bot to finish the race (\"complete\" in the log)", finished, 400)
    r, nxt = g.control("CompletePanel/NextButton", "the complete panel's Next button", timeout=60)
    g.park_pointer(r)
    pic = g.picture()
    name = g.keep("complete")
    title = canvas(r, 360, 24, 920, 80)
    region_checks(name, pic, [
        ("the LEVEL COMPLETE title", pic.share(title, screens.white) > 0.08, "%.0f%% white" % (100 * pic.share(title, screens.white))),
        ("Next, orange", (lambda m: m[0] > 200 and 110 < m[1] < 210 and m[2] < 100)(pic.mean(inset(nxt["rect"], 12))),
         "mean colour (%d, %d, %d)" % pic.mean(inset(nxt["rect"], 12))),
    ])
    if "complete_race_levelno_1" not in g.events():
        raise StepFailed("no complete_race_levelno_1 event")
    print("ok: %s: the bot finished; \"complete\" logged, complete_race_levelno_1, the panel with Next" % name)

    # 11. Next: the following level, behind the race scene's reload.
    g.press("CompletePanel/NextButton", "Next", lambda: "start_race_levelno_2" in g.events(), timeout=60)
    r, pause = g.control("BikeControls/PauseButton", "level 2's controls", timeout=60, after=r.number)
    pic = g.picture()
    name = g.keep("next_level")
    region_checks(name, pic, [("sky above level 2's course", sky_drawn(pic.mean((0, r.top, r.width, r.top + 30))),
                               "mean colour (%d, %d, %d)" % pic.mean((0, r.top, r.width, r.top + 30)))])
    print("ok: %s: Next started level 2 (start_race_levelno_2)" % name)


def headless_script(game, data, script, lines, what):
    """Runs a scenario script headless on a data directory no window holds (the store is locked
    while a game has it)."""
    with open(script, "w") as f:
        f.write("".join(line + "\n" for line in lines))
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    r = subprocess.run([game, "--headless", "--data-dir", data, "--script", script], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    if r.returncode != 0:
        raise StepFailed("%s: %s" % (what, r.stderr.strip()))


def check_prefs(g):
    """What the game stored, read back through the game itself once it has closed."""
    lines = ['expect pref PlayerName == "%s"' % NAME, "expect pref FirstTime == 0", "expect pref Selected == 0",
             "expect pref GameMode == 1", "expect pref CurrentLvlIndex == 1", "expect pref HighSelected == 1",
             "expect pref coin > 0", "expect pref CoinsCollected > 0"]
    headless_script(g.game, g.data, os.path.join(g.out, "full_flow_check.dls"), lines, "stored preferences")
    print("ok: stored: PlayerName %r, FirstTime 0, bike 0 selected, race mode, level 2 unlocked (HighSelected 1) and current, coins paid" % NAME)


def inner(game, out, steps=None, stored=None, data=None, make=Game, done="the whole way in %d steps"):
    """Runs `steps` (the first start by default) on a game in the window (made by `make`), closes
    it and checks what it `stored`; 0 when every step passed."""
    g = make(game, out, data)
    try:
        try:
            (steps or flow)(g)
            g.proc.send_signal(signal.SIGTERM)
            code = g.proc.wait(timeout=30)
            if code != 0:
                raise StepFailed("the game did not close cleanly on SIGTERM (exit %d)" % code)
            (stored or check_prefs)(g)
        except (StepFailed, subprocess.SubprocessError) as e:
            try:
                if g.proc.poll() is None and g.wid:
                    g.picture()
                    shutil.copyfile(g.latest, os.path.join(out, "failed.png"))
            except (subprocess.SubprocessError, OSError):
                pass
            if os.path.exists(os.path.join(g.data, "log.txt")):
                shutil.copyfile(os.path.join(g.data, "log.txt"), os.path.join(out, "failed_log.txt"))
            print("FAILED: %s (the screen then: failed.png, the game's log: failed_log.txt)" % e)
            return 1
        print(("ok: " + done + "; pictures kept in %s") % (g.steps, out))
        return 0
    finally:
        if g.proc.poll() is None:
            g.proc.kill()
            g.proc.wait()
        g.output.close()
        if os.path.exists(g.latest):
            os.remove(g.latest)
        shutil.rmtree(g.data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    if a.inner:
        return inner(os.path.abspath(a.game), a.out)
    return under_xvfb(__file__, a)


def under_xvfb(script, a, extra=(), cleared=(".png", ".txt")):
    """Runs `script` again with --inner in an X server of its own, after clearing the last run's
    pictures and logs from --out; 77 (skipped) where the window tools are not installed."""
    for tool in ("xvfb-run", "xdotool", "import"):
        if not shutil.which(tool):
            print("%s is not installed: skipped" % tool)
            return 77
    for old in os.listdir(a.out):
        if old.endswith(tuple(cleared)):
            os.remove(os.path.join(a.out, old))
    return subprocess.run([shutil.which("xvfb-run"), "-a", "-s", "-screen 0 1280x720x24", sys.executable, os.path.abspath(script),
                           "--game", os.path.abspath(a.game), "--out", os.path.abspath(a.out)] + list(extra) + ["--inner"],
                          timeout=1100).returncode


if __name__ == "__main__":
    sys.exit(main())
