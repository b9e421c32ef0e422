#!/usr/bin/env python3
"""Sets each stunt level's time allowance from the autoplay bot's riding time.

    tools/measure_stunt_allowances.py [BUILD_DIR]     (default: build)

Rides every stunt level with the bot on all six bikes (the content test's rides, with
DL_ALL_BIKES=1), takes the slowest of the six times as the level's time and gives the level that
time plus a margin that shrinks along the list: +60% on the first level down to +15% on the last,
rounded up to a whole second. The allowances go into assets/race/catalogue.json ("allowance", and
"botTime" for the record) and the scene file is rebuilt with tools/gen_race_scene.py.

Run it again after changing a stunt track, the bikes or the bot, then the content test, which
fails when a level allows less than the bot needs.
"""
import json
import math
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CATALOGUE = os.path.join(ROOT, "assets", "race", "catalogue.json")
FIRST_MARGIN, LAST_MARGIN = 0.60, 0.15


def ride_times(build):
    test = os.path.join(build, "tests", "test_content")
    env = dict(os.environ, DL_ALL_BIKES="1")
    run = subprocess.run([test, "--gtest_filter=EveryLevel/AutoplayLevelTest.*Stunt*"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    times = {}
    for level, seconds in re.findall(r"^riding time Stunt(\d+)Bike\d+ ([0-9.]+) s$", run.stdout, re.M):
        times.setdefault(int(level) - 1, []).append(float(seconds))
    return times


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    times = ride_times(build)
    with open(CATALOGUE, encoding="utf-8") as f:
        text = f.read()
    stunts = json.loads(text)["stunt"]
    if sorted(times) != list(range(len(stunts))) or any(len(v) != 6 for v in times.values()):
        sys.exit("not every stunt level was ridden on all six bikes: %s" % {k + 1: len(v) for k, v in times.items()})
    for i, lv in enumerate(stunts):
        slowest = max(times[i])
        margin = FIRST_MARGIN + (LAST_MARGIN - FIRST_MARGIN) * i / max(len(stunts) - 1, 1)
        allowance = math.ceil(slowest * (1 + margin))
        # Each level is one line of the catalogue: its figures are replaced where they stand.
        line = re.compile(r'(\{"seed": %d,[^\n]*?"allowance": )[0-9.]+(, "botTime": [0-9.]+)?' % lv["seed"])
        text, n = line.subn(lambda m: '%s%d, "botTime": %.2f' % (m.group(1), allowance, slowest), text)
        if n != 1:
            sys.exit("stunt level %d: its line in the catalogue was not found" % (i + 1))
        print("stunt level %2d: bot %6.2f s, +%2.0f%% -> %3d s" % (i + 1, slowest, margin * 100, allowance))
    json.loads(text)
    with open(CATALOGUE, "w", encoding="utf-8") as f:
        f.write(text)
    return subprocess.call([sys.executable, os.path.join(ROOT, "tools", "gen_race_scene.py")])


if __name__ == "__main__":
    sys.exit(main())
