"""Reading the game's screenshots back: a small PNG decoder (8-bit RGB or RGBA, as the game writes
them) and the region measures the end-to-end tests compare: mean colour, the spread of the
luminance, and the share of pixels that pass a test. Standard library only."""

import struct
import zlib


class Picture:
    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows  # one bytes object of RGB triples per row, top first

    def pixels(self, x0, y0, x1, y1):
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, int(x1)), min(self.height, int(y1))
        for y in range(y0, y1):
            row = self.rows[y]
            for x in range(x0, x1):
                i = x * 3
                yield row[i], row[i + 1], row[i + 2]

    def mean(self, rect):
        n = r = g = b = 0
        for pr, pg, pb in self.pixels(*rect):
            r += pr
            g += pg
            b += pb
            n += 1
        if n == 0:
            raise ValueError("empty region %r in a %dx%d picture" % (rect, self.width, self.height))
        return (r / n, g / n, b / n)

    def spread(self, rect):
        """The standard deviation of the region's luminance: near 0 for a plain box, tens for a picture."""
        n = total = squares = 0
        for r, g, b in self.pixels(*rect):
            v = 0.3 * r + 0.59 * g + 0.11 * b
            total += v
            squares += v * v
            n += 1
        if n == 0:
            raise ValueError("empty region %r in a %dx%d picture" % (rect, self.width, self.height))
        mean = total / n
        return max(0.0, squares / n - mean * mean) ** 0.5

    def share(self, rect, test):
        n = hits = 0
        for p in self.pixels(*rect):
            n += 1
            hits += 1 if test(p) else 0
        return hits / n if n else 0.0


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG file" % path)
    pos, idat = 8, []
    width = height = depth = ctype = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError("%s: only 8-bit RGB or RGBA without interlacing is read" % path)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    channels = 3 if ctype == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        ftype = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if ftype == 1:
                line[x] = (line[x] + a) & 255
            elif ftype == 2:
                line[x] = (line[x] + b) & 255
            elif ftype == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif ftype == 4:
                line[x] = (line[x] + _paeth(a, b, c)) & 255
        prev = line
        if channels == 4:
            rgb = bytearray()
            for x in range(width):
                rgb += line[x * 4:x * 4 + 3]
            rows.append(bytes(rgb))
        else:
            rows.append(bytes(line))
    return Picture(width, height, rows)
