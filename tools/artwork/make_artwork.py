#!/usr/bin/python3
"""Draws the installer's pictures and icon deterministically (no randomness, fixed fonts).

Usage: /usr/bin/python3 tools/artwork/make_artwork.py [OUTPUT_DIR]   (default installer/resources)
Writes BG.PNG (721x450 RGB, install page), BG2.PNG (721x450 RGBA, uninstall page),
SET.PNG (450x200 RGBA sprite sheet) and main.ico (17 images), and each picture again at
1.5x and 2x (BG_150.PNG, BG_200.PNG, ...) from the same vectors, for high-DPI screens.

The sprite sheet is read by the window at fixed offsets: each sprite is drawn here in the
coordinates of the control that shows it, placed at its offset. Two sprites start at
column -1 and one at row -1, so their first column (row) never reaches the sheet and is
kept transparent in every state. At scale k a sprite at (x, y) of size (w, h) sits at
(x * k, y * k) with size (w * k, h * k), half pixels included (-1 becomes -1.5 at 1.5x).
"""
import io
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFilter

from scaled import SS, Frame, fill, place, sample_points, supersampled

W, H = 721, 450
SHEET = (450, 200)
# Scale and file-name suffix of each set of pictures.
SCALES = [(1, ""), (1.5, "_150"), (2, "_200")]

BOLD = ["/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/wine/fonts/tahomabd.ttf"]
REGULAR = ["/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"]
CONDENSED_BOLD = ["/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"] + BOLD

# The theme. EDIT is the window's edit colour: the field and the empty progress track.
TOP = (38, 33, 50)
BOTTOM = (20, 17, 27)
PANEL = (27, 23, 36)
LINE = (66, 60, 80)
EDIT = (58, 54, 68)
TEXT = (171, 169, 173)
DIM = (103, 101, 108)
WHITE = (255, 255, 255)
ACCENT = (50, 191, 255)
ACCENT_DARK = (24, 112, 196)
DANGER = (196, 58, 78)
DANGER_DARK = (128, 30, 48)

PRODUCT = "Velkarion"


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def clamp(t):
    return min(1, max(0, t))


def vertical_gradient(frame, top, bottom):
    img = frame.new("RGB")
    d = ImageDraw.Draw(img)
    w = frame.size[0]
    for y, at in enumerate(sample_points(frame, along_x=False)):
        d.line([(0, y), (w, y)], fill=mix(top, bottom, clamp(at / max(1, frame.h - 1))))
    return img


def outline_box(img, frame, box, colour):
    """A one-pixel (at 1x) rectangle outline, as ImageDraw draws it."""
    x0, y0, x1, y1 = box
    fill(img, frame, [(x0, y0, x1, y0), (x0, y1, x1, y1), (x0, y0, x0, y1), (x1, y0, x1, y1)], colour)


def rounded(frame, radius, colour, outline=None, width=1):
    """An anti-aliased rounded rectangle filling a transparent tile."""
    return supersampled(frame, lambda d, f: d.rounded_rectangle(
        f.ss_box(0, 0, f.w - 1, f.h - 1), f.ss(radius), fill=colour, outline=outline, width=f.ss(width)))


def gradient_tile(frame, top, bottom, radius):
    """A rounded tile with a vertical gradient, through a rounded mask."""
    grad = vertical_gradient(frame, top, bottom).convert("RGBA")
    mask = rounded(frame, radius, (255, 255, 255, 255)).getchannel("A")
    grad.putalpha(mask)
    return grad


def centred_text(tile, frame, text, candidates, size, colour, spacing=0, dy=0):
    """Text centred in the frame, letter by letter with extra spacing, measured in the
    font at the frame's scale."""
    fnt = frame.font(candidates, size)
    d = ImageDraw.Draw(tile)
    widths = [d.textlength(ch, font=fnt) for ch in text]
    spacing = spacing * frame.k
    total = sum(widths) + spacing * (len(text) - 1)
    x = frame.sx + (frame.w * frame.k - total) / 2
    ascent, descent = fnt.getmetrics()
    top = fnt.getbbox("A")[1]
    cap = ascent - top
    y = frame.sy + (frame.h * frame.k - cap) / 2 - top + dy * frame.k
    for ch, w in zip(text, widths):
        d.text((x, y), ch, font=fnt, fill=colour)
        x += w + spacing


# The emblem: a cut gem. Facets as polygons in a unit square, each with its shade.
GEM = [
    ([(0.30, 0.18), (0.42, 0.36), (0.14, 0.36)], (120, 214, 255)),
    ([(0.30, 0.18), (0.70, 0.18), (0.58, 0.36), (0.42, 0.36)], (176, 234, 255)),
    ([(0.70, 0.18), (0.86, 0.36), (0.58, 0.36)], (86, 170, 240)),
    ([(0.14, 0.36), (0.42, 0.36), (0.50, 0.90)], (50, 150, 235)),
    ([(0.42, 0.36), (0.58, 0.36), (0.50, 0.90)], (70, 120, 220)),
    ([(0.58, 0.36), (0.86, 0.36), (0.50, 0.90)], (88, 66, 190)),
]


def gem(frame, glow=0.0):
    """The emblem filling a square frame, on transparent; glow adds a soft halo (hover)."""
    size = frame.w
    s = size * frame.k * SS
    ox, oy = frame.sx * SS, frame.sy * SS

    def draw(d, f):
        for points, colour in GEM:
            shade = mix(colour, WHITE, glow * 0.35)
            d.polygon([(ox + px * s, oy + py * s) for px, py in points], fill=shade + (255,))
        edge = [(0.30, 0.18), (0.70, 0.18), (0.86, 0.36), (0.50, 0.90), (0.14, 0.36)]
        d.line([(ox + px * s, oy + py * s) for px, py in edge + edge[:1]], fill=(220, 244, 255, 200),
               width=round(max(1, size * SS // 64) * f.k), joint="curve")

    img = supersampled(frame, draw)
    if glow:
        halo = frame.new("RGBA", (0, 0, 0, 0))
        halo.putalpha(img.getchannel("A").filter(ImageFilter.GaussianBlur(size * frame.k / 10)).point(
            lambda a: int(a * 0.8 * glow)))
        tint = frame.new("RGBA", ACCENT + (255,))
        tint.putalpha(halo.getchannel("A"))
        tint.alpha_composite(img)
        img = tint
    return img


def background(frame, subtitle):
    img = vertical_gradient(frame, TOP, BOTTOM)
    # Left panel with the emblem, header strip and footer strip.
    fill(img, frame, [(0, 0, 213, H - 1)], PANEL)
    for x in range(214, 218):  # soft edge between panel and content
        fill(img, frame, [(x, 0, x, H)], mix(PANEL, TOP, (x - 213) / 5))
    halo_frame, at = frame.sub(0, 80, 214, 260)
    halo = halo_frame.new("L")
    ImageDraw.Draw(halo).ellipse([halo_frame.x(17), halo_frame.y(50), halo_frame.x(197), halo_frame.y(230)],
                                 fill=60)
    halo = halo.filter(ImageFilter.GaussianBlur(30 * frame.k))
    img.paste(Image.new("RGB", halo.size, (60, 120, 200)), at, halo)
    emblem_frame, at = frame.sub(47, 160, 120, 120)
    emblem = gem(emblem_frame)
    img.paste(emblem, at, emblem)

    fill(img, frame, [(214, 384, W, 384)], LINE)
    fill(img, frame, [(214, 385, W - 1, H - 1)], mix(BOTTOM, PANEL, 0.4))

    # The wordmark.
    d = ImageDraw.Draw(img)
    d.text((frame.x(246), frame.y(58)), PRODUCT.upper(), font=frame.font(CONDENSED_BOLD, 46), fill=(236, 232, 246))
    fill(img, frame, [(248, 118, 300, 120)], ACCENT)
    d.text((frame.x(310), frame.y(112)), subtitle, font=frame.font(REGULAR, 13), fill=TEXT)
    outline_box(img, frame, (0, 0, W - 1, H - 1), (78, 70, 98))
    return img


def install_background(frame):
    img = background(frame, "launcher setup")
    # The path field and the empty progress track share one rectangle.
    outline_box(img, frame, (249, 243, 620, 261), LINE)
    fill(img, frame, [(250, 244, 619, 260)], EDIT)
    return img


def uninstall_background(frame):
    img = background(frame, "manage installation")
    d = ImageDraw.Draw(img)
    d.text((frame.x(250), frame.y(186)), "Installed in", font=frame.font(REGULAR, 14), fill=WHITE)
    fill(img, frame, [(250, 234, 693, 234)], LINE)
    d.text((frame.x(248), frame.y(276)), "Progress", font=frame.font(REGULAR, 12), fill=DIM)
    outline_box(img, frame, (247, 297, 693, 316), LINE)
    fill(img, frame, [(248, 298, 692, 315)], EDIT)
    return img.convert("RGBA")


def glyph_tile(frame, kind, hover):
    """10 x 10 window buttons; the 11th column and row of the install page stay empty."""
    def draw(d, f):
        if hover:
            d.rounded_rectangle(f.ss_box(0, 0, 9, 9), f.ss(2),
                                fill=(DANGER if kind == "exit" else (92, 84, 112)) + (255,))
        colour = (WHITE if hover else (206, 200, 218)) + (255,)
        w = f.ss(1.5)
        if kind == "exit":
            d.line([f.ss_point(1.8, 1.8), f.ss_point(8.2, 8.2)], fill=colour, width=w)
            d.line([f.ss_point(8.2, 1.8), f.ss_point(1.8, 8.2)], fill=colour, width=w)
        else:
            d.rectangle([*f.ss_point(1.5, 6.5), *f.ss_point(8.5, 8.2)], fill=colour)
    return supersampled(frame, draw)


def check_tile(frame, checked):
    tile = rounded(frame, 3, (ACCENT_DARK if checked else (30, 27, 40)) + (255,),
                   outline=(ACCENT if checked else (118, 110, 136)) + (255,))
    if checked:
        tile.alpha_composite(supersampled(frame, lambda d, f: d.line(
            [f.ss_point(4.2, 8.8), f.ss_point(7.3, 11.8), f.ss_point(12.8, 5.2)], fill=WHITE + (255,),
            width=f.ss(2), joint="curve")))
    return tile


def button_tile(frame, label, top, bottom, hover):
    """A command button the size of its control, inside a one-pixel transparent margin: the
    buttons read from column or row -1 lose only margin."""
    tile = frame.new("RGBA", (0, 0, 0, 0))
    body_frame, at = frame.sub(1, 1, frame.w - 2, frame.h - 2)
    if hover:
        top, bottom = mix(top, WHITE, 0.16), mix(bottom, WHITE, 0.08)
    body = gradient_tile(body_frame, top, bottom, 4)
    if hover:  # a bright rim and a sheen along the top
        body.alpha_composite(rounded(body_frame, 4, (0, 0, 0, 0), outline=(255, 255, 255, 170)))
        fill(body, body_frame, [(4, 1, body_frame.w - 5, 1)], (255, 255, 255, 90))
    else:
        body.alpha_composite(rounded(body_frame, 4, (0, 0, 0, 0), outline=(0, 0, 0, 90)))
    centred_text(body, body_frame, label, BOLD, 13, WHITE + (255,) if hover else (240, 246, 255, 255), spacing=1.5)
    tile.alpha_composite(body, at)
    return tile


def logo_tile(frame, hover):
    tile = frame.new("RGBA", (0, 0, 0, 0))
    gem_frame, at = frame.sub(4, 5, 40, 40)
    tile.alpha_composite(gem(gem_frame, glow=1.0 if hover else 0.0), at)
    d = ImageDraw.Draw(tile)
    d.text((frame.x(52), frame.y(9)), PRODUCT.upper(), font=frame.font(CONDENSED_BOLD, 20),
           fill=(WHITE if hover else (214, 210, 226)))
    d.text((frame.x(53), frame.y(32)), "home page" if hover else "game launcher", font=frame.font(REGULAR, 10),
           fill=(ACCENT if hover else DIM))
    return tile


def fill_tile(frame):
    """The progress fill, read from its left end: 445 x 18 covers both pages."""
    w, h = frame.w, frame.h
    img = frame.new("RGBA")
    d = ImageDraw.Draw(img)
    for x, at in enumerate(sample_points(frame, along_x=True)):
        d.line([(x, 0), (x, frame.size[1])], fill=mix(ACCENT_DARK, ACCENT, clamp(at / (w - 1))) + (255,))
    fill(img, frame, [(0, 0, w, 0)], (150, 220, 255, 255))
    fill(img, frame, [(0, h - 1, w, h - 1)], (16, 80, 150, 255))
    stripes = frame.new("RGBA", (0, 0, 0, 0))
    sd = ImageDraw.Draw(stripes)
    for x in range(-h, w, 12):  # faint diagonal stripes, blended over the gradient
        sd.line([(frame.x(x), frame.y(h)), (frame.x(x + h), frame.y(0))], fill=(255, 255, 255, 22),
                width=round(4 * frame.k))
    img.alpha_composite(stripes)
    return img


# The sheet: each sprite's 1x offset and size, and how it is drawn. "exit" is read from
# column -1: its glyph column 0 falls off the sheet, in both states.
SPRITES = [
    (0, 0, 10, 10, lambda f: glyph_tile(f, "minimize", False)),
    (15, 0, 10, 10, lambda f: glyph_tile(f, "minimize", True)),
    (-1, 15, 10, 10, lambda f: glyph_tile(f, "exit", False)),
    (14, 15, 10, 10, lambda f: glyph_tile(f, "exit", True)),
    (1, 32, 17, 17, lambda f: check_tile(f, False)),
    (1, 53, 17, 17, lambda f: check_tile(f, True)),
    (-1, 79, 143, 33, lambda f: button_tile(f, "INSTALL", ACCENT, ACCENT_DARK, False)),
    (147, 79, 143, 33, lambda f: button_tile(f, "INSTALL", ACCENT, ACCENT_DARK, True)),
    (50, -1, 143, 33, lambda f: button_tile(f, "UNINSTALL", DANGER, DANGER_DARK, False)),
    (200, -1, 143, 33, lambda f: button_tile(f, "UNINSTALL", DANGER, DANGER_DARK, True)),
    (50, 40, 157, 33, lambda f: button_tile(f, "REINSTALL", ACCENT, ACCENT_DARK, False)),
    (210, 40, 157, 33, lambda f: button_tile(f, "REINSTALL", ACCENT, ACCENT_DARK, True)),
    (0, 125, 190, 50, lambda f: logo_tile(f, False)),
    (193, 125, 190, 50, lambda f: logo_tile(f, True)),
    (0, 180, 445, 18, fill_tile),
]


def sprite_sheet(frame):
    sheet = frame.new("RGBA", (0, 0, 0, 0))
    for x, y, w, h, draw in SPRITES:
        tile_frame, at = frame.sub(x, y, w, h)
        place(sheet, draw(tile_frame), at)
    return sheet


# The icon: 256 at 4, 8 and 32 bits; 16, 32, 48 at 4 and 8 bits; 16..128 at 32 bits.
ICON_IMAGES = [(256, 4), (256, 8), (256, 32)] + [(s, b) for s in (16, 32, 48) for b in (4, 8)] + \
              [(s, 32) for s in (16, 24, 32, 48, 64, 72, 96, 128)]


def icon_art(size):
    big = 512
    art = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    art.alpha_composite(gradient_tile(Frame(big, big), (64, 56, 86), (24, 20, 34), 96))
    art.alpha_composite(gem(Frame(400, 400)), (56, 70))
    return art.resize((size, size), Image.LANCZOS)


def dib(img, bits):
    """A BMP-style icon image: header, palette, colour rows bottom-up, then the AND mask."""
    w, h = img.size
    alpha = img.getchannel("A")
    opaque = alpha.point(lambda a: 255 if a >= 128 else 0)
    palette = b""
    if bits == 32:
        rows = []
        px = img.load()
        for y in range(h - 1, -1, -1):
            rows.append(b"".join(struct.pack("BBBB", px[x, y][2], px[x, y][1], px[x, y][0], px[x, y][3])
                                 for x in range(w)))
        colour = b"".join(rows)
    else:
        flat = Image.new("RGB", (w, h), (0, 0, 0))
        flat.paste(img.convert("RGB"), (0, 0), opaque)
        q = flat.quantize(colors=1 << bits, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        pal = q.getpalette()[: 3 * (1 << bits)]
        pal += [0] * (3 * (1 << bits) - len(pal))
        palette = b"".join(struct.pack("BBBB", pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0)
                           for i in range(1 << bits))
        idx = q.load()
        stride = ((w * bits + 31) // 32) * 4
        rows = []
        for y in range(h - 1, -1, -1):
            row = bytearray(stride)
            for x in range(w):
                if bits == 8:
                    row[x] = idx[x, y]
                else:
                    row[x // 2] |= idx[x, y] << (4 if x % 2 == 0 else 0)
            rows.append(bytes(row))
        colour = b"".join(rows)
    mask_stride = ((w + 31) // 32) * 4
    mask_rows = []
    om = opaque.load()
    for y in range(h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(w):
            if om[x, y] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask_rows.append(bytes(row))
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bits, 0, len(colour) + len(mask_rows) * mask_stride,
                         0, 0, (1 << bits) if bits < 32 else 0, 0)
    return header + palette + colour + b"".join(mask_rows)


def png_image(img, bits):
    """Large images are stored as PNG (read since Vista), palette ones with a 1-bit
    transparency table."""
    out = io.BytesIO()
    if bits == 32:
        img.save(out, "PNG", optimize=True)
    else:
        flat = Image.new("RGB", img.size, (0, 0, 0))
        opaque = img.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
        flat.paste(img.convert("RGB"), (0, 0), opaque)
        q = flat.quantize(colors=(1 << bits) - 1, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        clear = (1 << bits) - 1  # one palette slot kept for transparent pixels
        q.putdata([clear if o == 0 else p for p, o in zip(q.getdata(), opaque.getdata())])
        pal = q.getpalette()[: 3 * clear]
        pal += [0] * (3 * (1 << bits) - len(pal))
        q.putpalette(pal)
        q.save(out, "PNG", optimize=True, bits=bits, transparency=clear)
    return out.getvalue()


def icon_file():
    entries, blobs = [], []
    for size, bits in ICON_IMAGES:
        art = icon_art(size)
        # From 64 pixels up a 32-bit image is several times smaller as PNG than as a bitmap.
        data = png_image(art, bits) if size == 256 or (size >= 64 and bits == 32) else dib(art, bits)
        colours = (1 << bits) if bits < 8 else 0
        entries.append((size, bits, colours, data))
    offset = 6 + 16 * len(entries)
    head = struct.pack("<HHH", 0, 1, len(entries))
    for size, bits, colours, data in entries:
        head += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
        blobs.append(data)
    return head + b"".join(blobs)


# Each picture: resource name, 1x size, drawing.
PICTURES = [("BG", (W, H), install_background), ("BG2", (W, H), uninstall_background),
            ("SET", SHEET, sprite_sheet)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "installer/resources"
    os.makedirs(out, exist_ok=True)
    for k, suffix in SCALES:
        for name, (w, h), draw in PICTURES:
            draw(Frame(w, h, k)).save(os.path.join(out, name + suffix + ".PNG"), optimize=True)
    with open(os.path.join(out, "main.ico"), "wb") as f:
        f.write(icon_file())


if __name__ == "__main__":
    main()
