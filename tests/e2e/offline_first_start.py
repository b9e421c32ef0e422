#!/usr/bin/env python3
"""A first start on a machine with no connection, in the real window under Xvfb.

The game starts as a player starts it, without --offline (dustline --data-dir TMP): the
connectivity watch finds no connection and the no-internet panel comes up over the profile-name
panel. Its picture is checked: the name panel does not show through it, and its Play offline
control is drawn. Play offline is clicked where the UI report says it is; the panel goes, the name
is typed and confirmed, and the main menu comes up. For the next 12 seconds no probe fails: the
watch is off. The stored offline play and name are read back by a headless script afterwards.

  offline_first_start.py --game PATH --out DIR

Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed."""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
import full_flow as ff  # noqa: E402

from full_flow import StepFailed, inset, region_checks  # noqa: E402

NO_NETWORK = "Brellin Network not working"
PLAY_OFFLINE = (237, 140, 51)  # the control's colour, (0.93, 0.55, 0.2)


class OnlineGame(ff.Game):
    def __init__(self, game, out, data=None):
        super().__init__(game, out, data, autoplay=False, offline=False)


def flow(g):
    g.wid = ff.xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=60).split()[0]

    # 1. No connection: the panel comes up; the menu's name panel loads under it.
    r, offline = g.control("NoInternetPanel/PlayOffline", "the no-internet panel", timeout=120)
    over_name = g.wait("the menu under the panel", lambda: "menu_screen" in g.events(), 40)
    r, offline = g.control("NoInternetPanel/PlayOffline", "the no-internet panel over the menu", after=r.number - 1)
    g.park_pointer(r)
    pic = g.picture()
    name = g.keep("no_internet")
    # Between its message and its buttons the panel is its plain backdrop: the name panel's field,
    # which lies there, must not show through.
    s, cx, cy = ff.scale(r), r.width / 2, r.top + (r.height - r.top - r.bottom) / 2
    gap = (int(cx - 300 * s), int(cy - 85 * s), int(cx + 300 * s), int(cy - 5 * s))
    region_checks(name, pic, [
        ("nothing of the name panel under it shows through", pic.spread(gap) < 4, "luminance spread %.1f" % pic.spread(gap)),
        ("Play offline in its orange", *ff.mean_near(pic, inset(offline["rect"], 10), PLAY_OFFLINE, 30)),
    ])
    print("ok: %s: the no-internet panel over the name panel, hiding it, with Play offline (menu_screen: %s)" % (name, over_name))

    # 2. Play offline: the panel goes and the name panel can be used.
    g.press("NoInternetPanel/PlayOffline", "Play offline", lambda: g.logged("Playing offline: offline play is on in the settings"))
    failed_probes = g.log().count(NO_NETWORK)
    r, field = g.control("PlayerName_Panel/NameField", "the name field, usable", kind="input")
    if r.find("NoInternetPanel/PlayOffline"):
        raise StepFailed("the no-internet panel is still up after Play offline")

    # 3. The name, one character a call, and OK: the main menu.
    g.press("PlayerName_Panel/NameField", "focusing the name field", lambda: True)
    for ch in ff.NAME:
        ff.xdotool("type", "--delay", "100", ch)
        time.sleep(0.15)
    g.wait("the typed name in the field", lambda: g.field_text("NameField") == ff.NAME, 15)
    g.press("PlayerName_Panel/Login", "OK", lambda: g.report() and g.report().find("Menu_Panel/Play"))
    r, play = g.control("Menu_Panel/Play", "the main menu")
    g.park_pointer(r)
    g.picture()
    name = g.keep("menu")
    print("ok: %s: Play offline closed the panel; the name was given and the main menu opened" % name)

    # 4. The watch is off: no probe fails and no panel comes back.
    time.sleep(12)
    g.alive("playing offline")
    r = g.report()
    if r.find("NoInternetPanel/PlayOffline") or g.log().count(NO_NETWORK) != failed_probes:
        raise StepFailed("the connectivity watch still runs after Play offline")
    g.picture()
    name = g.keep("menu_later")
    print("ok: %s: 12 s later the menu is still up and no probe has failed" % name)


def stored(g):
    lines = ["expect pref OfflinePlay == 1", 'expect pref PlayerName == "%s"' % ff.NAME]
    ff.headless_script(g.game, g.data, os.path.join(g.out, "offline_check.dls"), lines, "stored preferences")
    print("ok: stored: OfflinePlay 1, PlayerName %r" % ff.NAME)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    if a.inner:
        return ff.inner(os.path.abspath(a.game), a.out, flow, stored, make=OnlineGame,
                        done="a first start without a connection reached the menu through Play offline in %d steps")
    return ff.under_xvfb(__file__, a)


if __name__ == "__main__":
    sys.exit(main())
