#!/usr/bin/env python3
"""Writes the two feedback sounds as small 16-bit mono WAV files (standard library only).

recorded.wav:   one short rising two-note chime, a sheet went into the book.
needs_look.wav: two low beeps, a sheet waits for the teacher.
Run from this folder after changing a tone; the WAVs are kept in the repository.
"""
import math
import struct
import wave

RATE = 22050
VOLUME = 0.35
FADE_S = 0.008  # fade in and out so that the tone starts and stops without a click


def tone(freq, seconds):
    n = int(RATE * seconds)
    fade = int(RATE * FADE_S)
    out = []
    for i in range(n):
        envelope = min(1.0, i / fade, (n - 1 - i) / fade)
        out.append(VOLUME * envelope * math.sin(2 * math.pi * freq * i / RATE))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


write("sounds/recorded.wav", tone(880, 0.08) + tone(1320, 0.12))
write("sounds/needs_look.wav", tone(330, 0.12) + silence(0.06) + tone(330, 0.12))
