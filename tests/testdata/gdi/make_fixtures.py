#!/usr/bin/env python3
# make_fixtures.py — writes the small bitmap and icon files the drawing tests read.
# Run from this folder; the files are checked in, this only documents how they were made.
import struct

def bmp_file(dib):
    hdr_size, = struct.unpack_from('<I', dib, 0)
    bpp, = struct.unpack_from('<H', dib, 14)
    clr, = struct.unpack_from('<I', dib, 32)
    pal = (clr or (1 << bpp)) if bpp <= 8 else 0
    off = 14 + hdr_size + pal * 4
    return b'BM' + struct.pack('<IHHI', 14 + len(dib), 0, 0, off) + dib

def info(w, h, bpp, clr=0, size_image=0):
    return struct.pack('<IiiHHIIiiII', 40, w, h, 1, bpp, 0, size_image, 2835, 2835, clr, 0)

def rows_bottom_up(rows):
    return b''.join(reversed(rows))

def pad(b):
    return b + b'\0' * ((4 - len(b) % 4) % 4)

def pal(colours):  # (r, g, b) -> B, G, R, 0
    return b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in colours)

# 4 bits, 5x3, sixteen distinct colours; row y holds indices (y*5 + x) % 16.
colours16 = [(i * 16, 255 - i * 16, (i * 37) % 256) for i in range(16)]
def nibbles(idx):
    idx = idx + [0] * (len(idx) % 2)
    return bytes((idx[i] << 4) | idx[i + 1] for i in range(0, len(idx), 2))
rows = [pad(nibbles([(y * 5 + x) % 16 for x in range(5)])) for y in range(3)]
open('pal4_5x3.bmp', 'wb').write(bmp_file(info(5, 3, 4) + pal(colours16) + rows_bottom_up(rows)))

# 1 bit, 9x2: top row 101010101, bottom row 111111110; palette red, yellow.
def bits(vals):
    out = bytearray((len(vals) + 7) // 8)
    for i, v in enumerate(vals):
        if v: out[i // 8] |= 0x80 >> (i % 8)
    return bytes(out)
rows = [pad(bits([1, 0, 1, 0, 1, 0, 1, 0, 1])), pad(bits([1] * 8 + [0]))]
open('mono_9x2.bmp', 'wb').write(bmp_file(info(9, 2, 1) + pal([(255, 0, 0), (255, 255, 0)]) + rows_bottom_up(rows)))

# 24 bits, 3x2, packed DIB (no file header).
def bgr(cs): return b''.join(struct.pack('BBB', b, g, r) for r, g, b in cs)
rows = [pad(bgr([(1, 2, 3), (4, 5, 6), (7, 8, 9)])), pad(bgr([(10, 11, 12), (13, 14, 15), (16, 17, 18)]))]
open('rgb24_3x2.dib', 'wb').write(info(3, 2, 24) + rows_bottom_up(rows))

# An icon file: a 16x16 two-colour entry first, then the 32x32 sixteen-colour entry.
# The 32x32 image is a red square 8..23 with everything else transparent; the 16x16 one is
# all blue, so picking the wrong entry shows.
def icon_image(size, bpp, palette, index_of, opaque):
    xor_rows, and_rows = [], []
    for y in range(size):
        idx = [index_of(x, y) for x in range(size)]
        if bpp == 4: xor_rows.append(pad(nibbles(idx)))
        else: xor_rows.append(pad(bits(idx)))
        and_rows.append(pad(bits([0 if opaque(x, y) else 1 for x in range(size)])))
    hdr = info(size, size * 2, bpp)
    return hdr + pal(palette) + rows_bottom_up(xor_rows) + rows_bottom_up(and_rows)
small = icon_image(16, 1, [(0, 0, 255), (0, 0, 255)], lambda x, y: 0, lambda x, y: True)
vga = [(0, 0, 0)] * 16
vga[9] = (255, 0, 0)
big = icon_image(32, 4, vga, lambda x, y: 9 if 8 <= x < 24 and 8 <= y < 24 else 0,
                 lambda x, y: 8 <= x < 24 and 8 <= y < 24)
entries = [(16, 16, 2, 1, 1, small), (32, 32, 16, 1, 4, big)]
data = struct.pack('<HHH', 0, 1, len(entries))
offset = 6 + 16 * len(entries)
blobs = b''
for w, h, cc, planes, bc, img in entries:
    data += struct.pack('<BBBBHHII', w, h, cc, 0, planes, bc, len(img), offset + len(blobs))
    blobs += img
open('square.ico', 'wb').write(data + blobs)
