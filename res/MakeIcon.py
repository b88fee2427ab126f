#!/usr/bin/env python3
"""Draws Vectrim's application icon and writes it as a Windows .ico file.

The icon shows a small circuit board: a via that has been moved along the
white arrow from its old place (the olive outline on the left) to its new
place, with the copper track that leads to it from a pad.

The file holds two images, 32 x 32 and 16 x 16 pixels, each with 16 colours
(4 bits per pixel, the standard 16-colour VGA palette) and an AND mask that
makes the pixels outside the board transparent. Every image is drawn from
fixed shapes, so every run writes exactly the same bytes.

Usage: MakeIcon.py OUTPUT.ico
"""

import math
import struct
import sys

# The standard 16-colour palette, in the order of Windows' VGA colours, as
# (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 dark red
    (0x00, 0x80, 0x00),  # 2 green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 magenta
    (0x00, 0xFF, 0xFF),  # 14 cyan
    (0xFF, 0xFF, 0xFF),  # 15 white
]

BLACK, GREEN, OLIVE, YELLOW, WHITE = 0, 2, 3, 11, 15
TRANSPARENT = None


class Canvas:
    """A square grid of palette indexes; None marks a transparent pixel."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[TRANSPARENT] * size for _ in range(size)]

    def put(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = colour

    def fill(self, inside, colour):
        """Paints every pixel whose centre satisfies inside(cx, cy)."""
        for y in range(self.size):
            for x in range(self.size):
                if inside(x + 0.5, y + 0.5):
                    self.pixels[y][x] = colour

    def rounded_rect(self, left, top, right, bottom, radius, colour):
        """Fills a rectangle given by pixel edges, corners rounded."""
        def inside(px, py):
            if not (left <= px <= right and top <= py <= bottom):
                return False
            cx = min(max(px, left + radius), right - radius)
            cy = min(max(py, top + radius), bottom - radius)
            return math.hypot(px - cx, py - cy) <= radius
        self.fill(inside, colour)

    def disc(self, cx, cy, radius, colour):
        self.fill(lambda px, py: math.hypot(px - cx, py - cy) <= radius, colour)

    def ring(self, cx, cy, outer, inner, colour):
        self.fill(lambda px, py: inner < math.hypot(px - cx, py - cy) <= outer,
                  colour)

    def track(self, points, width, colour):
        """A polyline of the given width with round ends and joints."""
        half = width / 2.0

        def near(px, py):
            for (ax, ay), (bx, by) in zip(points, points[1:]):
                dx, dy = bx - ax, by - ay
                t = ((px - ax) * dx + (py - ay) * dy) / float(dx * dx + dy * dy)
                t = min(max(t, 0.0), 1.0)
                if math.hypot(px - (ax + t * dx), py - (ay + t * dy)) <= half:
                    return True
            return False
        self.fill(near, colour)

    def pixel_list(self, cells, colour):
        for x, y in cells:
            self.put(x, y, colour)


def arrow_cells(tail_x, tip_x, row, head_length, shaft_half):
    """Pixels of an arrow pointing right, its tip at (tip_x, row)."""
    cells = []
    head_start = tip_x - head_length + 1
    for x in range(tail_x, head_start):
        for y in range(row - shaft_half, row + shaft_half + 1):
            cells.append((x, y))
    for i, x in enumerate(range(head_start, tip_x + 1)):
        half = head_length - 1 - i
        for y in range(row - half, row + half + 1):
            cells.append((x, y))
    return cells


def draw_32():
    c = Canvas(32)
    # Board with a dark edge.
    c.rounded_rect(0, 0, 32, 32, 4.0, BLACK)
    c.rounded_rect(1, 1, 31, 31, 3.0, GREEN)
    # Copper track from a pad at the lower left up to the via.
    c.track([(7.5, 25.5), (16.5, 25.5), (24.5, 17.5), (24.5, 9.5)], 3.0, YELLOW)
    # Square pad with its drill hole.
    c.fill(lambda px, py: 4 <= px <= 11 and 22 <= py <= 29, YELLOW)
    c.disc(7.5, 25.5, 1.5, BLACK)
    # Where the via was: an olive outline.
    c.ring(7.5, 8.5, 3.6, 2.5, OLIVE)
    # The via at its new place, with its drill hole.
    c.disc(24.5, 8.5, 3.6, YELLOW)
    c.disc(24.5, 8.5, 1.5, BLACK)
    # The move: a white arrow from the old place to the new.
    c.pixel_list(arrow_cells(12, 19, 8, 5, 1), WHITE)
    return c


# At 16 x 16 pixels the shapes are placed by hand, pixel by pixel, so that
# the old and new places of the via and the arrow between them stay apart.
# Characters: "." transparent, "0" black, "2" green, "3" olive, "B" yellow,
# "F" white.
PICTURE_16 = [
    ".00000000000000.",
    "0222222222222220",
    "022222F2222BBB20",
    "033322FF22BBBBB0",
    "03232FFFF2BB0BB0",
    "033322FF22BBBBB0",
    "022222F2222BBB20",
    "02222222222BBB20",
    "0222222222BBBB20",
    "02BBBBB22BBBB220",
    "02BBBBBBBBBB2220",
    "02BB0BBBBBB22220",
    "02BBBBBBBB222220",
    "02BBBBB222222220",
    "0222222222222220",
    ".00000000000000.",
]


def draw_16():
    c = Canvas(16)
    for y, row in enumerate(PICTURE_16):
        for x, ch in enumerate(row):
            c.put(x, y, TRANSPARENT if ch == "." else int(ch, 16))
    return c


def dib(canvas):
    """The icon image as a device-independent bitmap: header, palette,
    colour rows and AND-mask rows, both bottom-up."""
    size = canvas.size
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor_rows = []
    and_rows = []
    for y in reversed(range(size)):
        row = canvas.pixels[y]
        colour_bytes = bytearray(xor_stride)
        mask_bytes = bytearray(and_stride)
        for x, colour in enumerate(row):
            if colour is TRANSPARENT:
                mask_bytes[x // 8] |= 0x80 >> (x % 8)
                colour = BLACK
            if x % 2 == 0:
                colour_bytes[x // 2] |= colour << 4
            else:
                colour_bytes[x // 2] |= colour
        xor_rows.append(bytes(colour_bytes))
        and_rows.append(bytes(mask_bytes))
    image = b"".join(xor_rows) + b"".join(and_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(image), 0, 0, 0, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + image


def ico(canvases):
    images = [dib(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for canvas, image in zip(canvases, images):
        out += struct.pack("<BBBBHHII", canvas.size, canvas.size, 16, 0, 1, 4,
                           len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: MakeIcon.py OUTPUT.ico\n")
        return 2
    data = ico([draw_32(), draw_16()])
    with open(argv[1], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
