#!/usr/bin/env python3
"""Draws the tray icon (a black five-pointed star with two eyes cut out, 36 x 36 RGBA) and
writes it as a PNG byte array for the executable: scripts/tray_icon.py > src/platform/linux/tray_icons.inc"""
import math
import struct
import zlib

SIZE, SUB = 36, 8
CX, CY, OUTER, INNER = 18.0, 19.2, 17.0, 7.4
EYES = [(14.6, 17.6), (21.4, 17.6)]
EYE_RX, EYE_RY = 1.5, 2.2

points = []
for i in range(10):
    r = OUTER if i % 2 == 0 else INNER
    a = -math.pi / 2 + i * math.pi / 5
    points.append((CX + r * math.cos(a), CY + r * math.sin(a)))


def inside_star(x, y):
    hit = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def inside_eye(x, y):
    return any(((x - ex) / EYE_RX) ** 2 + ((y - ey) / EYE_RY) ** 2 <= 1 for ex, ey in EYES)


rows = bytearray()
for py in range(SIZE):
    rows.append(0)  # filter: none
    for px in range(SIZE):
        n = 0
        for sy in range(SUB):
            for sx in range(SUB):
                x, y = px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB
                n += inside_star(x, y) and not inside_eye(x, y)
        rows += bytes((0, 0, 0, round(255 * n / (SUB * SUB))))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))

print("// The tray icon as PNG bytes, written by scripts/tray_icon.py.")
for i in range(0, len(png), 16):
    print(" ".join(f"0x{b:02x}," for b in png[i:i + 16]))
