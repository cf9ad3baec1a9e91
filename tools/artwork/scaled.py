"""Drawing one picture at any scale from the same vectors.

Every picture is described in its 1x pixel coordinates. A Frame maps them to the pixels of
the image drawn at scale k, so the drawing code is the same at every scale, and at k = 1
(an int, so that no float product differs in its last bit) every value it computes is the
one the 1x drawing always used: the 1x pictures stay pixel-identical.
"""
import math
import os

from PIL import Image, ImageDraw, ImageFont

SS = 4  # supersampling factor for shapes; SS * k * (any half of a pixel) is whole for k = 1.5 and 2


def half_up(v):
    """The window rounds scaled sizes half up, as MulDiv does."""
    return math.floor(v + 0.5)


class Frame:
    """A picture of 1x size (w, h) drawn at scale k: its point (x, y) falls on pixel
    coordinate (sx + x * k, sy + y * k). sx and sy (0 or 1/2) are what the picture's scaled
    position in its parent has beyond whole pixels: a sprite at 1x offset -1 sits at -1.5
    at 1.5x, so it is drawn half a pixel into an image placed at -2."""

    def __init__(self, w, h, k=1, sx=0, sy=0):
        self.w, self.h, self.k, self.sx, self.sy = w, h, k, sx, sy
        self.size = (math.ceil(sx + w * k), math.ceil(sy + h * k))

    def x(self, x):
        return self.sx + x * self.k

    def y(self, y):
        return self.sy + y * self.k

    def sub(self, x, y, w, h):
        """The frame of a part of size (w, h) at (x, y) of this picture, and the whole
        pixel where its image goes."""
        px, py = self.x(x), self.y(y)
        left, top = math.floor(px), math.floor(py)
        return Frame(w, h, self.k, px - left, py - top), (left, top)

    # Supersampled coordinates: a length, a point, and the ImageDraw box (inclusive) that
    # covers the 1x pixels x0..x1, y0..y1.
    def ss(self, length):
        return round(length * self.k * SS)

    def ss_point(self, x, y):
        return (self.x(x) * SS, self.y(y) * SS)

    def ss_box(self, x0, y0, x1, y1):
        return [round(self.x(x0) * SS), round(self.y(y0) * SS),
                round(self.x(x1 + 1) * SS) - 1, round(self.y(y1 + 1) * SS) - 1]

    def font(self, candidates, size):
        """The font at the scaled pixel size; Pillow takes whole sizes only, so 13 px at
        1.5x is drawn at 20 px, and the layout measures that font, not 1.5 times 13."""
        for path in candidates:
            if os.path.exists(path):
                return ImageFont.truetype(path, half_up(size * self.k))
        raise SystemExit("no TrueType font found among " + ", ".join(candidates))

    def new(self, mode, colour=0):
        return Image.new(mode, self.size, colour)

    def _edge(self, v, along_x):
        """A box edge in pixels; an edge at or beyond the picture's border is the image's
        border, so the last column of an odd-sized picture (1081.5 wide: 1082 pixels) is
        drawn in full, not half."""
        limit = self.w if along_x else self.h
        if v <= 0:
            return 0
        if v >= limit:
            return self.size[0 if along_x else 1]
        return self.x(v) if along_x else self.y(v)

    def pixel_box(self, box):
        x0, y0, x1, y1 = box
        return (self._edge(x0, True), self._edge(y0, False), self._edge(x1 + 1, True), self._edge(y1 + 1, False))


def fill(img, frame, boxes, colour):
    """Axis-aligned 1x boxes (inclusive, as ImageDraw takes them) in one colour, by area
    coverage: an edge on a pixel boundary stays a hard step (so at 1x and 2x these are
    exactly the hard rectangles of the 1x drawing) and one inside a pixel covers it in
    part. Like ImageDraw it replaces what lies under it, alpha included."""
    boxes = [b for b in (frame.pixel_box(b) for b in boxes) if b[2] > b[0] and b[3] > b[1]]
    if not boxes:
        return
    left, top = math.floor(min(b[0] for b in boxes)), math.floor(min(b[1] for b in boxes))
    right, bottom = math.ceil(max(b[2] for b in boxes)), math.ceil(max(b[3] for b in boxes))
    mask = Image.new("L", ((right - left) * SS, (bottom - top) * SS), 0)
    d = ImageDraw.Draw(mask)
    for l, t, r, b in boxes:
        d.rectangle([round((l - left) * SS), round((t - top) * SS), round((r - left) * SS) - 1,
                     round((b - top) * SS) - 1], fill=255)
    img.paste(colour, (left, top, right, bottom), mask.reduce(SS))


def sample_points(frame, along_x):
    """The 1x coordinate at the centre of each pixel column (row) of the frame's image:
    smooth fills are evaluated there, so at 1x they read the same integer positions."""
    n, shift = (frame.size[0], frame.sx) if along_x else (frame.size[1], frame.sy)
    return [((p + 0.5 - shift) / frame.k - 0.5) for p in range(n)]


def supersampled(frame, draw):
    """An RGBA image drawn at SS times its size by draw(ImageDraw, frame) in supersampled
    coordinates, then reduced with Lanczos: the anti-aliasing of every shape that is not
    a pixel-aligned box."""
    w, h = frame.size
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    draw(ImageDraw.Draw(big), frame)
    return big.resize(frame.size, Image.LANCZOS)


def place(sheet, tile, at):
    """Composites tile at the pixel at; parts left of or above the sheet are cut off."""
    x, y = at
    left, top = max(0, -x), max(0, -y)
    if left or top:
        tile = tile.crop((left, top, tile.width, tile.height))
    sheet.alpha_composite(tile, (x + left, y + top))
