#!/usr/bin/env python3
"""Builds the main menu's backdrop: a scene of the game behind the menu's panels.

    tools/gen_menu_backdrop.py            writes assets/scenes/mainmenu_backdrop.json
    tools/gen_menu_backdrop.py --check    exits 1 when that file is out of date

The player's bike stands on a dirt pad at the right of the showroom camera's view (the camera and
the garage's light are the menu scene's own), a dirt track winds from the pad into the distance,
and grass, trees, a fence, flags, a tyre wall and a few spectators stand around it under the game's
sky, with hills on the skyline. The sky's sun stands where the garage's light shines from, at the
same strength, so the garage's bike looks as it always did. Everything placed comes from one seed,
so the same script always writes the same file.

The bikes are put together as the race puts a bike together: an object standing on the ground
with its body model 0.6 up (where the model's middle is). The garage shows no rider, so neither
does the stand.
"""
import argparse
import base64
import math
import os
import random
import struct
import sys

sys.dont_write_bytecode = True  # no cache files left in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jsonfmt  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "scenes", "mainmenu_backdrop.json")
SEED = 20261225

BIKES = 6
GROUND_Y = 0.15  # where the garage's bike has its wheels (its model's middle stands at 0.75)
STAND = (2.2, 5.6)  # on the right of the view, clear of the menu's middle column of buttons
STAND_YAW = -118.0  # side-on, nose towards the buttons, a little towards the camera
# The garage's light (the menu scene's ShowroomLight, pitched 50 down and turned -30) as a sun:
# at 50 degrees up the sun has the light's colour and strength, which the hour 14.24 gives.
SUN_HOUR, SUN_AZIMUTH = 14.24, 150.0

SIZE, RES, ARES, YMAX = 480.0, 97, 97, 14.0
LAYERS = ["Water", "Grass", "RockGrass", "Ground"]


def packed(numbers):
    return {"f32": base64.b64encode(struct.pack("<%df" % len(numbers), *numbers)).decode("ascii")}


def smoothstep(a, b, x):
    t = min(max((x - a) / (b - a), 0.0), 1.0)
    return t * t * (3 - 2 * t)


class Track:
    """The dirt line from the pad away from the camera: a gentle S towards the skyline."""

    def __init__(self, rng):
        self.phase = rng.uniform(0, math.tau)
        self.width = 5.0

    def x(self, z):
        return STAND[0] + 3.0 + 14.0 * math.sin(z / 38.0 + self.phase) - 14.0 * math.sin(STAND[1] / 38.0 + self.phase)

    def distance(self, x, z):
        if z < STAND[1] - 4:
            return 1e9
        return abs(x - self.x(z))


class Ground:
    def __init__(self, rng, track):
        self.track = track
        self.bumps = [(rng.uniform(-200, 200), rng.uniform(40, 220), rng.uniform(25, 60), rng.uniform(2, 7)) for _ in range(14)]

    def height(self, x, z):
        """Flat where the camera looks close by, rolling further out, rising towards the skyline."""
        r = math.hypot(x - STAND[0], z - STAND[1])
        h = 0.0
        for bx, bz, br, bh in self.bumps:
            d = math.hypot(x - bx, z - bz)
            h += bh * math.exp(-(d / br) ** 2)
        h *= smoothstep(18, 60, r)
        h += 10.0 * smoothstep(150, 235, r)
        if self.track.distance(x, z) < self.track.width + 4:
            h *= 0.4
        return min(h, YMAX)

    def paint(self, x, z):
        pad = math.hypot(x - STAND[0], z - STAND[1])
        if pad < 3.6 or self.track.distance(x, z) < self.track.width * 0.5:
            return [0.0, 0.0, 0.0, 1.0]
        if pad < 5.2 or self.track.distance(x, z) < self.track.width * 0.5 + 2:
            return [0.0, 0.5, 0.0, 0.5]  # worn edges
        rock = smoothstep(5.0, 8.0, self.height(x, z))
        return [0.0, 1.0 - rock, rock, 0.0]

    def terrain(self):
        half = SIZE / 2
        cx, cz = 0.0, half - 40.0  # the terrain reaches a little behind the camera and far ahead
        self.x0, self.z0 = cx - half, cz - half
        heights = []
        for k in range(RES):
            for i in range(RES):
                heights.append(round(self.height(self.x0 + i / (RES - 1) * SIZE, self.z0 + k / (RES - 1) * SIZE) / YMAX, 4))
        self.grid = heights
        alpha = []
        for k in range(ARES):
            for i in range(ARES):
                alpha += self.paint(self.x0 + i / (ARES - 1) * SIZE, self.z0 + k / (ARES - 1) * SIZE)
        data = {
            "size": [SIZE, YMAX, SIZE],
            "heightmapResolution": RES,
            "heights": packed(heights),
            "alphamapWidth": ARES,
            "alphamapHeight": ARES,
            "layers": [{"diffuseTexture": n, "tileSize": [10, 10]} for n in LAYERS],
            "alphamaps": packed([round(a, 3) for a in alpha]),
        }
        return {"name": "Ground", "position": [self.x0, GROUND_Y, self.z0], "components": [{"type": "Terrain", "fields": {"terrainData": data}}]}

    def sample(self, x, z):
        """The height the game sees: bilinear between the grid's samples."""
        cell = SIZE / (RES - 1)
        fx = min(max((x - self.x0) / cell, 0), RES - 1.001)
        fz = min(max((z - self.z0) / cell, 0), RES - 1.001)
        i, k = int(fx), int(fz)
        tx, tz = fx - i, fz - k
        g = self.grid
        a = g[k * RES + i] * (1 - tx) + g[k * RES + i + 1] * tx
        b = g[(k + 1) * RES + i] * (1 - tx) + g[(k + 1) * RES + i + 1] * tx
        return GROUND_Y + (a * (1 - tz) + b * tz) * YMAX


class Props:
    def __init__(self, ground):
        self.ground = ground
        self.kinds, self.materials, self.props = [], [], []

    def kind(self, model, material):
        key = (model, material)
        if key not in zip(self.kinds, self.materials):
            self.kinds.append(model)
            self.materials.append(material)
        return list(zip(self.kinds, self.materials)).index(key)

    def add(self, model, material, x, z, yaw=0.0, scale=1.0, sink=0.0):
        y = self.ground.sample(x, z) - sink
        self.props += [self.kind(model, material), round(x, 2), round(y, 3), round(z, 2), round(yaw % 360, 1), round(scale, 3)]


def dress(rng, ground, track):
    p = Props(ground)

    def clear(x, z, r):
        # Nothing tall stands close in the middle of the view, where the title is written over the sky.
        under_title = z < 60 and abs(x) < 0.5 * z + 4
        return not under_title and track.distance(x, z) > track.width + r and math.hypot(x - STAND[0], z - STAND[1]) > 9 + r

    # A fence and flags along the track's near stretch, a tyre wall at its bend.
    for z in range(14, 46, 5):
        # The far side only close by: further off its fence is seen end on, a row of dark blocks.
        for side in ((-1, 1) if z < 30 else (-1,)):
            x = track.x(z) + side * (track.width + 1.5)
            dx = track.x(z + 1) - track.x(z)
            p.add("fence", "FenceWood", x, z, math.degrees(math.atan2(-1.0, dx)), 1.0)
        if z % 15 == 4:
            p.add("flag", rng.choice(["FlagRed", "FlagYellow", "FlagBlue"]), track.x(z) - track.width - 2.6, z, rng.uniform(0, 360))
    for k in range(6):
        z = 40 + k * 1.6
        p.add("tyres", "TyreStripe", track.x(z) + track.width + 2.2, z, 90)
    # Spectators by the fence, where the bikes would pass.
    for k in range(7):
        z = 24 + k * 2.2
        p.add("spectator", rng.choice(["ShirtRed", "ShirtBlue", "ShirtYellow", "ShirtGreen", "ShirtWhite"]),
              track.x(z) - track.width - 3.2 - rng.uniform(0, 1.0), z, rng.uniform(60, 120))
    # Trees, bushes and rocks in the rough, thicker further out.
    placed = 0
    while placed < 110:
        x, z = rng.uniform(-140, 150), rng.uniform(10, 220)
        kind = rng.random()
        r = 2.0 if kind < 0.6 else 1.0
        if not clear(x, z, r):
            continue
        if kind < 0.35:
            p.add("tree", rng.choice(["Pine", "PineDark"]), x, z, rng.uniform(0, 360), rng.uniform(0.8, 1.4))
        elif kind < 0.6:
            p.add("tree_round", rng.choice(["Leaf", "LeafLight"]), x, z, rng.uniform(0, 360), rng.uniform(0.8, 1.3))
        elif kind < 0.85:
            p.add("bush", "Bush", x, z, rng.uniform(0, 360), rng.uniform(0.8, 1.6))
        else:
            p.add("rock", rng.choice(["Rock", "RockLight"]), x, z, rng.uniform(0, 360), rng.uniform(0.8, 2.2))
        placed += 1
    # Hills on the skyline, all round the far side.
    for k in range(12):
        a = math.radians(-80 + k * 160 / 11 + rng.uniform(-5, 5))
        d = rng.uniform(300, 360)
        x, z = math.sin(a) * d, 1.5 + math.cos(a) * d
        p.props += [p.kind("hill", rng.choice(["HillGreen", "HillDark"])), round(x, 2), -1.0, round(z, 2),
                    round(rng.uniform(0, 360), 1), round(rng.uniform(90, 150), 2)]
    return {"type": "Scenery", "fields": {"kinds": p.kinds, "materials": p.materials, "props": packed(p.props)}}


def bike(i):
    # As the race assembles a bike: the object on the ground, the body model 0.6 up.
    return {
        "id": "standBike%d" % i,
        "name": "Bike%d" % i,
        "active": i == 0,
        "children": [{"name": "Body", "position": [0.0, 0.6, 0.0], "components": [{"type": "Renderer", "fields": {"mesh": "bike", "sharedMaterials": ["Bike%d" % i]}}]}],
    }


def build():
    rng = random.Random(SEED)
    track = Track(rng)
    ground = Ground(rng, track)
    terrain = ground.terrain()
    scenery = dress(rng, ground, track)
    sky = {"type": "Sky", "fields": {"timeOfDay": SUN_HOUR, "sunAzimuth": SUN_AZIMUTH, "clouds": 0.0, "haze": 0.15, "visibility": 480}}
    stand = {
        "name": "BikeStand",
        "position": [STAND[0], round(ground.sample(*STAND), 3), STAND[1]],
        "euler": [0, STAND_YAW, 0],
        "components": [{"type": "MenuBikeStand", "fields": {"bikes": [{"ref": "standBike%d" % i} for i in range(BIKES)],
                                                            "hiddenWhile": [{"ref": "garage"}]}}],
        "children": [bike(i) for i in range(BIKES)],
    }
    return {"name": "MenuBackdrop", "components": [sky, scenery], "children": [terrain, stand]}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="exit 1 when the file is out of date")
    a = ap.parse_args()
    text = jsonfmt.dumps(build()) + "\n"
    if a.check:
        with open(OUT, encoding="utf-8") as f:
            same = f.read() == text
        print("%s is %s" % (os.path.relpath(OUT, ROOT), "up to date" if same else "out of date: run tools/gen_menu_backdrop.py"))
        return 0 if same else 1
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    print("wrote %s" % os.path.relpath(OUT, ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
