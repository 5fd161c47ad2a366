#!/usr/bin/python3
"""Writes the two photo-screen strips: data/art/caption_background.png
(320x30) and data/art/bottom_strip.png (320x10), in the strip colour scheme.

Scheme (data/strip_colours.txt): 1..12 a steel-blue ramp from near black to
light, 13 the pale gold caption ink.  The caption backdrop keeps the glyph
rows in shades 2..6 so that 13 stands out everywhere.
"""

import numpy as np
import artlib as A

W = 320


def caption_background():
    H = 30
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    # interior: a soft vertical ramp, lighter at the top, with a faint
    # horizontal sheen in the middle; v indexes the ramp 1..12
    t = np.clip((yy - 2) / 25.0, 0, 1)
    v = 2.0 + 2.6 * (1 - t) ** 1.6 + 0.9 * np.exp(-((xx - 160) / 120.0) ** 2)
    v += 0.35 * np.exp(-((yy - 15.5) / 2.0) ** 2)      # light seam between lines
    img = A.dither_levels(v - 1, list(range(1, 13)))
    # outer bevel
    img[0, :] = 12
    img[1, :] = 9
    img[28, :] = 3
    img[29, :] = 1
    img[:, 0] = 11
    img[1:29, 1] = 8
    img[1:29, 318] = 3
    img[:, 319] = 1
    img[0, 0] = 12
    img[29, 0] = 6
    img[0, 319] = 6
    # inner groove framing the text field (columns 5..314, rows 3..26)
    img[3, 5:315] = 2
    img[26, 5:315] = 8
    img[3:27, 5] = 2
    img[3:27, 314] = 8
    img[26, 5] = 5
    img[3, 314] = 5
    # small studs in the margins, outside the glyph columns 8..310
    for cy in (9, 21):
        for cx in (3, 316):
            img[cy - 1, cx - 1] = 12
            img[cy - 1, cx] = 10
            img[cy, cx - 1] = 10
            img[cy, cx] = 7
            img[cy + 1, cx - 1:cx + 1] = 3
            img[cy - 1:cy + 2, cx + 1] = 2
    assert img.min() >= 1 and img.max() <= 12
    return img


def text_strip(font, text, adv_extra=1):
    """Ink mask of text in the caption font, proportionally spaced."""
    cols = []
    for ch in text:
        g = A.glyph_bitmap(font, ch)
        if ch == " ":
            cols.append(np.zeros((9, 4), np.uint8))
            continue
        xs = np.nonzero(g.any(axis=0))[0]
        cols.append(g[:, xs[0]:xs[-1] + 1])
        cols.append(np.zeros((9, adv_extra), np.uint8))
    return np.concatenate(cols, axis=1)


def bottom_strip(font):
    H = 10
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    v = 2.2 + 1.3 * (1 - yy / 9.0) + 0.6 * np.exp(-((xx - 160) / 130.0) ** 2)
    img = A.dither_levels(v - 1, list(range(1, 13)))
    img[0, :] = 7
    img[9, :] = 1
    img[:, 0] = 9
    img[:, 319] = 1

    def keycap(x, label):
        m = text_strip(font, label)
        w = m.shape[1] + 6
        # top-lit key face, ordered-dithered from 8 down to 6
        fy, fx = np.mgrid[0:10, 0:w]
        cap = A.dither_levels(2.2 - 1.6 * fy / 9.0, [6, 7, 8],
                              x0=x).astype(np.uint8)
        cap[0, :] = 11
        cap[:, 0] = 10
        cap[0, 0] = 12
        cap[9, :] = 3
        cap[:, -1] = 3
        cap[9, 0] = 5
        cap[0, -1] = 7
        region = cap[1:10, 3:3 + m.shape[1]]
        # one-pixel drop shadow, then the ink
        sh = A.shift(m, 1, 1)[:9]
        region[(sh == 1) & (m == 0)] = 2
        region[m == 1] = 13
        img[:, x:x + w] = cap
        return x + w

    def label(x, text):
        m = text_strip(font, text)
        h, w = m.shape
        region = img[1:10, x:x + w]
        sh = A.shift(m, 1, 1)[:9]
        region[(sh == 1) & (m == 0)] = 1
        region[m == 1] = 13
        return x + w

    parts = [("key", "-"), ("text", "previous"), ("gap", None),
             ("key", "+"), ("text", "next"), ("gap", None),
             ("key", "Esc"), ("text", "back to menu")]
    # measure first, then centre the whole line
    widths = []
    for kind, s in parts:
        if kind == "key":
            widths.append(text_strip(font, s).shape[1] + 6 + 4)
        elif kind == "text":
            widths.append(text_strip(font, s).shape[1])
        else:
            widths.append(18)
    x = (W - sum(widths)) // 2
    for (kind, s), w in zip(parts, widths):
        if kind == "key":
            keycap(x, s)
        elif kind == "text":
            label(x, s)
        x += w
    assert img.min() >= 1 and img.max() <= 13
    return img


def main():
    pal = A.strip_palette()
    font = A.load_font(A.DATA + "/fonts/caption_font.txt", 7, 9)
    A.save_indexed(A.DATA + "/art/caption_background.png",
                   caption_background(), pal, entries=14)
    A.save_indexed(A.DATA + "/art/bottom_strip.png", bottom_strip(font), pal,
                   entries=14)


if __name__ == "__main__":
    main()
