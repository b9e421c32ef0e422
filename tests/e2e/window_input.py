#!/usr/bin/env python3
"""The real window driven from outside, under Xvfb.

1. On a first launch the menu asks for a name: xdotool clicks the name field, types a name with a
   letter outside ASCII and one too many, takes that one back with Backspace and clicks OK. The
   stored profile name shows that the clicks reached the buttons and the keys the text input.
2. In a race, the C key (the race's key for finishing at once) is tapped: its press and release
   arrive between two frames, and the game must still see it go down ("complete" in the log).
Each time the game is told to quit (SIGTERM, as a desktop session does) and must close cleanly.

  window_input.py --game PATH --out DIR

Exits 77 (skipped) when xvfb-run is not installed."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def xdotool(*args, timeout=20):
    return subprocess.run(["xdotool"] + [str(a) for a in args], check=True, stdout=subprocess.PIPE,
                          text=True, timeout=timeout).stdout.strip()


def snapshot(wid, path):
    if shutil.which("import"):
        subprocess.run(["import", "-window", wid, path], timeout=30)


def start(game, data, scene, env, log):
    proc = subprocess.Popen([game, "--data-dir", data, "--offline", "--scene", scene, "--window-size", "1280x720"],
                            env=env, stdout=log, stderr=subprocess.STDOUT)
    wid = xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=30).split()[0]
    return proc, wid


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    code = proc.wait(timeout=30)
    if code != 0:
        print("FAILED: the game did not close cleanly on SIGTERM (exit %d)" % code)
    return code == 0


def expect(game, data, env, out, lines):
    script = os.path.join(out, "window_input_check.dls")
    with open(script, "w") as f:
        f.write("".join(l + "\n" for l in lines))
    r = subprocess.run([game, "--headless", "--data-dir", data, "--script", script], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    if r.returncode != 0:
        print("FAILED: " + r.stderr.strip())
    return r.returncode == 0


def inner(game, out):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    data = tempfile.mkdtemp(prefix="dustline-input-")
    log = open(os.path.join(out, "window_input.log"), "w")
    game_proc = None
    try:
        game_proc, wid = start(game, data, "MainMenu", env, log)
        time.sleep(2)  # the first frames: the name panel slides in
        # The name field sits 60 above the middle of the 1280x720 canvas, OK 60 below it and 150 left.
        xdotool("mousemove", "--window", wid, 640, 300)
        xdotool("click", "1")
        time.sleep(0.3)
        # One character a call, with a pause: xdotool types a non-ASCII character by remapping a
        # key for a moment, which a busy machine can otherwise drop.
        for ch in "Zoëx":
            xdotool("type", "--delay", "120", ch)
            time.sleep(0.25)
        xdotool("key", "BackSpace")
        time.sleep(0.6)
        xdotool("mousemove", "--window", wid, 490, 420)
        xdotool("click", "1")
        time.sleep(0.5)
        snapshot(wid, os.path.join(out, "window_input_menu.png"))
        if not stop(game_proc):
            return 1
        # Read back what the game stored, through the game itself.
        if not expect(game, data, env, out, ['expect pref PlayerName == "Zoë"', "expect pref FirstTime == 0"]):
            return 1
        print("ok: the click focused the field, the typed name and Backspace reached it, OK stored \"Zoë\"")

        if not expect(game, data, env, out, ["prefs-set GameMode int 1", "prefs-set CurrentLvlIndex int 0"]):
            return 1
        game_proc, wid = start(game, data, "GamePlayOffRoad", env, log)
        time.sleep(3)
        xdotool("mousemove", "--window", wid, 640, 500)
        xdotool("key", "c")
        time.sleep(1.5)
        snapshot(wid, os.path.join(out, "window_input_race.png"))
        if not stop(game_proc):
            return 1
        with open(os.path.join(data, "log.txt"), encoding="utf-8", errors="replace") as f:
            logged = [line.rstrip("\n") for line in f]
        if "complete" not in logged:
            print("FAILED: the C key did not reach the race (no \"complete\" in the log)")
            return 1
        print("ok: a tap of C between two frames reached the race")
        return 0
    finally:
        if game_proc and game_proc.poll() is None:
            game_proc.kill()
            game_proc.wait()
        log.close()
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    if a.inner:
        return inner(a.game, a.out)
    xvfb = shutil.which("xvfb-run")
    if not xvfb:
        print("xvfb-run is not installed: skipped")
        return 77
    if not shutil.which("xdotool"):
        print("FAILED: xdotool is not installed (the setup script installs it)")
        return 1
    return subprocess.run([xvfb, "-a", "-s", "-screen 0 1280x720x24", sys.executable, os.path.abspath(__file__),
                           "--game", os.path.abspath(a.game), "--out", os.path.abspath(a.out), "--inner"], timeout=240).returncode


if __name__ == "__main__":
    sys.exit(main())
