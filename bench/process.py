#!/usr/bin/env python3
"""Whole-process measurements of the game, and the table of the figures we hold ourselves to.

Measures, with the built game:
  - a headless race (race level 1, its 5 AI riders, the autoplay bot) as a multiple of real time,
    its median frame, and its heap allocations a frame while the race is steady (--profile-race);
  - the same race against 50 AI riders;
  - start of the program to its first drawn frame (the splash) in a window under Xvfb, from the
    launch to the "First frame drawn at" line the window writes to the log;
  - the real work of loading the menu and the race scene (the engine's "Scene NAME built in X ms"
    line, and the profiler's own timing of the race scene load);
  - peak resident memory (the child's maximum resident set from wait4, or VmHWM while it runs) in
    the menu and in a race, in the window under Xvfb and headless;
  - a headless replay (--headless --replay) of race level 13 as a multiple of real time;
  - the window's frames per second on each mode's richest level (bench/render.sh), unless --no-render.
Google Benchmark results (JSON files in --gbench DIR, as bench/run.sh writes them) fill the rows of
the engine's hot paths. Prints one table: what, figure, target, pass or miss, and the command.
"""
import argparse
import glob
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
QUIET = {"SDL_AUDIODRIVER": "dummy", "LIBGL_ALWAYS_SOFTWARE": "1"}


def env(**extra):
    e = dict(os.environ)
    e.update(QUIET)
    e.update(extra)
    return e


def run_game(game, args, extra_env=None, timeout=600):
    """Runs the game; returns (status, stdout, stderr, peak resident kB, wall seconds)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        t0 = time.time()
        p = subprocess.Popen([game] + args, stdout=out, stderr=err, env=env(**(extra_env or {})))
        # Reaped here with wait4, for the child's own peak resident set.
        while True:
            pid, status, ru = os.wait4(p.pid, os.WNOHANG)
            if pid == p.pid:
                break
            if time.time() - t0 > timeout:
                p.kill()
            time.sleep(0.002)
        p.returncode = os.waitstatus_to_exitcode(status)
        wall = time.time() - t0
        out.seek(0)
        err.seek(0)
        return p.returncode, out.read().decode(errors="replace"), err.read().decode(errors="replace"), ru.ru_maxrss, wall


def figure(text, label, pattern=r"([-0-9.]+)"):
    m = re.search(re.escape(label) + r"\s+" + pattern, text)
    return float(m.group(1)) if m else None


def profile(game, args, runs):
    reports = []
    for _ in range(runs):
        status, out, err, rss, _ = run_game(game, ["--profile-race"] + args)
        if status not in (0, 1):
            raise SystemExit(f"dustline --profile-race {' '.join(args)} failed ({status}): {err}")
        reports.append(out)
    def med(label, pattern=r"([-0-9.]+)"):
        vals = [figure(r, label, pattern) for r in reports]
        vals = [v for v in vals if v is not None]
        return statistics.median(vals) if vals else None
    return {
        "rtf": med("Real-time factor"),
        "median": med("Frame time", r"median ([0-9.]+)"),
        "p95": med("Frame time", r"median [0-9.]+ \S+, p95 ([0-9.]+)"),
        "allocs": med("Heap allocations"),
        "load": med("Race scene load"),
        "peak": med("Peak resident"),
        "report": reports[0],
    }


def logged_ms(log_text, scene):
    m = re.findall(r"Scene " + re.escape(scene) + r" built in ([0-9.]+) ms", log_text)
    return [float(x) for x in m]


class Xvfb:
    def __init__(self):
        self.proc = None
        self.display = None

    def __enter__(self):
        if not shutil.which("Xvfb"):
            return self
        for n in range(91, 120):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                break
        self.proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                self.display = f":{n}"
                break
            time.sleep(0.05)
        time.sleep(0.2)
        return self

    def __exit__(self, *a):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


def window_menu_peak(game, display, data):
    """Peak resident megabytes of the game in its window from start-up to 3 s into the menu, the
    splash's full-screen ad closed as a player would (Escape once it may be closed)."""
    os.makedirs(data, exist_ok=True)
    log = os.path.join(data, "log.txt")
    p = subprocess.Popen([game, "--data-dir", data], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         env=env(DISPLAY=display))
    peak = None
    try:
        wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Dustline"], capture_output=True,
                             text=True, timeout=30, env=env(DISPLAY=display)).stdout.split()
        deadline = time.time() + 90
        while time.time() < deadline and p.poll() is None:
            text = open(log).read() if os.path.exists(log) else ""
            if "Scene MainMenu built in" in text:
                time.sleep(3)
                peak = proc_status_kb(p.pid, "VmHWM") / 1024
                break
            if "Showing" in text and wid:
                subprocess.run(["xdotool", "mousemove", "--window", wid[0], "640", "360"], env=env(DISPLAY=display))
                subprocess.run(["xdotool", "key", "Escape"], env=env(DISPLAY=display))
            time.sleep(0.5)
    finally:
        p.terminate()
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    return peak


def proc_status_kb(pid, key):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return 0


def race_prefs(game, data):
    """The menu's hand-over of race level 1, written into a data directory by a scenario."""
    script = os.path.join(data + "-race.dls")
    with open(script, "w") as f:
        f.write('prefs-set GameMode int 1\nprefs-set CurrentLvlIndex int 0\nprefs-set PlayerName text "Bench"\n')
    run_game(game, ["--headless", "--script", script, "--data-dir", data])
    os.remove(script)


def measure(game, runs, render, work):
    rows = {}
    race = profile(game, ["1"], runs)
    ai50 = profile(game, ["1", "--ai", "50"], max(1, runs // 2 + 1))
    soak = profile(game, ["1", "--races", "20"], 1)
    rows["rtf"] = (race["rtf"], f"dustline --profile-race 1 (median of {runs})")
    rows["frame"] = (race["median"], f"dustline --profile-race 1 (median of {runs})")
    rows["frame50"] = (ai50["median"], "dustline --profile-race 1 --ai 50")
    rows["allocs"] = (race["allocs"], "dustline --profile-race 1")
    rows["allocs_soak"] = (soak["allocs"], "dustline --profile-race 1 --races 20")
    rows["race_load"] = (race["load"], f"dustline --profile-race 1 (median of {runs})")
    rows["race_rss_headless"] = (race["peak"], "dustline --profile-race 1")

    # The menu: the real start-up from the splash, headless, to the menu.
    menu_ms, menu_rss_headless = [], []
    for i in range(runs):
        data = os.path.join(work, f"menu{i}")
        _, _, _, rss, _ = run_game(game, ["--headless", "--frames", "600", "--data-dir", data])
        with open(os.path.join(data, "log.txt")) as f:
            menu_ms += logged_ms(f.read(), "MainMenu")
        menu_rss_headless.append(rss / 1024)
    rows["menu_load"] = (statistics.median(menu_ms) if menu_ms else None,
                         f"dustline --headless --frames 600, \"Scene MainMenu built in\" (median of {runs})")
    rows["menu_rss_headless"] = (max(menu_rss_headless), "dustline --headless --frames 600")

    with Xvfb() as x:
        if x.display:
            shown = {"DISPLAY": x.display}
            starts = []
            for i in range(runs):
                data = os.path.join(work, f"start{i}")
                t0 = time.time()
                run_game(game, ["--frames", "3", "--data-dir", data], shown)
                with open(os.path.join(data, "log.txt")) as f:
                    m = re.search(r"First frame drawn at ([0-9.]+) s", f.read())
                if m:
                    starts.append((float(m.group(1)) - t0) * 1000)
            rows["start"] = (statistics.median(starts) if starts else None,
                             f"Xvfb; dustline --frames 3: launch to \"First frame drawn at\" (median of {runs})")
            rows["menu_rss"] = (window_menu_peak(game, x.display, os.path.join(work, "menuwin")),
                                "Xvfb; dustline: splash, its ad closed with Escape, 3 s of the menu; VmHWM")
            data = os.path.join(work, "racewin")
            race_prefs(game, data)
            _, _, _, rss, _ = run_game(game, ["--scene", "GamePlayOffRoad", "--autoplay", "--offline", "--frames", "1400",
                                              "--data-dir", data], shown)
            rows["race_rss"] = (rss / 1024, "Xvfb; dustline --scene GamePlayOffRoad --autoplay --frames 1400")

    rows["replay_rtf"] = replay_speed(game, runs, os.path.join(work, "replay"))

    if render:
        for mode, args in RENDER_LEVELS:
            out = subprocess.run([os.path.join(HERE, "render.sh")] + args, capture_output=True, text=True,
                                 env=env(DL_BUILD_DIR=os.path.dirname(game))).stdout
            for size, key in (("1280x720", "fps720"), ("640x360", "fps360")):
                m = re.search(size + r"\s+([0-9.]+) frames per second, [^(]*\(LP_NUM_THREADS=(\d+), (\d+) cores\)", out)
                if m:
                    rows[f"{key}_{mode}"] = (float(m.group(1)), f"bench/render.sh {' '.join(args)} (LP_NUM_THREADS={m.group(2)}, {m.group(3)} cores)")
    return rows, race["report"]


def replay_speed(game, runs, data):
    """A headless replay's speed: the level ridden by the bot headless (which records it), then
    `--headless --replay FILE` run again, its own count of the ride's game time against the work of
    riding it (start-up and the level's load left out, as --profile-race counts a race)."""
    level = REPLAY_LEVEL
    status, _, err, _, _ = run_game(game, ["--headless", "--autoplay", "--mode", "race", "--level", str(level), "--data-dir", data])
    files = sorted(glob.glob(os.path.join(data, "replays", "*.dlr")))
    if status != 0 or not files:
        print(f"the replay row: race level {level} was not recorded ({status}): {err.strip()}", file=sys.stderr)
        return (None, "")
    factors, seconds = [], 0.0
    for _ in range(runs):
        status, _, err, _, _ = run_game(game, ["--headless", "--replay", files[-1]])
        m = re.search(r"replayed \d+ frames, ([0-9.]+) s of game time in ([0-9.]+) s", err)
        if status != 0 or not m:
            print(f"the replay row: the replay of race level {level} ended {status}: {err.strip()}", file=sys.stderr)
            return (None, "")
        seconds = float(m.group(1))
        factors.append(seconds / max(float(m.group(2)), 1e-6))
    return (statistics.median(factors),
            f"dustline --headless --replay FILE of race level {level} ({seconds:.0f} s ridden; its own count, median of {runs})")


def gbench_rows(directory):
    rows = {}
    for f in glob.glob(os.path.join(directory or "", "*.json")):
        try:
            data = json.load(open(f))
        except (OSError, ValueError):
            continue
        for b in data.get("benchmarks", []):
            name = b["name"]
            us = b["real_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3, "s": 1e6}[b["time_unit"]]
            if name.startswith("BM_TweensUpdated"):
                rows["tweens"] = (us, name)
            elif name.startswith("BM_FlushedPreferenceWrites"):
                rows["prefs"] = (b.get("items_per_second", 1e6 / us), name)
            counters = {k: v for k, v in b.items() if k.endswith("per_frame") or k in ("bodies", "bytes_per_minute", "frames")}
            if name.startswith("BM_RecordingAFrame") and (name.endswith("_median") or b.get("run_type") == "iteration"):
                rows["record_frame"] = (us, name)
                rows["record_allocs"] = (b.get("allocs_per_frame"), name)
            elif name.startswith("BM_RecordedMinuteBotRide"):
                rows["minute_bot"] = (b.get("bytes_per_minute", 0) / 1000, name)
            elif name.startswith("BM_RecordedMinuteChangingControls"):
                rows["minute_changing"] = (b.get("bytes_per_minute", 0) / 1000, name)
            rows["gb:" + name] = (us, name, counters)
    return rows


# The level of each mode with the most scenery, drawn for the frame-rate rows.
RENDER_LEVELS = [
    ("race", ["--mode", "race", "--level", "13"]),
    ("stunt", ["--mode", "stunt", "--level", "10"]),
    ("challenge", ["--mode", "challenge", "--level", "7"]),
    ("arena", ["--mode", "arena", "--level", "2", "--ground", "snow"]),
]

# The level replayed for the replay row: the longest ride of the game.
REPLAY_LEVEL = 13

# The figures we hold ourselves to: key, what, unit, target, at least (True) or at most.
TARGETS = [
    ("rtf", "headless race (level 1, 5 AI riders), multiple of real time", "x", 500, True),
    ("frame", "headless race frame, median", "us", 50, False),
    ("frame50", "the same with 50 AI riders, median", "us", 500, False),
    ("allocs", "heap allocations a frame, steady race (one race)", "", 0, False),
    ("allocs_soak", "heap allocations a frame, steady race (20 races)", "", 0, False),
    ("start", "start to the first drawn frame (splash), Xvfb", "ms", 300, False),
    ("menu_load", "real work of loading the menu scene", "ms", 100, False),
    ("menu_rss", "peak resident memory in the menu (window, Xvfb)", "MB", 100, False),
    ("menu_rss_headless", "peak resident memory in the menu (headless)", "MB", 100, False),
    ("race_rss", "peak resident memory in a race (window, Xvfb)", "MB", 150, False),
    ("race_rss_headless", "peak resident memory in a race (headless)", "MB", 150, False),
    ("fps720_race", "race level 13 drawn at 1280x720, software GL, 8 threads", "fps", 60, True),
    ("fps360_race", "race level 13 drawn at 640x360, software GL, 8 threads", "fps", 120, True),
    ("fps720_stunt", "stunt level 10 drawn at 1280x720, software GL, 8 threads", "fps", 60, True),
    ("fps360_stunt", "stunt level 10 drawn at 640x360, software GL, 8 threads", "fps", 120, True),
    ("fps720_challenge", "challenge level 7 drawn at 1280x720, software GL, 8 threads", "fps", 60, True),
    ("fps360_challenge", "challenge level 7 drawn at 640x360, software GL, 8 threads", "fps", 120, True),
    ("fps720_arena", "arena level 2, snow drawn at 1280x720, software GL, 8 threads", "fps", 60, True),
    ("fps360_arena", "arena level 2, snow drawn at 640x360, software GL, 8 threads", "fps", 120, True),
    ("race_load", "real work of loading the race scene", "ms", 100, False),
    ("tweens", "1 000 running tweens updated", "us", 50, False),
    ("prefs", "flushed preference writes", "/s", 5000, True),
    ("record_frame", "recording a ride, the recorder's work a frame", "us", 1, False),
    ("record_allocs", "heap allocations a frame, recording a ride", "", 0, False),
    ("minute_bot", "a recorded minute, the bot riding race level 1", "kB", 100, False),
    ("minute_changing", "a recorded minute, every control changing every frame", "kB", 100, False),
    ("replay_rtf", f"headless replay of race level {REPLAY_LEVEL}, multiple of real time", "x", 500, True),
]


def fmt(v, unit):
    if v is None:
        return "not measured"
    if unit == "/s":
        return f"{v:,.0f} a second"
    if unit == "":
        return f"{v:.3f}"
    return f"{v:.1f} {unit}" if unit != "x" else f"{v:.1f}x"


def table(rows):
    out = []
    w = max(len(t[1]) for t in TARGETS)
    out.append(f"{'what':<{w}}  {'figure':>16}  {'target':>14}  {'':4}  command")
    for key, what, unit, target, least in TARGETS:
        v = rows.get(key)
        val = v[0] if v else None
        tgt = ("at least " if least else "at most ") + fmt(target, unit) if target else "0"
        if val is None:
            verdict = "-"
        else:
            verdict = "pass" if (val >= target if least else val <= target) else "miss"
        out.append(f"{what:<{w}}  {fmt(val, unit):>16}  {tgt:>14}  {verdict:4}  {v[1] if v else ''}")
    extra = [(k[3:], v) for k, v in rows.items() if k.startswith("gb:")]
    if extra:
        out.append("")
        out.append("Google Benchmark programs:")
        wn = max(len(n) for n, _ in extra)
        for n, v in sorted(extra):
            counters = ", ".join(f"{k}={c:.4g}" for k, c in v[2].items())
            out.append(f"  {n:<{wn}}  {v[0]:>10.2f} us  {counters}")
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--game", default=os.path.join(os.environ.get("DL_BUILD_DIR", os.path.join(ROOT, "build")), "dustline"))
    ap.add_argument("--gbench", help="folder of Google Benchmark JSON results")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--no-render", action="store_true", help="leave out bench/render.sh")
    ap.add_argument("--json", help="also write the figures here")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="dl-bench-")
    try:
        rows, report = measure(a.game, a.runs, not a.no_render, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    rows.update(gbench_rows(a.gbench))
    print(f"Machine: {os.cpu_count()} cores; {cpu_model()}")
    print(table(rows))
    print("\nOne profiled race (dustline --profile-race 1):\n" + report)
    if a.json:
        with open(a.json, "w") as f:
            json.dump({k: v[0] for k, v in rows.items()}, f, indent=1)


def cpu_model():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


if __name__ == "__main__":
    main()
