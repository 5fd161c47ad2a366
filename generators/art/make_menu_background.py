#!/usr/bin/python3
"""Writes data/art/menu_background.png, the 640x479 menu picture.

Colours (MenuPalette): 0 panel; 1..3 the watermark lettering; 4..7 are the
labels' and never appear here; 8, 9, 14, 15 cool blue-greys and 10..13
neutral greys for the gradient, the frame and the chrome artwork.
The label block x 16..343, y 49..373 holds colours 0..3 only.
"""

import numpy as np
import artlib as A

W, H = 640, 479
SHOWN = 477

# blue-grey ramp by brightness: 14 < 15 < 8 < 9, then the greys 10 < 11 < 12 < 13
RAMP = [14, 15, 8, 9, 10, 11, 12, 13]

# the panel (colour 0) and its frame
PX0, PY0, PX1, PY1 = 8, 39, 351, 383          # inclusive, panel interior
FRAME = 5


def backdrop():
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    # a soft top-to-bottom ramp from 9 down to 14, brighter to the right,
    # with a glow behind the initials
    v = 2.55 - 2.4 * (yy / SHOWN) ** 1.1 + 0.45 * (xx / W)
    glow = np.exp(-(((xx - 500) / 150.0) ** 2 + ((yy - 120) / 110.0) ** 2))
    v += 1.25 * glow
    img = A.dither_levels(v, RAMP)
    return img, v


def raster_lines(img, v):
    """Thin horizontal lines one shade above the ramp, fading out to the
    bottom: the copper-bar look of the period, kept faint."""
    for y in range(6, SHOWN, 4):
        fade = 1.0 - y / SHOWN
        if fade < 0.15:
            continue
        row = np.clip(v[y] + 0.35 * fade, 0, len(RAMP) - 1)
        img[y] = A.dither_levels(row[None, :], RAMP, y0=y)[0]


def frame(img):
    x0, y0, x1, y1 = PX0 - FRAME, PY0 - FRAME, PX1 + FRAME, PY1 + FRAME
    # drop shadow of the whole plate onto the backdrop
    img[y1 + 1:y1 + 5, x0 + 4:x1 + 5] = 14
    img[y0 + 4:y1 + 5, x1 + 1:x1 + 5] = 14
    # ring by ring from the outside in: (top-left colour, bottom-right colour)
    rings = [(13, 15), (12, 10), (11, 10), (15, 12), (14, 11)]
    for i, (tl, br) in enumerate(rings):
        a, b, c, d = x0 + i, y0 + i, x1 - i, y1 - i
        img[b, a:c + 1] = tl
        img[b:d + 1, a] = tl
        img[d, a:c + 1] = br
        img[b:d + 1, c] = br
        img[d, a] = 12 if i < 3 else 14
        img[b, c] = 12 if i < 3 else 14
    img[PY0:PY1 + 1, PX0:PX1 + 1] = 0
    # small studs in the corners of the frame
    for (sx, sy) in ((x0 + 2, y0 + 2), (x1 - 2, y0 + 2), (x0 + 2, y1 - 2),
                     (x1 - 2, y1 - 2)):
        img[sy, sx] = 13


STYLE = "outline"


def watermark(img):
    """VORN over 1995 in large letters, outlined in 1..3: a lit double rim
    round an interior of 2 or of the panel, so that they read as a faint
    watermark under the labels."""
    def put(mask, cx, cy):
        h, w = mask.shape
        y, x = cy - h // 2, cx - w // 2
        body = np.zeros((H, W), np.uint8)
        body[y:y + h, x:x + w] = mask
        inner = body.copy()
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            inner &= A.shift(body, dx, dy)
        rim = body & ~inner & 1
        # light from the upper left: the lit rim is 1, the far rim 3,
        # and a second lit line just inside the upper-left edge
        lit = rim & ~A.shift(body, 1, 1) & 1
        far = rim & ~lit & 1
        inner2 = inner & ~A.shift(inner, 1, 1) & 1
        area = np.zeros((H, W), bool)
        area[PY0 + 2:PY1 - 1, PX0 + 2:PX1 - 1] = True
        if STYLE == "solid":
            img[(body == 1) & area] = 2
            img[(inner2 == 1) & area] = 1
            img[(lit == 1) & area] = 1
            img[(far == 1) & area] = 3
            return
        # outline: two-pixel rim of 1 (upper left) and 3 (lower right),
        # one pixel of panel, then a thin inline of 2
        outer = body & ~A.erode(body, 2) & 1
        inl = A.erode(body, 3) & ~A.erode(body, 4) & 1
        lit2 = outer & ~A.shift(body, 2, 2) & 1
        img[(outer == 1) & area] = 3
        img[(lit2 == 1) & area] = 1
        img[(inl == 1) & area] = 2

    top = A.fitted_text_mask("VORN", 318, 140, "DejaVuSansCondensed-Bold.ttf",
                             spacing=6)
    bot = A.fitted_text_mask("1995", 318, 140, "DejaVuSansCondensed-Bold.ttf",
                             spacing=6)
    cx = (PX0 + PX1) // 2
    put(top, cx, 128)
    put(bot, cx, 294)


def chrome_letters(img, text, size, cx, top, font="DejaVuSans-Bold.ttf",
                   spacing=2, shadow=(6, 6)):
    """Bevelled chrome lettering: a vertical metal ramp with a horizon,
    a 13 highlight on the upper-left edges, 14 outline and drop shadow."""
    m = A.outline_text_mask(text, size, font, spacing=spacing)
    h, w = m.shape
    x0 = cx - w // 2
    body = np.zeros((H, W), np.uint8)
    body[top:top + h, x0:x0 + w] = m
    outline = A.dilate(body, 1) & ~body & 1
    sh = A.shift(A.dilate(body, 1), shadow[0], shadow[1]) & ~A.dilate(body, 1) & 1
    img[sh == 1] = 14
    img[outline == 1] = 14
    # metal ramp over the height of the letters, levels index RAMP
    ys = np.arange(H, dtype=float)
    t = (ys - top) / h
    prof = np.interp(t, [0.0, 0.10, 0.17, 0.30, 0.36, 0.47, 0.49, 0.53,
                         0.60, 0.75, 0.82, 1.0],
                     [7.0, 7.0, 6.0, 6.0, 5.0, 4.6, 1.2, 2.6,
                      3.2, 4.0, 5.0, 5.9])
    field = np.repeat(prof[:, None], W, axis=1)
    metal = A.dither_levels(field, RAMP)
    img[body == 1] = metal[body == 1]
    # bevel: upper-left edge lit, lower-right edge dark
    lit = body & ~A.shift(body, 1, 1) & 1
    lit2 = body & A.shift(body, 1, 1) & ~A.shift(body, 2, 2) & 1
    dark = body & ~A.shift(body, -1, -1) & 1
    dark2 = body & A.shift(body, -1, -1) & ~A.shift(body, -2, -2) & 1
    img[dark2 == 1] = 10
    img[dark == 1] = 15
    img[lit2 == 1] = 12
    img[lit == 1] = 13
    return top + h, body


def bevelled_text(img, text, size, cx, top, font="DejaVuSans-Bold.ttf",
                  spacing=1, face=12):
    m = A.outline_text_mask(text, size, font, spacing=spacing)
    h, w = m.shape
    x0 = cx - w // 2
    body = np.zeros((H, W), np.uint8)
    body[top:top + h, x0:x0 + w] = m
    img[(A.shift(body, 2, 2) & ~body & 1) == 1] = 14
    img[body == 1] = face
    img[(body & ~A.shift(body, 1, 1) & 1) == 1] = 13
    img[(body & ~A.shift(body, -1, -1) & 1) == 1] = 10
    return top + h


def glyph_text(img, font, text, x, y, ink=13, shadow=14):
    m = A.text_mask(font, text)
    h, w = m.shape
    sh = A.shift(np.pad(m, ((0, 1), (0, 1))), 1, 1)
    reg = img[y:y + h + 1, x:x + w + 1]
    reg[(sh == 1)] = shadow
    reg[:h, :w][m == 1] = ink
    return x + w


def keycap(img, font, label, x, y, w=None):
    """A light key cap with a dark legend, 17 rows high."""
    m = A.text_mask(font, label)
    lw = m.shape[1] - 1
    w = w or lw + 9
    h = 17
    img[y + 2:y + h + 2, x + 2:x + w + 2] = 14           # shadow
    fy = np.arange(h, dtype=float)[:, None] * np.ones((1, w))
    face = A.dither_levels(6.6 - 1.4 * fy / (h - 1), RAMP, y0=y, x0=x)
    img[y:y + h, x:x + w] = face
    img[y, x:x + w] = 13
    img[y:y + h, x] = 13
    img[y + h - 1, x:x + w] = 9
    img[y:y + h, x + w - 1] = 9
    img[y + h - 1, x] = 11
    img[y, x + w - 1] = 11
    lx = x + (w - lw) // 2
    reg = img[y + 2:y + 15, lx:lx + m.shape[1]]
    reg[m == 1] = 14
    return x + w


def arrow(img, x, y, up=True):
    """A small pixel arrow for a key cap, drawn in 14."""
    rows = ["...#...", "..###..", ".#####.", "...#...", "...#...", "...#...",
            "...#..."]
    if not up:
        rows = rows[::-1]
    for r, s in enumerate(rows):
        for c, ch in enumerate(s):
            if ch == "#":
                img[y + r, x + c] = 14


def inset_box(img, x0, y0, x1, y1):
    """A sunken box: dark upper-left edge, light lower-right edge, and an
    interior one shade darker than the backdrop."""
    reg = img[y0:y1 + 1, x0:x1 + 1]
    darker = {13: 12, 12: 11, 11: 10, 10: 9, 9: 8, 8: 15, 15: 14, 14: 14}
    img[y0:y1 + 1, x0:x1 + 1] = np.vectorize(darker.get)(reg)
    img[y0, x0:x1 + 1] = 14
    img[y0:y1 + 1, x0] = 14
    img[y1, x0:x1 + 1] = 11
    img[y0:y1 + 1, x1] = 11
    img[y0 + 1, x0 + 1:x1] = 15
    img[y0 + 1:y1, x0 + 1] = 15


def film_strip(img, cx, cy, angle=-5.0):
    """A strip of film with three frames, tilted a little: the gallery's
    emblem.  Drawn as a field of ramp levels, rotated, then dithered."""
    from PIL import Image
    fw, fh = 252, 70
    lev = np.full((fh, fw), 0.35)          # film base, near 14
    mask = np.ones((fh, fw), np.uint8)
    # sprocket holes along both edges
    for x in range(5, fw - 4, 10):
        for y in (4, fh - 8):
            lev[y:y + 4, x:x + 5] = 3.6
            lev[y, x:x + 5] = 2.6
            lev[y:y + 4, x] = 2.6
    # three frames with small scenes
    frames = [(9, 14), (91, 14), (173, 14)]
    yy, xx = np.mgrid[0:42, 0:70].astype(float)
    for n, (x0, y0) in enumerate(frames):
        if n == 0:   # mountains under a bright sky
            sc = 6.6 - 3.0 * yy / 42
            ridge = 22 + 7 * np.sin(xx / 7.0) + 4 * np.sin(xx / 3.1 + 1)
            sc = np.where(yy > ridge, 2.2 + 1.2 * (yy - ridge) / 42, sc)
        elif n == 1:  # a sun over water
            sc = 5.6 - 2.2 * yy / 26
            sun = ((xx - 35) ** 2 + (yy - 20) ** 2) < 64
            sc = np.where(sun, 7.0, sc)
            sea = yy > 26
            sc = np.where(sea, 2.4 + 1.6 * np.abs(np.sin(yy * 1.7 + xx / 9.0)) *
                          (np.abs(xx - 35) < 12 + (yy - 26)), sc)
        else:        # a monitor on a desk at the party place
            sc = 3.0 + 0.8 * yy / 42
            case = (xx > 16) & (xx < 54) & (yy > 4) & (yy < 32)
            screen = (xx > 20) & (xx < 50) & (yy > 8) & (yy < 28)
            sc = np.where(case, 4.1 - 0.9 * yy / 32, sc)
            sc = np.where(case & ((xx == 17) | (yy == 5)), 5.2, sc)
            sc = np.where(screen, 6.9 - 2.2 * yy / 28 - 1.6 * ((yy > 15) & (yy < 19)),
                          sc)
            sc = np.where((yy >= 32) & (yy < 35) & (xx > 26) & (xx < 44), 4.0, sc)
            sc = np.where(yy >= 35, 1.4 + 1.0 * (xx / 70), sc)
        lev[y0:y0 + 42, x0:x0 + 70] = sc
        # frame edges
        lev[y0 - 1, x0 - 1:x0 + 71] = 0.0
        lev[y0 + 42, x0 - 1:x0 + 71] = 1.8
    lev[0, :] = 4.4
    lev[-1, :] = 0.0
    # rotate field and mask together
    big = Image.fromarray(lev.astype(np.float32), mode="F")
    m = Image.fromarray(mask * 255)
    big = big.rotate(angle, resample=Image.NEAREST, expand=True)
    m = m.rotate(angle, resample=Image.NEAREST, expand=True)
    lev = np.array(big)
    mask = np.array(m) > 127
    h, w = lev.shape
    y0, x0 = cy - h // 2, cx - w // 2
    # drop shadow
    sh = np.zeros((H, W), bool)
    sh[y0 + 5:y0 + 5 + h, x0 + 5:x0 + 5 + w] = mask
    img[sh] = 14
    field = np.zeros((H, W))
    full = np.zeros((H, W), bool)
    field[y0:y0 + h, x0:x0 + w] = lev
    full[y0:y0 + h, x0:x0 + w] = mask
    d = A.dither_levels(field, RAMP)
    img[full] = d[full]


def sparkle(img, x, y):
    """A four-pointed glint on the chrome."""
    rays = [13, 13, 13, 12, 12, 11, 11, 10, 9]
    for d, c in enumerate(rays):
        for sx, sy in ((x - d, y), (x + d, y)):
            img[sy, sx] = c
    for d, c in enumerate(rays[:6]):
        for sx, sy in ((x, y - d), (x, y + d)):
            img[sy, sx] = c
    for dx, dy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        img[y + dy, x + dx] = 12


def main():
    font = A.load_font(A.DATA + "/fonts/glyph_font.txt", 8, 13)
    img, v = backdrop()
    raster_lines(img, v)
    frame(img)
    watermark(img)

    # right-hand side: initials, title, key help
    cx = 500
    bottom, qt = chrome_letters(img, "QT", 132, cx, 34, spacing=6)
    ys, xs = np.nonzero(qt)
    # a glint where the horizon meets the left edge of the Q
    hy = ys.min() + int(0.50 * (ys.max() - ys.min()))
    sparkle(img, np.nonzero(qt[hy])[0].min(), hy)
    y = bottom + 22
    y = bevelled_text(img, "Video-Vellorum", 27, cx, y, spacing=1)
    # a thin engraved rule under the title
    img[y + 10, cx - 118:cx + 119] = 14
    img[y + 11, cx - 118:cx + 119] = 12
    txt = "the photo report"
    glyph_text(img, font, txt, cx - 4 * len(txt), y + 18, ink=13, shadow=14)
    glyph_text(img, font, "VORN / QUARTINE 1995", cx - 80, y + 34, ink=12,
               shadow=14)

    film_strip(img, cx, 292)

    # key help, bottom right, in a small inset box; the caps are aligned
    # right against the column of their meanings
    bx0, by0, bx1, by1 = 404, 362, 596, 450
    inset_box(img, bx0, by0, bx1, by1)
    lx = 492
    ky = by0 + 12

    def row(caps, meaning):
        x = lx - 12 - sum(w for _, w in caps) - 4 * (len(caps) - 1)
        for label, w in caps:
            if label in ("up", "down"):
                keycap(img, font, " ", x, ky, w=w)
                arrow(img, x + 6, ky + 5, up=(label == "up"))
            else:
                keycap(img, font, label, x, ky, w=w)
            x += w + 4
        glyph_text(img, font, meaning, lx, ky + 3)

    row([("up", 19), ("down", 19)], "move")
    ky += 24
    row([("Enter", 49)], "select")
    ky += 24
    row([("Esc", 33)], "quit")

    # a sign-off line under the panel
    line = "a Quartine production, summer 1995"
    pcx = (PX0 + PX1) // 2
    glyph_text(img, font, line, pcx - 4 * len(line), 414, ink=11, shadow=14)
    img[434, pcx - 4 * len(line):pcx + 4 * len(line)] = 14
    img[435, pcx - 4 * len(line):pcx + 4 * len(line)] = 10

    img[SHOWN:, :] = 0
    assert not np.isin(img, [4, 5, 6, 7]).any()
    assert img[49:374, 16:344].max() <= 3
    A.save_indexed(A.DATA + "/art/menu_background.png", img, A.MENU_PALETTE)


if __name__ == "__main__":
    main()
