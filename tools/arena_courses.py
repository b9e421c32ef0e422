"""The arena's three courses, laid by hand: corners the line rounds (some of them banked), and
tabletop jumps on the long straights. Turned into the line the bot rides, the slabs the bike rides
on (banks and jumps are solid boxes standing on the arena floor, wearing its ground), the
checkpoints along the way and the height of the riding surface anywhere, so ruts and gates sit on
what is really there.

    tools/arena_courses.py --plot DIR    writes a top view of each course as DIR/arena_courseN.ppm

Coordinates are the arena's: the floor is the square inside the walls, |x|, |z| < 61.5; the start is
near the south wall facing north and the finish arch stands at (0, 50), so every course ends
running north up the middle and passes nowhere near the arch before that.
"""
import math
import sys

INSIDE = 61.5          # the walls' inner faces
FINISH = (0.0, 50.0)
START = (0.0, -52.0)

# A banked turn: slabs rolled into the turn, the line a little way up from their inner edge.
BANK_ROLL = 16.0       # degrees
BANK_IN, BANK_OUT = 1.0, 9.0
BANK_EASE = 4          # slabs either end over which the roll grows in and dies away, in small steps
BANK_EASE_LEN = 1.5
BANK_THICK = 4.0       # deep enough that no gap shows under the high outer edge
BANK_BACK = 30.0       # the berm's far side, falling to the floor: no cliff for a rider who runs wide
# A tabletop: kicker up, a flat top, a slope down; slow riders roll over it, fast ones fly it.
JUMP_PITCH = 11.0
JUMP_RAMP, JUMP_TABLE, JUMP_WIDTH = 7.0, 7.0, 8.0
JUMP_LEN = 2 * JUMP_RAMP * math.cos(math.radians(JUMP_PITCH)) + JUMP_TABLE
# A checkpoint gate: its volume (across, up, along) and how much wider the level builder stretches
# it, since out of a banked turn a rider can be a good way off the line. Consecutive gates keep
# GATE_CLEAR apart, so the one that comes up never stands around the rider passing the last.
GATE_SIZE = (12.0, 6.0, 2.0)
GATE_WIDEN = 1.5
GATE_CLEAR = 2.0
GATE_STEP = 4.0        # the places along a free stretch a gate may stand at
GATE_GAP = 8.0         # along the line from one gate to the next, at the least

# Corners: (x, z, radius, banked). The first point is the start, the last the end of the line past
# the finish. Jumps: (leg, fraction along the leg's straight part); leg k runs from corner k to k+1.
# "gate legs", where given, are the only legs checkpoints may stand on. A banked corner ridden
# again on a later lap keeps its one bank, and a jump is listed once, on the lap that first meets it.
#
# Each course keeps to a part of the floor of its own, so no two ride the same ground: the first
# the middle, the second the east side, the third the west side. They meet only where they leave
# the start and run in to the finish, and where one crosses another square on.
COURSES = [
    # Level 1: a loop up the middle with a hairpin hanging from its top, ridden once round and
    # again up its west side to the finish.
    {"corners": [(0, -52, 0, False), (0, -40, 5, False), (-17, -40, 7, True), (-17, 30, 6, True), (-5, 30, 6, False),
                 (-5, -14, 5.5, False), (6, -14, 5.5, False), (6, 30, 5.5, False), (17, 30, 5.5, False), (17, -40, 7, True),
                 (-17, -40, 7, True), (-17, 30, 6, True), (0, 30, 6, False), (0, 58, 0, False)],
     "jumps": [(2, 0.5), (8, 0.68)]},
    # Level 2: a serpentine up and down the east side, ridden twice, back round its outer edge.
    {"corners": [(0, -52, 0, False), (0, -46, 6, False), (23, -46, 6, False),
                 (23, 0, 5.5, True), (34, 0, 5.5, True), (34, -40, 5.5, False), (45, -40, 5.5, False), (45, 0, 5.5, False),
                 (56, 0, 5.5, False), (56, -46, 6, False), (23, -46, 6, False),
                 (23, 0, 5.5, True), (34, 0, 5.5, True), (34, -40, 5.5, False), (45, -40, 5.5, False), (45, 40, 10, False),
                 (0, 40, 10, False), (0, 58, 0, False)],
     "jumps": [(8, 0.5), (15, 0.45)]},
    # Level 3: three laps of a figure-of-eight on the west side, its legs crossing in the middle.
    {"corners": [(0, -52, 0, False), (0, -46, 6, False), (-22, -46, 8, False),
                 (-48, 40, 7, True), (-22, 40, 7, False), (-48, -46, 7, True), (-22, -46, 7, False),
                 (-48, 40, 7, True), (-22, 40, 7, False), (-48, -46, 7, True), (-22, -46, 7, False),
                 (-48, 40, 7, True), (-22, 40, 7, False), (-48, -46, 7, True), (-22, -46, 7, False),
                 (-48, 40, 8, True), (0, 40, 10, False), (0, 58, 0, False)],
     "jumps": [(2, 0.75), (4, 0.75)]},
]


def rotate(euler, v):
    """v turned by the engine's Euler angles (degrees; roll about Z, then pitch about X, then yaw
    about Y)."""
    p, h, r = (math.radians(a) for a in euler)
    x, y, z = v
    x, y = x * math.cos(r) - y * math.sin(r), x * math.sin(r) + y * math.cos(r)
    y, z = y * math.cos(p) - z * math.sin(p), y * math.sin(p) + z * math.cos(p)
    x, z = x * math.cos(h) + z * math.sin(h), -x * math.sin(h) + z * math.cos(h)
    return (x, y, z)


def heading_of(dx, dz):
    return math.degrees(math.atan2(dx, dz))


def right_of(h):
    r = math.radians(h)
    return (math.cos(r), -math.sin(r))


class Slab:
    """A solid box ridden on its top face. Placed by one point of that face: `anchor` is where
    the face's local point (a, b) (across, along) lies in the world."""

    def __init__(self, kind, euler, size, anchor, at, material):
        self.kind, self.euler, self.size, self.material = kind, euler, size, material
        off = rotate(euler, (at[0], 0.0, at[1]))
        self.top = (anchor[0] - off[0], anchor[1] - off[1], anchor[2] - off[2])
        up = rotate(euler, (0, 1, 0))
        self.centre = (self.top[0] - up[0] * size[1] / 2, self.top[1] - up[1] * size[1] / 2, self.top[2] - up[2] * size[1] / 2)
        self.ex, self.ey, self.ez = rotate(euler, (1, 0, 0)), up, rotate(euler, (0, 0, 1))

    def height(self, x, z):
        """The top face's height over (x, z), or None off its edge."""
        t, n = self.top, self.ey
        y = t[1] - (n[0] * (x - t[0]) + n[2] * (z - t[2])) / n[1]
        d = (x - t[0], y - t[1], z - t[2])
        a = d[0] * self.ex[0] + d[1] * self.ex[1] + d[2] * self.ex[2]
        b = d[0] * self.ez[0] + d[1] * self.ez[1] + d[2] * self.ez[2]
        if abs(a) <= self.size[0] / 2 and abs(b) <= self.size[2] / 2:
            return y
        return None


class Course:
    def __init__(self, spec, floor=0.0):
        self.spec, self.floor = spec, floor
        self.slabs = []
        self.samples = []   # (x, z, heading, distance along, feature) every unit or so
        self.features = []  # (kind, from, to) distances along the line
        self._lay()

    # -- the line -------------------------------------------------------------------------------
    def _lay(self):
        pts = self.spec["corners"]
        n = len(pts)
        self._banked = set()
        tangents = []  # per corner: (in point, out point, centre, radius, turn sign, banked)
        for i in range(1, n - 1):
            x0, z0 = pts[i - 1][:2]
            x1, z1, r, banked = pts[i]
            x2, z2 = pts[i + 1][:2]
            u = self._unit(x1 - x0, z1 - z0)
            v = self._unit(x2 - x1, z2 - z1)
            turn = math.atan2(u[0] * v[1] - u[1] * v[0], u[0] * v[0] + u[1] * v[1])
            # Heading grows clockwise seen from above; a right turn bends towards the bike's right.
            sign = -1 if turn > 0 else 1  # +1: a right turn
            d = r * math.tan(abs(turn) / 2)
            a = (x1 - u[0] * d, z1 - u[1] * d)
            b = (x1 + v[0] * d, z1 + v[1] * d)
            rx, rz = right_of(heading_of(*u))
            c = (a[0] + sign * rx * r, a[1] + sign * rz * r)
            tangents.append((a, b, c, r, sign, banked))
        s = 0.0
        pos = pts[0][:2]
        self.legs = []  # per leg: (distance where its straight starts, where it ends)
        for k in range(n - 1):
            end = tangents[k][0] if k < len(tangents) else pts[-1][:2]
            leg_from = s
            s = self._straight(pos, end, s)
            self.legs.append((leg_from, s, pos, end))
            if k < len(tangents):
                a, b, c, r, sign, banked = tangents[k]
                arc_from = s
                s = self._arc(a, b, c, r, sign, s)
                if banked:
                    ease = BANK_EASE * BANK_EASE_LEN
                    self.features.append(("bank", arc_from - ease, s + ease))
                    # A corner ridden again on a later lap (either way round) keeps its one bank.
                    key = (round(c[0], 1), round(c[1], 1), r)
                    if key not in self._banked:
                        self._banked.add(key)
                        self._bank(a, b, c, r, sign)
                pos = b
        self.length = s
        for leg, frac in self.spec.get("jumps", []):
            s0, s1, a, b = self.legs[leg]
            mid = s0 + frac * (s1 - s0)
            self.features.append(("jump", mid - JUMP_LEN / 2, mid + JUMP_LEN / 2))
            self._jump(a, b, (mid - s0) / max(s1 - s0, 1e-6))

    @staticmethod
    def _unit(dx, dz):
        length = math.hypot(dx, dz)
        return (dx / length, dz / length)

    def _straight(self, a, b, s):
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        h = heading_of(b[0] - a[0], b[1] - a[1]) if length > 0 else 0.0
        steps = max(1, int(math.ceil(length)))
        for k in range(steps):
            f = k / steps
            self.samples.append((a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, h, s + length * f, None))
        return s + length

    @staticmethod
    def _sweep(a, b, c, sign):
        """The angle about the centre c at a, and the signed angle from a to b turning `sign`."""
        a0 = math.atan2(a[0] - c[0], a[1] - c[1])
        a1 = math.atan2(b[0] - c[0], b[1] - c[1])
        sweep = a1 - a0
        # Right turns go clockwise seen from above: the angle about the centre grows.
        while sign > 0 and sweep < 0:
            sweep += math.tau
        while sign < 0 and sweep > 0:
            sweep -= math.tau
        return a0, sweep

    def _arc(self, a, b, c, r, sign, s):
        a0, sweep = self._sweep(a, b, c, sign)
        length = abs(sweep) * r
        steps = max(1, int(math.ceil(length)))
        for k in range(steps):
            t = a0 + sweep * k / steps
            x, z = c[0] + r * math.sin(t), c[1] + r * math.cos(t)
            h = math.degrees(t) + 90 * sign
            self.samples.append((x, z, h, s + length * k / steps, "turn"))
        return s + length

    # -- banks and jumps ------------------------------------------------------------------------
    def _bank_slab(self, p, h, sign, roll, length):
        """One slab of a banked turn, centred along the line at p, heading h, its inner edge
        (towards the turn) on the floor."""
        rx, rz = right_of(h)
        inner = (p[0] + sign * rx * BANK_IN, p[1] + sign * rz * BANK_IN)
        width = BANK_IN + BANK_OUT
        euler = (0.0, h, -sign * roll)
        anchor = (inner[0], self.floor + 0.04, inner[1])
        self.slabs.append(Slab("bank", euler, (width, BANK_THICK, length), anchor, (sign * width / 2, 0.0), "ArenaGround"))

    def _berm_back(self, p, h, sign, length):
        """The far side of a banked slab at p: from its high outer edge down to the floor."""
        rx, rz = right_of(h)
        width = BANK_IN + BANK_OUT
        rise = width * math.sin(math.radians(BANK_ROLL))
        run = width * math.cos(math.radians(BANK_ROLL))
        edge = (p[0] + sign * rx * (BANK_IN - run), p[1] + sign * rz * (BANK_IN - run))
        back = rise / math.sin(math.radians(BANK_BACK))
        anchor = (edge[0], self.floor + 0.04 + rise, edge[1])
        self.slabs.append(Slab("berm", (0.0, h, sign * BANK_BACK), (back, BANK_THICK, length), anchor, (sign * back / 2, 0.0),
                               "ArenaGround"))

    def _bank(self, a, b, c, r, sign):
        a0, sweep = self._sweep(a, b, c, sign)
        # Tangent slabs long enough to close up along the outer edge.
        steps = max(2, int(math.ceil(abs(math.degrees(sweep)) / 10)))
        d = sweep / steps
        seg = (r + BANK_OUT) * abs(d) * 1.04
        for k in range(steps):
            t = a0 + d * (k + 0.5)
            p = (c[0] + r * math.sin(t), c[1] + r * math.cos(t))
            self._bank_slab(p, math.degrees(t) + 90 * sign, sign, BANK_ROLL, seg)
            self._berm_back(p, math.degrees(t) + 90 * sign, sign, (r + BANK_OUT + 4) * abs(d) * 1.04)
        # In and out: the roll grows along the straight before and dies away after.
        h_in = math.degrees(a0) + 90 * sign
        h_out = math.degrees(math.atan2(b[0] - c[0], b[1] - c[1])) + 90 * sign
        for k in range(BANK_EASE):
            roll = BANK_ROLL * (BANK_EASE - k) / (BANK_EASE + 1)
            back = (k + 0.5) * BANK_EASE_LEN
            hi, ho = math.radians(h_in), math.radians(h_out)
            self._bank_slab((a[0] - math.sin(hi) * back, a[1] - math.cos(hi) * back), h_in, sign, roll, BANK_EASE_LEN + 0.1)
            self._bank_slab((b[0] + math.sin(ho) * back, b[1] + math.cos(ho) * back), h_out, sign, roll, BANK_EASE_LEN + 0.1)

    def _jump(self, a, b, frac):
        h = heading_of(b[0] - a[0], b[1] - a[1])
        u = self._unit(b[0] - a[0], b[1] - a[1])
        mid = (a[0] + (b[0] - a[0]) * frac, a[1] + (b[1] - a[1]) * frac)
        run = JUMP_RAMP * math.cos(math.radians(JUMP_PITCH))
        rise = JUMP_RAMP * math.sin(math.radians(JUMP_PITCH))
        start = (mid[0] - u[0] * JUMP_LEN / 2, mid[1] - u[1] * JUMP_LEN / 2)
        top0 = (start[0] + u[0] * run, start[1] + u[1] * run)
        top1 = (top0[0] + u[0] * JUMP_TABLE, top0[1] + u[1] * JUMP_TABLE)
        y0, y1 = self.floor + 0.04, self.floor + 0.04 + rise
        self.slabs.append(Slab("kicker", (-JUMP_PITCH, h, 0.0), (JUMP_WIDTH, 2.0, JUMP_RAMP),
                               (start[0], y0, start[1]), (0.0, -JUMP_RAMP / 2), "Wood"))
        self.slabs.append(Slab("table", (0.0, h, 0.0), (JUMP_WIDTH, rise + 1.0, JUMP_TABLE + 0.2),
                               (mid[0], y1, mid[1]), (0.0, 0.0), "ArenaGround"))
        self.slabs.append(Slab("landing", (JUMP_PITCH, h, 0.0), (JUMP_WIDTH, 2.0, JUMP_RAMP),
                               (top1[0], y1, top1[1]), (0.0, -JUMP_RAMP / 2), "ArenaGround"))

    # -- what the level builder asks ------------------------------------------------------------
    def height(self, x, z):
        """The riding surface's height at (x, z): the highest slab there, else the floor."""
        best = self.floor
        for sl in self.slabs:
            if abs(x - sl.top[0]) > 12 or abs(z - sl.top[2]) > 12:
                continue
            y = sl.height(x, z)
            if y is not None and y > best:
                best = y
        return best

    def feature_at(self, s, margin=0.0):
        for kind, a, b in self.features:
            if a - margin <= s <= b + margin:
                return kind
        return None

    def line(self, step=5.0):
        """The bot's line, a point every `step` units and every couple of units through turns."""
        out, last = [], -1e9
        for (x, z, h, s, kind) in self.samples:
            gap = 2.5 if kind == "turn" else step
            if s - last >= gap - 1e-6:
                out.append((x, z))
                last = s
        end = self.spec["corners"][-1]
        out.append((float(end[0]), float(end[1])))
        return out

    def checkpoints(self, count):
        """`count` gates spread along the course on flat ground, clear of banks and jumps and
        only on the legs the course allows them ("gate legs": the long straights, where a rider
        who came out of a turn wide is back on the line), the first a little way from the start
        and the last before the run up to the finish."""
        finish_s = self.length - (self.spec["corners"][-1][1] - FINISH[1])
        legs = self.spec.get("gate legs", range(len(self.legs)))
        spans = [self.legs[k][:2] for k in legs]

        turns = [smp[3] for smp in self.samples if smp[4] == "turn"]

        def crossed_by(smp):
            # Where another part of the line crosses (the middle of a figure-of-eight, a road
            # ridden across), a gate would be met from the side.
            for o in self.samples[::2]:
                if abs(o[3] - smp[3]) > 20 and math.hypot(o[0] - smp[0], o[1] - smp[1]) < 9:
                    if abs((o[2] - smp[2] + 180) % 360 - 180) > 30:
                        return True
            return False

        def free(smp):
            return (smp[4] is None and min(abs(smp[3] - t) for t in turns) > 10 and 25 < smp[3] < finish_s - 10 and any(a <= smp[3] <= b for a, b in spans)
                    and not self.feature_at(smp[3], 3.0) and not crossed_by(smp)
                    and max(self.height(smp[0] + dx, smp[1] + dz) for dx in (-4, 0, 4) for dz in (-4, 0, 4)) < self.floor + 0.1)
        # Runs of free line, then places in them GATE_STEP units apart, centred in each run.
        runs = []
        for smp in self.samples:
            if not free(smp):
                continue
            if runs and smp[3] - runs[-1][-1][3] < 1.5:
                runs[-1].append(smp)
            else:
                runs.append([smp])
        places = []
        for run in runs:
            a, b = run[0][3], run[-1][3]
            n = int((b - a) / GATE_STEP) + 1
            for j in range(n):
                want = (a + b) / 2 + (j - (n - 1) / 2) * GATE_STEP
                places.append(min(run, key=lambda smp: abs(smp[3] - want)))
        if len(places) < count:
            raise ValueError("course has room for %d checkpoints, not %d" % (len(places), count))
        # Evenly spread, each as near its even place as it can be while clear of the gate before
        # it (and the last clear of the first, which comes back after it).
        def pick(k, lo, chosen):
            if k == count:
                return chosen
            want = int((k + 0.5) * len(places) / count)
            for i in sorted(range(lo, len(places) - (count - k - 1)), key=lambda i: (abs(i - want), i)):
                if chosen and (places[i][3] - places[chosen[-1]][3] < GATE_GAP or gates_touch(places[chosen[-1]][:3], places[i][:3])):
                    continue
                if k == count - 1 and count > 1 and gates_touch(places[chosen[0]][:3], places[i][:3]):
                    continue
                found = pick(k + 1, i + 1, chosen + [i])
                if found:
                    return found
            return None
        chosen = pick(0, 0, [])
        if not chosen:
            raise ValueError("course has no room for %d checkpoints each clear of the one before" % count)
        return [places[i][:3] for i in chosen]

    def _crossed(self, x, z, h):
        """Whether a rider here, heading h, meets a slab side on: jumps ridden along their length
        either way are fine, banks only where they are the corner being ridden."""
        for sl in self.slabs:
            if abs(x - sl.top[0]) > 12 or abs(z - sl.top[2]) > 12 or sl.height(x, z) is None:
                continue
            along = abs(((h - sl.euler[1]) + 90) % 180 - 90)
            if sl.kind in ("kicker", "table", "landing") and along < 15:
                continue
            return True
        return False

    def check(self):
        """Everything a course must be: inside the walls, clear of the finish arch until the end,
        and never crossing a bank or jump other than its own."""
        problems = []
        for (x, z, h, s, kind) in self.samples:
            if s < self.length - 8 and max(abs(x), abs(z)) > INSIDE - 5:
                problems.append("line at (%.0f, %.0f) is too near the wall" % (x, z))
            if s < self.length - 20 and abs(x - FINISH[0]) < 11 and abs(z - FINISH[1]) < 9:
                problems.append("line at (%.0f, %.0f) runs through the finish arch early" % (x, z))
            if self.feature_at(s, 4.0) is None and self._crossed(x, z, h):
                problems.append("line at (%.0f, %.0f) rides over a bank or jump not its own" % (x, z))
        for sl in self.slabs:
            for a in (-1, 1):
                for b in (-1, 1):
                    c = rotate(sl.euler, (a * sl.size[0] / 2, 0, b * sl.size[2] / 2))
                    if max(abs(sl.top[0] + c[0]), abs(sl.top[2] + c[2])) > INSIDE:
                        problems.append("a %s at (%.0f, %.0f) goes through the wall" % (sl.kind, sl.top[0], sl.top[2]))
        return sorted(set(problems))


def gate_corners(x, z, h, grow=0.0):
    """A gate's footprint on the floor, grown by `grow` on every side."""
    rx, rz = right_of(h)
    fx, fz = math.sin(math.radians(h)), math.cos(math.radians(h))
    w = GATE_SIZE[0] * GATE_WIDEN / 2 + grow
    d = GATE_SIZE[2] / 2 + grow
    return [(x + rx * a * w + fx * b * d, z + rz * a * w + fz * b * d) for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1))]


def gates_touch(g1, g2, clear=GATE_CLEAR):
    """Whether two gates (x, z, heading) come within `clear` of each other: their footprints,
    each grown by half of it, overlap on every separating axis."""
    a, b = gate_corners(*g1, grow=clear / 2), gate_corners(*g2, grow=clear / 2)
    for poly in (a, b):
        for i in range(4):
            p, q = poly[i], poly[(i + 1) % 4]
            ax = (q[1] - p[1], p[0] - q[0])
            pa = [ax[0] * v[0] + ax[1] * v[1] for v in a]
            pb = [ax[0] * v[0] + ax[1] * v[1] for v in b]
            if max(pa) < min(pb) or max(pb) < min(pa):
                return False
    return True


def plot(course, path, scale=4):
    size = int(2 * INSIDE * scale) + 1
    img = [[(235, 235, 235)] * size for _ in range(size)]

    def put(x, z, col):
        i, k = int((x + INSIDE) * scale), int((INSIDE - z) * scale)
        if 0 <= i < size and 0 <= k < size:
            img[k][i] = col
    for k in range(size):
        for i in range(size):
            x, z = i / scale - INSIDE, INSIDE - k / scale
            hgt = course.height(x, z) - course.floor
            if hgt > 0.06:
                v = max(0, 200 - int(hgt * 50))
                img[k][i] = (v, v, 255)
    for (x, z, h, s, kind) in course.samples:
        put(x, z, (200, 0, 0) if kind else (0, 0, 0))
    try:
        gates = course.checkpoints(course.spec.get("n", 8))
    except ValueError as e:
        print("  " + str(e))
        gates = []
    for (x, z, h) in gates:
        for d in range(-6, 7):
            rx, rz = right_of(h)
            put(x + rx * d * 0.5, z + rz * d * 0.5, (0, 160, 0))
    for d in range(-8, 9):
        put(FINISH[0] + d, FINISH[1], (255, 120, 0))
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (size, size))
        f.write(bytes(v for row in img for px in row for v in px))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--plot":
        for i, spec in enumerate(COURSES):
            c = Course(dict(spec, n=(8, 10, 12)[i]))
            print("course %d: %.0f units, %d slabs" % (i + 1, c.length, len(c.slabs)))
            for p in c.check():
                print("  " + p)
            plot(c, "%s/arena_course%d.ppm" % (sys.argv[2], i + 1))
    else:
        sys.exit(__doc__)
