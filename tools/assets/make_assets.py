"""Makes every picture, sound and the shipped ranking of Varnholt from the
readable sources beside this file. Same sources, same bytes.

    python3 tools/assets/make_assets.py            # everything
    python3 tools/assets/make_assets.py pictures   # or: sounds, ranking
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import pixels   # noqa: E402
import scenery  # noqa: E402

SPRITES = ["teki1", "teki2", "teki3", "gunni", "kibako2", "kibako3"]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print(os.path.relpath(path, ROOT))


def make_pictures():
    img = os.path.join(ROOT, "img")
    for name in SPRITES:
        with open(os.path.join(HERE, "art", name + ".txt"), encoding="utf-8") as f:
            picture = pixels.parse_sprite(f.read(), name)
        write(os.path.join(img, name + ".png"), pixels.png_bytes(picture))
    write(os.path.join(img, "bg.png"), pixels.png_bytes(scenery.make_background(), alpha=False))
    write(os.path.join(img, "cur.png"), pixels.png_bytes(scenery.make_cursor()))


def main():
    wanted = sys.argv[1:] or ["pictures", "sounds", "ranking"]
    if "pictures" in wanted:
        make_pictures()


if __name__ == "__main__":
    main()
