#!/usr/bin/python3
"""Writes data/art/text_banner.png, the 640x145 key-help banner under the
text pages (screen rows 335..478; its row 144 is never shown).

Colours (TextPalette): 1..3 the blue ramp of the backdrop, 0 the page colour
for shadows, 9..13 the warm metal of the lettering (9 highlight, 13 shadow).
6, 8 and 14 are the emblem's and the text's, and stay out.
"""

import numpy as np
import artlib as A

W, H = 640, 145
SHOWN = 144
BLUE = [0, 1, 2, 3]
GOLD = [13, 12, 11, 10, 9]        # dark to light


def backdrop():
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    # rises out of the page colour at the top into a band of 3 lower down,
    # a little brighter in the middle of the screen
    t = yy / (SHOWN - 1)
    v = 1.0 + 2.2 * np.sin(np.clip(t, 0, 1) * np.pi * 0.62) ** 1.2
    v += 0.35 * np.exp(-((xx - 320) / 260.0) ** 2)
    v = np.clip(v, 1.0, 3.0)
    # the first rows fade in from the page colour, so there is no seam
    v = np.minimum(v, yy / 5.0)
    return A.dither_levels(v, BLUE)


def metal(img, mask, top, bottom):
    """Fills mask with the gold ramp from top to bottom, with a bevel."""
    ys = np.arange(H, dtype=float)
    t = np.clip((ys - top) / max(bottom - top, 1), 0, 1)
    prof = np.interp(t, [0.0, 0.15, 0.42, 0.5, 0.56, 0.8, 1.0],
                     [4.0, 3.8, 2.9, 1.9, 0.4, 1.3, 2.0])
    field = np.repeat(prof[:, None], W, axis=1)
    d = A.dither_levels(field, GOLD)
    img[mask == 1] = d[mask == 1]
    lit = mask & ~A.shift(mask, 1, 1) & 1
    dark = mask & ~A.shift(mask, -1, -1) & 1
    img[dark == 1] = 13
    img[lit == 1] = 9


def place(mask, x, y):
    m = np.zeros((H, W), np.uint8)
    h, w = mask.shape
    m[y:y + h, x:x + w] = mask
    return m


def lettering(img, text, size, x, y, font="DejaVuSans-Bold.ttf", spacing=1):
    m = A.outline_text_mask(text, size, font, spacing=spacing)
    body = place(m, x, y)
    img[(A.shift(body, 2, 2) & ~body & 1) == 1] = 0
    metal(img, body, y, y + m.shape[0] - 1)
    return x + m.shape[1], m.shape


def keycap(img, x, y, w, h, legend=None, arrow=False):
    """A gold key cap with a dark engraved legend."""
    cap = np.zeros((H, W), np.uint8)
    cap[y:y + h, x:x + w] = 1
    cap[y, x] = cap[y, x + w - 1] = cap[y + h - 1, x] = cap[y + h - 1, x + w - 1] = 0
    img[(A.shift(cap, 3, 3) & ~cap & 1) == 1] = 0
    metal(img, cap, y, y + h - 1)
    # face inset
    face = np.zeros((H, W), np.uint8)
    face[y + 3:y + h - 5, x + 4:x + w - 4] = 1
    ys = np.arange(H, dtype=float)
    t = np.clip((ys - y) / h, 0, 1)
    fprof = 3.2 - 1.6 * t
    d = A.dither_levels(np.repeat(fprof[:, None], W, axis=1), GOLD)
    img[face == 1] = d[face == 1]
    img[y + 2, x + 4:x + w - 4] = 13
    img[y + 3:y + h - 5, x + 3] = 13
    img[y + h - 5, x + 4:x + w - 4] = 9
    cx = x + w // 2
    if arrow:
        # a down arrow engraved in 13 with a light lower edge
        sy = y + 8
        for r in range(0, 12):
            img[sy + r, cx - 1:cx + 2] = 13
        for r in range(0, 7):
            img[sy + 11 + r, cx - 6 + r:cx + 7 - r] = 13
        img[sy + 18, cx] = 9
        for r in range(0, 7):
            img[sy + 12 + r, cx + 7 - r] = 10
    if legend:
        m = A.outline_text_mask(legend, 15, "DejaVuSans-Bold.ttf", spacing=1)
        lh, lw = m.shape
        body = place(m, cx - lw // 2, y + (h - 5 - lh) // 2 + 2)
        img[(A.shift(body, 1, 1) & ~body & 1) == 1] = 9
        img[body == 1] = 13


def rule(img, y, x0, x1):
    img[y, x0:x1] = 11
    img[y + 1, x0:x1] = 13
    img[y - 1, x0 + 1:x1 - 1] = 10
    for x in (x0 - 6, x1 + 5):
        for r in range(-3, 4):
            w = 3 - abs(r)
            img[y + r, x - w:x + w + 1] = 11
        img[y - 3, x] = 9
        img[y - 2, x - 1] = 9
        img[y - 1, x - 2] = 9
        img[y + 3, x] = 13


def main():
    img = backdrop()
    rule(img, 12, 40, 600)

    # one line of key help, centred
    capw, caph = 38, 34
    y = 42
    parts_w = capw + 14
    m1 = A.outline_text_mask("next page", 28, "DejaVuSans-Bold.ttf", spacing=1)
    m2 = A.outline_text_mask("quit", 28, "DejaVuSans-Bold.ttf", spacing=1)
    escw = 52
    total = capw + 14 + m1.shape[1] + 70 + escw + 14 + m2.shape[1]
    x = (W - total) // 2
    keycap(img, x, y, capw, caph, arrow=True)
    x += capw + 14
    ty = y + (caph - 5 - m1.shape[0]) // 2 + 1
    x, _ = lettering(img, "next page", 28, x, ty)
    x += 70
    keycap(img, x, y, escw, caph, legend="Esc")
    x += escw + 14
    lettering(img, "quit", 28, x, ty)

    rule(img, 100, 40, 600)
    sub = "Video-Vellorum  *  VORN / QUARTINE 1995  *  a Quartine production"
    font = A.load_font(A.DATA + "/fonts/glyph_font.txt", 8, 13)
    m = A.text_mask(font, sub)
    body = place(m, (W - m.shape[1]) // 2, 112)
    img[(A.shift(body, 1, 1) & ~body & 1) == 1] = 0
    img[body == 1] = 12

    img[SHOWN:, :] = 3
    allowed = [0, 1, 2, 3, 9, 10, 11, 12, 13]
    assert np.isin(img, allowed).all()
    A.save_indexed(A.DATA + "/art/text_banner.png", img, A.TEXT_PALETTE)


if __name__ == "__main__":
    main()
