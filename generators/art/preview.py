#!/usr/bin/python3
"""Renders the pictures as they are used on screen, into /tmp/art."""

import os
import sys
import numpy as np
import artlib as A

OUT = "/tmp/art"

# The menu rows as the program shows them, from the menu's own source: every
# line but a comment is a row, its label in front of the first '|'.
with open(os.path.join(A.DATA, "menu.txt")) as f:
    LABELS = [line.split("|")[0].rstrip()
              for line in f.read().split("\n") if not line.startswith("#")][:25]


def menu_screen(bg, font, selected=6):
    scr = np.zeros((480, 640), np.uint8)
    scr[:477] = bg[:477]
    for i, text in enumerate(LABELS):
        text = text.ljust(41)[:41]
        for j, ch in enumerate(text):
            g = A.glyph_bitmap(font, ch).astype(bool)
            if i == selected:
                g = ~g
            y, x = 49 + 13 * i, 16 + 8 * j
            cell = scr[y:y + 13, x:x + 8]
            cell[g] |= 4
            cell[~g] &= ~4 & 0xFF
    return scr


def text_screen(banner, font, lines):
    scr = np.zeros((480, 640), np.uint8)
    scr[335:479] = banner[:144]
    for k, line in enumerate(lines[:25]):
        for c, ch in enumerate(line[:80]):
            g = A.glyph_bitmap(font, ch).astype(bool)
            y, x = 5 + 13 * k, 8 * c
            scr[y:y + 13, x:x + 8][g] |= 8
    return scr


def mock_photo():
    """A simple sunset landscape in 242 shades, for the photo area only."""
    h, w = 200, 320
    yy, xx = np.mgrid[0:h, 0:w].astype(float)
    sky = np.stack([60 + 150 * (yy / 120), 70 + 60 * (yy / 120),
                    140 - 60 * (yy / 120)], -1)
    sun = np.exp(-(((xx - 220) ** 2 + (yy - 95) ** 2) / 300.0))
    sky += sun[..., None] * np.array([90, 70, 20])
    hill = 120 + 18 * np.sin(xx / 37.0) + 9 * np.sin(xx / 13.0 + 1)
    ground = np.stack([30 + 0 * yy, 60 + 40 * ((yy - 100) / 100), 35 + 0 * yy], -1)
    img = np.where((yy > hill)[..., None], ground, sky)
    return np.clip(img, 0, 255).astype(np.uint8)


def photo_screen(caption_bg, bottom, cfont, line1, line2):
    """320x240 screen in RGB: caption strip, photo, bottom strip, 2x wide."""
    pal = A.strip_palette()
    strip = caption_bg.copy()
    for row, line in ((6, line1), (17, line2)):
        line = line.center(38)[:38]
        for k, ch in enumerate(line):
            g = A.glyph_bitmap(cfont, ch).astype(bool)
            x = 8 + 8 * k
            strip[row:row + 9, x:x + 7][g] = 13
    rgb = np.zeros((240, 320, 3), np.uint8)
    rgb[0:30] = A.to_rgb(strip, pal)
    rgb[30:230] = mock_photo()
    rgb[230:240] = A.to_rgb(bottom, pal)
    return rgb


SAMPLE_TEXT = [
    "                         VORN / QUARTINE 1995 - RESULTS",
    "                         ------------------------------",
    "",
    " Demo Competition                        Music Competition",
    " ----------------                        -----------------",
    "   1. Lucid Shade by Ferrox                1. Amber Tide by Kosmo/Ferrox",
    "   2. Nocturn by The Halyard Group         2. Cold Harbour by Mirel",
    "   3. Quiet Engine by Oxbow                3. Paper Moon by Jinx and Tove",
    "   Popular vote: Nocturn                   Popular vote: Amber Tide",
    "",
    " The party hall was a school of three floors in the middle of Quartine, with",
    " classrooms for sleeping, a gym for the big screen and a canteen that never",
    " closed. About 420 people came, from 9 countries, with 230 computers (the",
    " count is the organisers', we believe it). The PA was loud, the coffee was",
    " strong, and the network worked on Saturday at 04:30. Thanks, Hekk!",
    "",
    " abcdefghijklmnopqrstuvwxyz  ABCDEFGHIJKLMNOPQRSTUVWXYZ  0123456789",
    " !\"#$%&'()*+,-./:;<=>?@[\\]^_` Quick brown fox jumps over the lazy dog.",
    " Mail: vorn-report@quartine.example   Web: http://www.quartine.example/vorn/",
]


def drawn(name):
    """The sample's menu background and text banner are drawn by the build
    (datasetgen) from data/index.txt; one put in data/art/ wins."""
    own = os.path.join(A.DATA, "art", name)
    if os.path.exists(own):
        return own
    return os.path.join(A.ROOT, "build", "dataset", "generated", "art", name)


def main():
    os.makedirs(OUT, exist_ok=True)
    gfont = A.load_font(A.DATA + "/fonts/glyph_font.txt", 8, 13)
    bgpath = drawn("menu_background.png")
    if os.path.exists(bgpath):
        bg = A.load_indexed(bgpath)
    else:
        bg = np.zeros((479, 640), np.uint8)
    scr = menu_screen(bg, gfont)
    A.save_preview(OUT + "/menu_1x.png", A.to_rgb(scr, A.MENU_PALETTE), 1)
    A.save_preview(OUT + "/menu_2x.png", A.to_rgb(scr, A.MENU_PALETTE), 2)
    A.save_preview(OUT + "/menu_labels_2x.png",
                   A.to_rgb(scr[40:380, 0:360], A.MENU_PALETTE), 2)
    A.save_preview(OUT + "/menu_bg_2x.png", A.to_rgb(bg, A.MENU_PALETTE), 2)

    bpath = drawn("text_banner.png")
    banner = A.load_indexed(bpath) if os.path.exists(bpath) else \
        np.zeros((145, 640), np.uint8)
    lines = SAMPLE_TEXT
    results = A.DATA + "/texts/results.txt"
    if os.path.exists(results):
        with open(results, encoding="utf-8") as f:
            lines = f.read().splitlines()
    scr = text_screen(banner, gfont, lines)
    A.save_preview(OUT + "/text_1x.png", A.to_rgb(scr, A.TEXT_PALETTE), 1)
    A.save_preview(OUT + "/text_2x.png", A.to_rgb(scr, A.TEXT_PALETTE), 2)
    A.save_preview(OUT + "/banner_2x.png", A.to_rgb(banner, A.TEXT_PALETTE), 2)

    cpath = A.DATA + "/fonts/caption_font.txt"
    if os.path.exists(cpath) and os.path.exists(A.DATA + "/art/caption_background.png"):
        cfont = A.load_font(cpath, 7, 9)
        cbg = A.load_indexed(A.DATA + "/art/caption_background.png")
        bot = A.load_indexed(A.DATA + "/art/bottom_strip.png")
        rgb = photo_screen(cbg, bot, cfont, "Hekk and Mirel of Ferrox at the",
                           "big screen, Saturday 04:30 (zzz...)")
        # the 320x240 mode is shown with square-ish pixels at 4:3
        A.save_preview(OUT + "/photo_3x.png", rgb, 3)
        pal = A.strip_palette()
        A.save_preview(OUT + "/caption_bg_4x.png", A.to_rgb(cbg, pal), 4)
        A.save_preview(OUT + "/bottom_4x.png", A.to_rgb(bot, pal), 4)


if __name__ == "__main__":
    main()
