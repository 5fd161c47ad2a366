"""Shared helpers for the Vellorum art generators.

The generators in this directory are authoring tools: they write the indexed
PNGs under data/art/ and are run by hand, not by the build.  The PNGs and the
font text files are the sources that get packed into the program.
"""

import os
import numpy as np
from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(ROOT, "data")
DEJAVU = "/usr/share/fonts/truetype/dejavu"

# Six-bit DAC levels of the sixteen-colour menu screen.
MENU_PALETTE = [
    (12, 12, 18), (19, 13, 16), (17, 13, 15), (19, 13, 16),
    (22, 38, 38), (28, 36, 36), (27, 35, 35), (29, 37, 37),
    (16, 16, 24), (18, 18, 27), (20, 20, 20), (24, 24, 24),
    (25, 25, 25), (38, 38, 38), (12, 12, 18), (14, 14, 21),
]

# Six-bit DAC levels of the text-page screen.
TEXT_PALETTE = [
    (12, 12, 18), (14, 14, 21), (16, 16, 24), (18, 18, 27),
    (52, 52, 52), (31, 31, 46), (12, 16, 19), (0, 0, 0),
    (22, 38, 38), (49, 42, 45), (48, 41, 28), (44, 37, 26),
    (39, 34, 23), (35, 30, 21), (25, 43, 43), (0, 0, 0),
]

# 4x4 ordered dither thresholds (0..15).
BAYER4 = np.array([[0, 8, 2, 10],
                   [12, 4, 14, 6],
                   [3, 11, 1, 9],
                   [15, 7, 13, 5]])


def dac8(v):
    """Six-bit DAC level to eight bits, as the VGA stand-in shows it."""
    return (v << 2) | (v >> 4)


def palette8(pal6):
    return [tuple(dac8(c) for c in rgb) for rgb in pal6]


def strip_palette():
    """Entries 0..13 of the photo screen, from data/strip_colours.txt."""
    pal = []
    with open(os.path.join(DATA, "strip_colours.txt")) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            pal.append(tuple(int(x) for x in line.split()))
    assert len(pal) == 14, "strip scheme needs 14 entries"
    return pal


def save_indexed(path, pixels, pal6, entries=16):
    """Writes an indexed PNG with the palette given in six-bit levels."""
    img = Image.fromarray(np.asarray(pixels, dtype=np.uint8), mode="P")
    flat = []
    for rgb in palette8(pal6)[:entries]:
        flat.extend(rgb)
    img.putpalette(flat)
    img.save(path, bits=4 if entries <= 16 else 8, optimize=False)


def load_indexed(path):
    img = Image.open(path)
    assert img.mode == "P", path + " is not indexed"
    return np.array(img)


def to_rgb(pixels, pal6):
    lut = np.array(palette8(pal6) + [(255, 0, 255)] * (256 - len(pal6)),
                   dtype=np.uint8)
    return lut[np.asarray(pixels)]


def save_preview(path, rgb, scale=2):
    img = Image.fromarray(rgb, mode="RGB")
    if scale != 1:
        img = img.resize((img.width * scale, img.height * scale), Image.NEAREST)
    img.save(path)


# ---------------------------------------------------------------- fonts

def load_font(path, width, height):
    """Reads a font text file: a [c] header, then height rows of width cells."""
    glyphs = {}
    cur = None
    rows = []
    with open(path) as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith(";"):
                continue
            if len(line) == 3 and line[0] == "[" and line[2] == "]":
                if cur is not None:
                    glyphs[cur] = rows
                cur = line[1]
                rows = []
                continue
            if line == "":
                continue
            assert cur is not None, "%s:%d: row before header" % (path, n)
            assert len(line) == width and set(line) <= set("#."), \
                "%s:%d: bad row %r" % (path, n, line)
            rows.append([1 if ch == "#" else 0 for ch in line])
    if cur is not None:
        glyphs[cur] = rows
    for c, r in glyphs.items():
        assert len(r) == height, "glyph %r has %d rows" % (c, len(r))
    codes = [ord(c) for c in glyphs]
    assert codes == list(range(32, 123)), "glyphs must be 32..122 in order"
    return {c: np.array(r, dtype=np.uint8) for c, r in glyphs.items()}


def glyph_bitmap(font, ch):
    if ch in font:
        return font[ch]
    return np.zeros_like(font[" "])


def text_mask(font, text, advance=None):
    """Ink mask of a string laid out at the font's cell advance."""
    g = font[" "]
    h, w = g.shape
    adv = advance or w
    out = np.zeros((h, adv * len(text)), dtype=np.uint8)
    for i, ch in enumerate(text):
        out[:, i * adv:i * adv + w] |= glyph_bitmap(font, ch)
    return out


# ------------------------------------------------------- outline lettering

def outline_text_mask(text, size, font="DejaVuSans-Bold.ttf", spacing=0,
                      threshold=128):
    """Rasterises a string of a free outline font into a 0/1 mask."""
    f = ImageFont.truetype(os.path.join(DEJAVU, font), size)
    # lay out character by character so tracking can be adjusted
    widths = [f.getlength(ch) for ch in text]
    total = int(sum(widths) + spacing * (len(text) - 1)) + 8
    asc, desc = f.getmetrics()
    img = Image.new("L", (total, asc + desc + 8), 0)
    d = ImageDraw.Draw(img)
    x = 4.0
    for ch, wd in zip(text, widths):
        d.text((x, 4), ch, font=f, fill=255)
        x += wd + spacing
    a = np.array(img)
    m = (a >= threshold).astype(np.uint8)
    ys, xs = np.nonzero(m)
    return m[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def outline_text_gray(text, size, font="DejaVuSans-Bold.ttf", spacing=0):
    """Like outline_text_mask, but returns the antialiased coverage 0..1."""
    f = ImageFont.truetype(os.path.join(DEJAVU, font), size)
    widths = [f.getlength(ch) for ch in text]
    total = int(sum(widths) + spacing * (len(text) - 1)) + 8
    asc, desc = f.getmetrics()
    img = Image.new("L", (total, asc + desc + 8), 0)
    d = ImageDraw.Draw(img)
    x = 4.0
    for ch, wd in zip(text, widths):
        d.text((x, 4), ch, font=f, fill=255)
        x += wd + spacing
    a = np.array(img).astype(np.float64) / 255.0
    ys, xs = np.nonzero(a > 0.02)
    return a[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def shift(mask, dx, dy):
    """Shifts a 2-D array by (dx, dy) with zero fill."""
    out = np.zeros_like(mask)
    h, w = mask.shape
    xs0, xs1 = max(0, -dx), min(w, w - dx)
    ys0, ys1 = max(0, -dy), min(h, h - dy)
    out[ys0 + dy:ys1 + dy, xs0 + dx:xs1 + dx] = mask[ys0:ys1, xs0:xs1]
    return out


def dilate(mask, r=1):
    out = mask.copy()
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if dx * dx + dy * dy <= r * r + r:
                out |= shift(mask, dx, dy)
    return out


def erode(mask, r=1):
    out = mask.copy()
    for _ in range(r):
        nxt = out.copy()
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            nxt &= shift(out, dx, dy)
        out = nxt
    return out


def dither_levels(value, levels, y0=0, x0=0):
    """Ordered 4x4 dither of a float field onto a list of colour indices.

    value is 0..len(levels)-1 (fractional); between two neighbouring levels
    the Bayer threshold picks the lower or the upper one."""
    value = np.clip(value, 0, len(levels) - 1)
    h, w = value.shape
    lo = np.floor(value).astype(int)
    frac = value - lo
    yy, xx = np.mgrid[0:h, 0:w]
    thr = (BAYER4[(yy + y0) % 4, (xx + x0) % 4] + 0.5) / 16.0
    idx = np.where(frac > thr, np.minimum(lo + 1, len(levels) - 1), lo)
    lut = np.array(levels)
    return lut[idx]


def fitted_text_mask(text, width, height, font="DejaVuSans-Bold.ttf",
                     spacing=0):
    """A string of an outline font scaled to exactly width x height pixels."""
    g = outline_text_gray(text, 200, font, spacing=spacing * 200 // max(height, 1))
    img = Image.fromarray((g * 255).astype(np.uint8), mode="L")
    img = img.resize((width, height), Image.LANCZOS)
    return (np.array(img) >= 128).astype(np.uint8)
