#!/usr/bin/env python3
"""Other racing games run beside ours on this machine, the same way, and timed: never read.

Every game runs on Mesa's software renderer (LIBGL_ALWAYS_SOFTWARE=1), with null audio
(SDL_AUDIODRIVER=dummy, ALSOFT_DRIVERS=null, an ALSA null device) and a fresh HOME, so no
configuration of an earlier run leaks in. Rows:
  - a headless race as a multiple of real time: supertuxkart --no-graphics --profile-laps=2
    --numkarts=4 (from its own printed frame time and the last kart's race time, and from the wall
    clock), torcs -r with a race setup it ships, and ours (dustline --profile-race 1);
  - start to the first drawn picture and to a settled screen (its menu), under Xvfb, watched from
    outside: the first screenshot that is not blank, and the first after which the screen stayed
    the same for 1.5 s (a menu; ours settles on the splash's full-screen ad, which waits for the
    player, so for ours the first picture is the row that counts);
  - peak resident memory at that point (VmHWM of the game's processes).
bench/peers.sh installs the games first.
"""
import argparse
import hashlib
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def fresh_env(home, display=None):
    e = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DISPLAY"))}
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
    e.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
             XDG_CACHE_HOME=os.path.join(home, ".cache"), LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy",
             ALSOFT_DRIVERS="null")
    if display:
        e["DISPLAY"] = display
    return e


def stk_race(work, runs):
    out = []
    for i in range(runs):
        home = os.path.join(work, f"stk-race{i}")
        t0 = time.time()
        p = subprocess.run(["supertuxkart", "--no-graphics", "--profile-laps=2", "--numkarts=4"], capture_output=True,
                           text=True, env=fresh_env(home), timeout=900)
        wall = time.time() - t0
        text = p.stdout + p.stderr
        frames = re.search(r"Number of frames: (\d+) time ([0-9.]+)", text)
        last = re.search(r"profile: min [0-9.]+\s+max ([0-9.]+)", text)
        if frames and last:
            race = float(last.group(1))
            out.append((race / float(frames.group(2)), race / wall, int(frames.group(1)), race, float(frames.group(2)), wall))
    return out


def torcs_race(work):
    """torcs -r needs a race setup without a human driver; the ones it ships are tried as they are."""
    found = {}
    for name in ("quickrace", "practice"):
        setup = f"/usr/share/games/torcs/config/raceman/{name}.xml"
        if not os.path.exists(setup):
            continue
        home = os.path.join(work, f"torcs-{name}")
        t0 = time.time()
        p = subprocess.run(["torcs", "-r", setup], capture_output=True, text=True, env=fresh_env(home), timeout=900)
        wall = time.time() - t0
        text = p.stdout + p.stderr
        refused = "Human drivers not allowed" in text
        sims = [float(x) for x in re.findall(r"Sim Time:\s+([0-9.]+) \[s\]", text)]
        found[name] = {"refused": refused, "simulated": sims[-1] if sims else None, "wall": wall,
                       "says": next((l for l in text.splitlines() if "not allowed" in l), "")}
    return found


def ours_race(game, runs):
    out = []
    for _ in range(runs):
        p = subprocess.run([game, "--profile-race", "1"], capture_output=True, text=True, timeout=300)
        m = re.search(r"Real-time factor\s+([0-9.]+)x", p.stdout)
        sim = re.search(r"Simulated time\s+([0-9.]+)", p.stdout)
        if m:
            out.append((float(m.group(1)), float(sim.group(1)) if sim else None))
    return out


class Xvfb:
    def __enter__(self):
        for n in range(121, 160):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                break
        self.display = f":{n}"
        self.proc = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.05)
        time.sleep(0.3)
        return self

    def __exit__(self, *a):
        self.proc.terminate()
        self.proc.wait()


def screen(display):
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], capture_output=True,
                         env={**os.environ, "DISPLAY": display}).stdout
    # Blank: one colour throughout (black before anything is drawn).
    blank = len(raw) < 3 or raw.count(raw[:3]) * 3 == len(raw)
    return hashlib.md5(raw).hexdigest(), blank


def tree_hwm(pid):
    """The largest VmHWM among the process and its descendants, kB."""
    best, todo = 0, [pid]
    while todo:
        p = todo.pop()
        try:
            for line in open(f"/proc/{p}/status"):
                if line.startswith("VmHWM:"):
                    best = max(best, int(line.split()[1]))
            with open(f"/proc/{p}/task/{p}/children") as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return best


def to_menu(cmd, display, home, settle=1.5, limit=120, shot=None):
    """Seconds from launch to the first picture that is not blank and to a screen that stayed the
    same for `settle` seconds (about 60 ms a look); the peak resident kB then."""
    e = fresh_env(home, display)
    t0 = time.time()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=e, start_new_session=True)
    first = settled = None
    last_hash, last_change = None, None
    try:
        while time.time() - t0 < limit and p.poll() is None:
            now = time.time() - t0
            h, blank = screen(display)
            now = time.time() - t0
            if not blank and first is None:
                first = now
            if h != last_hash:
                last_hash, last_change = h, now
            elif first is not None and now - last_change >= settle:
                settled = last_change
                break
            time.sleep(0.02)
        peak = tree_hwm(p.pid)
        if shot:
            subprocess.run(["import", "-window", "root", shot], env=e)
    finally:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        p.wait()
    return {"first": first, "settled": settled, "peak_kb": peak}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--game", default=os.path.join(os.environ.get("DL_BUILD_DIR", os.path.join(ROOT, "build")), "dustline"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--shots", help="keep the settled screenshots in this folder")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="dl-peers-")
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)
    try:
        print(f"Machine: {os.cpu_count()} cores; software GL (Mesa llvmpipe); null audio; a fresh HOME per run\n")
        ours = ours_race(a.game, a.runs)
        our_rtf = statistics.median(r[0] for r in ours) if ours else None
        print("Headless race, multiple of real time")
        print(f"  dustline --profile-race 1 (race level 1, 5 AI riders): {our_rtf:.1f}x (median of {len(ours)})")
        stk = stk_race(work, a.runs) if shutil.which("supertuxkart") else []
        if stk:
            own = statistics.median(r[0] for r in stk)
            wall = statistics.median(r[1] for r in stk)
            r = stk[0]
            print(f"  supertuxkart --no-graphics --profile-laps=2 --numkarts=4: {own:.1f}x by its own timing "
                  f"({r[2]} frames in {r[4]:.3f} s, last kart home at {r[3]:.1f} s), {wall:.1f}x by the wall clock "
                  f"(start-up included); ours is {our_rtf / own:.1f} times its figure")
        else:
            print("  supertuxkart: did not run")
        if shutil.which("torcs"):
            for name, t in torcs_race(work).items():
                if t["refused"]:
                    print(f"  torcs -r {name}.xml (as shipped): refused: \"{t['says'].strip()}\" after {t['wall']:.2f} s")
                elif t["simulated"]:
                    print(f"  torcs -r {name}.xml (as shipped): {t['simulated'] / t['wall']:.1f}x by the wall clock "
                          f"({t['simulated']:.1f} s simulated in {t['wall']:.2f} s)")
        print("\nStart to the screen, under Xvfb (1280x800), seconds: first picture / screen settled (its menu; ours: the "
              "splash's ad); peak resident then")
        games = [("dustline", [a.game, "--data-dir", os.path.join(work, "dl-data")]),
                 ("trigger-rally", ["trigger-rally"]), ("supertuxkart", ["supertuxkart"]), ("torcs", ["torcs"])]
        with Xvfb() as x:
            for name, cmd in games:
                if not shutil.which(cmd[0]):
                    print(f"  {name}: not installed")
                    continue
                results = []
                for i in range(a.runs):
                    if name == "dustline":
                        shutil.rmtree(cmd[2], ignore_errors=True)
                    shot = os.path.join(a.shots, f"{name}.png") if a.shots and i == 0 else None
                    results.append(to_menu(cmd, x.display, os.path.join(work, f"{name}-home{i}"), shot=shot))
                def med(k):
                    v = [r[k] for r in results if r[k] is not None]
                    return f"{statistics.median(v):.2f}" if v else "-"
                peak = statistics.median(r["peak_kb"] for r in results) / 1024
                print(f"  {name:<14} {med('first'):>6} / {med('settled'):>6}   {peak:6.1f} MB"
                      f"   (median of {len(results)})")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
