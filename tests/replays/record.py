#!/usr/bin/env python3
"""Plays the real game from outside to record the golden replays.

Run inside an X server of its own (record.sh starts one): starts the game in
a fresh folder with a prepared ranking, goes from the title into stage 1
with xdotool, lets replay_player play, and copies the replay the game wrote
to OUT.

  record.py GAME PLAYER OUT MODE
GAME is the program, PLAYER replay_player (player.cpp), which plays the
stages; MODE is one of the player's: lose, esc, clear.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

GAME, PLAYER, OUT, MODE = sys.argv[1:5]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The tenth row decides who enters: 0 lets any score in, 100 keeps a run
# without a hit out.
RANKINGS = {
    "clear": ["A 500", "B 400", "C 300", "D 200", "E 100", "F 50", "G 40", "H 30", "I 20", "J 0"],
    "lose": ["A 5000", "B 4000", "C 3000", "D 2000", "E 1000", "F 500", "G 400", "H 300", "I 200", "J 100"],
    "esc": ["A 500", "B 400", "C 300", "D 200", "E 100", "F 50", "G 40", "H 30", "I 20", "J 0"],
}
NAME = "ヴァルン"

work = tempfile.mkdtemp(prefix="varnholt-record-")
for folder in ("img", "sound"):
    shutil.copytree(os.path.join(SOURCE, folder), os.path.join(work, folder))
os.makedirs(os.path.join(work, "ranking"))
os.makedirs(os.path.join(work, "run"))
with open(os.path.join(work, "ranking", "ranking.txt"), "wb") as f:
    f.write(b"".join(row.encode() + b"\r\n" for row in RANKINGS[MODE]))
background = os.path.join(work, "bg.rgb")
subprocess.run(["convert", os.path.join(SOURCE, "img", "bg.png"), "-depth", "8", "rgb:" + background], check=True)

env = dict(os.environ, SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=os.path.join(work, "run"))
log = open(os.path.join(work, "game.log"), "wb")
game = subprocess.Popen([GAME], cwd=work, env=env, stdout=log, stderr=log)


def xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=False)


window = ""
for _ in range(200):
    found = subprocess.run(["xdotool", "search", "--name", "^Varnholt$"], capture_output=True, text=True).stdout.split()
    if found:
        window = found[0]
        break
    time.sleep(0.1)
if not window:
    sys.exit("no game window")


def pixel(x, y):
    """The colour of one pixel of the window, as RRGGBB."""
    out = subprocess.run(["import", "-window", window, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "rgb:-"],
                         capture_output=True).stdout
    return out[:3].hex().upper()


def wait_until(test, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return
        time.sleep(0.2)
    sys.exit("timed out in " + MODE)


# The title: "スタート", then the tutorial's S key; the player takes the stage.
time.sleep(1.5)
xdo("mousemove", "--window", window, 360, 315)
time.sleep(0.2)
xdo("click", 1)
time.sleep(0.6)
xdo("key", "s")
wait_until(lambda: pixel(900, 300) == "FFFFFF", 20)
subprocess.run([PLAYER, window, background, MODE, NAME], check=True)

try:
    status = game.wait(timeout=20)
except subprocess.TimeoutExpired:
    game.kill()
    sys.exit("the game did not end")
replays = sorted(os.listdir(os.path.join(work, "replays"))) if os.path.isdir(os.path.join(work, "replays")) else []
if status != 0 or len(replays) != 1:
    sys.exit("game status %d, replays %s; evidence in %s" % (status, replays, work))
shutil.copy(os.path.join(work, "replays", replays[0]), OUT)
print("%s: %s" % (OUT, replays[0]))
shutil.rmtree(work)
