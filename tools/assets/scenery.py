"""Recipes for the two pictures that are not sprites: the play-field
background and the crosshair. Both are drawn on a coarse grid from the
tables below, so they share the chunky look of the sprites."""

import math
import random

import pixels

# --- Background: 800 x 600, drawn as 400 x 300 cells of 2 x 2 pixels. -------

BG_CELLS_W = 400
BG_CELLS_H = 300
BG_SCALE = 2
BG_SEED = 1207            # the texture's random draws: change it to reshuffle

# Colour ramps, far (top) to near (bottom). Muted, so the targets stand out.
SKY = [(138, 150, 164), (146, 158, 170), (156, 166, 174), (166, 172, 176), (176, 178, 176)]
HILLS = [(118, 128, 124), (110, 121, 116)]
TREES = [(92, 104, 90), (84, 96, 82)]
GROUND = [(166, 150, 116), (160, 143, 109), (154, 136, 102), (148, 129, 96), (142, 123, 91)]
FURROW = (132, 114, 84)      # darker streaks across the field
PEBBLE = (118, 104, 80)
PEBBLE_LIT = (184, 170, 138)
TUFT = (118, 124, 80)
EDGE = (70, 66, 58)          # the frame line where the field meets the side panel

HORIZON = 112                # first ground row, in cells
HILL_BASE = 96               # hills rise from about this row
TREE_BASE = 108              # the tree line sits on the horizon

# Small details scattered over the ground: key '.' leaves the ground as it is.
DETAILS = {
    "pebble": ([".pp.", "pPpp", ".pp."], {"p": PEBBLE, "P": PEBBLE_LIT}),
    "stone": (["..pp..", ".pPPp.", "pPpppp", ".pppp."], {"p": PEBBLE, "P": PEBBLE_LIT}),
    "tuft": (["t.t.t", ".ttt.", "..t.."], {"t": TUFT}),
    "tuft2": (["t...t", ".t.t.", ".ttt."], {"t": TUFT}),
}
DETAIL_COUNT = 70

# Distant shapes on the horizon, in muted colours so that
# they stay quiet: a ruined farmhouse and a row of telegraph poles. Each is a
# grid whose bottom row stands on the given cell row.
FAR = (76, 86, 74)
FAR_LIT = (104, 112, 100)
RUIN = [
    ".........x..........",
    "........xxx.........",
    ".......xxxxx........",
    "......xxxxxxx.......",
    ".....xxxxxxxxx..x...",
    "....xxxxxxxxxxxxx...",
    "....xx..xxxxxxxxx...",
    "....xx..xxx..xxxx.x.",
    "....xxxxxxx..xxxxxx.",
    "..xxxxxxxxxxxxxxxxxx",
]
POLE = [
    "xxxxx",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
    "..x..",
]
POLE_COLOUR = (98, 88, 72)
RUIN_AT = (292, TREE_BASE - 2)             # left cell, bottom row
POLES_AT = [(24, 121), (84, 119), (148, 118), (216, 117)]

# 4 x 4 ordered dither: mixes two neighbouring shades of a ramp smoothly.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def _ramp(colours, t, x, y):
    """Picks a shade from a ramp at position t (0..1) with ordered dither."""
    pos = max(0.0, min(0.999, t)) * (len(colours) - 1)
    low = int(pos)
    frac = pos - low
    if low + 1 < len(colours) and frac * 16 > BAYER[y % 4][x % 4] + 0.5:
        low += 1
    return colours[low]


def _stamp(cells, rows, left, top, colour):
    for dy, row in enumerate(rows):
        for dx, key in enumerate(row):
            if key != ".":
                cells[top + dy][left + dx] = colour


def make_background():
    rng = random.Random(BG_SEED)
    # ridge lines as sums of slow waves with seeded phases
    hill_phase = [rng.uniform(0, 2 * math.pi) for _ in range(3)]
    tree_bumps = [rng.randint(0, 3) for _ in range(BG_CELLS_W)]
    cells = [[None] * BG_CELLS_W for _ in range(BG_CELLS_H)]
    for x in range(BG_CELLS_W):
        hill_top = HILL_BASE - 14 - (9 * math.sin(x / 61 + hill_phase[0])
                                     + 5 * math.sin(x / 23 + hill_phase[1])
                                     + 2 * math.sin(x / 9 + hill_phase[2]))
        tree_top = TREE_BASE - 3 - tree_bumps[x] - (2 if (x // 7) % 3 == 0 else 0)
        for y in range(BG_CELLS_H):
            if y < HORIZON:
                if y >= tree_top:
                    colour = TREES[(y - int(tree_top)) // 3 % 2]
                elif y >= hill_top:
                    colour = _ramp(HILLS, (y - hill_top) / 20, x, y)
                else:
                    colour = _ramp(SKY, y / HILL_BASE, x, y)
            else:
                colour = _ramp(GROUND, (y - HORIZON) / (BG_CELLS_H - HORIZON), x, y)
            cells[y][x] = colour
    # the farmhouse ruin, then the poles with a sagging wire between them
    _stamp(cells, RUIN, RUIN_AT[0], RUIN_AT[1] - len(RUIN) + 1, FAR)
    for i, (x, bottom) in enumerate(POLES_AT):
        _stamp(cells, POLE, x, bottom - len(POLE) + 1, POLE_COLOUR)
        if i + 1 < len(POLES_AT):
            x2, bottom2 = POLES_AT[i + 1]
            top1 = bottom - len(POLE) + 1
            top2 = bottom2 - len(POLE) + 1
            for wx in range(x + 4, x2 + 1):
                t = (wx - x - 4) / (x2 - x - 4)
                sag = 3 * 4 * t * (1 - t)
                cells[int(round(top1 + (top2 - top1) * t + sag))][wx] = FAR_LIT
    # furrows: short dashes, spaced wider as the field comes nearer
    y = HORIZON + 4
    gap = 4
    while y < BG_CELLS_H:
        x = rng.randint(0, 30)
        while x < BG_CELLS_W:
            length = rng.randint(12, 50)
            for i in range(x, min(x + length, BG_CELLS_W)):
                cells[y][i] = FURROW
            x += length + rng.randint(10, 60)
        gap += 1
        y += gap + rng.randint(0, 3)
    # pebbles and grass tufts
    names = sorted(DETAILS)
    for _ in range(DETAIL_COUNT):
        rows, colours = DETAILS[names[rng.randint(0, len(names) - 1)]]
        left = rng.randint(0, BG_CELLS_W - 8)
        top = rng.randint(HORIZON + 3, BG_CELLS_H - 6)
        for dy, row in enumerate(rows):
            for dx, key in enumerate(row):
                if key != ".":
                    cells[top + dy][left + dx] = colours[key]
    picture = []
    for row in cells:
        out = [(r, g, b, 255) for (r, g, b) in row for _ in range(BG_SCALE)]
        for _ in range(BG_SCALE):
            picture.append(list(out))
    # a thin dark line frames the field where it meets the white side panel
    for row in picture:
        row[-1] = row[-2] = EDGE + (255,)
    return picture


# --- Crosshair: 64 x 63, the mouse point at (29, 28). ------------------------

CURSOR_W = 64
CURSOR_H = 63
HOT_X = 29                   # the game draws the picture from mouse - (29, 28)
HOT_Y = 28
RING_RADIUS = 14             # pixels from the mouse point to the ring's centre line
RING_WIDTH = 1.0             # bright ring thickness, pixels
ARM_FROM = 5                 # the four arms run from this distance ...
ARM_TO = 23                  # ... to this one, leaving the aim point clear
CORE = (255, 72, 48, 255)    # bright line: shows on the dark field
DOT = (255, 240, 120, 255)   # the aim point itself
OUTLINE = (16, 16, 16, 235)  # dark rim around every bright pixel: shows on white


def make_cursor():
    core = set()
    for y in range(CURSOR_H):
        for x in range(CURSOR_W):
            dx = x - HOT_X
            dy = y - HOT_Y
            if abs(math.hypot(dx, dy) - RING_RADIUS) <= RING_WIDTH / 2 + 0.25:
                core.add((x, y))
            if (dx == 0 and ARM_FROM <= abs(dy) <= ARM_TO) or (dy == 0 and ARM_FROM <= abs(dx) <= ARM_TO):
                core.add((x, y))
    picture = pixels.blank(CURSOR_W, CURSOR_H)
    for (x, y) in core:
        for ny in range(y - 1, y + 2):
            for nx in range(x - 1, x + 2):
                if (nx, ny) not in core and 0 <= nx < CURSOR_W and 0 <= ny < CURSOR_H:
                    picture[ny][nx] = OUTLINE
    for (x, y) in core:
        picture[y][x] = CORE
    for ny in range(HOT_Y - 1, HOT_Y + 2):
        for nx in range(HOT_X - 1, HOT_X + 2):
            picture[ny][nx] = OUTLINE
    picture[HOT_Y][HOT_X] = DOT
    return picture
