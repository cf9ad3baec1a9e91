#!/usr/bin/python3
"""How sharp the window is at a scale, against what Windows shows for a window that is not
DPI aware: its 96 DPI pixels stretched by the scale.

  sharpness.py table [DIR]               every SHOT-DPI.png in DIR (docs/screenshots) against
                                         SHOT-96.png: scale, shot, region, native score,
                                         stretched score, native / stretched
  sharpness.py check [DIR] [--margin M]  exits 1 unless at every DPI above 96 every region's
                                         native score is at least 1 + M * (scale - 1) times
                                         the stretched one (M 0.3 by default: 1.075 at 1.25,
                                         1.15 at 1.5, 1.3 at 2)
  sharpness.py art [DIR]                 the same table for the pictures drawn at 1.5x and 2x
                                         (installer/resources) against the 1x ones stretched
  sharpness.py same A.png B.png          exits 1 unless A and B are equal pixel for pixel

The score of a region is its edge steepness: the luminance gradient g of each pixel
(forward differences, so a hard step lies in one pixel), averaged with g itself as the
weight: sum(g * g) / sum(g), over the pixels where g is above a noise floor. An edge of
contrast c drawn sharp puts its whole step into one pixel and scores about c; the same
edge stretched by s with bicubic spreads the step over about s pixels, each with c / s,
and scores about c / s. sum(g) is contrast times edge length and sum(g * g) is that times
the steepness, so the score is a steepness per unit of edge length: it needs no
normalisation by the region's size or by how much text it holds, and the same region
compares at every scale. A perfect drawing at scale s gains about s over the stretched
one; the check asks for a share M of that gain, since a window at 1.25 draws its pictures
from the 1.5x sheet scaled down, which softens them a little (the 1.5x artwork scaled
down to 1.25 scores 1.10 to 1.17 times the 1x artwork stretched). A threshold count ("pixels with g above T") would instead depend
on T relative to each edge's contrast; the top percentile of g would depend on how many
edges the region has.

Requires Debian's /usr/bin/python3 with PIL.
"""
import math
import os
import re
import sys

from PIL import Image

NOISE_FLOOR = 8  # gradients below this (of 255) are the background's own smooth shading

# Regions in the window's 1x coordinates: the wordmark of the background, a label's text
# and a button's picture, on each page.
TITLE = (240, 60, 280, 48)
REGIONS = {
    "install": {"title": TITLE, "label": (248, 213, 200, 20), "button": (562, 401, 143, 33)},
    "uninstall": {"title": TITLE, "label": (250, 210, 370, 20), "button": (234, 401, 157, 33)},
}
# The pictures: the title in the backgrounds; a button and the logo in the sprite sheet.
ART = {
    "BG": {"title": TITLE},
    "BG2": {"title": TITLE},
    "SET": {"button": (0, 79, 142, 33), "logo": (0, 125, 190, 50)},
}
ART_SCALES = {150: 1.5, 200: 2}


def score(img, region, s):
    """Edge steepness of the region (1x coordinates) of a picture at scale s."""
    x, y, w, h = region
    box = (math.floor(x * s), math.floor(y * s), math.ceil((x + w) * s), math.ceil((y + h) * s))
    lum = img.convert("L").crop(box)
    width, height = lum.size
    px = list(lum.getdata())
    total = squares = 0.0
    for j in range(height - 1):
        for i in range(j * width, (j + 1) * width - 1):
            g = math.hypot(px[i + 1] - px[i], px[i + width] - px[i])
            if g >= NOISE_FLOOR:
                total += g
                squares += g * g
    return squares / total if total else 0.0


def stretched(base, size):
    """What Windows shows for an unaware window: its 96 DPI pixels stretched to size."""
    return base.resize(size, Image.BICUBIC)


def compare(native, base, s, regions):
    """Rows (region, native, stretched, ratio); native is None when the native picture does
    not have the scaled size (a window that did not grow with the scale)."""
    want = (round(base.width * s), round(base.height * s))
    grown = all(abs(a - b) <= 1 for a, b in zip(native.size, want))
    wide = stretched(base, native.size if grown else want)
    rows = []
    for name, region in regions.items():
        st = score(wide, region, s)
        nat = score(native, region, s) if grown else None
        rows.append((name, nat, st, nat / st if nat is not None and st else None))
    return rows


def screenshot_pairs(folder):
    """(scale, shot, native, base) for every SHOT-DPI.png above 96 DPI with its SHOT-96.png."""
    found = {}
    for name in os.listdir(folder):
        m = re.fullmatch(r"(.+)-(\d+)\.png", name)
        if m:
            found[(m.group(1), int(m.group(2)))] = os.path.join(folder, name)
    for (shot, dpi), path in sorted(found.items(), key=lambda kv: (kv[0][1], kv[0][0])):
        if dpi > 96 and (shot, 96) in found:
            yield dpi / 96, shot, Image.open(path), Image.open(found[(shot, 96)])


def opaque(path):
    """A picture as the window shows it: transparent parts over black (their colour
    channels hold whatever the drawing left there)."""
    img = Image.open(path).convert("RGBA")
    back = Image.new("RGBA", img.size, (0, 0, 0, 255))
    back.alpha_composite(img)
    return back.convert("RGB")


def art_pairs(folder):
    for suffix, s in ART_SCALES.items():
        for name in ART:
            yield s, name, opaque(os.path.join(folder, f"{name}_{suffix}.PNG")), \
                opaque(os.path.join(folder, f"{name}.PNG"))


def regions_of(shot):
    return ART.get(shot) or REGIONS[shot.split("-")[0]]


def number(v, width, places):
    return f"{v:{width}.{places}f}" if v is not None else f"{'-':>{width}}"


def table(pairs):
    """Prints the table; returns its rows as (scale, shot, region, native, stretched, ratio)."""
    print(f"{'scale':>5}  {'shot':<20} {'region':<7} {'native':>7} {'stretched':>9} {'ratio':>6}")
    out = []
    for s, shot, native, base in pairs:
        for region, nat, st, ratio in compare(native, base, s, regions_of(shot)):
            note = "" if nat is not None else \
                f"  (window {native.width}x{native.height}, not grown with the scale)"
            print(f"{s:5.2f}  {shot:<20} {region:<7} {number(nat, 7, 1)} {number(st, 9, 1)} "
                  f"{number(ratio, 6, 2)}{note}")
            out.append((s, shot, region, nat, st, ratio))
    return out


def same(a_path, b_path):
    a, b = Image.open(a_path).convert("RGBA"), Image.open(b_path).convert("RGBA")
    if a.size != b.size:
        print(f"differ: {a_path} is {a.width}x{a.height}, {b_path} is {b.width}x{b.height}")
        return False
    diff = [i for i, (p, q) in enumerate(zip(a.getdata(), b.getdata())) if p != q]
    if not diff:
        print(f"same: {a_path} and {b_path} ({a.width}x{a.height})")
        return True
    xs, ys = [i % a.width for i in diff], [i // a.width for i in diff]
    print(f"differ: {len(diff)} pixels of {a.width}x{a.height}, within x {min(xs)}..{max(xs)}, "
          f"y {min(ys)}..{max(ys)}")
    return False


def main(argv):
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(argv) >= 1 and argv[0] == "same" and len(argv) == 3:
        return 0 if same(argv[1], argv[2]) else 1
    if len(argv) >= 1 and argv[0] == "art":
        table(art_pairs(argv[1] if len(argv) > 1 else os.path.join(here, "installer", "resources")))
        return 0
    if len(argv) >= 1 and argv[0] in ("table", "check"):
        args = argv[1:]
        margin = 0.3
        if "--margin" in args:
            i = args.index("--margin")
            margin = float(args[i + 1])
            del args[i:i + 2]
        rows = table(screenshot_pairs(args[0] if args else os.path.join(here, "docs", "screenshots")))
        if argv[0] == "table":
            return 0
        bad = [r for r in rows if r[5] is None or r[5] < 1 + margin * (r[0] - 1)]
        if not rows or bad:
            print(f"check failed: {len(bad)} of {len(rows)} regions below 1 + {margin} * (scale - 1)")
            return 1
        print(f"check passed: every region at every scale above 1 at least 1 + {margin} * (scale - 1) "
              "times as sharp as stretched")
        return 0
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
