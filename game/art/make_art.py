#!/usr/bin/env python3
"""Draws the sample game's pictures (game/Resources/Textures/*.png, and the bonus reef module's
game/update/bonus_reef/bonus/reef/reef.png): simple generated art."""
import math
import os
import random
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources", "Textures")


def write_png(path, w, h, pixels):
    """pixels: rows top to bottom of (r, g, b, a) floats 0..1."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes(max(0, min(255, int(round(v * 255)))) for v in (r, g, b, a))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def over(dst, src):
    sa = src[3]
    a = sa + dst[3] * (1 - sa)
    if a <= 0:
        return (0, 0, 0, 0)
    rgb = tuple((s * sa + d * dst[3] * (1 - sa)) / a for s, d in zip(src[:3], dst[:3]))
    return rgb + (a,)


def coverage(d):
    """Antialiased coverage of a signed distance (negative inside)."""
    return max(0.0, min(1.0, 0.5 - d))


def rounded_box(x, y, cx, cy, hw, hh, r):
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def canvas(w, h, fill=(0, 0, 0, 0)):
    return [[fill] * w for _ in range(h)]


def hall_background():
    w, h = 320, 180
    rnd = random.Random(7)
    img = canvas(w, h)
    top, deep = (0.10, 0.55, 0.75, 1), (0.02, 0.12, 0.30, 1)
    for y in range(h):
        for x in range(w):
            c = mix(top, deep, y / (h - 1))
            ray = max(0.0, math.sin((x * 0.9 - y * 0.5) / 18.0)) ** 6 * (1 - y / h) * 0.18
            img[y][x] = (c[0] + ray, c[1] + ray, c[2] + ray, 1)
    # Sand with a gentle wave, seaweed and bubbles.
    for x in range(w):
        ground = h - 18 - 5 * math.sin(x / 23.0) - 3 * math.sin(x / 7.0)
        for y in range(int(ground), h):
            t = (y - ground) / 20
            sand = mix((0.85, 0.75, 0.50, 1), (0.60, 0.50, 0.30, 1), min(max(t, 0), 1))
            img[y][x] = over(img[y][x], sand[:3] + (coverage(ground - y - 0.5),))
    for base in (30, 58, 250, 282, 300):
        height = rnd.randint(40, 70)
        for y in range(h - height, h - 14):
            t = (h - 14 - y) / height
            cx = base + 4 * math.sin(y / 6.0 + base)
            for x in range(int(cx) - 4, int(cx) + 5):
                if 0 <= x < w:
                    a = coverage(abs(x - cx) - 2.5 * (1 - t * 0.6))
                    img[y][x] = over(img[y][x], (0.15, 0.55 + 0.2 * t, 0.25, a))
    for _ in range(28):
        bx, by, br = rnd.uniform(0, w), rnd.uniform(0, h - 30), rnd.uniform(1.5, 4.5)
        for y in range(int(by - br - 2), int(by + br + 3)):
            for x in range(int(bx - br - 2), int(bx + br + 3)):
                if 0 <= x < w and 0 <= y < h:
                    d = math.hypot(x - bx, y - by)
                    ring = coverage(abs(d - br) - 0.6) * 0.6
                    shine = coverage(math.hypot(x - bx + br * 0.4, y - by + br * 0.4) - br * 0.3) * 0.5
                    img[y][x] = over(img[y][x], (0.85, 0.95, 1, max(ring, shine)))
    write_png(os.path.join(OUT, "hall_background.png"), w, h, img)


def fish(name="fish.png", body_color=(1.0, 0.55, 0.10, 1), stripe=(1.0, 0.92, 0.80, 1),
         edge_color=(0.45, 0.18, 0.02, 1)):
    w, h = 128, 80
    img = canvas(w, h)
    for y in range(h):
        for x in range(w):
            # Body: an ellipse; tail: a triangle; fin on top; stripes.
            ex, ey = (x - 58) / 42.0, (y - 40) / 26.0
            body = math.hypot(ex, ey) - 1
            tail = max(x - 22, abs(y - 40) - (22 - x) * 0.9 - 4, 4 - x) if x < 26 else 1
            fin = max(abs(x - 62) / 16.0 + (y - 16) / 10.0 - 1, 8 - y) if y < 22 else 1
            color = body_color
            if int((x - 20) / 14) % 2 == 1 and body < 0:
                color = stripe
            a = max(coverage(body * 26), coverage(tail), coverage(fin * 8))
            if a > 0:
                img[y][x] = over(img[y][x], color[:3] + (a,))
            edge = coverage(abs(body * 26) - 1.2)
            if edge > 0:
                img[y][x] = over(img[y][x], edge_color[:3] + (edge,))
            eye = math.hypot(x - 84, y - 34)
            if eye < 8:
                img[y][x] = over(img[y][x], (1, 1, 1, coverage(eye - 6)))
                img[y][x] = over(img[y][x], (0.05, 0.05, 0.1, coverage(eye - 3)))
    write_png(os.path.join(OUT, name), w, h, img)


def rounded(name, w, h, r, top, bottom, border, bw=2.0):
    img = canvas(w, h)
    for y in range(h):
        for x in range(w):
            d = rounded_box(x + 0.5, y + 0.5, w / 2, h / 2, w / 2 - 0.5, h / 2 - 0.5, r)
            c = mix(top, bottom, y / (h - 1))
            img[y][x] = c[:3] + (c[3] * coverage(d),)
            if border:
                ring = coverage(abs(d + bw / 2) - bw / 2)
                img[y][x] = over(img[y][x], border[:3] + (border[3] * ring,))
    write_png(os.path.join(OUT, name), w, h, img)


def turret():
    """The pond's cannon, pointing up: a round base and a barrel."""
    w, h = 96, 112
    img = canvas(w, h)
    for y in range(h):
        for x in range(w):
            base = math.hypot(x + 0.5 - 48, y + 0.5 - 76) - 34
            barrel = rounded_box(x + 0.5, y + 0.5, 48, 36, 12, 34, 6)
            a = coverage(min(base, barrel))
            if a > 0:
                c = mix((1.0, 0.85, 0.35, 1), (0.70, 0.40, 0.08, 1), y / (h - 1))
                img[y][x] = c[:3] + (a,)
            ring = coverage(abs(min(base, barrel) + 1.5) - 1.5)
            if ring > 0:
                img[y][x] = over(img[y][x], (0.40, 0.20, 0.03, ring))
    write_png(os.path.join(OUT, "turret.png"), w, h, img)


def bullet():
    w = h = 24
    img = canvas(w, h)
    for y in range(h):
        for x in range(w):
            d = math.hypot(x + 0.5 - 12, y + 0.5 - 12)
            img[y][x] = mix((1, 1, 0.85, 1), (1.0, 0.6, 0.1, 1), min(d / 10, 1))[:3] + (coverage(d - 10),)
    write_png(os.path.join(OUT, "bullet.png"), w, h, img)


def bonus_reef():
    """The bonus reef module's picture: corals on a sunlit sea floor, with the water's grain."""
    w, h = 320, 180
    rnd = random.Random(11)
    img = canvas(w, h)
    top, deep = (0.20, 0.70, 0.80, 1), (0.05, 0.25, 0.45, 1)
    for y in range(h):
        for x in range(w):
            c = mix(top, deep, y / (h - 1))
            g = rnd.uniform(-0.03, 0.03)
            img[y][x] = (c[0] + g, c[1] + g, c[2] + g, 1)
    colors = [(1.0, 0.45, 0.55), (1.0, 0.65, 0.25), (0.85, 0.35, 0.85), (1.0, 0.85, 0.40)]
    for _ in range(9):
        # A coral: a trunk forking upwards, drawn as overlapping discs.
        color = rnd.choice(colors)
        stack = [(rnd.uniform(10, w - 10), h - 8.0, -math.pi / 2, 5.0, 7)]
        while stack:
            x0, y0, angle, r, depth = stack.pop()
            length = rnd.uniform(10, 18)
            for i in range(int(length)):
                cx, cy = x0 + math.cos(angle) * i, y0 + math.sin(angle) * i
                for y in range(int(cy - r - 1), int(cy + r + 2)):
                    for x in range(int(cx - r - 1), int(cx + r + 2)):
                        if 0 <= x < w and 0 <= y < h:
                            a = coverage(math.hypot(x - cx, y - cy) - r)
                            shade = 0.8 + 0.2 * (x - cx) / (r + 1)
                            img[y][x] = over(img[y][x], tuple(v * shade for v in color) + (a,))
            end = (x0 + math.cos(angle) * length, y0 + math.sin(angle) * length)
            if depth > 0 and r > 1.2:
                for turn in (-0.5, 0.45):
                    stack.append((end[0], end[1], angle + turn + rnd.uniform(-0.2, 0.2), r * 0.75,
                                  depth - 1))
    for x in range(w):
        ground = h - 10 - 3 * math.sin(x / 17.0)
        for y in range(int(ground), h):
            img[y][x] = over(img[y][x], (0.80, 0.70, 0.45, coverage(ground - y - 0.5)))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "update", "bonus_reef",
                       "bonus", "reef")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "reef.png"), w, h, img)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    hall_background()
    fish()
    fish("fish02.png", (0.25, 0.55, 1.0, 1), (0.75, 0.95, 1.0, 1), (0.05, 0.15, 0.40, 1))
    turret()
    bullet()
    rounded("button.png", 120, 40, 12, (1.0, 0.85, 0.35, 1), (0.90, 0.55, 0.10, 1), (0.55, 0.30, 0.05, 1))
    rounded("panel.png", 160, 120, 14, (0.05, 0.15, 0.30, 0.80), (0.02, 0.08, 0.20, 0.85), (0.55, 0.85, 1.0, 0.9))
    rounded("slider_back.png", 100, 12, 6, (0.05, 0.10, 0.20, 1), (0.10, 0.20, 0.35, 1), None)
    rounded("slider_fill.png", 100, 12, 6, (0.45, 0.95, 1.0, 1), (0.15, 0.65, 0.85, 1), None)
    bonus_reef()
