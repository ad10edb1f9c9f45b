"""How many levels the journey has. The game's header
game/config/LevelCount.h names the number; this reads it from there, so a
level more is that one edit and the level's source in levels/."""

import os
import re
import sys

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "game", "config", "LevelCount.h")


def read_level_count(path=HEADER):
    with open(path, encoding="utf-8") as f:
        found = re.search(r"\bkLevelCount = (\d+);", f.read())
    if not found:
        sys.exit(f"{path} names no kLevelCount")
    return int(found.group(1))


LEVEL_COUNT = read_level_count()
