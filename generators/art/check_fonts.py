#!/usr/bin/python3
"""Checks the two font files against their layout rules and renders a sheet."""

import sys
import numpy as np
import artlib as A

DESC = set("gjpqy")
ASC = set("bdfhkl")


def check_glyph_font(font):
    errs = []
    for ch, g in font.items():
        rows = np.nonzero(g.any(axis=1))[0]
        if g[0].any():
            errs.append("%r: row 0 not empty" % ch)
        if ch != "_" and g[:, 0].any():
            errs.append("%r: leftmost column used" % ch)
        if ch == " " and g.any():
            errs.append("space not empty")
        if ch == "_" and not g[12].all():
            errs.append("underscore must fill row 12")
        if len(rows) == 0:
            continue
        top, bot = rows[0], rows[-1]
        below_ok = ch in DESC or ch in ",;Q_"
        if bot > 10 and not below_ok:
            errs.append("%r: ink below the baseline" % ch)
        if ch.isupper() or ch.isdigit():
            if top != 2 or (bot != 10 and ch != "Q"):
                errs.append("%r: spans %d..%d" % (ch, top, bot))
            if ch == "Q" and bot != 11:
                errs.append("Q tail must reach row 11")
        if ch.islower():
            want = 2 if ch in ASC else 3 if ch in "tij" else 5
            if top != want:
                errs.append("%r: top row %d, want %d" % (ch, top, want))
            if ch in DESC and bot != 12:
                errs.append("%r: descender must reach row 12" % ch)
            if ch not in DESC and bot != 10:
                errs.append("%r: bottom row %d" % (ch, bot))
    return errs


def check_caption_font(font):
    errs = []
    for ch, g in font.items():
        if ch == " " and g.any():
            errs.append("caption space not empty")
    return errs


def sheet(font, scale, path, ink=(200, 220, 220), paper=(30, 30, 45)):
    h, w = font[" "].shape
    chars = [chr(c) for c in range(32, 123)]
    cols = 16
    rows = (len(chars) + cols - 1) // cols
    img = np.zeros((rows * (h + 2), cols * (w + 2), 3), np.uint8)
    img[:] = paper
    for i, ch in enumerate(chars):
        y, x = (i // cols) * (h + 2) + 1, (i % cols) * (w + 2) + 1
        g = font[ch]
        img[y:y + h, x:x + w][g == 1] = ink
        img[y:y + h, x:x + w][g == 0] = (50, 50, 70)
    A.save_preview(path, img, scale)


if __name__ == "__main__":
    g = A.load_font(A.DATA + "/fonts/glyph_font.txt", 8, 13)
    errs = check_glyph_font(g)
    sheet(g, 4, "/tmp/art/glyph_sheet.png")
    try:
        c = A.load_font(A.DATA + "/fonts/caption_font.txt", 7, 9)
        errs += check_caption_font(c)
        sheet(c, 4, "/tmp/art/caption_sheet.png")
    except FileNotFoundError:
        pass
    for e in errs:
        print(e)
    sys.exit(1 if errs else 0)
