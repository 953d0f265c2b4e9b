"""A small synthesiser of our own: oscillators, envelopes, a drum kit, a song
reader for the note lists in music/*.txt, and the level and WAV helpers that
the sound effects share. Pure Python; every random draw is seeded.

Song files are plain text:

    # comment (a word starting with '#')
    tempo 144                  beats per minute
    bars 8                     the song's length; a loop is exactly this long
    loop                       the song repeats: notes that ring past the end
                               are folded back onto the start, so the seam is
                               the same as any other moment of the song
    echo 3 0.25                optional echo: delay in steps (16ths), feedback
    instrument NAME WAVE key value ...
                               WAVE is pulse, saw, triangle, sine or drums;
                               keys: volume duty attack decay sustain release
                               gate vibrato vibdepth cutoff detune
    pattern NAME TOKENS...     a named run of tokens, used as @NAME
    track INSTRUMENT STEPS     then lines of tokens; STEPS tokens per beat
    | C5 - E5 . | @riff G4+B4+D5 - - - |

Tokens: a note (C4, F#3, Bb5; middle C is C4), several notes joined by '+'
for a chord, '-' to hold the note before it, '.' for silence, '|' is only a
bar line. Drum tracks use letters: k kick, s snare, h closed hat, o open hat,
c crash, t low tom.
"""

import math
import random
import struct
import wave

RATE = 44100
TWO_PI = 2 * math.pi
NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note_frequency(name):
    """'A4' is 440 Hz; sharps with '#', flats with 'b'."""
    letter = name[0].upper()
    rest = name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    semitone = NOTE_INDEX[letter] + shift + 12 * (int(rest) + 1)
    return 440.0 * 2 ** ((semitone - 69) / 12)


# --- Oscillators and envelopes ----------------------------------------------

def _blep(t, dt):
    """Polynomial band-limited step: softens the jumps of pulse and saw waves
    so that high notes do not alias into a harsh buzz."""
    if t < dt:
        t /= dt
        return t + t - t * t - 1.0
    if t > 1.0 - dt:
        t = (t - 1.0) / dt
        return t * t + t + t + 1.0
    return 0.0


def envelope(n_on, n_total, attack, decay, sustain, release):
    """Level per sample: linear attack, exponential fall to the sustain level,
    then a linear release to exactly zero after the note is let go."""
    a = max(1, int(attack * RATE))
    d = max(1e-4, decay) * RATE
    out = [0.0] * n_total
    level = 0.0
    for i in range(min(n_on, n_total)):
        if i < a:
            level = i / a
        else:
            level = sustain + (1.0 - sustain) * math.exp(-(i - a) / d)
        out[i] = level
    r = max(1, int(release * RATE))
    for i in range(n_on, n_total):
        k = i - n_on
        out[i] = level * (1.0 - k / r) if k < r else 0.0
    return out


class Instrument:
    DEFAULTS = {"volume": 0.3, "duty": 0.5, "attack": 0.005, "decay": 0.2, "sustain": 0.6,
                "release": 0.05, "gate": 1.0, "vibrato": 5.5, "vibdepth": 0.0,
                "cutoff": 0.0, "detune": 0.0}

    def __init__(self, name, wave_name, params):
        self.name = name
        self.wave = wave_name
        self.p = dict(self.DEFAULTS)
        for key, value in params.items():
            if key not in self.p:
                raise ValueError(f"instrument {name}: unknown key {key}")
            self.p[key] = value
        self.cache = {}

    def voice(self, freq, n_on):
        """Samples of one note held for n_on samples, release included."""
        key = (freq, n_on)
        if key not in self.cache:
            self.cache[key] = self._render(freq, n_on)
        return self.cache[key]

    def _render(self, freq, n_on):
        p = self.p
        n_total = n_on + int(p["release"] * RATE) + 1
        env = envelope(n_on, n_total, p["attack"], p["decay"], p["sustain"], p["release"])
        out = [0.0] * n_total
        detunes = [0.0] if p["detune"] == 0 else [-p["detune"], p["detune"]]
        for cents in detunes:
            base = freq * 2 ** (cents / 1200)
            self._oscillate(out, base, env, 1.0 / len(detunes))
        if p["cutoff"] > 0:
            a = 1.0 - math.exp(-TWO_PI * p["cutoff"] / RATE)
            y = 0.0
            for i in range(n_total):
                y += a * (out[i] - y)
                out[i] = y
        vol = p["volume"]
        return [s * vol for s in out]

    def _oscillate(self, out, freq, env, gain):
        p = self.p
        wave_name = self.wave
        duty = p["duty"]
        vib_step = TWO_PI * p["vibrato"] / RATE
        vib_depth = p["vibdepth"]
        vib_delay = int(0.12 * RATE)
        phase = 0.0
        for i in range(len(out)):
            e = env[i]
            if e == 0.0 and i > 0:
                continue
            f = freq
            if vib_depth and i > vib_delay:
                f *= 1.0 + vib_depth * math.sin(vib_step * (i - vib_delay))
            dt = f / RATE
            if wave_name == "pulse":
                # the last term takes out the wave's offset, so a narrow pulse
                # swings around zero like the others
                s = ((1.0 if phase < duty else -1.0) + _blep(phase, dt) - _blep((phase - duty) % 1.0, dt)
                     + 1.0 - 2.0 * duty)
            elif wave_name == "saw":
                s = 2.0 * phase - 1.0 - _blep(phase, dt)
            elif wave_name == "triangle":
                s = 4.0 * phase - 1.0 if phase < 0.5 else 3.0 - 4.0 * phase
            else:
                s = math.sin(TWO_PI * phase)
            out[i] += s * e * gain
            phase += dt
            if phase >= 1.0:
                phase -= 1.0


# --- Drums ----------------------------------------------------------------------

def _noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def _highpass(xs, amount=1):
    for _ in range(amount):
        prev = 0.0
        out = []
        for x in xs:
            out.append(x - prev)
            prev = x
        xs = out
    return [x * 0.5 for x in xs]


def _fade_in(xs, seconds=0.001):
    n = max(1, int(seconds * RATE))
    for i in range(min(n, len(xs))):
        xs[i] *= i / n
    return xs


def drum_kit(seed):
    """The six drum sounds, each made once per song from its own seed."""
    rng = random.Random(seed)
    kit = {}
    n = int(0.32 * RATE)
    phase = 0.0
    kick = []
    for i in range(n):
        t = i / RATE
        phase += (46 + 120 * math.exp(-t / 0.028)) / RATE
        kick.append(math.sin(TWO_PI * phase) * math.exp(-t / 0.11) * 1.1)
    kit["k"] = _fade_in(kick)
    n = int(0.22 * RATE)
    noise = _highpass(_noise(rng, n))
    kit["s"] = _fade_in([noise[i] * 1.3 * math.exp(-i / RATE / 0.055)
                         + 0.5 * math.sin(TWO_PI * 190 * i / RATE) * math.exp(-i / RATE / 0.035)
                         for i in range(n)])
    n = int(0.07 * RATE)
    noise = _highpass(_noise(rng, n), 2)
    kit["h"] = _fade_in([noise[i] * 1.2 * math.exp(-i / RATE / 0.014) for i in range(n)])
    n = int(0.3 * RATE)
    noise = _highpass(_noise(rng, n), 2)
    kit["o"] = _fade_in([noise[i] * 1.0 * math.exp(-i / RATE / 0.07) for i in range(n)])
    n = int(1.0 * RATE)
    noise = _highpass(_noise(rng, n), 1)
    kit["c"] = _fade_in([noise[i] * 0.9 * math.exp(-i / RATE / 0.3) for i in range(n)])
    n = int(0.3 * RATE)
    phase = 0.0
    tom = []
    for i in range(n):
        t = i / RATE
        phase += (95 + 60 * math.exp(-t / 0.05)) / RATE
        tom.append(math.sin(TWO_PI * phase) * math.exp(-t / 0.12) * 0.9)
    kit["t"] = _fade_in(tom)
    return kit


# --- Songs -------------------------------------------------------------------------

def _parse_value(text):
    return float(text)


def parse_song(text, name="song"):
    song = {"tempo": 120.0, "bars": 1, "beats": 4, "loop": False, "echo": None,
            "instruments": {}, "patterns": {}, "tracks": []}
    track = None
    for raw in text.splitlines():
        words = []
        for word in raw.split():
            if word.startswith("#"):  # a comment; sharps (F#4) never start a word
                break
            words.append(word)
        if not words:
            continue
        head = words[0]
        if head == "tempo":
            song["tempo"] = float(words[1])
        elif head == "bars":
            song["bars"] = int(words[1])
        elif head == "beats":
            song["beats"] = int(words[1])
        elif head == "loop":
            song["loop"] = True
        elif head == "echo":
            song["echo"] = (int(words[1]), float(words[2]))
        elif head == "instrument":
            params = {words[i]: _parse_value(words[i + 1]) for i in range(3, len(words), 2)}
            if words[2] == "drums":
                song["instruments"][words[1]] = ("drums", params.get("volume", 0.3))
            else:
                song["instruments"][words[1]] = Instrument(words[1], words[2], params)
        elif head == "pattern":
            song["patterns"][words[1]] = words[2:]
        elif head == "track":
            track = {"instrument": words[1], "steps": int(words[2]), "tokens": []}
            song["tracks"].append(track)
        else:
            if track is None:
                raise ValueError(f"{name}: notes before any track: {raw!r}")
            track["tokens"] += words
    return song


def _expand(tokens, patterns, name):
    out = []
    for token in tokens:
        if token == "|":
            continue
        if token.startswith("@"):
            if token[1:] not in patterns:
                raise ValueError(f"{name}: unknown pattern {token}")
            out += _expand(patterns[token[1:]], patterns, name)
        else:
            out.append(token)
    return out


def _add(mix, start, samples):
    end = start + len(samples)
    mix[start:end] = [a + b for a, b in zip(mix[start:end], samples)]


def render_song(text, name="song", seed=1):
    """Mixes a song into a list of float samples. A looped song comes out
    exactly bars x beats long, to the sample; a song played once keeps the
    ring of its last notes."""
    song = parse_song(text, name)
    beat_samples = RATE * 60.0 / song["tempo"]
    total_beats = song["bars"] * song["beats"]
    length = int(round(total_beats * beat_samples))
    mix = [0.0] * (length + 2 * RATE)
    kit = drum_kit(seed)
    for track in song["tracks"]:
        instrument = song["instruments"][track["instrument"]]
        tokens = _expand(track["tokens"], song["patterns"], name)
        steps = track["steps"]
        if len(tokens) != total_beats * steps:
            raise ValueError(f"{name}: track {track['instrument']} has {len(tokens)} steps, "
                             f"not {total_beats * steps}")

        def at(step):
            return int(round(step * beat_samples / steps))

        if isinstance(instrument, tuple):
            volume = instrument[1]
            for i, token in enumerate(tokens):
                if token in (".", "-"):
                    continue
                start = at(i)
                for letter in token.split("+"):
                    _add(mix, start, [s * volume for s in kit[letter]])
            continue
        i = 0
        while i < len(tokens):
            token = tokens[i]
            if token in (".", "-"):
                i += 1
                continue
            j = i + 1
            while j < len(tokens) and tokens[j] == "-":
                j += 1
            start = at(i)
            n_on = max(1, int((at(j) - start) * instrument.p["gate"]))
            for note in token.split("+"):
                _add(mix, start, instrument.voice(note_frequency(note), n_on))
            i = j
    if song["echo"]:
        steps_delay, feedback = song["echo"]
        delay = int(round(steps_delay * beat_samples / 4))
        mix = _echo(mix, length if song["loop"] else None, delay, feedback)
    if song["loop"]:
        # fold the ring past the end back onto the start: the loop is seamless
        tail = mix[length:]
        mix = mix[:length]
        for k, s in enumerate(tail):
            mix[k % length] += s
        # no standing offset: the same constant off every sample keeps the seam
        mean = sum(mix) / length
        mix = [s - mean for s in mix]
    else:
        end = len(mix)
        while end > 0 and abs(mix[end - 1]) < 1e-5:
            end -= 1
        mix = mix[:end]
    return mix


def _echo(mix, loop_length, delay, feedback):
    """A feedback echo. For a loop it runs around the loop until it has
    settled, so the echo of the end sounds at the start as it will in play."""
    if loop_length is None:
        out = list(mix)
        for i in range(delay, len(out)):
            out[i] += feedback * out[i - delay]
        return out
    dry = list(mix[:loop_length])
    for k, s in enumerate(mix[loop_length:]):
        dry[k % loop_length] += s
    wet = [0.0] * loop_length
    for _ in range(6):  # laps around the loop; feedback^6 is far below hearing
        for i in range(loop_length):
            # a negative index reaches back over the seam to the loop's end
            wet[i] = feedback * (dry[i - delay] + wet[i - delay])
    return [dry[i] + wet[i] for i in range(loop_length)]


# --- Levels and files --------------------------------------------------------

def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / max(1, len(samples)))


def write_wav(path, samples):
    frames = bytearray()
    for s in samples:
        v = int(round(max(-1.0, min(1.0, s)) * 32767))
        frames += struct.pack("<h", v)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def weighted(samples):
    """A rough ear weighting for loudness: drops the deep bass the ear hardly
    hears and lifts the presence range a little (in the spirit of LUFS)."""
    a_hp = math.exp(-TWO_PI * 100 / RATE)
    a_lp = 1.0 - math.exp(-TWO_PI * 1500 / RATE)
    out = []
    x1 = y1 = y2 = low = 0.0
    x2 = 0.0
    for x in samples:
        y1 = a_hp * (y1 + x - x1)     # two one-pole high-passes at 100 Hz
        x1 = x
        y2 = a_hp * (y2 + y1 - x2)
        x2 = y1
        low += a_lp * (y2 - low)
        out.append(y2 + 0.6 * (y2 - low))   # about +4 dB above 1.5 kHz
    return out


def loudness(samples):
    """Weighted RMS of the whole sound, in dB full scale."""
    return 20 * math.log10(max(1e-9, rms(weighted(samples))))


def momentary_loudness(samples, window=0.4):
    """The loudest 400 ms of a sound, weighted, in dB full scale: how loud a
    short effect is heard against the music."""
    w = weighted(samples) + [0.0] * int(window * RATE)
    n = int(window * RATE)
    step = n // 8
    squares = [s * s for s in w]
    best = 0.0
    total = sum(squares[:n])
    for start in range(0, len(w) - n, step):
        if start:
            total += sum(squares[start + n - step:start + n]) - sum(squares[start - step:start])
        best = max(best, total / n)
    return 10 * math.log10(max(1e-18, best))


def set_loudness(samples, target_db, ceiling, measure=loudness):
    """Scales a sound to a loudness target, then rounds off the few peaks
    above the ceiling with a soft knee (no hard clipping)."""
    gain = 10 ** ((target_db - measure(samples)) / 20)
    knee = ceiling * 0.8
    room = ceiling - knee
    out = []
    for s in samples:
        s *= gain
        a = abs(s)
        if a > knee:
            a = knee + room * math.tanh((a - knee) / room)
            s = a if s > 0 else -a
        out.append(s)
    return out
