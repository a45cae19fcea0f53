#!/usr/bin/env python3
"""Synthesizes the sample game's sounds (game/assets/arts/sound/*.wav): 8-bit mono tones."""
import math
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "arts", "sound")
RATE = 11025


def write_wav(path, samples):
    """samples: floats in [-1, 1]."""
    data = bytes(max(0, min(255, int(round(128 + s * 127)))) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt "
    header += struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE, 1, 8)
    with open(path, "wb") as f:
        f.write(header + b"data" + struct.pack("<I", len(data)) + data)


def note(freq, seconds, level):
    n = int(seconds * RATE)
    for i in range(n):
        fade = min(1.0, i / 200, (n - i) / 400)  # no clicks at the edges
        yield level * fade * math.sin(2 * math.pi * freq * i / RATE)


def hall_music():
    """A two-second loop: a rising and falling arpeggio."""
    out = []
    for freq in (262, 330, 392, 523, 392, 330, 294, 392):
        out += note(freq, 0.25, 0.35)
    return out


def shot():
    """A short falling chirp."""
    n = int(0.12 * RATE)
    phase, out = 0.0, []
    for i in range(n):
        freq = 1400 - 1000 * i / n
        phase += 2 * math.pi * freq / RATE
        out.append(0.6 * (1 - i / n) * math.sin(phase))
    return out


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_wav(os.path.join(OUT, "hall_music.wav"), hall_music())
    write_wav(os.path.join(OUT, "shot.wav"), shot())
