#!/usr/bin/env python3
"""The real window driven from outside, under Xvfb.

1. On a first launch the menu asks for a name: xdotool clicks the name field, types a name with a
   letter outside ASCII and one too many, takes that one back with Backspace and clicks OK. The
   stored profile name shows that the clicks reached the buttons and the keys the text input.
2. In a race, the C key (the race's key for finishing at once) is tapped: its press and release
   arrive between two frames, and the game must still see it go down ("complete" in the log).
3. In a race, the bike is ridden from the keyboard: Up held rides it forward from its start,
   then Up with Right turns it to the right; where it ended ("Player at ..." in the log when the
   window closes) is checked against its start pose, read from the scene headless.
4. In a race, the bike is ridden off the track at full lock, then R is held: the tap stands it up
   where it is, and a second of holding takes it back to the track behind the fade ("Recovery: back
   to the track" in the log, then where it was put), where it still stands when the window closes.
Each time the game is told to quit (SIGTERM, as a desktop session does) and must close cleanly.

  window_input.py --game PATH --out DIR

Exits 77 (skipped) when xvfb-run is not installed."""

import argparse
import math
import os
import re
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
        return ride(game, data, env, out, log)
    finally:
        if game_proc and game_proc.poll() is None:
            game_proc.kill()
            game_proc.wait()
        log.close()
        shutil.rmtree(data, ignore_errors=True)


def start_pose(game, data, env):
    """The player's position and heading a moment after race level 1 loads, from the game itself."""
    script = os.path.join(data, "pose.dls")
    with open(script, "w") as f:
        f.write("prefs-set GameMode int 1\nprefs-set CurrentLvlIndex int 0\nload GamePlayOffRoad\nframes 2\n"
                "print player.position\nprint player.euler\n")
    r = subprocess.run([game, "--headless", "--script", script], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, timeout=60)
    values = dict(line.split(" = ", 1) for line in r.stdout.splitlines() if " = " in line)
    pos = [float(v) for v in values["player.position"].split()]
    return pos, float(values["player.euler"].split()[1])


def ride(game, data, env, out, log):
    (x0, _, z0), h0 = start_pose(game, data, env)
    if not expect(game, data, env, out, ["prefs-set GameMode int 1", "prefs-set CurrentLvlIndex int 0"]):
        return 1
    logfile = os.path.join(data, "log.txt")
    if os.path.exists(logfile):
        os.remove(logfile)
    game_proc, wid = start(game, data, "GamePlayOffRoad", env, log)
    try:
        time.sleep(4)  # the race's countdown
        xdotool("mousemove", "--window", wid, 640, 360)
        xdotool("keydown", "Up")
        time.sleep(3)
        xdotool("keydown", "Right")
        time.sleep(1.2)
        xdotool("keyup", "Right")
        xdotool("keyup", "Up")
        time.sleep(0.3)
        snapshot(wid, os.path.join(out, "window_input_ride.png"))
    finally:
        ok = stop(game_proc)
    if not ok:
        return 1
    with open(logfile, encoding="utf-8", errors="replace") as f:
        ended = [line for line in f if line.startswith("Player at (")]
    m = re.match(r"Player at \(([-\d.]+), ([-\d.]+), ([-\d.]+)\), heading ([-\d.]+), speed ([-\d.]+)", ended[-1]) if ended else None
    if not m:
        print("FAILED: the window did not log where the player ended")
        return 1
    x1, z1, h1 = float(m.group(1)), float(m.group(3)), float(m.group(4))
    # Headings turn clockwise seen from above: forward is (sin h, cos h), right (cos h, -sin h).
    a = math.radians(h0)
    ahead = (x1 - x0) * math.sin(a) + (z1 - z0) * math.cos(a)
    turned = (h1 - h0 + 540) % 360 - 180
    print("rode %.1f units ahead of the start, heading turned %+.1f degrees" % (ahead, turned))
    if ahead < 8:
        print("FAILED: holding Up did not ride the bike forward")
        return 1
    if turned < 8:
        print("FAILED: holding Right did not turn the bike to the right")
        return 1
    print("ok: Up rode the bike forward and Right turned it right")
    return back_to_track(game, data, env, out, log)


def back_to_track(game, data, env, out, log):
    logfile = os.path.join(data, "log.txt")
    if os.path.exists(logfile):
        os.remove(logfile)
    game_proc, wid = start(game, data, "GamePlayOffRoad", env, log)
    try:
        time.sleep(4)  # the race's countdown
        xdotool("mousemove", "--window", wid, 640, 360)
        xdotool("keydown", "Up")
        xdotool("keydown", "Right")
        time.sleep(2.5)
        xdotool("keyup", "Right")
        xdotool("keyup", "Up")
        time.sleep(0.5)
        snapshot(wid, os.path.join(out, "window_input_off_track.png"))
        xdotool("keydown", "r")
        time.sleep(0.5)
        with open(logfile, encoding="utf-8", errors="replace") as f:
            early = [l for l in f if l.startswith("Recovery: back to the track")]
        time.sleep(1.0)
        xdotool("keyup", "r")
        time.sleep(1.2)
        snapshot(wid, os.path.join(out, "window_input_back_on_track.png"))
    finally:
        ok = stop(game_proc)
    if not ok:
        return 1
    with open(logfile, encoding="utf-8", errors="replace") as f:
        logged = [line.rstrip("\n") for line in f]
    if early:
        print("FAILED: half a second of R already took the bike back to the track")
        return 1
    trips = [l for l in logged if l == "Recovery: back to the track"]
    put = [l for l in logged if l.startswith("Recovery: the bike is back at (")]
    ended = [l for l in logged if l.startswith("Player at (")]
    if len(trips) != 1 or len(put) != 1:
        print("FAILED: holding R did not take the bike back to the track once (%d trips, %d put back)" % (len(trips), len(put)))
        return 1
    num = r"\(([-\d.]+), ([-\d.]+), ([-\d.]+)\)"
    p = re.search(num, put[0])
    e = re.search(num, ended[-1]) if ended else None
    if not p or not e:
        print("FAILED: no place in the log for where the bike was put or ended")
        return 1
    gap = math.hypot(float(e.group(1)) - float(p.group(1)), float(e.group(3)) - float(p.group(3)))
    print("put back at %s, ended %.2f units from there" % (put[0].split(" at ", 1)[1], gap))
    if gap > 3:
        print("FAILED: the bike did not stay where it was put back")
        return 1
    print("ok: R held for a second took the bike back to the track, and not before")
    return 0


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
