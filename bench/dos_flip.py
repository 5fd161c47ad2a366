#!/usr/bin/env python3
"""Writes a small DOS program (.COM) for bench/window.sh: the page-flip loop
that the window figures hold a whole-PC emulator to. Each frame it fills the
page not on show with a pattern that moves every frame (every pixel changes,
as during a transition), points the display at that page and waits for the
vertical retrace; a key ends it.

  dos_flip.py modex OUT.COM   320x240, 256 colours, unchained: two pages
  dos_flip.py vesa  OUT.COM   640x480, 256 colours (VBE mode 101h): two pages
                              through the 64 KB window, flipped with VBE's
                              display start

The machine code is put together here, instruction by instruction.
"""
import sys


class Code:
    """8086 machine code with forward and backward labels (short jumps)."""

    def __init__(self):
        self.out = bytearray()
        self.labels = {}
        self.fixups = []  # (position of the displacement byte, label)

    def b(self, *data):
        for d in data:
            self.out.append(d & 0xFF)

    def w(self, value):
        self.b(value & 0xFF, (value >> 8) & 0xFF)

    def label(self, name):
        self.labels[name] = len(self.out)

    def short(self, opcode, name):
        self.b(opcode, 0)
        self.fixups.append((len(self.out) - 1, name))

    def bytes(self):
        for at, name in self.fixups:
            offset = self.labels[name] - (at + 1)
            if not -128 <= offset <= 127:
                raise ValueError(f"jump to {name} too far ({offset})")
            self.out[at] = offset & 0xFF
        return bytes(self.out)

    # The instructions the programs use.
    def mov_ax(self, v): self.b(0xB8); self.w(v)
    def mov_bx(self, v): self.b(0xBB); self.w(v)
    def mov_cx(self, v): self.b(0xB9); self.w(v)
    def mov_dx(self, v): self.b(0xBA); self.w(v)
    def mov_di(self, v): self.b(0xBF); self.w(v)
    def mov_al(self, v): self.b(0xB0, v)
    def mov_ah(self, v): self.b(0xB4, v)
    def mov_cl(self, v): self.b(0xB1, v)
    def int_(self, n): self.b(0xCD, n)
    def out_dx_ax(self): self.b(0xEF)
    def out_dx_al(self): self.b(0xEE)
    def in_al_dx(self): self.b(0xEC)
    def test_al(self, v): self.b(0xA8, v)
    def mov_es_ax(self): self.b(0x8E, 0xC0)
    def xor_di_di(self): self.b(0x31, 0xFF)
    def xor_bx_bx(self): self.b(0x31, 0xDB)
    def xor_cx_cx(self): self.b(0x31, 0xC9)
    def xor_si_si(self): self.b(0x31, 0xF6)
    def mov_ax_si(self): self.b(0x89, 0xF0)
    def mov_bx_di(self): self.b(0x89, 0xFB)
    def mov_dx_ax(self): self.b(0x89, 0xC2)
    def mov_ah_bl(self): self.b(0x88, 0xDC)
    def mov_ah_bh(self): self.b(0x88, 0xFC)
    def add_al_bl(self): self.b(0x00, 0xD8)
    def add_dx_ax(self): self.b(0x01, 0xC2)
    def and_ax(self, v): self.b(0x25); self.w(v)
    def add_ax(self, v): self.b(0x05); self.w(v)
    def shl_ax_1(self): self.b(0xD1, 0xE0)
    def shl_ax_cl(self): self.b(0xD3, 0xE0)
    def shl_bl_1(self): self.b(0xD0, 0xE3)
    def cmp_bl(self, v): self.b(0x80, 0xFB, v)
    def mov_ah_al(self): self.b(0x88, 0xC4)
    def inc_si(self): self.b(0x46)
    def inc_dx(self): self.b(0x42)
    def push_di(self): self.b(0x57)
    def pop_di(self): self.b(0x5F)
    def push_cx(self): self.b(0x51)
    def pop_cx(self): self.b(0x59)
    def push_dx(self): self.b(0x52)
    def pop_dx(self): self.b(0x5A)
    def stosw(self): self.b(0xAB)
    def ret(self): self.b(0xC3)
    def jz(self, n): self.short(0x74, n)
    def jnz(self, n): self.short(0x75, n)
    def jb(self, n): self.short(0x72, n)
    def loop(self, n): self.short(0xE2, n)

    def fill_words(self, name):
        """CX words at ES:DI, each two more than the one before, from AX."""
        self.label(name)
        self.stosw()
        self.add_ax(0x0202)
        self.loop(name)

    def wait_retrace_and_key(self, again):
        """Waits for the next vertical retrace to begin; a key ends the program."""
        self.mov_dx(0x3DA)
        self.label("in_retrace")
        self.in_al_dx(); self.test_al(8); self.jnz("in_retrace")
        self.label("before_retrace")
        self.in_al_dx(); self.test_al(8); self.jz("before_retrace")
        self.inc_si()
        self.mov_ah(1); self.int_(0x16)  # a key waiting?
        self.jz(again)
        self.mov_ah(0); self.int_(0x16)  # take it
        self.mov_ax(0x0003); self.int_(0x10)
        self.ret()


def modex():
    c = Code()
    c.mov_ax(0x0013); c.int_(0x10)
    c.mov_dx(0x3C4)
    c.mov_ax(0x0604); c.out_dx_ax()  # memory mode: chain 4 off
    c.mov_ax(0x0100); c.out_dx_ax()  # synchronous reset
    c.mov_dx(0x3C2); c.mov_al(0xE3); c.out_dx_al()  # 25 MHz, 480-line sync
    c.mov_dx(0x3C4); c.mov_ax(0x0300); c.out_dx_ax()  # running again
    c.mov_dx(0x3D4)
    c.mov_ax(0x2C11); c.out_dx_ax()  # CRTC 0-7 writable
    # 240 lines, each twice; byte addressing.
    for value in (0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11, 0xDF12, 0x0014, 0xE715, 0x0616, 0xE317):
        c.mov_ax(value); c.out_dx_ax()
    c.mov_ax(0xA000); c.mov_es_ax()
    c.xor_si_si()  # the frame count
    c.label("frame")
    # The page not on show: 0 on odd frames, 4B00h (19200 bytes on) on even.
    c.xor_di_di()
    c.mov_ax_si(); c.and_ax(1); c.jnz("page_set")
    c.mov_di(0x4B00)
    c.label("page_set")
    c.mov_bx(1)  # BL: the plane's bit in the map mask
    c.label("plane")
    c.push_di()
    c.mov_dx(0x3C4); c.mov_al(2); c.mov_ah_bl(); c.out_dx_ax()
    c.mov_ax_si(); c.add_al_bl(); c.mov_ah_al()
    c.mov_cx(9600)
    c.fill_words("fill")
    c.pop_di()
    c.shl_bl_1(); c.cmp_bl(16); c.jb("plane")
    # Show it: the start address, high byte then low.
    c.mov_bx_di()
    c.mov_dx(0x3D4)
    c.mov_al(0x0C); c.mov_ah_bh(); c.out_dx_ax()
    c.mov_al(0x0D); c.mov_ah_bl(); c.out_dx_ax()
    c.wait_retrace_and_key("frame")
    return c.bytes()


def vesa():
    c = Code()
    c.mov_ax(0x4F02); c.mov_bx(0x0101); c.int_(0x10)
    c.mov_ax(0xA000); c.mov_es_ax()
    c.xor_si_si()
    c.label("frame")
    # Page p starts at line 512 * p, bank 5 * p (a line is 640 bytes).
    c.mov_ax_si(); c.and_ax(1); c.mov_dx_ax(); c.shl_ax_1(); c.shl_ax_1(); c.add_dx_ax()
    c.mov_cx(5)
    c.label("bank")
    c.push_cx(); c.push_dx()
    c.mov_ax(0x4F05); c.xor_bx_bx(); c.int_(0x10)  # window A at bank DX
    c.xor_di_di()
    c.mov_ax_si(); c.add_al_bl(); c.mov_ah_al()
    c.mov_cx(0x8000)
    c.fill_words("fill")
    c.pop_dx(); c.inc_dx(); c.pop_cx()
    c.loop("bank")
    c.mov_ax_si(); c.and_ax(1); c.mov_cl(9); c.shl_ax_cl(); c.mov_dx_ax()
    c.xor_cx_cx(); c.xor_bx_bx()
    c.mov_ax(0x4F07); c.int_(0x10)  # display start: line DX
    c.wait_retrace_and_key("frame")
    return c.bytes()


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("modex", "vesa"):
        sys.exit("usage: dos_flip.py modex|vesa OUT.COM")
    program = modex() if sys.argv[1] == "modex" else vesa()
    with open(sys.argv[2], "wb") as out:
        out.write(program)


if __name__ == "__main__":
    main()
