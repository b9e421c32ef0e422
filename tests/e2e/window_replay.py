#!/usr/bin/env python3
"""Rides recorded in the real window, under Xvfb, ridden again headless from their recording.

The window runs on real frame times, not the fixed clock, so each recording carries its frames'
time steps. Four rides, each in a window of its own on a fresh data directory:
  1. race level 1, the autoplay bot riding (dustline --mode race --level 1 --autoplay);
  2. arena level 1 on green, the bot riding;
  3. race level 1 ridden from the keyboard through xdotool: Up held, then Left, then Right with
     it, then C (the race's key for finishing at once) tapped;
  4. race level 1, the bot riding, paused from the keyboard (Escape) for several seconds mid-race.
Each ride's recording is found in the data directory's replays/ once the result panel is up, the
game is closed (SIGTERM, as a desktop session does), and `dustline --headless --replay FILE` must
exit 0 and print the result the recording holds (read back from the header of the ride written
as a scenario script with --to-script). The window's time steps must be in the recording: at
least one run of frames is written with a step other than the fixed clock's.

The bot's race is then watched in the viewer (`dustline --replay FILE` in a window): the picture
moves while it plays and stands still while paused, the status band reads along the bottom, C
switches to the free camera, ] doubles the speed, Left seeks back 5 s in under half a second (a
sanitizer's build, far slower, only shows the time), and played to its end the viewer says the
ride ended as it was ridden and prints the recorded result.
The paused race is watched too: the viewer's clock is the recording's length less the pause (summed
from the recorded frames between the pause and the resume), it plays in about that time, the
complete panel shows none of the buttons the game drew there and the UI report lists no control,
and the status line at its longest (x0.25, free camera, paused) stays one line inside its band.

  window_replay.py --game PATH --out DIR [--ride NAME]...

Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed."""

import argparse
import glob
import json
import mmap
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
import full_flow  # noqa: E402
import pictures  # noqa: E402
from full_flow import xdotool  # noqa: E402


class Failed(Exception):
    pass


def recordings(data):
    return sorted(glob.glob(os.path.join(data, "replays", "*.dlr")))


def ride_in_window(game, out, name, args, hands=None, timeout=400, after=None):
    """Starts the window on a level, lets `hands` (or the bot) ride it until a recording appears,
    closes the game and returns the recording's path and its data directory."""
    data = tempfile.mkdtemp(prefix="dustline-replay-")
    # The UI report says where the result panel's buttons are.
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", DUSTLINE_UI_REPORT="1")
    env.pop("SDL_VIDEODRIVER", None)
    log = open(os.path.join(out, name + "_game.log"), "w")
    proc = subprocess.Popen([game, "--data-dir", data, "--offline", "--window-size", "1280x720"] + args,
                            env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        wid = xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline", timeout=60).split()[0]
        if hands:
            hands(wid)
        end = time.time() + timeout
        while not recordings(data):
            if proc.poll() is not None:
                raise Failed("%s: the game exited (%d) before its ride was recorded" % (name, proc.returncode))
            if time.time() > end:
                raise Failed("%s: no recording in replays/ after %d s" % (name, timeout))
            time.sleep(0.5)
        time.sleep(0.5)
        subprocess.run(["import", "-window", wid, os.path.join(out, name + ".png")], timeout=30)
        if after:
            after(wid, data, out)
        proc.send_signal(signal.SIGTERM)
        code = proc.wait(timeout=30)
        if code != 0:
            raise Failed("%s: the game did not close cleanly on SIGTERM (exit %d)" % (name, code))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        log.close()
    found = recordings(data)
    # The kept copies sit in kept/, not among the newest rides.
    if len(found) != 1:
        raise Failed("%s: %d recordings in replays/, wanted the one ride" % (name, len(found)))
    return found[0], data


def recorded_result(game, replay, out, name):
    """The result the recording holds, and whether its frames carry the window's own time steps,
    from the ride written as a scenario script."""
    script = os.path.join(out, name + ".dls")
    r = subprocess.run([game, "--replay", replay, "--to-script", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True, timeout=60)
    if r.returncode != 0:
        raise Failed("%s: --to-script failed (%d): %s" % (name, r.returncode, r.stderr.strip()))
    with open(script) as f:
        lines = f.read().splitlines()
    start = next((i for i, line in enumerate(lines) if re.match(r"^# \d+ frames; the recording ended:$", line)), None)
    if start is None:
        raise Failed("%s: the script written from the replay has no header of its result" % name)
    result = []
    for line in lines[start + 1:]:
        if not line.startswith("#   "):
            break
        result.append(line[4:] + "\n")
    window_steps = sum(1 for line in lines if re.match(r"^hold \d+ .*\bdt [0-9.e-]+$", line))
    return "".join(result), window_steps, lines[start]


def replay_headless(game, out, name, replay):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    t0 = time.time()
    r = subprocess.run([game, "--headless", "--replay", replay], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True, timeout=300, env=env)
    wall = time.time() - t0
    want, steps, frames = recorded_result(game, replay, out, name)
    if r.returncode != 0:
        raise Failed("%s: dustline --headless --replay exited %d: %s" % (name, r.returncode, r.stderr.strip()))
    if not want or r.stdout != want:
        raise Failed("%s: the replay printed %r, the recording ended %r" % (name, r.stdout, want))
    if steps == 0:
        raise Failed("%s: every frame of the recording has the fixed clock's step: the window's frame times are not in it" % name)
    print("ok: %s: %s; replayed headless in %.1f s, exit 0, the same result: %s" %
          (name, frames.lstrip("# ").rstrip(":"), wall, want.splitlines()[0]))


def keyboard(wid):
    """The player's hands: the countdown, then throttle and steering, then C to finish."""
    time.sleep(4)
    xdotool("mousemove", "--window", wid, 640, 360)
    xdotool("keydown", "Up")
    time.sleep(2.5)
    xdotool("keydown", "Left")
    time.sleep(0.8)
    xdotool("keyup", "Left")
    xdotool("keydown", "Right")
    time.sleep(0.8)
    xdotool("keyup", "Right")
    xdotool("keyup", "Up")
    time.sleep(0.5)
    xdotool("key", "c")


def snap(wid, out, name):
    path = os.path.join(out, name + ".png")
    subprocess.run(["import", "-window", wid, path], timeout=30, check=True)
    return pictures.read_png(path)


def differs(a, b, rect):
    """The mean absolute difference of two pictures' luminance over a region, sampled every 4 pixels."""
    total = n = 0
    x0, y0, x1, y1 = rect
    for y in range(y0, y1, 4):
        ra, rb = a.rows[y], b.rows[y]
        for x in range(x0, x1, 4):
            i = x * 3
            total += abs(sum(ra[i:i + 3]) - sum(rb[i:i + 3])) / 3
            n += 1
    return total / n


def sanitized(game):
    """Whether the game is built with AddressSanitizer, whose checks slow every frame."""
    with open(game, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
        return m.find(b"__asan_init") >= 0


def watch_in_viewer(game, out, replay):
    """The viewer on the bot's race: pictures and the viewer's log lines checked step by step."""
    want, _, _ = recorded_result(game, replay, out, "viewer")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    err_path = os.path.join(out, "viewer_game.log")
    err = open(err_path, "w")
    proc = subprocess.Popen([game, "--replay", replay, "--window-size", "1280x720"], env=env,
                            stdout=subprocess.PIPE, stderr=err, text=True)

    def said(text, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            with open(err_path) as f:
                for line in f:
                    if text in line:
                        return line.strip()
            time.sleep(0.2)
        raise Failed("viewer: no log line with %r in %d s" % (text, timeout))

    try:
        wid = xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline replay", timeout=60).split()[0]
        time.sleep(3)
        a = snap(wid, out, "viewer_1_playing")
        time.sleep(1)
        b = snap(wid, out, "viewer_2_playing")
        scene = (0, 0, 1280, 640)
        band = pictures.Picture.mean(a, (0, 690, 1280, 720))
        full_flow.region_checks("viewer playing", b, [
            ("the picture moves while the ride plays", differs(a, b, scene) > 2, "%.1f" % differs(a, b, scene)),
            ("the status band is dark along the bottom", sum(band) / 3 < 90, "mean %d" % (sum(band) / 3)),
            ("the band holds its text", b.spread((0, 680, 640, 716)) > 20, "spread %.0f" % b.spread((0, 680, 640, 716))),
        ])
        xdotool("key", "--window", wid, "space")
        said("Replay: paused at")
        time.sleep(0.5)
        c = snap(wid, out, "viewer_3_paused")
        time.sleep(1)
        d = snap(wid, out, "viewer_4_paused")
        full_flow.region_checks("viewer paused", d, [
            ("the picture stands still while paused", differs(c, d, scene) < 0.5, "%.2f" % differs(c, d, scene)),
        ])
        xdotool("key", "--window", wid, "c")
        said("Replay: free camera")
        xdotool("key", "--window", wid, "bracketright")
        said("Replay: speed \u00d72")
        xdotool("key", "--window", wid, "Left")
        line = said("Replay: sought to")
        took = float(re.search(r"in ([0-9.]+) s", line).group(1))
        # The half second is the game's figure; a sanitizer's build rides some fifteen times slower
        # (0.5 to 0.6 s where the optimised game takes 0.03 to 0.04 s), so there it is only shown.
        if took >= 0.5 and not sanitized(game):
            raise Failed("viewer: seeking back took %.3f s (%s)" % (took, line))
        print("ok: viewer: %s" % line)
        time.sleep(0.5)
        e = snap(wid, out, "viewer_5_free_camera")
        full_flow.region_checks("viewer free camera", e, [
            ("the free camera's picture is not the paused chase camera's", differs(d, e, scene) > 2, "%.1f" % differs(d, e, scene)),
        ])
        xdotool("key", "--window", wid, "space")
        said("Replay ended: the result and the final pose match the recording", timeout=120)
        time.sleep(1)
        snap(wid, out, "viewer_6_ended")
        xdotool("key", "--window", wid, "Escape")
        printed, _ = proc.communicate(timeout=30)
        if proc.returncode != 0:
            raise Failed("viewer: exited %d after the ride matched" % proc.returncode)
        if printed != want:
            raise Failed("viewer: printed %r, the recording ended %r" % (printed, want))
        print("ok: viewer: played, paused, free camera, x2, sought back in %.3f s, ended as ridden, exit 0" % took)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        err.close()


def result_panel_buttons(wid, data, out):
    """On the complete panel: Save replay keeps the ride in kept/ and greys its button; Watch
    replay opens the viewer in a window of its own, which Escape closes, the game still up."""
    before = snap(wid, out, "panel_before")
    xdotool("mousemove", "--window", wid, 1110, 60)
    xdotool("click", "--window", wid, "1")
    end = time.time() + 10
    while not glob.glob(os.path.join(data, "replays", "kept", "race-level-1-*-saved.dlr")):
        if time.time() > end:
            raise Failed("result panel: Save replay kept nothing in replays/kept/")
        time.sleep(0.2)
    time.sleep(0.5)
    pic = snap(wid, out, "panel_saved")
    changed = differs(before, pic, (990, 34, 1230, 86))
    if changed < 3:
        raise Failed("result panel: the Save replay button looks as before saving (%.1f)" % changed)
    print("ok: result panel: Save replay kept %s" % os.path.basename(glob.glob(os.path.join(data, "replays", "kept", "*"))[0]))
    xdotool("mousemove", "--window", wid, 170, 60)
    xdotool("click", "--window", wid, "1")
    viewer = xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline replay", timeout=60).split()[0]
    time.sleep(3)
    vp = snap(viewer, out, "panel_watch_viewer")
    band = vp.mean((0, 690, 1280, 720))
    if not sum(band) / 3 < 90 or vp.spread((0, 0, 1280, 640)) < 20:
        raise Failed("result panel: the viewer opened by Watch replay shows no ride under its status band")
    xdotool("key", "--window", viewer, "Escape")
    end = time.time() + 20
    while subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Dustline replay"], stdout=subprocess.PIPE,
                         text=True, timeout=20).stdout.strip():
        if time.time() > end:
            raise Failed("result panel: the viewer did not close on Escape")
        time.sleep(0.3)
    print("ok: result panel: Watch replay opened the viewer beside the game, Escape closed it")


PAUSE_SECONDS = 7


def pause_midway(wid):
    """The bot rides race level 1; mid-race the player pauses for several seconds, then rides on."""
    time.sleep(12)
    xdotool("key", "--window", wid, "Escape")
    time.sleep(PAUSE_SECONDS)
    xdotool("key", "--window", wid, "Escape")


PANEL_BUTTONS = {}


def remember_panel_buttons(wid, data, out):
    """Where the game's complete panel has its buttons, from the window's UI report."""
    end = time.time() + 15
    while time.time() < end:
        found = {}
        with open(os.path.join(data, "log.txt"), errors="replace") as f:
            for line in f:
                m = re.search(r"UI report \d+: (\{.*\})$", line.strip())
                if m and '"HUD/CompletePanel/' in m.group(1):
                    c = json.loads(m.group(1))
                    if c["kind"] == "button":
                        found[c["label"]] = tuple(c["rect"])
        if len(found) >= 3:
            PANEL_BUTTONS.clear()
            PANEL_BUTTONS.update(found)
            return
        time.sleep(0.5)
    raise Failed("race_paused: the UI report lists no buttons of the complete panel")


def clock_seconds(text):
    m, s = text.split(":")
    return int(m) * 60 + float(s)


def recorded_times(game, out, name, replay):
    """The recording's whole length and the time between its pause and its resume, in seconds,
    summed from the frames of the ride written as a scenario script."""
    recorded_result(game, replay, out, name)
    total = paused = 0.0
    state = "riding"
    with open(os.path.join(out, name + ".dls")) as f:
        for line in f:
            line = line.strip()
            if line == 'click "HUD/BikeControls/PauseButton"' and state == "riding":
                state = "paused"
            elif line == 'click "HUD/PausedPanel/ResumeButton"' and state == "paused":
                state = "resumed"
            m = re.match(r"^hold (\d+)\b(?:.*\bdt ([0-9.e+-]+))?$", line)
            if m:
                t = int(m.group(1)) * (float(m.group(2)) if m.group(2) else 1.0 / 60)
                total += t
                if state == "paused":
                    paused += t
    if state != "resumed":
        raise Failed("%s: the recording holds no pause and resume (%s)" % (name, state))
    return total, paused


def text_pixel(p):
    return max(p) > 180


def white(p):
    return min(p) > 180


def watch_pauses_skipped(game, out, replay):
    """The viewer on a race that was paused mid-way: its clock and its playing time are the riding
    time alone, the game's buttons are not drawn on the result panel, and its status line stays
    one line in its band, at its longest (x0.25, free camera, paused) at 1280x720."""
    total, paused = recorded_times(game, out, "race_paused", replay)
    if paused < PAUSE_SECONDS - 1:
        raise Failed("race_paused: the recording is paused for only %.1f s" % paused)
    want, _, _ = recorded_result(game, replay, out, "race_paused")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", DUSTLINE_UI_REPORT="1")
    env.pop("SDL_VIDEODRIVER", None)
    err_path = os.path.join(out, "paused_viewer_game.log")
    err = open(err_path, "w")
    proc = subprocess.Popen([game, "--replay", replay, "--window-size", "1280x720"], env=env,
                            stdout=subprocess.PIPE, stderr=err, text=True)

    def said(pattern, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            with open(err_path, errors="replace") as f:
                for line in f:
                    m = re.search(pattern, line)
                    if m:
                        return m
            time.sleep(0.2)
        raise Failed("paused viewer: no log line matching %r in %d s" % (pattern, timeout))

    try:
        wid = xdotool("search", "--sync", "--onlyvisible", "--name", "Dustline replay", timeout=60).split()[0]
        shown = time.time()
        said("Replay ended: the result and the final pose match the recording", timeout=total + 60)
        wall = time.time() - shown
        # A viewer that knows nothing of standing still counts the whole recording as riding.
        with open(err_path, errors="replace") as f:
            m = re.search(r"Replay: (\d+:\d+\.\d) of riding in \d+ frames; (\d+:\d+\.\d) standing still", f.read())
        riding, still = (clock_seconds(m.group(1)), clock_seconds(m.group(2))) if m else (total, 0.0)
        print("  the recording: %.1f s, %.1f s of it paused; the viewer: %.1f s of riding, %.1f s standing still%s, played in %.1f s" %
              (total, paused, riding, still, "" if m else " (it logs no line of it)", wall))
        time.sleep(1.5)
        ended = snap(wid, out, "paused_viewer_1_ended")
        game_panel = pictures.read_png(os.path.join(out, "race_paused.png"))

        def colourful(p):
            return max(p) - min(p) > 60

        checks = [
            ("the viewer's clock counts the riding, not the pause", abs(riding - (total - paused)) < 0.3,
             "%.1f s, the ride %.1f s less %.1f s paused" % (riding, total, paused)),
            ("the pause is what stands still", abs(still - paused) < 0.3 and abs(riding + still - total) < 0.1,
             "%.1f s still of %.1f s paused" % (still, paused)),
            ("the ride plays in its riding time, the pause passing at once", total - paused - 2 < wall < total - paused / 2,
             "%.1f s for %.1f s of riding and %.1f s paused" % (wall, total - paused, paused)),
        ]
        for label, rect in sorted(PANEL_BUTTONS.items()):
            inside = ended.share(rect, colourful)
            in_game = game_panel.share(rect, colourful)
            checks.append(("no %s button on the panel in the viewer (the game's has one there)" % label,
                           inside < 0.05 and in_game > 0.5, "%.0f%% coloured, %.0f%% in the game" % (100 * inside, 100 * in_game)))
        with open(err_path, errors="replace") as f:
            report = [l for l in f if re.search(r"UI report \d+: ", l)]
        listed = [l.strip() for l in report if re.search(r"UI report \d+: \{", l)]
        checks.append(("the viewer's UI report lists no control of the game", report and not listed,
                       "%d report lines, %d controls%s" % (len(report), len(listed), (": " + listed[0][:120]) if listed else "")))
        # The longest status line: the slowest speed, the free camera, paused.
        for key, line in (("bracketleft", r"Replay: speed \S+0\.5"), ("bracketleft", r"Replay: speed \S+0\.25"),
                          ("c", "Replay: free camera"), ("space", "Replay: paused at")):
            xdotool("key", "--window", wid, key)
            said(line)
        time.sleep(1)
        longest = snap(wid, out, "paused_viewer_2_longest_status")
        # White text on the status line's side, from below the panel's lowest buttons' labels.
        band_top = 720 - 44
        rows = [y for y in range(650, 720) if any(white(p) for p in longest.pixels(0, y, 704, y + 1))]
        gap = longest.share((697, band_top, 712, 720), text_pixel)
        checks += [
            ("the status line's text is drawn", bool(rows) and longest.share((16, band_top, 400, 720), white) > 0.02,
             "rows %s" % ("%d to %d" % (rows[0], rows[-1]) if rows else "none")),
            ("the status line keeps to its band, on one line", bool(rows) and rows[0] >= band_top and rows[-1] - rows[0] <= 34,
             "text from row %s to %s, the band from %d" % (rows[0] if rows else "-", rows[-1] if rows else "-", band_top)),
            ("its two sides do not meet", gap == 0, "%.0f%% text between them" % (100 * gap)),
        ]
        full_flow.region_checks("paused viewer", longest, checks)
        xdotool("key", "--window", wid, "Escape")
        printed, _ = proc.communicate(timeout=30)
        if proc.returncode != 0 or printed != want:
            raise Failed("paused viewer: exited %d printing %r, the recording ended %r" % (proc.returncode, printed, want))
        print("ok: paused viewer: %.1f s of riding played in %.1f s, the %.1f s pause skipped, no game button, one status line" %
              (riding, wall, paused))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        err.close()


RIDES = [
    ("race_bot", ["--mode", "race", "--level", "1", "--autoplay"], None, result_panel_buttons),
    ("arena_bot", ["--mode", "arena", "--ground", "green", "--autoplay"], None, None),
    ("race_keys", ["--mode", "race", "--level", "1"], keyboard, None),
    ("race_paused", ["--mode", "race", "--level", "1", "--autoplay"], pause_midway, remember_panel_buttons),
]


def inner(game, out, only):
    failures = 0
    for name, args, hands, after in RIDES:
        if only and name not in only:
            continue
        data = None
        try:
            replay, data = ride_in_window(game, out, name, args, hands, after=after)
            shutil.copyfile(replay, os.path.join(out, name + ".dlr"))
            replay_headless(game, out, name, os.path.join(out, name + ".dlr"))
            if name == "race_bot":
                watch_in_viewer(game, out, os.path.join(out, name + ".dlr"))
            if name == "race_paused":
                watch_pauses_skipped(game, out, os.path.join(out, name + ".dlr"))
        except (Failed, full_flow.StepFailed, subprocess.SubprocessError, OSError) as e:
            print("FAILED: %s" % e)
            failures += 1
        finally:
            if data:
                shutil.rmtree(data, ignore_errors=True)
    return 1 if failures else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--ride", action="append", default=[], choices=[r[0] for r in RIDES], help="only this ride (repeatable)")
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    if a.inner:
        return inner(os.path.abspath(a.game), a.out, a.ride)
    extra = [x for r in a.ride for x in ("--ride", r)]
    return full_flow.under_xvfb(__file__, a, extra, cleared=(".png", ".log", ".dls", ".dlr"))


if __name__ == "__main__":
    sys.exit(main())
