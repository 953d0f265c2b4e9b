"""Makes every picture, sound and the shipped ranking of Varnholt from the
readable sources beside this file. Same sources, same bytes.

    python3 tools/assets/make_assets.py            # everything, into the repository
    python3 tools/assets/make_assets.py --out DIR  # into DIR/img, DIR/sound, DIR/ranking
    python3 tools/assets/make_assets.py pictures   # or: sounds, ranking, or
                                                   # single sounds (bgm3.mp3)
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import subprocess  # noqa: E402
import tempfile    # noqa: E402

import effects   # noqa: E402
import pixels    # noqa: E402
import scenery   # noqa: E402
import synth     # noqa: E402

OUT = ROOT  # where img/, sound/ and ranking/ are written; --out changes it

SPRITES = ["teki1", "teki2", "teki3", "gunni", "kibako2", "kibako3"]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print(os.path.relpath(path, OUT))


def make_pictures():
    img = os.path.join(OUT, "img")
    for name in SPRITES:
        with open(os.path.join(HERE, "art", name + ".txt"), encoding="utf-8") as f:
            picture = pixels.parse_sprite(f.read(), name)
        write(os.path.join(img, name + ".png"), pixels.png_bytes(picture))
    write(os.path.join(img, "bg.png"), pixels.png_bytes(scenery.make_background(), alpha=False))
    write(os.path.join(img, "cur.png"), pixels.png_bytes(scenery.make_cursor()))
    make_icons()


# The menu icon: the heavy trooper in the crosshair. 48 and 64 are drawn at
# their own size (the crosshair at its real size, as the player sees it); the
# larger ones are the 64 one with every pixel made a 2 x 2 or 4 x 4 block, and
# the scalable one draws the 64 one's pixels as squares.
ICON_SIZES = [48, 64, 128, 256]
ICON_NAME = "varnholt"


def make_icon(size):
    with open(os.path.join(HERE, "art", "teki3.txt"), encoding="utf-8") as f:
        trooper = pixels.parse_sprite(f.read(), "teki3")
    icon = pixels.blank(size, size)
    body = size * 7 // 8
    pixels.blend_onto(icon, pixels.scale_nearest(trooper, body, body), size // 16, size * 3 // 32)
    centre = size // 2
    pixels.blend_onto(icon, scenery.make_cursor(), centre - scenery.HOT_X, centre - scenery.HOT_Y)
    return icon


# The replay file's icon, for file managers: a sheet of paper with a folded
# corner and the heavy trooper on it, over a red "play" triangle.
REPLAY_ICON_NAME = "varnholt-replay"
PAPER = (244, 241, 232, 255)
PAPER_FOLD = (200, 196, 184, 255)
PAPER_EDGE = (14, 12, 16, 255)
PLAY = (255, 72, 48, 255)


def make_replay_icon(size):
    icon = pixels.blank(size, size)
    left, right = size * 3 // 16, size * 13 // 16   # the sheet, edges included
    top, bottom = size // 16, size * 15 // 16
    fold = size // 5                                 # the folded corner's side
    fold_x = right - 1 - fold                        # where the top edge meets the fold
    for y in range(top, bottom):
        for x in range(left, right):
            beyond = (x - fold_x) - (y - top)        # > 0: the corner folded away
            if beyond > 0:
                continue
            in_flap = x >= fold_x and y <= top + fold
            edge = x in (left, right - 1) or y in (top, bottom - 1) or beyond == 0
            edge = edge or (in_flap and (x == fold_x or y == top + fold))
            icon[y][x] = PAPER_EDGE if edge else PAPER_FOLD if in_flap else PAPER
    with open(os.path.join(HERE, "art", "teki3.txt"), encoding="utf-8") as f:
        trooper = pixels.parse_sprite(f.read(), "teki3")
    body = size * 7 // 16
    pixels.blend_onto(icon, pixels.scale_nearest(trooper, body, body), (size - body) // 2, size * 3 // 16)
    # The play triangle, pointing right, below the trooper.
    height = size // 4
    tip_left = (size - height * 3 // 4) // 2
    tip_top = size * 5 // 8
    for y in range(height):
        reach = min(y, height - 1 - y) * 3 // 2
        for x in range(reach + 1):
            icon[tip_top + y][tip_left + x] = PLAY
    return icon


def make_icons():
    icons = os.path.join(OUT, "dist", "icons")
    for name, make in ((ICON_NAME, make_icon), (REPLAY_ICON_NAME, make_replay_icon)):
        master = make(64)
        for size in ICON_SIZES:
            picture = make(size) if size <= 64 else pixels.scale_nearest(master, size, size)
            write(os.path.join(icons, f"{name}-{size}.png"), pixels.png_bytes(picture))
        write(os.path.join(icons, name + ".svg"), pixels.svg_bytes(master))


# Loudness targets, dB full scale of the ear-weighted level (synth.loudness).
# Music is measured over its whole length, effects over their loudest 400 ms,
# and the effects sit above the music so that they are heard over it.
MUSIC_LOUDNESS = -20.0
SHOT_LOUDNESS = -17.0
DAMAGE_LOUDNESS = -16.0
CEILING = 0.8            # peaks are rounded off softly above 80 % of this (-1.9 dBFS),
                         # leaving room for the small overshoot of MP3 coding

# file, how it is made, loudness target, how the target is measured
SOUNDS = [
    ("shot_1", lambda: effects.shot(), SHOT_LOUDNESS, synth.momentary_loudness),
    ("jikidamage", lambda: effects.damage(), DAMAGE_LOUDNESS, synth.momentary_loudness),
    ("title1", lambda: song("title1"), MUSIC_LOUDNESS, synth.loudness),
    ("gamestart", lambda: song("gamestart"), MUSIC_LOUDNESS, synth.loudness),
    ("bgm12", lambda: song("bgm12"), MUSIC_LOUDNESS, synth.loudness),
    ("bgm3", lambda: song("bgm3"), MUSIC_LOUDNESS, synth.loudness),
    ("ranking", lambda: song("ranking"), MUSIC_LOUDNESS, synth.loudness),
    ("gameover", lambda: song("gameover"), MUSIC_LOUDNESS, synth.loudness),
]

# Pinned encoder settings: 44.1 kHz mono, constant 96 kbit/s. LAME writes its
# gapless header (encoder delay and padding), which the game's decoder honours,
# so a loop decodes to exactly its own length. It writes no date or tag.
LAME = ["lame", "--quiet", "--noreplaygain", "--nohist", "-m", "m", "--resample", "44.1",
        "-b", "96", "--cbr", "-q", "2"]


def song(name):
    with open(os.path.join(HERE, "music", name + ".txt"), encoding="utf-8") as f:
        return synth.render_song(f.read(), name)


def make_sounds(only=None):
    sound = os.path.join(OUT, "sound")
    os.makedirs(sound, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, make, target, measure in SOUNDS:
            if only and name not in only:
                continue
            samples = synth.set_loudness(make(), target, CEILING, measure)
            wav = os.path.join(tmp, name + ".wav")
            synth.write_wav(wav, samples)
            out = os.path.join(sound, name + ".mp3")
            subprocess.run(LAME + [wav, out], check=True)
            print(f"{os.path.relpath(out, OUT)}  {len(samples)} samples, "
                  f"{len(samples) / synth.RATE:.3f} s")


def make_ranking():
    rows = []
    with open(os.path.join(HERE, "ranking-source.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, score = line.split()
            rows.append((name.encode("cp932"), int(score)))
    if len(rows) != 10:
        raise ValueError(f"the ranking needs ten rows, not {len(rows)}")
    for (name, score), (_, next_score) in zip(rows, rows[1:] + [(b"", -1)]):
        if len(name) > 12 or b" " in name:
            raise ValueError(f"ranking name {name!r}: over 12 bytes or holds a space")
        if score < next_score:
            raise ValueError("ranking scores must be in descending order")
    data = b"".join(name + b" " + str(score).encode("ascii") + b"\r\n" for name, score in rows)
    write(os.path.join(OUT, "ranking", "default-ranking.txt"), data)


def main():
    global OUT
    args = sys.argv[1:]
    if "--out" in args:
        i = args.index("--out")
        OUT = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    wanted = args or ["pictures", "sounds", "ranking"]
    if "pictures" in wanted:
        make_pictures()
    if "sounds" in wanted:
        make_sounds()
    if "ranking" in wanted:
        make_ranking()
    files = [w[:-4] for w in wanted if w.endswith(".mp3")]
    if files:
        make_sounds(files)


if __name__ == "__main__":
    main()
