#!/usr/bin/env python3
"""Builds the race scene's data file from the catalogue.

    tools/gen_race_scene.py            writes assets/scenes/race.json and its numbers, race.f32
    tools/gen_race_scene.py --check    exits 1 when either is out of date

Inputs, both in assets/race/: race_base.json (the hand-laid HUD, panels, cameras and the race
controller's wiring) and catalogue.json (bikes, AI riders and the levels of each mode). Everything
the catalogue leaves open (the winding of a track, where ponds and mud lie, the swell of the ground)
comes from the level's seed, so the same inputs always give the same file. Adding a level is adding
an entry to the catalogue and running this script.

Each race level carries a ground of its own, sized to its track: a line laid from the level's seed
that turns both ways without coming back near itself, over hills, with jumps on its long straights
and one feature (a ford, a canyon, a forest, a village). Stunt and challenge levels are laid the
same way: a stunt line's straights carry its kickers, gaps, bumps, beams and see-saws, each with
fences closing in from the valley's walls to its corners so the way to the finish goes over it, a
challenge line is the tightest, over steeper ground, with its twist (night, mud, rain, the lion). Each
heightfield is shaped so a track bed is level across and rolls gently along, with hills and ponds
beside it, and the alphamap is painted "Ground" on the track, worn verges, "Grass" or "RockGrass"
in the rough and "Water" in the ponds and fords. Every level carries its "PlayerLine", the racing
line the autoplay bot rides.

Every level also stands in a valley of its own: walls the bike cannot pass on both sides and at
both ends (on the race ground the ground banks up behind them), fences along them and a treeline on the bank,
bushes, rocks and trees in the rough, flags, people and tyre walls by the track, hills on the
skyline, and a sky with its time of day. All of it comes from a generator seeded apart from the
level's own, so the track, its lines and its timing stay as the level's seed made them, and no
prop stands on the track or a rider's path. The arena's surroundings come in three sets, one for
each ground the menu offers, shown by the renderer while that ground is chosen.
"""
import argparse
import copy
import json
import math
import os
import random
import struct
import sys

sys.dont_write_bytecode = True  # no cache files left in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import arena_courses  # noqa: E402
import jsonfmt  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RACE = os.path.join(ROOT, "assets", "race")
OUT = os.path.join(ROOT, "assets", "scenes", "race.json")
# The long number lists (terrain heights and paint, prop placements), as little-endian 32-bit
# floats in a file beside the scene: most of the scene's bytes, read without parsing.
PACKED_NAME = "race.f32"
PACKED_OUT = os.path.join(ROOT, "assets", "scenes", PACKED_NAME)
PACKED = bytearray()

AI_SLOTS = 5
LANES = [-10.5, -7.0, -3.5, 3.5, 7.0]  # the player starts in the middle, between them
LAYERS = ["Water", "Grass", "RockGrass", "Ground"]


def r3(v):
    return [round(float(x), 4) for x in v]


def yaw_quat(deg):
    h = math.radians(deg) / 2
    return [0.0, round(math.sin(h), 6), 0.0, round(math.cos(h), 6)]


def ref(i, component=None):
    r = {"ref": i}
    if component:
        r["component"] = component
    return r


def comp(type_, fields=None, enabled=None, id_=None):
    c = {"type": type_}
    if id_:
        c["id"] = id_
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = fields
    return c


def obj(name, id_=None, pos=None, euler=None, tag=None, active=None, components=None, children=None, scale=None):
    o = {}
    if id_:
        o["id"] = id_
    o["name"] = name
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = r3(pos)
    if euler is not None:
        o["euler"] = r3(euler)
    if scale is not None:
        o["scale"] = r3(scale)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def trigger(name, tag, pos, size, yaw=0.0, id_=None, extra=None, children=None, active=None):
    comps = [comp("BoxCollider", {"isTrigger": True, "size": r3(size)})]
    if extra:
        comps += extra
    return obj(name, id_, pos, [0, yaw, 0], tag=tag, components=comps, children=children, active=active)


def solid_box(name, pos, size, euler=(0, 0, 0), material="Rock", extra=()):
    """A solid box of `size`, drawn at that size: the renderer's box is a unit cube, so its look
    is a child stretched to the collider's size."""
    return obj(name, pos=pos, euler=euler, components=[comp("BoxCollider", {"size": r3(size)})] + list(extra), children=[
        obj("Look", scale=size, components=[comp("Renderer", {"mesh": "box", "sharedMaterials": [material]})])])


def particles(name, look, active=None, play=False, rate=10.0, burst=0, loop=True, id_=None, pos=None):
    return obj(name, id_, pos=pos, active=active, components=[comp("ParticleSystem", {
        "playOnAwake": play, "looping": loop, "rateOverTime": rate, "burstCount": burst, "look": look})])


# ---- ground ------------------------------------------------------------------------------------

def smoothstep(a, b, x):
    t = min(max((x - a) / (b - a), 0.0), 1.0)
    return t * t * (3 - 2 * t)


class Ground:
    """A heightfield being shaped (heights in units) and painted (layer weights), then written as
    a terrain's data. `origin` is its corner."""

    def __init__(self, rng, size, res, ares, ymax, hills, rim=0.0):
        self.size, self.res, self.ares, self.ymax = size, res, ares, ymax
        self.half = size / 2
        self.rng = rng
        self.waves = [(rng.uniform(0.008, 0.02), rng.uniform(0.008, 0.02), rng.uniform(0, math.tau), rng.uniform(0, math.tau))
                      for _ in range(3)]
        self.hills = hills
        self.rim = rim
        self.tracks = []
        self.ponds = []  # (x, z, radius, depth)
        self.bed_follow = 0.5  # how much of the ground's rise and fall a track bed keeps
        # The ground rises into a bank this far from every track: the edge of a level's valley.
        self.berm_from = None
        self.berm = 0.0

    def base(self, x, z):
        h = 2.0
        for (fx, fz, px, pz) in self.waves:
            h += self.hills / 3 * (1 + math.sin(x * fx + px) * math.cos(z * fz + pz))
        edge = max(abs(x), abs(z))
        if edge > self.half - 40:
            h += self.rim * (edge - (self.half - 40)) / 40
        return h

    def bed(self, track, z):
        # The bed follows the ground smoothly, level over the first and last stretch so riders
        # stand still at the start.
        zc = min(max(z, track.z0 + 15), track.z1 + 20)
        swell = track.swell * (1 - math.cos((zc - track.z0 - 15) * track.swell_k))
        return 2.0 + self.bed_follow * (self.base(*track.at(zc)) - 2.0) + swell

    def nearest(self, x, z):
        best, bt, bs = 1e9, None, 0.0
        for t in self.tracks:
            if not t.near(x, z):
                continue
            d, s = t.locate(x, z)
            if d < best:
                best, bt, bs = d, t, s
        return best, bt, bs

    def height(self, x, z):
        h = self.base(x, z)
        d, t, s = self.nearest(x, z)
        if t is not None:
            w = smoothstep(t.width + 2, t.width + 14, d)
            h = self.bed(t, s) * (1 - w) + h * w
            if self.berm_from is not None:
                h += self.berm * smoothstep(self.berm_from, self.berm_from + 18, d)
        for (px, pz, pr, depth) in self.ponds:
            dd = math.hypot(x - px, z - pz)
            if dd < pr + 4:
                h -= depth * (1 - smoothstep(pr - 2, pr + 4, dd))
        return max(h, 0.0)

    def build(self):
        self.grid = []
        for k in range(self.res):
            for i in range(self.res):
                x = i / (self.res - 1) * self.size - self.half
                z = k / (self.res - 1) * self.size - self.half
                self.grid.append(self.height(x, z))

    def sample(self, x, z):
        """The height the game will see: bilinear between the grid's samples."""
        cell = self.size / (self.res - 1)
        fx = min(max((x + self.half) / cell, 0), self.res - 1.001)
        fz = min(max((z + self.half) / cell, 0), self.res - 1.001)
        i, k = int(fx), int(fz)
        tx, tz = fx - i, fz - k
        g = self.grid
        r = self.res
        a = g[k * r + i] * (1 - tx) + g[k * r + i + 1] * tx
        b = g[(k + 1) * r + i] * (1 - tx) + g[(k + 1) * r + i + 1] * tx
        return a * (1 - tz) + b * tz

    def paint(self, x, z):
        for (px, pz, pr, _) in self.ponds:
            if math.hypot(x - px, z - pz) < pr:
                return [1.0, 0.0, 0.0, 0.0]
        d, t, _ = self.nearest(x, z)
        if t is not None and d < t.width - 1:
            return [0.0, 0.0, 0.0, 1.0]
        rock = 1.0 if self.base(x, z) > 2.0 + self.hills * 1.1 else 0.0
        if t is not None and d < t.width + 3:
            # The verge: worn ground into grass.
            return [0.0, 0.5 * (1 - rock), 0.5 * rock, 0.5]
        return [0.0, 1.0 - rock, rock, 0.0]

    def terrain(self, id_, name):
        self.build()
        alpha = []
        for k in range(self.ares):
            for i in range(self.ares):
                x = i / (self.ares - 1) * self.size - self.half
                z = k / (self.ares - 1) * self.size - self.half
                alpha += self.paint(x, z)
        return self.terrain_object(id_, name, alpha)

    def terrain_object(self, id_, name, alpha):
        data = {
            "size": [self.size, self.ymax, self.size],
            "heightmapResolution": self.res,
            "heights": packed([round(h / self.ymax, 4) for h in self.grid]),
            "alphamapWidth": self.ares,
            "alphamapHeight": self.ares,
            "layers": [{"diffuseTexture": n, "tileSize": [10, 10]} for n in LAYERS],
            "alphamaps": packed([round(a, 3) for a in alpha]),
        }
        return obj(name, id_, pos=[-self.half, 0, -self.half],
                   components=[comp("Terrain", {"terrainData": data})])


class PathTrack:
    """A track laid as a line of its own that turns either way, sampled every STEP units of its
    length from the lead-in behind the start to the run-out past the finish. Its distances along
    the line are its coordinate along it: z0 is the start, z1 the finish."""

    STEP = 2.0

    def __init__(self, rng, pts, z0, z1, width, straights):
        self.pts = pts
        self.z0, self.z1 = z0, z1
        self.width = width
        self.straights = straights  # (from, to) distances of the straight pieces past the start
        self.total = (len(pts) - 1) * self.STEP
        self.swell = rng.uniform(0.6, 1.4)
        self.swell_k = math.tau / rng.uniform(110, 160)
        self.features = []  # (kind, from, to) stretches of the track with a character of their own
        xs = [p[0] for p in pts]
        zs = [p[1] for p in pts]
        self.box = (min(xs), max(xs), min(zs), max(zs))
        self.cell = 12.0
        self.grid = {}
        for i, (x, z) in enumerate(pts):
            self.grid.setdefault((int(math.floor(x / self.cell)), int(math.floor(z / self.cell))), []).append(i)

    def at(self, s):
        f = min(max(s, 0.0), self.total) / self.STEP
        i = min(int(f), len(self.pts) - 2)
        t = f - i
        a, b = self.pts[i], self.pts[i + 1]
        return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)

    def heading(self, s):
        a, b = self.at(s - 1.0), self.at(s + 1.0)
        if s - 1.0 < 0:
            a, b = self.at(0), self.at(2.0)
        elif s + 1.0 > self.total:
            a, b = self.at(self.total - 2.0), self.at(self.total)
        return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))

    def bend(self, s):
        d = self.heading(s + 3) - self.heading(s - 3)
        return math.radians((d + 180) % 360 - 180)

    def advance(self, s, dist):
        return s + dist

    def near(self, x, z):
        b = self.box
        return b[0] - 60 <= x <= b[1] + 60 and b[2] - 60 <= z <= b[3] + 60

    def locate(self, x, z, reach=48.0):
        """The distance from (x, z) to the nearest place on the line and how far along it that
        place lies; beyond `reach` only that it is at least so far."""
        c = self.cell
        n = int(math.ceil(reach / c))
        ci, ck = int(math.floor(x / c)), int(math.floor(z / c))
        best, bi = reach * reach, -1
        for k in range(ck - n, ck + n + 1):
            for i in range(ci - n, ci + n + 1):
                for j in self.grid.get((i, k), ()):
                    p = self.pts[j]
                    d = (p[0] - x) ** 2 + (p[1] - z) ** 2
                    if d < best:
                        best, bi = d, j
        if bi < 0:
            return reach, 0.0
        # Onto the segment either side of the nearest sample.
        best_d, best_s = math.sqrt(best), bi * self.STEP
        for j in (bi - 1, bi):
            if 0 <= j < len(self.pts) - 1:
                a, b = self.pts[j], self.pts[j + 1]
                dx, dz = b[0] - a[0], b[1] - a[1]
                t = min(max(((x - a[0]) * dx + (z - a[1]) * dz) / (dx * dx + dz * dz), 0.0), 1.0)
                d = math.hypot(a[0] + dx * t - x, a[1] + dz * t - z)
                if d < best_d:
                    best_d, best_s = d, (j + t) * self.STEP
        return best_d, best_s

    def lateral(self, x, z):
        return self.locate(x, z)[0]

    def points(self, step, z_from=None, z_to=None):
        z_from = self.z0 if z_from is None else z_from
        z_to = self.z1 if z_to is None else z_to
        n = max(1, int(round((z_to - z_from) / step)))
        return [self.at(z_from + k * (z_to - z_from) / n) for k in range(n + 1)]

    def feature_at(self, s):
        for kind, a, b in self.features:
            if a <= s <= b:
                return kind, min(s - a, b - s)
        return None, 0.0

    def wall_pieces(self, lateral, z_from, z_to):
        """The wall `lateral` units beside the line as few straight pieces as keep within two units
        of it: one piece along a straight, short ones round a tight bend."""
        s = z_from
        pts = []
        while s < z_to:
            pts.append(offset(self.at(s), self.heading(s), lateral))
            s += self.STEP
        pts.append(offset(self.at(z_to), self.heading(z_to), lateral))
        pieces, a = [], 0
        while a < len(pts) - 1:
            b = a + 1
            while b + 1 < len(pts) and (b + 1 - a) * self.STEP < 240:
                p, q = pts[a], pts[b + 1]
                L = math.hypot(q[0] - p[0], q[1] - p[1])
                if L < 1e-6:
                    break
                dev = max(abs((m[0] - p[0]) * (q[1] - p[1]) - (m[1] - p[1]) * (q[0] - p[0])) / L for m in pts[a + 1:b + 1])
                if dev > 2.0:
                    break
                b += 1
            pieces.append((pts[a], pts[b]))
            a = b
        return pieces


def simplify(pts, tolerance, longest):
    """The fewest of `pts` that keep the line within `tolerance` of them, none more than
    `longest` apart."""
    out, a = [pts[0]], 0
    while a < len(pts) - 1:
        b = a + 1
        while b + 1 < len(pts):
            p, q = pts[a], pts[b + 1]
            L = math.hypot(q[0] - p[0], q[1] - p[1])
            if L > longest or max(abs((m[0] - p[0]) * (q[1] - p[1]) - (m[1] - p[1]) * (q[0] - p[0])) / L
                                  for m in pts[a + 1:b + 1]) > tolerance:
                break
            b += 1
        out.append(pts[b])
        a = b
    return out


def lay_path(rng, length, lead, runout, clear, half, rmin, rmax, smax, arc_max, ahead=40.0, needs=()):
    """A line that winds through a square of side 2*half without coming within `clear` of itself
    (so two stretches of track never share a valley): a straight lead-in, then straights and
    arcs, mostly turning the other way from the last, to `length` past the lead-in plus the run-out.
    The line runs straight for `ahead` units past the start; `needs` are straights it must hold,
    in order, each after a bend. Returns the points every PathTrack.STEP units and the straight stretches."""
    step = PathTrack.STEP
    skip = int(1.8 * clear / step)  # samples this close along the line are not compared
    total = lead + length + runout
    edge = half - 40
    for attempt in range(60):
        a0 = rng.uniform(0, 360)
        x = -math.sin(math.radians(a0)) * edge * 0.7
        z = -math.cos(math.radians(a0)) * edge * 0.7
        h = math.radians(a0 + rng.uniform(-30, 30))  # heading into the square
        pts = [(x, z)]
        grid = {}
        straights = []
        last_turn = rng.choice([-1, 1])

        def fits(cand):
            base = len(pts)
            for k, (px, pz) in enumerate(cand):
                if abs(px) > edge or abs(pz) > edge:
                    return False
                gi, gk = int(math.floor(px / clear)), int(math.floor(pz / clear))
                for dk in (-1, 0, 1):
                    for di in (-1, 0, 1):
                        for j in grid.get((gi + di, gk + dk), ()):
                            if base + k - j > skip:
                                q = pts[j]
                                if (q[0] - px) ** 2 + (q[1] - pz) ** 2 < clear * clear:
                                    return False
            return True

        def walk(kind, dist, radius, sign):
            cx, cz, hh = pts[-1][0], pts[-1][1], h
            out = []
            for _ in range(int(round(dist / step))):
                if kind == "arc":
                    hh += sign * step / radius
                cx += math.sin(hh) * step
                cz += math.cos(hh) * step
                out.append((cx, cz))
            return out, hh

        def commit(cand):
            for p in cand:
                pts.append(p)
                j = len(pts) - 1
                # Points enter the grid only once they are far enough back to be compared.
                grid.setdefault((int(math.floor(p[0] / clear)), int(math.floor(p[1] / clear))), []).append(j)

        # The lead-in runs on past the start, so the grid and the first waypoints lie straight ahead.
        cand, h = walk("straight", lead + ahead, 0, 0)
        if not fits(cand):
            continue
        commit(cand)
        fails = 0
        after_arc = False
        wanted = list(needs)
        while (len(pts) - 1) * step < total and fails < 40:
            left = total - (len(pts) - 1) * step
            # A straight it must hold comes after a bend, sooner or later, so the lines it makes differ.
            if wanted and after_arc and wanted[0] <= left - runout - 30 and (rng.random() < 0.75 or sum(wanted) > left - runout - 150):
                cand, hh = walk("straight", wanted[0], 0, 0)
                kind = "need"
            # Mostly a straight between two bends, so a rider comes out of one before the next.
            elif rng.random() < (0.8 if after_arc else 0.3):
                dist = min(rng.uniform(15, smax), left)
                cand, hh = walk("straight", dist, 0, 0)
                kind = "straight"
            else:
                radius = rng.uniform(rmin, rmax)
                sign = -last_turn if rng.random() < 0.7 else last_turn
                # Short of length for the straights it must still hold: a shorter bend.
                tight = wanted and sum(wanted) > left - runout - 60 * len(wanted) - 60
                ang = math.radians(rng.uniform(35, 55 if tight else arc_max))
                cand, hh = walk("arc", min(ang * radius, left), radius, sign)
                kind = "arc"
            if cand and fits(cand):
                if kind == "need":
                    wanted.pop(0)
                    kind = "straight"
                if kind == "straight":
                    s0 = (len(pts) - 1) * step
                    if straights and abs(straights[-1][1] - s0) < 1e-6:
                        straights[-1] = (straights[-1][0], s0 + len(cand) * step)
                    else:
                        straights.append((s0, s0 + len(cand) * step))
                else:
                    last_turn = sign
                after_arc = kind == "arc"
                commit(cand)
                h = hh
                fails = 0
            else:
                fails += 1
        if (len(pts) - 1) * step >= total:
            return pts, straights
    return None



def centred(pts, wall):
    """A laid line moved so the middle of its extent is the ground's centre, and the half-size of
    the ground cut to it: its extent, the valley's walls `wall` out, and rough ground beyond."""
    xs, zs = [p[0] for p in pts], [p[1] for p in pts]
    mx, mz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    extent = max(max(xs) - min(xs), max(zs) - min(zs)) / 2 + wall + 26
    return [(x - mx, z - mz) for x, z in pts], extent


class PathGround(Ground):
    """The ground of one level whose track is a PathTrack: its heights and paint come from the
    distance to the line, found once for every sample of the grid by walking out from the line."""

    def __init__(self, rng, track, size, cell, paint_cell, ymax, hills):
        res = 2 * int(size / cell / 2) + 1
        super().__init__(rng, size, res, 2 * int(size / paint_cell / 2) + 1, ymax, hills, rim=8)
        self.tracks = [track]
        self.track = track
        self.fords = []  # (x, z, yaw, half-length): a shallow crossing of water across the track

    def field(self, n, reach):
        """For each sample of an n×n grid over the ground: the distance to the line (at most
        `reach`) and how far along the line its nearest place lies."""
        cell = self.size / (n - 1)
        d2 = [reach * reach] * (n * n)
        along = [0.0] * (n * n)
        t = self.track
        rc = int(reach / cell) + 1
        s = 0.0
        while s <= t.total:
            px, pz = t.at(s)
            ci, ck = int(round((px + self.half) / cell)), int(round((pz + self.half) / cell))
            for k in range(max(0, ck - rc), min(n, ck + rc + 1)):
                dz = k * cell - self.half - pz
                dz2 = dz * dz
                row = k * n
                for i in range(max(0, ci - rc), min(n, ci + rc + 1)):
                    dx = i * cell - self.half - px
                    dd = dx * dx + dz2
                    if dd < d2[row + i]:
                        d2[row + i] = dd
                        along[row + i] = s
            s += 3.0
        return [math.sqrt(v) for v in d2], along

    def ford_at(self, x, z):
        best = 1e9
        for (fx, fz, yaw, hl) in self.fords:
            h = math.radians(yaw)
            ux, uz = math.sin(h), math.cos(h)
            a = (x - fx) * ux + (z - fz) * uz
            if abs(a) <= hl:
                best = min(best, abs(-(x - fx) * uz + (z - fz) * ux))
        return best

    def height_with(self, x, z, d, s):
        t = self.track
        h = self.base(x, z)
        w = smoothstep(t.width + 2, t.width + 14, d)
        h = self.bed(t, s) * (1 - w) + h * w
        h += self.berm * smoothstep(self.berm_from, self.berm_from + 18, d)
        kind, into = t.feature_at(s)
        if kind == "canyon":
            # Rock walls close either side, rising off the verge, and dropping again behind.
            rise = min(1.0, into / 25.0)
            h += 9.0 * rise * smoothstep(t.width + 1, t.width + 6, d) * (1 - smoothstep(t.width + 13, t.width + 18, d))
        df = self.ford_at(x, z)
        if df < 7:
            h -= 0.45 * (1 - smoothstep(2.5, 7, df))
        for (px, pz, pr, depth) in self.ponds:
            dd = math.hypot(x - px, z - pz)
            if dd < pr + 4:
                h -= depth * (1 - smoothstep(pr - 2, pr + 4, dd))
        return max(h, 0.0)

    def paint_with(self, x, z, d, s):
        t = self.track
        for (px, pz, pr, _) in self.ponds:
            # Wider than the water by a muddy rim, so a small pond still shows on the paint's grid.
            if math.hypot(x - px, z - pz) < pr + 2.0:
                return [1.0, 0.0, 0.0, 0.0]
        if self.ford_at(x, z) < 3.5:
            return [1.0, 0.0, 0.0, 0.0]
        if d < t.width - 1:
            return [0.0, 0.0, 0.0, 1.0]
        kind, _ = t.feature_at(s)
        rock = 1.0 if kind == "canyon" or self.base(x, z) > 2.0 + self.hills * 1.1 else 0.0
        if d < t.width + 3:
            return [0.0, 0.5 * (1 - rock), 0.5 * rock, 0.5]
        return [0.0, 1.0 - rock, rock, 0.0]

    def build(self):
        d, s = self.field(self.res, 50.0)
        self.grid = []
        for k in range(self.res):
            for i in range(self.res):
                x = i / (self.res - 1) * self.size - self.half
                z = k / (self.res - 1) * self.size - self.half
                self.grid.append(self.height_with(x, z, d[k * self.res + i], s[k * self.res + i]))

    def terrain(self, id_, name):
        self.build()
        d, s = self.field(self.ares, 20.0)
        alpha = []
        for k in range(self.ares):
            for i in range(self.ares):
                x = i / (self.ares - 1) * self.size - self.half
                z = k / (self.ares - 1) * self.size - self.half
                alpha += self.paint_with(x, z, d[k * self.ares + i], s[k * self.ares + i])
        # A pond smaller than the paint's grid still owns the sample nearest its middle.
        cell = self.size / (self.ares - 1)
        for (px, pz, _, _) in self.ponds:
            i, k = int(round((px + self.half) / cell)), int(round((pz + self.half) / cell))
            alpha[(k * self.ares + i) * 4:(k * self.ares + i) * 4 + 4] = [1.0, 0.0, 0.0, 0.0]
        return self.terrain_object(id_, name, alpha)


def packed(numbers):
    """A long list of numbers as the scene loader reads it fastest: a run of the packed file."""
    at = len(PACKED)
    PACKED.extend(struct.pack("<%df" % len(numbers), *numbers))
    return {"f32": {"file": PACKED_NAME, "offset": at, "count": len(numbers)}}


# ---- templates ----------------------------------------------------------------------------------

def bike_template(i, bike):
    t = "bike%d" % i
    wheel = {"radius": 0.35, "suspensionDistance": 0.2}
    effects = [particles(n, look, active=False, play=True, rate=30, id_="%s_%s" % (t, n))
               for n, look in (("WaterFx", "splash"), ("GrassFx", "grass"), ("RockGrassFx", "gravel"), ("GroundFx", "dust"))]
    return obj(bike["name"], t, tag="Player", components=[
        comp("Rigidbody", {"mass": 180, "angularDrag": 0.5}),
        comp("BoxCollider", {"center": [0, 0.7, 0], "size": [0.5, 0.9, 1.9]}),
        comp("MotorbikeController", {k: bike[k] for k in ("power", "handling", "braking", "nitro")}),
        comp("Player"),
        comp("MudEffect", {"mudFrictionMultiplier": 0.5}),
        # No terrain named: the bike serves every mode and reads the ground it is placed on.
        comp("TyreCollide", {"playerTransform": ref(t),
                             "water": ref(t + "_WaterFx"), "grass": ref(t + "_GrassFx"),
                             "rockGrass": ref(t + "_RockGrassFx"), "Ground": ref(t + "_GroundFx")}),
    ], children=[
        obj("Body", pos=[0, 0.6, 0], components=[comp("Renderer", {"mesh": "bike", "sharedMaterials": ["Bike%d" % i]})]),
        obj("NameHolder", pos=[0, 2.1, 0], children=[obj("Name", components=[comp("Text", {"text": "", "fontSize": 28})])]),
        obj("WheelFront", pos=[0, 0.35, 0.72], components=[comp("WheelCollider", dict(wheel))]),
        obj("WheelRear", pos=[0, 0.35, -0.72], components=[comp("WheelCollider", dict(wheel))]),
        obj("Rider", pos=[0, 1.0, -0.1], components=[comp("RiderAnimation"), comp("Renderer", {"mesh": "rider"})]),
        obj("Effects", pos=[0, 0.1, -0.7], children=effects),
    ])


def ai_template(kind, i, rider):
    t = "ai_%s%d" % (kind, i)
    wheels = []
    for w, z in (("WheelFront", 0.72), ("WheelRear", -0.72)):
        wheels.append(obj(w, t + "_" + w, pos=[0, 0.35, z], components=[
            comp("Rigidbody", {"isKinematic": True, "useGravity": False, "constraints": 126}),
            comp("Rotate", {"speed": 10, "Vector3": [36, 0, 0]}, enabled=False),
            comp("Renderer", {"mesh": "wheel"})]))
    return obj("AI %s" % rider["name"], t, components=[
        comp("Rigidbody", {"isKinematic": True, "useGravity": False}),
        comp("BoxCollider", {"center": [0, 0.7, 0], "size": [0.6, 1.2, 1.9]}),
        comp("WaypointPathFollower", {"speed": rider["speed"], "turnSpeed": 180, "heightOffset": 0}, enabled=False),
        comp("AI_Path", {"Wheel": [ref(t + "_WheelFront"), ref(t + "_WheelRear")]}),
    ], children=[
        obj("Body", pos=[0, 0.6, 0], components=[comp("Renderer", {"mesh": "bike", "sharedMaterials": ["AI_" + kind]})]),
        obj("NameHolder", pos=[0, 2.1, 0], children=[obj("Name", components=[comp("Text", {"text": rider["name"], "fontSize": 28})])]),
        # Seated as the player's rider is, in the team's colour.
        obj("Rider", pos=[0, 1.0, -0.1], components=[comp("Renderer", {"mesh": "rider", "sharedMaterials": ["AI_" + kind]})]),
    ] + wheels)


def chaser(id_, pos, yaw, speed, cameras=None, active=None):
    """The lion: its clips, the trigger that catches the rider, its chase and its look."""
    return obj("Lion", id_, pos=pos, euler=[0, yaw, 0], active=active, components=[
        comp("Animation", {"clips": [
            {"name": "Idle", "length": 2.0, "loop": True}, {"name": "Run", "length": 0.8, "loop": True},
            {"name": "Jump", "length": 1.2, "loop": False}, {"name": "Attack", "length": 1.0, "loop": False},
            {"name": "Eating", "length": 2.0, "loop": True}]}),
        comp("BoxCollider", {"isTrigger": True, "center": [0, 0.8, 0], "size": [1.4, 1.6, 2.6]}),
        comp("LionMovement", dict({"moveSpeed": speed}, **(cameras or {}), DummyTiger=ref("dummyTiger"))),
        comp("Renderer", {"mesh": "lion"})])


def chaser_spot(start, yaw, ch):
    """Where the lion waits: `behind` the start and `aside` of the track, so that it comes at a
    rider who stays from the side, never through the chase camera's view of the bike."""
    return offset(start, yaw, ch.get("aside", 0.0), -ch["behind"])


def facing(p, q):
    return math.degrees(math.atan2(q[0] - p[0], q[1] - p[1]))


def chaser_templates():
    return [
        obj("DummyTiger", "dummyTiger", components=[
            comp("Animation", {"clips": [{"name": "Eating", "length": 2.0, "loop": True}], "playing": "Eating"}),
            comp("Renderer", {"mesh": "lion"})]),
        obj("Confetti", "confetti", components=[comp("ParticleSystem", {
            "playOnAwake": True, "looping": False, "burstCount": 120, "rateOverTime": 0, "look": "confetti"})]),
    ]


# ---- scenery, edges and barriers ----------------------------------------------------------------

class Scenery:
    """Props of one level, drawn by the renderer's scenery pass: a kind is a model and the
    material that tints it, a prop its kind, place, heading and size. `keep_out(x, z, r)` says
    where nothing may stand (the track, the riders' paths, ponds)."""

    def __init__(self, keep_out=None):
        self.kinds, self.materials, self.props = [], [], []
        self.keep_out = keep_out or (lambda x, z, r: False)

    def kind(self, model, material):
        for i, (k, m) in enumerate(zip(self.kinds, self.materials)):
            if k == model and m == material:
                return i
        self.kinds.append(model)
        self.materials.append(material)
        return len(self.kinds) - 1

    def add(self, ground, model, material, x, z, yaw=0.0, scale=1.0, radius=1.0, sink=0.0, anywhere=False):
        if not anywhere and self.keep_out(x, z, radius * scale):
            return False
        y = ground.sample(x, z) - sink if ground is not None else 0.0
        self.props += [self.kind(model, material), round(x, 2), round(y, 3), round(z, 2), round(yaw % 360, 1), round(scale, 3)]
        return True

    def component(self, when=None):
        fields = {"kinds": self.kinds, "materials": self.materials, "props": packed(self.props)}
        if when:
            fields["whenMaterial"], fields["whenTexture"] = when
        return comp("Scenery", fields)


def keep_off_track(track, clear, ponds=(), back=30.0):
    """Nothing within `clear` of the track's centre line (its bed, the AI lanes and the racing
    line all lie inside) from `back` behind the start to the end of the run-out past the finish,
    nor in a pond."""
    def blocked(x, z, r):
        d, s = track.locate(x, z)
        if track.z0 - back + 4 <= s <= track.z1 + 32 and d < clear + r:
            return True
        return any(math.hypot(x - px, z - pz) < pr + 2 + r for (px, pz, pr, _) in ponds)
    return blocked


# Each level picks one of these looks from its seed: what its trees are and how they are tinted.
LOOKS = [
    {"trees": [("tree", "Pine"), ("tree", "PineDark")], "rough": [("bush", "Bush"), ("rock", "Rock")]},
    {"trees": [("tree_round", "Leaf"), ("tree_round", "LeafLight"), ("tree", "Pine")], "rough": [("bush", "Bush"), ("rock", "Rock")]},
    {"trees": [("tree_round", "Autumn"), ("tree_round", "Leaf"), ("tree", "PineDark")], "rough": [("bush", "BushDry"), ("rock", "Rock")]},
    {"trees": [("tree", "PineDark"), ("tree_round", "LeafLight")], "rough": [("rock", "RockLight"), ("bush", "Bush")]},
]


def barrier(name, p0, p1, ground, height=6.0, thick=3.0):
    """A wall the bike cannot pass, from p0 to p1 on the ground: a collider only, the fence or
    treeline beside it is what the eye sees."""
    mx, mz = (p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2
    length = math.hypot(p1[0] - p0[0], p1[1] - p0[1])
    yaw = math.degrees(math.atan2(p1[0] - p0[0], p1[1] - p0[1]))
    lo = min(ground.sample(*p0), ground.sample(*p1), ground.sample(mx, mz))
    return obj(name, pos=[mx, lo + height / 2 - 1.0, mz], euler=[0, yaw, 0],
               components=[comp("BoxCollider", {"size": r3([thick, height, length + thick])})])


def dress_track(ground, track, rng, scn, wall, look, back, ahead=45.0, spectators=True, tyres=3):
    """Scenery along a track and the walls of its valley: fences just inside the walls, a
    treeline on the bank behind them, bushes, rocks and trees in the rough, flags at the start,
    people at the start and the finish, tyre walls on the outside of the sharpest bends.
    Returns the barrier objects."""
    z_from, z_to = track.z0 - back, track.z1 + ahead
    walls = []
    # Walls and fences on both sides, following the track's winding.
    for side in (-1, 1):
        for k, (a, b) in enumerate(track.wall_pieces(side * wall, z_from, z_to)):
            walls.append(barrier("Wall%s%d" % ("L" if side < 0 else "R", k), a, b, ground))
        z = z_from + 2
        while z < z_to - 2:
            h = track.heading(z)
            p = offset(track.at(z), h, side * (wall - 1.2))
            scn.add(ground, "fence", "FenceWood", p[0], p[1], h + 90, 1.0, radius=0)
            z = track.advance(z, 4.0)
    for name, z in (("WallStart", z_from), ("WallEnd", z_to)):
        h = track.heading(z)
        c = track.at(z)
        walls.append(barrier(name, offset(c, h, -wall), offset(c, h, wall), ground))
        for k in range(int(wall * 2 / 4.1)):
            p = offset(c, h, -wall + 2 + k * 4.1, 1.2 if z == z_from else -1.2)
            scn.add(ground, "fence", "FenceWood", p[0], p[1], h + 90, 1.0, radius=0)
    # The treeline: rows on the bank behind each wall, and across both ends.
    trees = look["trees"]
    # One row where the valleys of a winding track lie side by side, two on a ground to itself.
    rows = (wall + 3.5,) if isinstance(track, PathTrack) else (wall + 3.5, wall + 9.5)
    for side in (-1, 1):
        for row, lat in enumerate(rows):
            z = z_from - 10 + rng.uniform(0, 4)
            while z < z_to + 10:
                model, mat = trees[rng.randrange(len(trees))]
                p = offset(track.at(z), track.heading(z), side * (lat + rng.uniform(-1.5, 1.5)))
                # A village's cottages stand where the trees would, in sight of the track.
                if not (isinstance(track, PathTrack) and track.feature_at(z)[0] == "village"):
                    scn.add(ground, model, mat, p[0], p[1], rng.uniform(0, 360), rng.uniform(0.85, 1.45), radius=0)
                z += rng.uniform(5.0, 8.0) + 2 * row
    for z, dz in ((z_from, -1), (z_to, 1)):
        h = track.heading(z)
        for row in (4.0, 9.0):
            lat = -wall - 6
            while lat < wall + 6:
                model, mat = trees[rng.randrange(len(trees))]
                p = offset(track.at(z), h, lat, dz * (row + rng.uniform(-1, 1)))
                scn.add(ground, model, mat, p[0], p[1], rng.uniform(0, 360), rng.uniform(0.85, 1.4), radius=0)
                lat += rng.uniform(4.5, 7)
    # The rough between the track and the walls.
    rough = look["rough"]
    count = int((z_to - z_from) / 4)
    for _ in range(count):
        z = rng.uniform(z_from + 5, z_to - 5)
        lat = rng.choice([-1, 1]) * rng.uniform(track.width + 4, wall - 3)
        p = offset(track.at(z), track.heading(z), lat)
        r = rng.random()
        if r < 0.18:
            model, mat = trees[rng.randrange(len(trees))]
            scn.add(ground, model, mat, p[0], p[1], rng.uniform(0, 360), rng.uniform(0.8, 1.2), radius=1.6)
        else:
            model, mat = rough[0] if r < 0.7 else rough[1]
            scn.add(ground, model, mat, p[0], p[1], rng.uniform(0, 360), rng.uniform(0.7, 1.8), radius=0.8, sink=0.05)
    # Flags either side of the start and the finish.
    for z in (track.z0, track.z1):
        for side in (-1, 1):
            for k in range(4):
                zz = z - 6 + k * 4
                p = offset(track.at(zz), track.heading(zz), side * (track.width + 2.5))
                scn.add(ground, "flag", ("FlagRed", "FlagYellow", "FlagBlue")[k % 3], p[0], p[1], track.heading(zz), 1.0, radius=0.3)
    # People watching from behind the flags, facing the track.
    if spectators:
        shirts = ("ShirtRed", "ShirtBlue", "ShirtYellow", "ShirtGreen", "ShirtWhite")
        for z0, z1 in ((track.z0 - 8, track.z0 + 14), (track.z1 - 24, track.z1 + 6)):
            for side in (-1, 1):
                for _ in range(12):
                    z = rng.uniform(z0, z1)
                    lat = side * (track.width + rng.uniform(5, 9))
                    h = track.heading(z)
                    p = offset(track.at(z), h, lat)
                    scn.add(ground, "spectator", rng.choice(shirts), p[0], p[1], h + (-90 if side > 0 else 90) + rng.uniform(-25, 25),
                            rng.uniform(0.92, 1.08), radius=0.4)
    # Tyre walls on the outside of the sharpest bends.
    if tyres:
        samples = [track.z0 + 20 + k * 5 for k in range(int((track.z1 - track.z0 - 40) / 5))]
        bends = sorted(samples, key=lambda z: -abs(track.bend(z)))
        chosen = []
        for z in bends:
            if all(abs(z - c) > 40 for c in chosen):
                chosen.append(z)
            if len(chosen) == tyres:
                break
        for z in chosen:
            outside = 1 if track.bend(z) < 0 else -1
            for k in range(-5, 6):
                zz = z + k * 1.5
                h = track.heading(zz)
                p = offset(track.at(zz), h, outside * (track.width + 2.2))
                scn.add(ground, "tyres", "TyreStripe", p[0], p[1], h + 90, 1.0, radius=0.5)
    return walls


def horizon_hills(ground, scn, rng, cx, cz, radius, count, material, kind="hill", size=(70, 130)):
    """Big soft shapes far off all round: the skyline beyond the level."""
    for k in range(count):
        a = math.tau * (k + rng.uniform(-0.3, 0.3)) / count
        x, z = cx + math.sin(a) * radius * rng.uniform(0.9, 1.15), cz + math.cos(a) * radius * rng.uniform(0.9, 1.15)
        scn.add(ground, kind, material, x, z, rng.uniform(0, 360), rng.uniform(*size), radius=0, sink=2.0)


def level_sky(rng, lv, hours, clouds):
    rainy = lv.get("rain", False) or "rain" in lv.get("twist", [])
    return comp("Sky", {"timeOfDay": round(rng.uniform(*hours), 2), "sunAzimuth": round(rng.uniform(120, 260), 1),
                        "clouds": round(rng.uniform(0.45, 0.7) if rainy else rng.uniform(*clouds), 2),
                        "haze": round(rng.uniform(0.1, 0.35), 2), "visibility": 520 if rainy else 640})


# ---- levels -------------------------------------------------------------------------------------

# How far from a track's centre its valley's walls stand: beyond its pond, short of the bank.
RACE_WALL, STUNT_WALL, CHALLENGE_WALL = 24.0, 32.0, 28.0
# A race track runs straight this far behind its start (the chaser waits there) and past its finish.
RACE_LEAD, RACE_RUNOUT = 95.0, 60.0


def offset(p, yaw, lateral, ahead=0.0):
    h = math.radians(yaw)
    return (p[0] + math.cos(h) * lateral + math.sin(h) * ahead, p[1] - math.sin(h) * lateral + math.cos(h) * ahead)


def on(ground, p, lift=0.0):
    return [p[0], round(ground.sample(p[0], p[1]) + lift, 3), p[1]]


def finish_gate(ground, track, width, z=None, across=None):
    """The finish: an arch `width` wide over a line across the track, `across` wide (the arch's
    width unless given: the whole valley where a rider thrown wide must still cross it)."""
    z = track.z1 if z is None else z
    p = track.at(z)
    # The arch model spans 10 units: stretched to the gate's width.
    return trigger("Finish", "Finish", on(ground, p), [across or width, 8, 3], track.heading(z), children=[
        obj("Arch", scale=[width / 10.0, 1, 1], components=[comp("Renderer", {"mesh": "arch", "sharedMaterials": ["Finish"]})])])


def points(name, first, positions):
    """Children `name`first, `name`first+1, ... at the positions (a path's waypoints), packed."""
    return {"name": name, "first": first, "positions": packed([v for p in positions for v in r3(p)])}


def player_line(ground, pid, pts):
    """The player's racing line: where the autoplay bot rides."""
    o = obj("PlayerLine", pid + "_line", tag="PlayerLine", components=[comp("WaypointPath", {"loop": False})])
    o["points"] = points("P", 0, [on(ground, q) for q in pts])
    return o


def track_line(ground, pid, track, step=8.0):
    return player_line(ground, pid, track.points(step, track.z0 + step, track.z1 + 25))


def spawn_of(ground, track, lift=0.35):
    p = track.at(track.z0)
    return {"position": on(ground, p, lift), "rotation": yaw_quat(track.heading(track.z0))}


WATER_DRIFT = [-0.04, 0.015]  # texture units a second: a slow current across the pond


def water_surface(lift, width, tilt=(0.0, 0.0)):
    # A thin disc, round like the painted pond, its texture scrolled by its own component.
    return obj("Surface", pos=[0, lift, 0], euler=[tilt[0], 0, tilt[1]], scale=[width, 0.04, width], components=[
        comp("Renderer", {"mesh": "cylinder", "sharedMaterials": ["Water"]}),
        comp("Animationtexture", {"Animationspeed": WATER_DRIFT})])


def pond_volume(ground, p, radius=6.0):
    """The water volume over a pond's bed, with the water lying along the bed: ponds sit on
    sloping ground, so the surface leans with it a little above the bed."""
    def h(dx, dz):
        return ground.sample(p[0] + dx, p[1] + dz)
    gx = (h(3, 0) - h(-3, 0)) / 6
    gz = (h(0, 3) - h(0, -3)) / 6
    centre = (h(0, 0) + h(3, 0) + h(-3, 0) + h(0, 3) + h(0, -3)) / 5
    tilt = (round(-math.degrees(math.atan(gz)), 2), round(math.degrees(math.atan(gx)), 2))
    return trigger("Pond", "water", on(ground, p), [radius * 2, 3, radius * 2],
                   children=[water_surface(round(centre + 0.12 - h(0, 0), 3), radius * 1.7, tilt)])


def from_start(t):
    """The racing line from its first point, turned to set off along +z, every 2 units: so two
    tracks can be laid on each other from the same start."""
    o, h = t.at(t.z0 + 8), math.radians(t.heading(t.z0 + 8))
    c, s = math.cos(h), math.sin(h)
    out = []
    d = t.z0 + 8
    while d <= t.z1 + 25:
        x, z = t.at(d)
        x, z = x - o[0], z - o[1]
        out.append((x * c - z * s, x * s + z * c))
        d += 2.0
    return out


def shared(a, b, near=5.0):
    """The share of a's points within `near` of one of b's."""
    grid = {}
    for p in b:
        grid.setdefault((int(math.floor(p[0] / near)), int(math.floor(p[1] / near))), []).append(p)
    n = 0
    for x, z in a:
        i, k = int(math.floor(x / near)), int(math.floor(z / near))
        if any((q[0] - x) ** 2 + (q[1] - z) ** 2 < near * near
               for di in (-1, 0, 1) for dk in (-1, 0, 1) for q in grid.get((i + di, k + dk), ())):
            n += 1
    return n / max(len(a), 1)


def lay_track(rng, lv, lead, runout, clear, wall, half, bend, samples, ahead=40.0, needs=(), keep=None):
    """Lays the level's line from `rng` in a square `half` across from its middle (4% roomier each
    time the line will not fit), cuts the ground to the line's own extent with its centre on the
    ground's, and makes its track, `samples` wide, on the straights `keep` accepts (all without
    one). Bends are `lv["turn"]` to `bend` times that. Returns the track, its extent and the
    square's half-width it took."""
    while True:
        laid = lay_path(rng, lv["length"], lead, runout, clear, half, lv["turn"], lv["turn"] * bend, lv["straight"], lv["arc"],
                        ahead=ahead, needs=needs)
        if laid is not None:
            break
        half *= 1.04
    pts, straights = laid
    pts, extent = centred(pts, wall)
    if keep:
        straights = [(a, b) for a, b in straights if keep(a, b)]
    return PathTrack(rng, pts, lead, lead + lv["length"], samples, straights), extent, half


def unlike(mine, others, most):
    """No more than `most` of either line within reach of the other, for every line in `others`."""
    return all(shared(mine, o) <= most and shared(o, mine) <= most for o in others)


def plan_race(idx, lv, others=()):
    """A race level's own ground and its track, laid from the level's seed: longer, hillier and
    tighter through the list, as the catalogue says, and laid again until it rides unlike the
    tracks before it (`others`, their lines from their starts)."""
    rng = random.Random(lv["seed"])
    clear = 2 * RACE_WALL + 8
    length = lv["length"]
    # As small a square as the line fits in: the ground's size is what loading a race costs.
    half = 0.5 * math.sqrt((RACE_LEAD + length + RACE_RUNOUT) * clear / 0.5) + 45
    while True:
        t, extent, half = lay_track(rng, lv, RACE_LEAD, RACE_RUNOUT, clear, RACE_WALL, half, 1.9, 13,
                                    keep=lambda a, b: a > RACE_LEAD + 20 and b < RACE_LEAD + length - 30)
        mine = from_start(t)
        if unlike(mine, others, 0.15):
            break
    t.line_from_start = mine
    g = PathGround(rng, t, 2 * extent, 7.0, 12.0, 40.0, lv["hills"])
    g.bed_follow = 0.6
    g.berm_from, g.berm = RACE_WALL + 2, 5.0
    # The longest straights carry the jumps and the ford; the feature takes the middle stretch.
    by_length = sorted(t.straights, key=lambda ab: -(ab[1] - ab[0]))
    # Far enough into its straight for a rider to line up, with room to land before the next bend.
    jumps = [a + 45 for a, b in by_length[:lv.get("jumps", 1)] if b - a >= 100]
    if not jumps and by_length and by_length[0][1] - by_length[0][0] >= 60:
        a, b = by_length[0]
        jumps = [a + 0.4 * (b - a)]
    feature = lv["feature"]
    mid = t.z0 + 0.45 * length
    if feature == "ford":
        rest = [ab for ab in t.straights if not any(ab[0] <= j <= ab[1] for j in jumps)] or t.straights
        a, b = min(rest, key=lambda ab: abs(0.5 * (ab[0] + ab[1]) - mid))
        sf = max(b - 15, 0.5 * (a + b)) if any(a <= j <= b for j in jumps) else 0.5 * (a + b)
        p = t.at(sf)
        g.fords.append((p[0], p[1], t.heading(sf) + 90, RACE_WALL + 12))
        t.features.append(("ford", sf - 6, sf + 6))
    else:
        span = {"canyon": 150, "forest": 220, "village": 160}[feature]
        t.features.append((feature, mid - span / 2, mid + span / 2))
    side = rng.choice([-1, 1])
    # A pond in the rough, on a side with no other stretch of track near, clear of the jumps and
    # the feature, as near a third of the way as that allows.
    pond = None
    spots = sorted(range(int(t.z0) + 60, int(t.z1) - 60, 10), key=lambda sp: abs(sp - (t.z0 + 0.3 * length)))
    for sp in spots:
        if any(abs(sp - j) < 30 for j in jumps) or t.feature_at(sp)[0] or abs(t.bend(sp)) > 0.02:
            continue
        for sd in (side, -side):
            q = offset(t.at(sp), t.heading(sp), sd * 21.0)
            if t.locate(*q)[0] > 20.5:
                pond, side = q, sd
                break
        if pond:
            break
    if pond is None:
        sys.exit("race level %d: no place for its pond" % (idx + 1))
    g.ponds.append((pond[0], pond[1], 2.5, 1.0))
    return {"rng": rng, "track": t, "side": side, "pond": pond, "ground": g, "jumps": jumps}


def house(name, ground, p, yaw, rng):
    """A cottage of the village: walls and a pitched roof, seen from the track, never reached."""
    w, d, hgt = rng.uniform(5, 7), rng.uniform(4, 5.5), rng.uniform(2.8, 3.6)
    y = min(ground.sample(p[0], p[1]), ground.sample(*offset(p, yaw, w / 2)), ground.sample(*offset(p, yaw, -w / 2)))
    roof = d / math.sqrt(2)
    return obj(name, pos=[p[0], y, p[1]], euler=[0, yaw, 0], children=[
        obj("Walls", pos=[0, hgt / 2 - 0.3, 0], scale=[w, hgt + 0.6, d],
            components=[comp("Renderer", {"mesh": "box", "sharedMaterials": [rng.choice(["HouseWhite", "HouseOchre", "HouseStone"])]})]),
        # A box turned on its edge along the ridge.
        obj("Roof", pos=[0, hgt + 0.3, 0], euler=[45, 0, 0], scale=[w + 0.6, roof, roof],
            components=[comp("Renderer", {"mesh": "box", "sharedMaterials": [rng.choice(["RoofRed", "RoofSlate"])]})])])


def feature_dressing(ground, t, srng, scn, kind):
    """What makes the level's feature: rock faces along a canyon, a wood pressing in on the
    track, a village of cottages behind the fences, stones along a ford."""
    objs = []
    for _, a, b in [f for f in t.features if f[0] == kind]:
        if kind == "canyon":
            s = a
            while s < b:
                h = t.heading(s)
                for side in (-1, 1):
                    p = offset(t.at(s), h, side * (t.width + srng.uniform(6, 9)))
                    scn.add(ground, "rock", srng.choice(["RockSand", "Rock"]), p[0], p[1], srng.uniform(0, 360), srng.uniform(3.0, 4.5), radius=0, sink=1.0)
                s += srng.uniform(3.5, 5)
        elif kind == "forest":
            s = a
            trees = [("tree", "PineDark"), ("tree", "Pine"), ("tree_round", "Leaf")]
            while s < b:
                h = t.heading(s)
                for side in (-1, 1):
                    lat = side * srng.uniform(t.width + 3.5, RACE_WALL - 2)
                    p = offset(t.at(s), h, lat)
                    m, mat = trees[srng.randrange(len(trees))]
                    scn.add(ground, m, mat, p[0], p[1], srng.uniform(0, 360), srng.uniform(1.1, 1.7), radius=0.6)
                s += srng.uniform(2.0, 3.2)
        elif kind == "village":
            s, k = a, 0
            while s < b:
                h = t.heading(s)
                for side in (-1, 1):
                    p = offset(t.at(s), h, side * (RACE_WALL + srng.uniform(4.5, 6)))
                    if t.locate(*p)[0] > RACE_WALL + 3.5:
                        objs.append(house("House%d" % k, ground, p, h + srng.uniform(-8, 8), srng))
                        k += 1
                    q = offset(t.at(s + 6), h, side * (t.width + 4))
                    scn.add(ground, "barrel", "Wood", q[0], q[1], srng.uniform(0, 360), 1.0, radius=0.5)
                s += srng.uniform(14, 20)
        elif kind == "ford":
            for (fx, fz, yaw, hl) in ground.fords:
                for k in range(-int(hl), int(hl), 3):
                    if abs(k) < t.width + 2:
                        continue
                    p = offset((fx, fz), yaw - 90, srng.uniform(-4, 4), k)
                    scn.add(ground, "rock", "RockLight", p[0], p[1], srng.uniform(0, 360), srng.uniform(0.5, 1.1), radius=0.3, sink=0.2)
                # The water's surface across the valley, lying just above the ford's bed.
                fy = ground.sample(fx, fz)
                objs.append(obj("Ford", pos=[fx, fy + 0.08, fz], euler=[0, yaw, 0], components=[
                    comp("Renderer", {"mesh": "box", "sharedMaterials": ["Water"]}),
                    comp("Animationtexture", {"Animationspeed": WATER_DRIFT})], scale=[7.0, 0.04, 2 * hl]))
    return objs


def race_level(idx, lv, plan, out):
    rng, t, side, ground = plan["rng"], plan["track"], plan["side"], plan["ground"]
    pid = "race%d" % idx
    yaw0 = t.heading(t.z0)
    start = t.at(t.z0)
    children = [ground.terrain(pid + "_ground", "RaceGround")]
    starts, paths = [], []
    for s, lane in enumerate(LANES):
        p = offset(start, yaw0, lane)
        sid = "%s_start%d" % (pid, s)
        children.append(obj("AIStart%d" % s, sid, pos=on(ground, p), euler=[0, yaw0, 0]))
        starts.append(ref(sid))
        # Close together round the bends, far apart along the straights.
        lane_pts = []
        sk = t.z0 + 10
        while sk < t.z1 + 15:
            lane_pts.append(offset(t.at(sk), t.heading(sk), lane))
            sk += 2.5
        lane_pts.append(offset(t.at(t.z1 + 15), t.heading(t.z1 + 15), lane))
        path_id = "%s_path%d" % (pid, s)
        path = obj("Path%d" % s, path_id, components=[comp("WaypointPath", {"loop": False})])
        path["points"] = points("WP", 1, [on(ground, q) for q in simplify(lane_pts, 0.5, 40.0)])
        children.append(path)
        paths.append(ref(path_id))
    children.append(finish_gate(ground, t, 34))
    fin = t.at(t.z1)
    confetti_id = pid + "_confettiPos"
    children.append(obj("ConfettiPos", confetti_id, pos=on(ground, fin, 3), euler=[0, t.heading(t.z1), 0]))
    # The racing line: points as close as its bends need, up to 16 units apart on the straights.
    line = simplify(t.points(2.0, t.z0 + 8, t.z1 + 25), 0.25, 16.0)
    children.append(player_line(ground, pid, line))
    children.append(pond_volume(ground, plan["pond"], 2.5))
    for k, sj in enumerate(plan["jumps"]):
        children.append(slab(ground, "Jump%d" % k, t, sj, 11.0, 8.0, rng.uniform(8, 11)))
    zr = t.z0 + 0.3 * (t.z1 - t.z0)
    rp = t.at(zr)
    rain_id = pid + "_rain"
    if lv.get("rain"):
        children.append(trigger("RainZone", "rain", on(ground, rp), [40, 12, 8], t.heading(zr)))
    rain = particles("Rain", "rain", active=False, play=True, rate=400, id_=rain_id, pos=on(ground, rp, 25))
    rain["components"].append(comp("Weather", {"rain": 1.0, "overcast": 0.7}))
    children.append(rain)
    if lv.get("mud"):
        # On a straight, across the outer lanes: the line keeps clear, and no bend draws it in.
        want = t.z0 + rng.uniform(0.55, 0.75) * (t.z1 - t.z0)
        free = [ab for ab in t.straights if ab[1] - ab[0] >= 40 and not any(ab[0] <= j <= ab[1] for j in plan["jumps"])
                and not t.feature_at(0.5 * (ab[0] + ab[1]))[0]]
        a, b = min(free or t.straights, key=lambda ab: abs(0.5 * (ab[0] + ab[1]) - want))
        zm = 0.5 * (a + b)
        mp = offset(t.at(zm), t.heading(zm), -side * 8)
        children.append(trigger("Mud", "Mud", on(ground, mp), [10, 3, 10], t.heading(zm)))
    if lv.get("chaser"):
        ch = lv["chaser"]
        lp = chaser_spot(start, yaw0, ch)
        intro = offset(lp, yaw0, 6, 8)
        behind_cam = offset(lp, yaw0, 0, -10)
        children.append(obj("ChaserCam", pid + "_chaserCam", pos=on(ground, behind_cam, 6), active=False,
                            components=[comp("Camera", {"fieldOfView": 50})]))
        children.append(obj("ChaserIntroCam", pid + "_introCam", pos=on(ground, intro, 3), euler=[10, yaw0 + 200, 0],
                            active=False, components=[comp("Camera", {"fieldOfView": 45})]))
        children.append(chaser(pid + "_lion", on(ground, lp), facing(lp, start), ch["moveSpeed"],
                               {"cam": ref(pid + "_chaserCam"), "Animcam": ref(pid + "_introCam")}))
    # Its own generator for the scenery, so the level's layout above stays as its seed made it.
    srng = random.Random(lv["seed"] * 7919 + 1)
    back = lv["chaser"]["behind"] + 25 if lv.get("chaser") else 30.0
    scn = Scenery(keep_off_track(t, t.width + 1.5, [plan["pond"] + (2.5, 0)], back))
    look = LOOKS[(idx + idx // 4) % len(LOOKS)]
    feature = feature_dressing(ground, t, srng, scn, lv["feature"])
    walls = dress_track(ground, t, srng, scn, RACE_WALL, look, back)
    horizon_hills(ground, scn, srng, 0.0, 0.0, ground.half + 60, 18, srng.choice(["HillGreen", "HillDark"]), size=(70, 120))
    children.append(obj("World", components=[scn.component(), level_sky(srng, lv, (8.5, 18.0), (0.1, 0.45))],
                        children=walls + feature))
    out["race"].append({
        "level": obj("RaceLevel%02d" % (idx + 1), pid, active=False, children=children),
        "spawn": spawn_of(ground, t), "starts": starts, "paths": paths, "rain": ref(rain_id), "confetti": ref(confetti_id)})


# A stunt track runs straight this far behind its start and past its finish.
STUNT_LEAD, STUNT_RUNOUT = 30.0, 40.0
def stunt_pieces(lv, rng):
    """The obstacles in an order of the level's own. See-saws go in among them from a generator
    of their own, so the others keep the order the seed gave them."""
    pieces = []
    for kind, key in (("ramp", "ramps"), ("gap", "gaps"), ("bumps", "bumps"), ("ridge", "ridges")):
        pieces += [kind] * lv.get(key, 0)
    rng.shuffle(pieces)
    prng = random.Random(lv["seed"] * 7919 + 3)
    for _ in range(lv.get("seesaws", 0)):
        pieces.insert(prng.randint(1, len(pieces)), "seesaw")
    return pieces


# Straight track before an obstacle to line up for it, and after it to land.
STUNT_RUNUP, STUNT_LANDING = 16.0, 12.0


def piece_room(kind):
    return STUNT_RUNUP + sum(PIECE_REACH[kind]) + STUNT_LANDING


def stunt_needs(pieces):
    """The straights a stunt track must hold: the obstacles two to a straight, three on the
    levels with the most of them."""
    n = 2 if len(pieces) <= 7 else 3
    return [sum(piece_room(k) for k in pieces[i:i + n]) + 4 for i in range(0, len(pieces), n)]


def place_pieces(t, pieces):
    """Where along the track each obstacle starts: on the straights, in order, each with its
    run-up before it and room to land after; None when they do not all fit."""
    at, k = [], 0
    for a, b in t.straights:
        a, b = max(a, t.z0 + 10), min(b, t.z1 - 25)
        z = a
        while k < len(pieces) and z + piece_room(pieces[k]) <= b:
            at.append(z + STUNT_RUNUP + PIECE_REACH[pieces[k]][0])
            z += piece_room(pieces[k])
            k += 1
    return at if k == len(pieces) else None


def plan_stunt(idx, lv, others=()):
    """A stunt level's own ground and its track: long straights for the obstacles between wide
    bends, laid from the level's seed until the obstacles fit and it rides unlike the tracks
    before it (`others`)."""
    rng = random.Random(lv["seed"])
    clear = 2 * STUNT_WALL + 4
    length = lv["length"]
    half = 0.5 * math.sqrt((STUNT_LEAD + length + STUNT_RUNOUT) * clear / 0.3) + 45
    pieces = stunt_pieces(lv, rng)
    # Straights for the obstacles, a bend between each and the next.
    needs = stunt_needs(pieces)
    for _ in range(400):
        t, extent, half = lay_track(rng, lv, STUNT_LEAD, STUNT_RUNOUT, clear, STUNT_WALL, half, 1.5, 10, ahead=20.0, needs=needs)
        at = place_pieces(t, pieces)
        mine = from_start(t)
        if at is not None and unlike(mine, others, 0.18):
            break
        half *= 1.02  # roomier, so the next line may wind another way
    else:
        sys.exit("stunt level %d: no line holds its obstacles unlike the levels before it" % (idx + 1))
    t.line_from_start = mine
    # Gentle ground: coarser samples than a race ground's keep the scene quick to load.
    g = PathGround(rng, t, 2 * extent, 9.0, 12.0, 30.0, 2.0)
    g.bed_follow = 0.5
    g.berm_from, g.berm = STUNT_WALL + 2, 4.0
    pond = pond_spot(t, rng.uniform(0.35, 0.55), rng.choice([-1, 1]), 22.0, at, straight_only=True)
    if pond is None:
        sys.exit("stunt level %d: no place for its pond" % (idx + 1))
    g.ponds.append((pond[0], pond[1], 6.0, 1.2))
    return {"rng": rng, "track": t, "ground": g, "pond": pond, "pieces": list(zip(pieces, at))}


def slab(ground, name, track, z, width, length, pitch, lateral=0.0, material="Wood"):
    """A board tilted `pitch` degrees (up ahead when positive), its top face meeting the ground at
    its lower edge, so a wheel rolls onto it without a step."""
    yaw = track.heading(z)
    p = offset(track.at(z), yaw, lateral)
    half = length / 2
    a = math.radians(abs(pitch))
    lift = half * math.sin(a) - 0.2 * math.cos(a)
    return solid_box(name, on(ground, p, lift), [width, 0.4, length], [-pitch, yaw, 0], material)


# A see-saw's plank: long and light, on an axis low enough that it rises gently (5 to 7 degrees)
# and swings through little more than twice that, so the plank tips while a bike at full speed
# is still on its far half; a plank that swung further would drop away from under the bike.
SEESAW_LENGTH, SEESAW_WIDTH, SEESAW_THICK, SEESAW_MASS = 20.0, 10.0, 0.3, 20.0
SEESAW_PIVOT = 0.9  # the axis over the ground under it
SEESAW_LIP, SEESAW_LIP_GAP = 1.5, 0.25  # the board from the ground up onto the plank's near end


def seesaw(ground, name, t, z):
    """A plank on a pivot under its middle, hinged across the track at z, resting on its near end
    so it is ridden up; a rider past the middle tips it down and rides off its far end. It swings
    to a degree short of its far end meeting the ground, so the hinge, not the ground, stops it."""
    h = t.heading(z)
    half = SEESAW_LENGTH / 2
    p = t.at(z)
    axis_y = ground.sample(*p) + SEESAW_PIVOT
    near, far = ground.sample(*t.at(t.advance(z, -half))), ground.sample(*t.at(t.advance(z, half)))
    # The tilt at which an end's lower corner comes down to a height `drop` under the axis.
    reach, corner = math.hypot(half, SEESAW_THICK / 2), math.atan2(SEESAW_THICK / 2, half)

    def tilt_for(drop):
        return math.degrees(math.asin(min(drop / reach, 1.0)) - corner)
    tilt = tilt_for(axis_y - near - 0.02)
    swing = tilt + tilt_for(axis_y - far) - 1.0
    a = math.radians(tilt)
    # The near end's top edge, along the track from the axis and over the ground.
    edge = -half * math.cos(a) - SEESAW_THICK / 2 * math.sin(a)
    rise = axis_y + SEESAW_THICK / 2 * math.cos(a) - half * math.sin(a) - near
    # A hand's width short of the plank, so the plank's end, pressed down by a landing, never
    # catches under the board's top.
    lip = slab(ground, name + "Lip", t, t.advance(z, edge - SEESAW_LIP_GAP - SEESAW_LIP / 2), SEESAW_WIDTH, SEESAW_LIP,
               math.degrees(math.asin(min(rise / SEESAW_LIP, 1.0))))
    plank = solid_box(name + "Plank", [p[0], axis_y, p[1]], [SEESAW_WIDTH, SEESAW_THICK, SEESAW_LENGTH], [-tilt, h, 0], "FenceWood", [
        comp("Rigidbody", {"mass": SEESAW_MASS, "angularDrag": 0.5}),
        # The ground holds the near end down; the limit just under it only catches a hard landing.
        comp("HingeJoint", {"axis": [1, 0, 0], "lowerLimit": -0.5, "upperLimit": round(swing, 3)})])
    # A bar on its edge under the axis, inside the plank's width so a rider off to the side never
    # wedges against its end: its crest clears the plank's underside, its sides the plank at any
    # tilt it reaches.
    side = 1.0
    crest = axis_y - SEESAW_THICK / 2 - 0.05
    pivot = solid_box(name + "Pivot", [p[0], crest - side / math.sqrt(2), p[1]], [SEESAW_WIDTH - 1.0, side, side], [45, h, 0], "Rock")
    return [lip, pivot, plank]


# How far each obstacle reaches behind and ahead of the point it is laid at, at most.
PIECE_REACH = {"ramp": (4.0, 4.0), "gap": (3.5, 30.5), "bumps": (0.5, 13.3), "ridge": (0.0, 32.6),
               "seesaw": (SEESAW_LENGTH / 2 + SEESAW_LIP + SEESAW_LIP_GAP, SEESAW_LENGTH / 2)}


def boulder(name, pos, size, yaw):
    """A box the bike cannot pass, drawn as a lumpy rock filling it (the rock model is about
    1.2 x 0.8 x 1.0, standing on its origin)."""
    look = obj("Look", pos=[0, -size[1] / 2, 0], scale=[size[0] / 1.1, size[1] / 0.8, size[2] / 0.95],
               components=[comp("Renderer", {"mesh": "rock", "sharedMaterials": ["Rock"]})])
    return obj(name, pos=pos, euler=[0, yaw, 0], components=[comp("BoxCollider", {"size": r3(size)})], children=[look])


def kicker(ground, name, track, z, pitch, width=8.0, length=8.0):
    """A slab on sloping ground whose top face meets the ground at its lower edge, wherever that
    edge lands: the ground there, not under its middle, sets its height."""
    yaw = track.heading(z)
    a = math.radians(pitch)
    half = length / 2
    ex, ez = track.at(z - half * math.cos(a))
    x, zz = track.at(z)
    y = ground.sample(ex, ez) + half * math.sin(a) - 0.2 * math.cos(a)
    return solid_box(name, [x, y, zz], [width, 0.4, length], [-pitch, yaw, 0], "Wood")


def stunt_piece(ground, kind, k, t, z, rng):
    """One of a stunt track's obstacles, centred on its line at z: a kicker, a gap between a kicker
    and a landing board, a run of bumps, a narrow plank ridden along its length, or a see-saw."""
    name = "%s%d" % (kind.capitalize(), k)
    h = t.heading(z)
    if kind == "seesaw":
        return seesaw(ground, name, t, z)
    if kind == "ramp":
        return [slab(ground, name, t, z, 10, 8, rng.uniform(8, 11))]
    if kind == "gap":
        # The far side is a hump, not a wall: one who falls short rolls up and over it.
        pitch = rng.uniform(9, 12)
        span = rng.uniform(9, 13)
        rise = 1.1
        up, down = 5.0, 9.0
        far = t.advance(z, 3.5 + span)
        return [slab(ground, name + "Kicker", t, z, 10, 7, pitch),
                slab(ground, name + "Rise", t, t.advance(far, up / 2), 10, up, math.degrees(math.asin(rise / up))),
                slab(ground, name + "Landing", t, t.advance(far, up + down / 2), 10, down, -math.degrees(math.asin(rise / down)))]
    if kind == "bumps":
        out = []
        for j in range(5):
            zz = t.advance(z, j * 3.2)
            # A bar on its edge, so the ground rises to a crest and falls again; its crest under
            # the bike's belly, so a bike that comes to a stop over it still has its wheels down.
            out.append(solid_box("%sBar%d" % (name, j), on(ground, t.at(zz), 0.05), [10, 0.4, 0.4], [45, t.heading(zz), 0], "Wood"))
        return out
    if kind == "ridge":
        # A beam on its edge along the line, a board up onto it: its crest is narrow, and its
        # sides slope so one who slips off rides on.
        length = rng.uniform(20, 28)
        a, b = t.advance(z, 4.6), t.advance(z, 4.6 + length)
        pa, pb = t.at(a), t.at(b)
        ya, yb = ground.sample(*pa), ground.sample(*pb)
        mid = ((pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2)
        run = math.hypot(pb[0] - pa[0], pb[1] - pa[1])
        tilt = math.degrees(math.atan2(yb - ya, run))
        crest, side = 0.7, 2.4
        centre = (ya + yb) / 2 + max(ground.sample(*mid) - (ya + yb) / 2, 0.0) + crest - side / math.sqrt(2)
        beam = solid_box(name + "Beam", [mid[0], centre, mid[1]], [side, side, run + 0.4], [-tilt, h, 45], "Wood")
        board = math.degrees(math.asin(crest / 4.6))
        # The board is wider than the beam: the fences beside the ridge close in to its corners,
        # and a mouth only as wide as the beam would wedge a bike that comes at it aslant.
        return [slab(ground, name + "Up", t, t.advance(z, 2.3), 2 * PIECE_HALF["ridge"], 4.6, board), beam]
    sys.exit("stunt: no such obstacle %r" % kind)


# How far beside the line each obstacle's near edge reaches.
PIECE_HALF = {"ramp": 5.0, "gap": 5.0, "bumps": 5.0, "ridge": 3.0, "seesaw": 5.0}
GATE_THICK = 1.0


def stunt_gate(ground, name, t, scn, front, half):
    """Fences from the valley's walls in to an obstacle's near corners, closing in at 45 degrees
    so a bike off the line slides along them to the obstacle instead of stopping square against
    them; the last unit runs a hand's width over the obstacle's edge, so no gap is left at its
    corners. The way to the finish goes over the obstacle."""
    inner = half + GATE_THICK / 2 - 0.25
    pieces = []
    for side in (-1, 1):
        pts = [offset(t.at(front + 1.0), t.heading(front + 1.0), side * inner)]
        back = 0.0
        # Out into the valley's wall, which keeps within two units of its line round a bend.
        outer = STUNT_WALL + 1.5
        while True:
            lat = min(inner + back, outer)
            s = front - back
            pts.append(offset(t.at(s), t.heading(s), side * lat))
            if lat >= outer:
                break
            back += 2.0
        # One straight piece as far as it keeps within half a unit of the fence's line.
        a = 0
        k = 0
        while a < len(pts) - 1:
            b = a + 1
            while b + 1 < len(pts):
                p, q = pts[a], pts[b + 1]
                L = math.hypot(q[0] - p[0], q[1] - p[1])
                dev = max(abs((m[0] - p[0]) * (q[1] - p[1]) - (m[1] - p[1]) * (q[0] - p[0])) / L for m in pts[a + 1:b + 1])
                if dev > 0.5:
                    break
                b += 1
            pieces.append(barrier("%sGate%s%d" % (name, "L" if side < 0 else "R", k), pts[a], pts[b], ground, thick=GATE_THICK))
            a, k = b, k + 1
        # The fence the eye sees along it.
        for (ax, az), (bx, bz) in zip(pts, pts[1:]):
            n = max(1, int(round(math.hypot(bx - ax, bz - az) / 2.0)))
            yaw = math.degrees(math.atan2(bx - ax, bz - az))
            for j in range(n):
                f = (j + 0.5) / n
                scn.add(ground, "fence", "FenceWood", ax + (bx - ax) * f, az + (bz - az) * f, yaw + 90, 1.0, radius=0, anywhere=True)
    return pieces


def stunt_level(idx, lv, plan, out):
    rng, t, ground = plan["rng"], plan["track"], plan["ground"]
    pid = "stunt%d" % idx
    children = [ground.terrain(pid + "_ground", "StuntGround")]
    # The obstacles on the straights, in the order the plan laid them.
    counts = {}
    for kind, z in plan["pieces"]:
        children += stunt_piece(ground, kind, counts.get(kind, 0), t, z, rng)
        counts[kind] = counts.get(kind, 0) + 1
    children.append(finish_gate(ground, t, 24, across=2 * STUNT_WALL))
    past = t.at(t.z1 + 8)
    finish_id = pid + "_finishPose"
    children.append(obj("FinishPose", finish_id, pos=on(ground, past, 0.3), euler=[0, t.heading(t.z1 + 8), 0]))
    children.append(track_line(ground, pid, t))
    children.append(pond_volume(ground, plan["pond"]))
    srng = random.Random(lv["seed"] * 7919 + 2)
    scn = Scenery(keep_off_track(t, t.width + 1.5, [tuple(plan["pond"]) + (6.0, 0)]))
    # The looks in turn and the hour moving on through the day, so two alike in look differ in hour.
    walls = dress_track(ground, t, srng, scn, STUNT_WALL, LOOKS[idx % len(LOOKS)], 30.0)
    counts = {}
    for kind, z in plan["pieces"]:
        k = counts.get(kind, 0)
        counts[kind] = k + 1
        walls += stunt_gate(ground, "%s%d" % (kind.capitalize(), k), t, scn, z - PIECE_REACH[kind][0], PIECE_HALF[kind])
    hour = 8.5 + 0.8 * idx
    children.append(obj("World", components=[scn.component(), level_sky(srng, lv, (hour, hour + 0.2), (0.05, 0.35))], children=walls))
    out["stunt"].append({
        "level": obj("StuntLevel%02d" % (idx + 1), pid, active=False, children=children),
        "spawn": spawn_of(ground, t), "finish": ref(finish_id), "allowance": lv["allowance"],
        "fxAt": on(ground, t.at(t.z1))})


class CourseSurface:
    """The arena floor with a course's banks and jumps on it, as props and gates ask for heights."""

    def __init__(self, course):
        self.course = course

    def sample(self, x, z):
        return self.course.height(x, z)


def arena_level(ground, idx, lv, out):
    rng = random.Random(lv["seed"])
    pid = "arena%d" % idx
    floor = ground.sample(0, 0)
    course = arena_courses.Course(arena_courses.COURSES[lv["course"] - 1], floor)
    problems = course.check()
    if problems:
        sys.exit("arena course %d: %s" % (lv["course"], "; ".join(problems)))
    surface = CourseSurface(course)
    cps = []
    for k, (x, z, yaw) in enumerate(course.checkpoints(lv["checkpoints"])):
        gate = trigger("Checkpoint%d" % (k + 1), None, on(surface, (x, z)), list(arena_courses.GATE_SIZE), yaw,
                       extra=[comp("CheckpointSingle"), comp("Renderer", {"mesh": "gate", "sharedMaterials": ["Checkpoint"]})])
        # Wide gates: out of a banked turn a rider can be a good way off the line.
        gate["scale"] = [arena_courses.GATE_WIDEN, 1.0, 1.0]
        cps.append(gate)
    # Sized by their scale, not their collider's: the renderer draws a box at its object's scale,
    # and a unit collider scaled the same is the same solid to the physics.
    slabs = [obj("%s%d" % (sl.kind.capitalize(), k), pos=sl.centre, euler=sl.euler, scale=sl.size, components=[
                 comp("BoxCollider", {"size": [1.0, 1.0, 1.0]}), comp("Renderer", {"mesh": "box", "sharedMaterials": [sl.material]})])
             for k, sl in enumerate(course.slabs)]
    slabs += bank_kerbs(course)
    line = course.line()
    course_id = pid + "_course"
    children = [
        obj("Course", course_id, components=[comp("TrackCheckpoints", {"carTransformList": [None]})],
            children=[obj("Checkpoints", children=cps)]),
        obj("Features", children=slabs),
        trigger("Finish", "Finish", on(ground, arena_courses.FINISH), [16, 8, 3], 0, children=[
            obj("Arch", components=[comp("Renderer", {"mesh": "arch", "sharedMaterials": ["Finish"]})])]),
    ]
    # A pond where the course leaves the most room: a rider who cuts across pays for it.
    pond = arena_pond(course, rng)
    children.append(trigger("Pond", "water", on(ground, pond), [8, 3, 8], children=[water_surface(0.05, 8)]))
    children.append(player_line(surface, pid, line))
    children += arena_course_dressing(course, surface, line, lv["seed"])
    start = arena_courses.START
    out["arena"].append({
        "level": obj("ArenaLevel%02d" % (idx + 1), pid, active=False, children=children),
        "spawn": {"position": on(ground, start, 0.35), "rotation": yaw_quat(0)},
        "course": course_id, "fxAt": on(ground, arena_courses.FINISH)})


def bank_kerbs(course):
    """Red and white kerb stripes painted along the low edge of every banked slab: the bank wears
    the floor's ground, and the stripes show from afar where it starts and how far it turns, on
    grass, snow and sand alike. Drawn only: the rider feels the slab under them."""
    out, n = [], 0
    for sl in course.slabs:
        if sl.kind != "bank":
            continue
        d = sl.size[0] / 2 - 0.45
        side = min((-1, 1), key=lambda e: sl.top[1] + e * d * sl.ex[1])
        c = [sl.top[i] + side * d * sl.ex[i] + 0.03 * sl.ey[i] for i in range(3)]
        out.append(obj("Kerb%d" % n, pos=c, euler=sl.euler, scale=[0.9, 0.06, sl.size[2] - 0.02],
                       components=[comp("Renderer", {"mesh": "box", "sharedMaterials": ["KerbRed" if n % 2 else "KerbWhite"]})]))
        n += 1
    return out


def arena_pond(course, rng):
    """The spot of the floor farthest from the line, walls and finish, picked from a grid."""
    best, spot = -1.0, (0.0, 0.0)
    pts = [(x, z) for (x, z, _, _, _) in course.samples[::3]]
    for i in range(-50, 51, 4):
        for k in range(-50, 51, 4):
            d = min(math.hypot(i - x, k - z) for (x, z) in pts)
            d = min(d, math.hypot(i - arena_courses.FINISH[0], k - arena_courses.FINISH[1]))
            d += rng.uniform(0, 0.5)  # ties broken by the level's seed
            if d > best:
                best, spot = d, (float(i), float(k))
    return spot


def arena_course_dressing(course, surface, line, seed):
    """What lines the course on each ground, shown while that ground is chosen: on snow the ruts
    of earlier rides and drifts heaped on the verges, hedges along the straights on grass, rocks
    by the line in the desert."""
    out = []
    rrng = random.Random(seed * 7919 + 3)
    ruts = Scenery()
    # A road ridden on two laps keeps one set of ruts.
    pressed = set()

    def fresh(p):
        cell = (int(p[0] // 2), int(p[1] // 2))
        if cell in pressed:
            return False
        pressed.add(cell)
        return True
    for (ax, az), (bx, bz) in zip(line, line[1:]):
        seg = math.hypot(bx - ax, bz - az)
        yaw = math.degrees(math.atan2(bx - ax, bz - az))
        for k in range(max(1, int(seg / 4))):
            f = (k + 0.5) / max(1, int(seg / 4))
            c = (ax + (bx - ax) * f, az + (bz - az) * f)
            if not fresh(c):
                continue
            for lat in (-1.1, -0.35, 0.45, 1.2):
                p = offset(c, yaw, lat + rrng.uniform(-0.1, 0.1))
                ruts.add(surface, "rut", "SnowRut", p[0], p[1], yaw + rrng.uniform(-4, 4), 1.0, radius=0)
    out.append(obj("Ruts", components=[ruts.component(("ArenaGround", "arena_snow"))]))
    # A tyre wall along the top of every banked turn: the bank wears the floor's ground, and the
    # wall is what shows a rider from afar where it rises and how far it turns.
    tyres = Scenery()
    for sl in course.slabs:
        if sl.kind != "bank" or abs(sl.euler[2]) < arena_courses.BANK_ROLL - 0.1:
            continue
        edges = []
        for side in (-1, 1):
            d = sl.size[0] / 2 - 0.7
            edges.append((sl.top[1] + side * d * sl.ex[1], side * d))
        _, d = max(edges)
        k = -sl.size[2] / 2 + 0.75
        while k < sl.size[2] / 2:
            x = sl.top[0] + d * sl.ex[0] + k * sl.ez[0]
            z = sl.top[2] + d * sl.ex[2] + k * sl.ez[2]
            tyres.add(surface, "tyres", "TyreStripe", x, z, sl.euler[1] + 90, 1.0, radius=0, sink=0.1)
            k += 1.5
    out.append(obj("BankTyres", components=[tyres.component()]))
    # Along the verges of the flat stretches, kept off every part of the course and its slabs.
    pts = [(x, z) for (x, z, _, _, _) in course.samples[::2]]
    cells = {}
    for (x, z) in pts:
        cells.setdefault((int(x // 10), int(z // 10)), []).append((x, z))

    def clear(x, z, r):
        if max(abs(x), abs(z)) > 58 or course.height(x, z) > course.floor + 0.05:
            return False
        if math.hypot(x - arena_courses.FINISH[0], z - arena_courses.FINISH[1]) < 12:
            return False
        for i in (-1, 0, 1):
            for k in (-1, 0, 1):
                for (px, pz) in cells.get((int(x // 10) + i, int(z // 10) + k), ()):
                    if math.hypot(x - px, z - pz) < 4.5 + r:
                        return False
        return True
    verges = {"arena_green": [("hedge", "Hedge", 6.5, 4.1, 0.0)],
              "arena_snow": [("snowbank", "Drift", 6.0, 3.2, 0.0)],
              "arena_desert": [("rock", "RockSand", 7.0, 5.5, 0.6), ("rock", "RockLight", 9.0, 9.0, 0.8)]}
    vrng = random.Random(seed * 7919 + 5)
    for texture, rows in verges.items():
        scn = Scenery()
        for (model, mat, lat, step, jitter) in rows:
            last = -1e9
            for (x, z, h, s, kind) in course.samples:
                if kind or course.feature_at(s, 3.0) or s - last < step:
                    continue
                last = s
                for side in (-1, 1):
                    p = offset((x, z), h, side * (lat + vrng.uniform(-jitter, jitter) * 2))
                    if not clear(p[0], p[1], 1.0):
                        continue
                    yaw = h - 90 if model == "hedge" else vrng.uniform(0, 360)
                    size = 1.0 if model == "hedge" else vrng.uniform(0.8, 1.6)
                    scn.add(surface, model, mat, p[0], p[1], yaw, size, radius=0, sink=0.05 if model != "hedge" else 0.0)
        out.append(obj("Verges_" + texture.split("_")[1].capitalize(), components=[scn.component(("ArenaGround", texture))]))
    return out


# A challenge track runs straight this far behind its start (the chaser waits there) and past its finish.
CHALLENGE_LEAD, CHALLENGE_RUNOUT = 45.0, 40.0


def plan_challenge(lv, others=()):
    """A challenge level's ground and its track: the tightest bends and shortest straights of the
    game, laid from the level's seed until it rides unlike the tracks before it (`others`)."""
    rng = random.Random(lv["seed"])
    clear = 2 * CHALLENGE_WALL + 4
    length = lv["length"]
    half = 0.5 * math.sqrt((CHALLENGE_LEAD + length + CHALLENGE_RUNOUT) * clear / 0.45) + 45
    while True:
        t, extent, half = lay_track(rng, lv, CHALLENGE_LEAD, CHALLENGE_RUNOUT, clear, CHALLENGE_WALL, half, 1.5, 7, ahead=16.0)
        mine = from_start(t)
        if unlike(mine, others, 0.15):
            break
    t.line_from_start = mine
    g = PathGround(rng, t, 2 * extent, 7.0, 12.0, 40.0, lv["hills"])
    g.bed_follow = 0.8
    g.berm_from, g.berm = CHALLENGE_WALL + 2, 6.0
    return rng, t, g


def pond_spot(t, share, side, lateral, avoid=(), straight_only=False):
    """A place for a pond `lateral` units beside a winding track, as near `share` of the way as
    it can be (on a straight if `straight_only`), with no other stretch of the track nearer and
    clear of the places in `avoid`."""
    want = t.z0 + share * (t.z1 - t.z0)
    for sp in sorted(range(int(t.z0) + 40, int(t.z1) - 30, 6), key=lambda sp: abs(sp - want)):
        # Where asked, not beside a bend, where a fast rider running wide would meet it.
        if any(abs(sp - r) < 20 for r in avoid) or (straight_only and any(abs(t.bend(sp + d)) > 0.02 for d in (-30, -15, 0, 15))):
            continue
        for sd in (side, -side):
            q = offset(t.at(sp), t.heading(sp), sd * lateral)
            if t.locate(*q)[0] > lateral - 0.5:
                return q
    return None


def challenge_level(idx, lv, t, g, rng, out):
    pid = "challenge%d" % idx
    length = lv["length"]
    side = rng.choice([-1, 1])
    # The kickers on the longest straights, the pond beside the line where no other stretch is near.
    by_length = sorted(t.straights, key=lambda ab: -(ab[1] - ab[0]))
    ramps_at = [0.5 * (a + b) for a, b in by_length[:lv["ramps"]] if b - a >= 24 and t.z0 + 20 < 0.5 * (a + b) < t.z1 - 25]
    pit = pond_spot(t, 0.5, side, 18.0, ramps_at)
    if pit is None:
        sys.exit("challenge level %d: no place for its pond" % (idx + 1))
    g.ponds.append((pit[0], pit[1], 5, 1.2))
    children = [g.terrain(pid + "_ground", "ChallengeGround")]
    # Rocks on the edges of the bed, alternating sides: a rider thrown wide meets them.
    for k in range(lv["rocks"]):
        z = t.z0 + (k + 1) * (t.z1 - t.z0) / (lv["rocks"] + 1)
        lat = (1 if k % 2 else -1) * rng.uniform(8.0, 9.5)
        p = offset(t.at(z), t.heading(z), lat)
        children.append(boulder("Rock%d" % k, on(g, p, 0.8), [rng.uniform(2, 3.5), 1.6, rng.uniform(1.5, 2.5)],
                                t.heading(z) + rng.uniform(-30, 30)))
    for k, z in enumerate(ramps_at):
        children.append(kicker(g, "Ramp%d" % k, t, z, rng.uniform(8, 11)))
    children.append(finish_gate(g, t, 20, across=2 * CHALLENGE_WALL))
    past = offset(t.at(t.z1 + 8), t.heading(t.z1 + 8), 0)
    finish_id = pid + "_finishPose"
    children.append(obj("FinishPose", finish_id, pos=on(g, past, 0.3), euler=[0, t.heading(t.z1 + 8), 0]))
    children.append(pond_volume(g, pit, 5))
    children.append(track_line(g, pid, t, 6.0))
    fx_id = pid + "_fireworks"
    fin = on(g, t.at(t.z1))
    children.append(obj("Fireworks", fx_id, pos=[fin[0], fin[1] + 6, fin[2] + 12],
                        components=[comp("FxPlayer", {"FireWorkFx": [ref(fx_id + "_a", "ParticleSystem"), ref(fx_id + "_b", "ParticleSystem")]})],
                        children=[particles("BurstA", "firework", loop=False, burst=80, rate=0, id_=fx_id + "_a", pos=[-6, 0, 0]),
                                  particles("BurstB", "firework", loop=False, burst=80, rate=0, id_=fx_id + "_b", pos=[6, 0, 0])]))
    twists = lv.get("twist", [])
    twisted, lamps, mud_at = challenge_twists(g, t, lv, pid, ramps_at)
    children += twisted
    srng = random.Random(lv["seed"] * 7919 + 4)
    off_track = keep_off_track(t, t.width + 1.5, [tuple(pit) + (5.0, 0)])
    scn = Scenery(lambda x, z, r: off_track(x, z, r) or any(math.hypot(x - lx, z - lz) < 2.5 + r for (lx, lz) in lamps))
    for (mx, mz, yaw) in mud_at:
        mud_patch(g, scn, srng, mx, mz, yaw)
    # The looks in turn: of two levels sharing one, one rides by day and the other at night.
    walls = dress_track(g, t, srng, scn, CHALLENGE_WALL, LOOKS[idx % len(LOOKS)], 30.0, tyres=2)
    horizon_hills(g, scn, srng, 0.0, 0.0, g.half + 50, 14, "HillDark", size=(50, 90))
    # The hardest lines ride late in the day, or in the dark.
    hours = (22.0, 23.5) if "night" in twists else (16.8, 17.9)
    children.append(obj("World", components=[scn.component(), level_sky(srng, lv, hours, (0.2, 0.5))], children=walls))
    level = obj("ChallengeLevel%02d" % (idx + 1), pid, active=False, children=children,
                components=[comp("ChallengeTwist", {"text": lv.get("told", ""), "twists": twists, "label": ref("twistText", "Text")})])
    out["challenge"].append({
        "level": level, "spawn": spawn_of(g, t), "finish": ref(finish_id), "fx": ref(fx_id),
        "chaser": pid + "_lion" if "chaser" in twists else None})


# Where along a challenge track its mud lies (shares of its length), moved on past a kicker.
CHALLENGE_MUD = (0.18, 0.61, 0.85)


def challenge_twists(g, t, lv, pid, ramps_at):
    """The objects of a challenge level's twists: lanterns along the verges at night, mud across
    the line, rain from the start, the chaser behind the start (woken by the task panel's
    Continue, so it never runs while the rider reads). Returns the objects, the lanterns' places
    and the mud's (x, z, heading)."""
    twists = lv.get("twist", [])
    known = {"night", "mud", "rain", "chaser"}
    if not set(twists) <= known:
        sys.exit("catalogue: challenge twists are %s, not %s" % (sorted(known), twists))
    objs, lamps, mud = [], [], []
    if "night" in twists:
        z, k = t.z0 + 6, 0
        while z < t.z1 + 12:
            side = -1 if k % 2 else 1
            p = offset(t.at(z), t.heading(z), side * (t.width + 2.2))
            lamps.append(p)
            objs.append(obj("Lantern%d" % k, pos=on(g, p), euler=[0, t.heading(z), 0],
                            components=[comp("Renderer", {"mesh": "lantern"})]))
            z, k = z + 16, k + 1
    if "mud" in twists:
        for k, share in enumerate(CHALLENGE_MUD):
            z = t.z0 + share * (t.z1 - t.z0)
            while any(abs(z - r) < 18 for r in ramps_at):
                z += 6
            x, zz = t.at(z)
            mud.append((x, zz, t.heading(z)))
            objs.append(trigger("Mud%d" % k, "Mud", on(g, (x, zz), 0.5), [2 * t.width, 3, 9], t.heading(z)))
    if "rain" in twists:
        mid = t.at(0.5 * (t.z0 + t.z1))
        rain = particles("Rain", "rain", play=True, rate=400, id_=pid + "_rain", pos=on(g, mid, 25))
        rain["components"].append(comp("Weather", {"rain": 1.0, "overcast": 0.7}))
        objs.append(rain)
    if "chaser" in twists:
        ch = lv["chaser"]
        lp = chaser_spot(t.at(t.z0), t.heading(t.z0), ch)
        objs.append(chaser(pid + "_lion", on(g, lp), facing(lp, t.at(t.z0)), ch["moveSpeed"], active=False))
    return objs, lamps, mud


def mud_patch(g, scn, rng, x, z, yaw):
    """Dark wet blots laid over a mud volume, so the rider sees it coming."""
    h = math.radians(yaw)
    fx, fz = math.sin(h), math.cos(h)
    for _ in range(14):
        a, b = rng.uniform(-6.5, 6.5), rng.uniform(-3.8, 3.8)
        scn.add(g, "mud", "Mud", x + a * fz + b * fx, z - a * fx + b * fz, rng.uniform(0, 360), rng.uniform(0.9, 1.6), anywhere=True)


def fireworks(count, stunt, arena):
    """Finish fireworks shared by stunt and arena levels of the same index: bursts at both finishes."""
    fx = []
    for i in range(count):
        fid = "fx%d" % i
        bursts = []
        for mode, levels in (("Stunt", stunt), ("Arena", arena)):
            if i < len(levels):
                p = levels[i]["fxAt"]
                for s, dx in (("A", -6), ("B", 6)):
                    bursts.append(particles("%sBurst%s" % (mode, s), "firework", loop=False, burst=80, rate=0,
                                            id_="%s_%s%s" % (fid, mode, s), pos=[p[0] + dx, p[1] + 8, p[2]]))
        fx.append(obj("Fireworks%d" % (i + 1), fid, components=[comp("FxPlayer", {"FireWorkFx": [
            ref(b["id"], "ParticleSystem") for b in bursts]})], children=bursts))
    return obj("FinishFireworks", children=fx)


def arena_dressing(ground, floor):
    """The arena's surroundings in the look of each ground, each set shown only while the menu's
    choice of ground is on the floor's material: the ground itself out to the skyline, hedges and
    trees on grass, drifts and snowy pines on snow, rocks, dunes and cacti on sand."""
    rng = random.Random(3301)
    out = []
    # The chosen ground all round outside the walls (the floor inside is the walls' own).
    for k, (x, z, sx, sz) in enumerate(((0, 126, 380, 128), (0, -126, 380, 128), (126, 0, 128, 124), (-126, 0, 128, 124))):
        out.append(obj("Surround%d" % k, pos=[x, floor + 0.05, z], scale=[sx, 0.02, sz],
                       components=[comp("Renderer", {"mesh": "box", "sharedMaterials": ["ArenaGround"]})]))
    # The ground's rim rises to the skyline beyond the flat surround: a slope of the chosen
    # ground over it, so no strip of bare earth shows between the hills.
    rise = math.degrees(math.atan2(ground.rim, 40.0))
    run = math.hypot(40.0, ground.rim) + 2
    for k, yaw in enumerate((0, 180, 90, -90)):
        h = math.radians(yaw)
        mid = ground.half - 20
        out.append(obj("Rim%d" % k, pos=[math.sin(h) * mid, floor + ground.rim / 2 + 0.2, math.cos(h) * mid],
                       euler=[-rise, yaw, 0], scale=[ground.size + 20, 0.1, run],
                       components=[comp("Renderer", {"mesh": "box", "sharedMaterials": ["ArenaGround"]})]))
    looks = {
        "arena_green": {"edge": ("hedge", "Hedge", 4.1, 1.0), "trees": [("tree_round", "Leaf"), ("tree_round", "LeafLight"), ("tree", "Pine")],
                        "scatter": [("bush", "Bush")], "hills": ("hill", "HillGreen"),
                        "sky": {"timeOfDay": 11.5, "sunAzimuth": 200, "clouds": 0.3, "haze": 0.1, "visibility": 640}},
        "arena_snow": {"edge": ("snowbank", "Drift", 3.0, 1.0), "trees": [("tree", "PineSnow"), ("tree", "PineDark")],
                       "scatter": [("snowbank", "Drift"), ("rock", "RockLight")], "hills": ("hill", "HillSnow"),
                       "sky": {"timeOfDay": 10.0, "sunAzimuth": 160, "clouds": 0.55, "haze": 0.35, "visibility": 520,
                               "tint": [0.93, 0.97, 1.05, 1], "dust": [0.96, 0.97, 1.0, 0.75]}},
        "arena_desert": {"edge": ("rock", "RockSand", 3.2, 2.2), "trees": [("cactus", "Cactus")],
                         "scatter": [("dune", "DuneSand"), ("rock", "RockSand"), ("cactus", "Cactus")], "hills": ("mesa", "Mesa"), "hill size": (30, 55),
                         "sky": {"timeOfDay": 15.5, "sunAzimuth": 240, "clouds": 0.05, "haze": 0.45, "visibility": 600,
                                 "tint": [1.05, 0.98, 0.88, 1], "dust": [0.86, 0.72, 0.5, 0.6]}},
    }
    for texture, look in looks.items():
        scn = Scenery(lambda x, z, r: max(abs(x), abs(z)) < 63 + r)
        model, mat, step, scale = look["edge"]
        # Along the outside of the walls.
        for side in range(4):
            a = -62 + step / 2
            while a < 62:
                x, z = [(a, 64.2), (a, -64.2), (64.2, a), (-64.2, a)][side]
                yaw = 0 if side < 2 else 90
                scn.add(ground, model, mat, x, z, yaw + rng.uniform(-6, 6), scale * rng.uniform(0.9, 1.15), radius=0)
                a += step
        # A ring of trees, then scattered ground cover out to the hills.
        for _ in range(260):
            a = rng.uniform(0, math.tau)
            d = rng.uniform(70, 150)
            m, t = look["trees"][rng.randrange(len(look["trees"]))]
            scn.add(ground, m, t, math.sin(a) * d, math.cos(a) * d, rng.uniform(0, 360), rng.uniform(0.9, 1.5), radius=0)
        for _ in range(140):
            a = rng.uniform(0, math.tau)
            d = rng.uniform(68, 160)
            m, t = look["scatter"][rng.randrange(len(look["scatter"]))]
            scn.add(ground, m, t, math.sin(a) * d, math.cos(a) * d, rng.uniform(0, 360), rng.uniform(0.8, 2.0), radius=0, sink=0.1)
        # People at the finish end, behind the wall.
        for k in range(24):
            x = -20 + k * 40 / 23 + rng.uniform(-0.5, 0.5)
            scn.add(ground, "spectator", rng.choice(["ShirtRed", "ShirtBlue", "ShirtYellow", "ShirtGreen"]), x, 67 + rng.uniform(0, 3),
                    180 + rng.uniform(-20, 20), 1.0, radius=0)
        horizon_hills(ground, scn, rng, 0, 0, 180, 16, look["hills"][1], kind=look["hills"][0], size=look.get("hill size", (45, 80)))
        out.append(obj("Dressing_" + texture.split("_")[1].capitalize(), components=[
            scn.component(("ArenaGround", texture)), comp("Sky", dict(look["sky"], whenMaterial="ArenaGround", whenTexture=texture))]))
    return out


# ---- the scene ----------------------------------------------------------------------------------

def find_object(objects, id_):
    for o in objects:
        if o.get("id") == id_:
            return o
        found = find_object(o.get("children", []), id_)
        if found:
            return found
    return None


def build():
    PACKED.clear()
    with open(os.path.join(RACE, "race_base.json"), encoding="utf-8") as f:
        base = json.load(f)
    with open(os.path.join(RACE, "catalogue.json"), encoding="utf-8") as f:
        cat = json.load(f)
    rng = random.Random(cat["seed"])
    out = {"race": [], "stunt": [], "arena": [], "challenge": []}

    # Each race level has a ground of its own, shaped from its own seed.
    for _ in range(12):
        rng.random()  # the draws a shared race ground once took: the other grounds stay as they were
    laid = []
    for i, lv in enumerate(cat["race"]):
        plan = plan_race(i, lv, laid)
        laid.append(plan["track"].line_from_start)
        race_level(i, lv, plan, out)

    # Each stunt level has a ground of its own too.
    for _ in range(12):
        rng.random()  # the draws a shared stunt ground once took: the arena's ground stays as it was
    laid = []
    for i, lv in enumerate(cat["stunt"]):
        plan = plan_stunt(i, lv, laid)
        laid.append(plan["track"].line_from_start)
        stunt_level(i, lv, plan, out)

    arena_ground = Ground(rng, 400.0, 33, 32, 30.0, hills=0.0, rim=10)
    arena_ground.paint = lambda x, z: [0.0, 0.0, 0.0, 1.0]
    arena_terrain = arena_ground.terrain("arenaTerrain", "ArenaTerrain")
    for i, lv in enumerate(cat["arena"]):
        arena_level(arena_ground, i, lv, out)
    laid = []
    for i, lv in enumerate(cat["challenge"]):
        crng, ct, cg = plan_challenge(lv, laid)
        laid.append(ct.line_from_start)
        challenge_level(i, lv, ct, cg, crng, out)

    riders = cat["riders"]
    if len(riders["dirt"]) != AI_SLOTS or len(riders["sport"]) != AI_SLOTS:
        sys.exit("catalogue: each rider list needs %d riders" % AI_SLOTS)
    templates = [bike_template(i, b) for i, b in enumerate(cat["bikes"])]
    templates += [ai_template("dirt", i, r) for i, r in enumerate(riders["dirt"])]
    templates += [ai_template("sport", i, r) for i, r in enumerate(riders["sport"])]
    templates += chaser_templates()

    floor = arena_ground.sample(0, 0)
    # Colliders only: the arena's dressing along its edge is what the eye sees.
    walls = [obj("Wall%d" % k, pos=[p[0], floor + 2, p[2]], components=[comp("BoxCollider", {"size": s})]) for k, (p, s) in enumerate((
        ([0, 0, 62], [124, 4, 1]), ([0, 0, -62], [124, 4, 1]), ([62, 0, 0], [1, 4, 124]), ([-62, 0, 0], [1, 4, 124])))]
    # The arena floor wears the ground the menu picked (Green, Snow or Desert).
    arena_floor = obj("ArenaFloor", pos=[0, floor + 0.02, 0], scale=[124, 0.02, 124],
                      components=[comp("Renderer", {"mesh": "box", "sharedMaterials": ["ArenaGround"]})])
    env_race = obj("Environment", "environment", active=False, children=[l["level"] for l in out["race"]])
    env_stunt = obj("StuntTerrain", "stuntTerrainEnv", active=False, children=[l["level"] for l in out["stunt"]])
    env_arena = obj("ArenaEnvironment", "arenaEnv", active=False,
                    children=[arena_terrain, arena_floor] + arena_dressing(arena_ground, floor) + [
                              obj("ArenaEndPos", "arenaEndPos", pos=[0, floor + 0.3, 56], euler=[0, 180, 0])] + walls +
                             [l["level"] for l in out["arena"]])
    challenge_root = obj("ChallengeLevels", children=[l["level"] for l in out["challenge"]])
    # A challenge's chaser wakes when the rider leaves the task panel, not while it is read.
    cont = find_object(base["objects"], "continueButton")
    clicks = next(c for c in cont["components"] if c["type"] == "Button")["fields"]["onClick"]
    clicks += [{"target": l["chaser"], "call": "GameObject.SetActive", "args": [True]} for l in out["challenge"] if l["chaser"]]

    data = obj("LevelData", children=[
        obj("RaceSpawns", "raceSpawns", components=[comp("SpawnPoints_SO", {"spawnPoints": [l["spawn"] for l in out["race"]]})]),
        obj("StuntSpawns", "stuntSpawns", components=[comp("SpawnPoints_SO", {"spawnPoints": [l["spawn"] for l in out["stunt"]]})]),
        obj("ArenaSpawns", "arenaSpawns", components=[comp("SpawnPoints_SO", {"spawnPoints": [l["spawn"] for l in out["arena"]]})]),
        obj("ChallengeSpawns", "challengeSpawns", components=[comp("SpawnPoints_SO", {"spawnPoints": [l["spawn"] for l in out["challenge"]]})]),
        obj("StuntTimes", "stuntTimes", components=[comp("FloatListHolder", {"floatDataList": [float(l["allowance"]) for l in out["stunt"]]})]),
    ])

    doc = copy.deepcopy(base)
    gm = next(o for o in doc["objects"] if o.get("id") == "gameManager")
    fields = gm["components"][0]["fields"]
    nbikes = len(cat["bikes"])
    fields["levelData"] = {
        "levelObject": [ref(l["level"]["id"]) for l in out["race"]],
        "ConfettiPos": [l["confetti"] for l in out["race"]],
        "AIObject": [ref("ai_sport%d" % i) for i in range(AI_SLOTS)],
        "DirtAIObject": [ref("ai_dirt%d" % i) for i in range(AI_SLOTS)],
        "AIpoint": [{"AI_SP": l["starts"]} for l in out["race"]],
        "AIpath": [{"AI_Path": l["paths"]} for l in out["race"]],
        "ConfettiObject": ref("confetti"),
        "RainObject": [l["rain"] for l in out["race"]],
        "SpawnPointsData": ref("raceSpawns"),
    }
    fields["StuntModeLevelData"] = {"levelObject": [ref(l["level"]["id"]) for l in out["stunt"]], "SpawnPointsData": ref("stuntSpawns")}
    fields["ArenaModeLevelData"] = {"levelObject": [ref(l["level"]["id"]) for l in out["arena"]], "SpawnPointsData": ref("arenaSpawns")}
    fields["ChallengeModeLevelData"] = {"levelObject": [ref(l["level"]["id"]) for l in out["challenge"]],
                                        "SpawnPointsData": ref("challengeSpawns")}
    fields["Players"] = [ref("bike%d" % i) for i in range(nbikes)]
    fields["environment"] = ref("environment")
    fields["stuntTerrainEnv"] = ref("stuntTerrainEnv")
    fields["ArenaEnv"] = ref("arenaEnv")
    fields["TimeGiven"] = ref("stuntTimes")
    nfx = max(len(out["stunt"]), len(out["arena"]))
    fields["FxPlayer"] = [ref("fx%d" % i, "FxPlayer") for i in range(nfx)]
    fields["FxPlayersChallengeMode"] = [ref(l["fx"]["ref"], "FxPlayer") for l in out["challenge"]]
    fields["m_finishPos"] = [l["finish"] for l in out["stunt"]]
    fields["m_FinishPosChallengeMode"] = [l["finish"] for l in out["challenge"]]
    fields["ArenaEndPos"] = ref("arenaEndPos")

    # One wrong-checkpoint sign per arena course, on the HUD.
    hud = next(o for o in doc["objects"] if o.get("id") == "hud")
    for i, l in enumerate(out["arena"]):
        hud["children"].append({
            "name": "WrongCheckpoint%02d" % (i + 1),
            "rect": {"anchorMin": [0.5, 0.75], "anchorMax": [0.5, 0.75], "size": [700, 90]},
            "components": [comp("Image", {"color": [0.7, 0.05, 0.05, 0.8]}),
                           comp("TrackCheckpointsUI", {"trackCheckpoints": ref(l["course"], "TrackCheckpoints")})],
            "children": [{"name": "Text", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                          "components": [comp("Text", {"text": "Wrong checkpoint!", "fontSize": 44, "color": [1, 1, 1, 1]})]}]})

    doc["templates"] = templates
    doc["objects"] = doc["objects"] + [data, env_race, env_stunt, env_arena, challenge_root,
                                       fireworks(nfx, out["stunt"], out["arena"])]
    return doc


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="only compare with the file in the tree")
    args = ap.parse_args()
    text = jsonfmt.dumps(build()) + "\n"
    if args.check:
        try:
            with open(OUT, encoding="utf-8") as f, open(PACKED_OUT, "rb") as p:
                current = f.read() == text and p.read() == PACKED
        except OSError:
            current = False
        if not current:
            print("assets/scenes/race.json or race.f32 is out of date: run tools/gen_race_scene.py")
            return 1
        return 0
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    with open(PACKED_OUT, "wb") as p:
        p.write(PACKED)
    return 0


if __name__ == "__main__":
    sys.exit(main())
