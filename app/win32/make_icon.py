#!/usr/bin/env python3
"""Writes dalvex.ico: the window's icon (five weekday bars, red for rising and
green for falling days, on a light tile), the same picture the Linux window
draws in app/app_icon.cc, at 16, 32 and 64 pixels. Run it again after
changing the picture: python3 app/win32/make_icon.py app/win32/dalvex.ico"""

import struct
import sys

SIZE = 32
CLEAR = (0, 0, 0, 0)
TILE = (246, 248, 252, 255)
EDGE = (52, 73, 110, 255)
AXIS = (90, 96, 110, 255)
RISE = (214, 48, 49, 255)
FALL = (33, 150, 83, 255)


def draw():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]

    def put(x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            pixels[y][x] = colour

    def fill(left, top, right, bottom, colour):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                put(x, y, colour)

    fill(1, 1, 30, 30, EDGE)
    fill(2, 2, 29, 29, TILE)
    for corner in (1, 30):
        put(1, corner, CLEAR)
        put(30, corner, CLEAR)
    fill(5, 5, 5, 26, AXIS)
    fill(5, 26, 27, 26, AXIS)
    left = 8
    for height, colour in ((12, RISE), (7, FALL), (17, RISE), (14, RISE), (9, FALL)):
        fill(left, 25 - height, left + 2, 25, colour)
        left += 4
    return pixels


def resized(pixels, size):
    """Box average when shrinking, nearest pixel when growing."""
    if size >= SIZE:
        factor = size // SIZE
        return [[pixels[y // factor][x // factor] for x in range(size)] for y in range(size)]
    factor = SIZE // size
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            block = [pixels[y * factor + j][x * factor + i]
                     for j in range(factor) for i in range(factor)]
            alpha = sum(p[3] for p in block)
            if alpha == 0:
                row.append(CLEAR)
                continue
            row.append(tuple(sum(p[c] * p[3] for p in block) // alpha for c in range(3)) +
                       (alpha // len(block),))
        out.append(row)
    return out


def dib(pixels):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def main():
    picture = draw()
    images = [(size, dib(resized(picture, size))) for size in (16, 32, 64)]
    offset = 6 + 16 * len(images)
    out = struct.pack("<HHH", 0, 1, len(images))
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(sys.argv[1], "wb") as file:
        file.write(out)


if __name__ == "__main__":
    main()
