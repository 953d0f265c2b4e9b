"""Measures the shipped sounds as the game will hear them: decodes each MP3
with LAME (which, like the game's decoder, honours the gapless header) and
prints its length, level and loop seam.

    python3 tools/assets/measure.py
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import synth  # noqa: E402

LOOPED = {"title1", "gamestart", "bgm12", "bgm3", "ranking"}


def decode(path, tmp):
    wav = os.path.join(tmp, os.path.basename(path) + ".wav")
    subprocess.run(["lame", "--quiet", "--decode", path, wav], check=True)
    with wave.open(wav) as w:
        n = w.getnframes()
        channels = w.getnchannels()
        values = struct.unpack(f"<{n * channels}h", w.readframes(n))
    return [v / 32768 for v in values[::channels]]


def db(x):
    return 20 * math.log10(max(1e-9, x))


def main():
    sound = os.path.join(ROOT, "sound")
    print(f"{'file':16} {'samples':>8} {'seconds':>8} {'RMS dB':>7} {'peak dB':>7} "
          f"{'loud dB':>7} {'400ms dB':>8} {'seam':>6} {'step99.9':>8}")
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(sound)):
            if not name.endswith(".mp3"):
                continue
            s = decode(os.path.join(sound, name), tmp)
            steps = sorted(abs(s[i] - s[i - 1]) for i in range(1, len(s)))
            seam = abs(s[0] - s[-1]) if name[:-4] in LOOPED else float("nan")
            print(f"{name:16} {len(s):8d} {len(s) / synth.RATE:8.3f} {db(synth.rms(s)):7.1f} "
                  f"{db(max(abs(v) for v in s)):7.1f} {synth.loudness(s):7.1f} "
                  f"{synth.momentary_loudness(s):8.1f} {seam:6.3f} {steps[int(len(steps) * 0.999)]:8.3f}")
    print("loud: ear-weighted level of the whole sound; 400ms: its loudest 400 ms;")
    print("seam: the jump from the last sample of a loop to its first (full scale 1);")
    print("step99.9: the sample-to-sample step that 99.9 % of the sound stays under.")


if __name__ == "__main__":
    main()
