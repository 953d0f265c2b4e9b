"""Recipes of the two sound effects. Every part is a short sound with its own
envelope; times in seconds, frequencies in hertz, noise from a fixed seed."""

import math
import random

from synth import RATE, TWO_PI


def _lowpass(xs, cutoff):
    a = 1.0 - math.exp(-TWO_PI * cutoff / RATE)
    y = 0.0
    out = []
    for x in xs:
        y += a * (x - y)
        out.append(y)
    return out


def _highpass(xs, cutoff):
    low = _lowpass(xs, cutoff)
    return [x - l for x, l in zip(xs, low)]


def _sweep(f_start, f_end, fall, length, wave="sine"):
    """A tone whose pitch falls from f_start towards f_end with time constant fall."""
    out = []
    phase = 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        f = f_end + (f_start - f_end) * math.exp(-t / fall)
        phase = (phase + f / RATE) % 1.0
        if wave == "square":
            out.append(1.0 if phase < 0.5 else -1.0)
        else:
            out.append(math.sin(TWO_PI * phase))
    return out


def _decay(xs, attack, fall):
    a = max(1, int(attack * RATE))
    return [x * min(1.0, i / a) * math.exp(-i / RATE / fall) for i, x in enumerate(xs)]


def _mix(length, *parts):
    out = [0.0] * int(length * RATE)
    for gain, xs in parts:
        for i in range(min(len(out), len(xs))):
            out[i] += gain * xs[i]
    return out


def _fade_out(xs, seconds):
    n = int(seconds * RATE)
    for k in range(n):
        xs[len(xs) - n + k] *= 1.0 - (k + 1) / n
    return xs


SHOT_LENGTH = 0.22
DAMAGE_LENGTH = 0.42


def shot():
    """Gunshot: a bright crack, a noisy blast and a low thump, all gone in 0.22 s."""
    rng = random.Random(31)
    noise = [rng.uniform(-1.0, 1.0) for _ in range(int(SHOT_LENGTH * RATE))]
    crack = _decay(_lowpass(_highpass(noise, 2500), 8000), 0.0005, 0.010)
    blast = _decay(_lowpass(noise, 1800), 0.001, 0.035)
    rumble = _decay(_lowpass(_lowpass(noise, 500), 500), 0.002, 0.07)
    thump = _decay(_sweep(170, 48, 0.025, SHOT_LENGTH), 0.001, 0.05)
    out = _mix(SHOT_LENGTH, (1.2, crack), (1.0, blast), (2.0, rumble), (0.9, thump))
    return _fade_out(out, 0.03)


def damage():
    """The player is hit: a heavy blow with a grinding, falling buzz."""
    rng = random.Random(57)
    noise = [rng.uniform(-1.0, 1.0) for _ in range(int(DAMAGE_LENGTH * RATE))]
    blow = _decay(_sweep(120, 38, 0.06, DAMAGE_LENGTH), 0.001, 0.10)
    blow = [math.tanh(2.5 * x) for x in blow]          # a little grit
    crunch = _decay(_lowpass(noise, 2500), 0.001, 0.045)
    buzz = _sweep(560, 130, 0.16, DAMAGE_LENGTH, "square")
    wobble = [0.6 + 0.4 * math.sin(TWO_PI * 32 * i / RATE) for i in range(len(buzz))]
    buzz = _decay(_lowpass([b * w for b, w in zip(buzz, wobble)], 2200), 0.004, 0.14)
    out = _mix(DAMAGE_LENGTH, (1.0, blow), (0.8, crunch), (0.45, buzz))
    return _fade_out(out, 0.06)
