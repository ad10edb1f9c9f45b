#!/usr/bin/env python3
"""The level tools (tools/assets/levels.py, which make_assets.py writes the
levels with) reading level sources with bad values: they end with status 1
and one line naming the file, the line and what is wrong, never a Python
traceback.

    level-tool-test.py SOURCE_DIR

Each case spoils one line of a copy of level 1's source, in a copy of the
tools and the headers they read, and runs `levels.py` there (which reads
every level source, level 1 first).
"""

import os
import shutil
import subprocess
import sys
import tempfile

LEVEL = "tools/assets/levels/level1.txt"

# (what is spoiled, the line as it is, the line spoiled, what the message says)
CASES = [
    ("a setting that is no number", "money = 50000", "money = lots", "money must be a whole number"),
    ("a season past the four", "setting = 1", "setting = 7", "setting is 1 to 4"),
    ("a setting no level has", "money = 50000", "monney = 50000", "unknown key 'monney'"),
    ("a short map line", ".#H.....P....P....P.............", ".#H.....P....P....P............",
     "a map line has 32 characters, this one 31"),
    ("a map cell of no kind", ".#H.....P....P....P.............", ".#H.....P....P....P..........X..",
     "column 30 holds 'X'"),
    ("a legend line with an open quote", "t = FallenTree1 Materials=10", 't = FallenTree1 Materials="10',
     "No closing quotation"),
    ("a lucky place that is no number", "[lucky]\n3", "[lucky]\nthree", "a lucky place must be a whole number"),
    ("a lucky place the town lacks", "[lucky]\n3", "[lucky]\n40", "the town has no place 40"),
    ("a group without its score", "[group]\n60 1", "[group]\n60", "an objectives group opens with: time score"),
    ("a group's time that is no number", "[group]\n60 1", "[group]\n1m 1", "the group's time must be a whole"),
    ("an objective without its value", "HaveTypedBuildingsCount 2 ", "HaveTypedBuildingsCount ",
     "the objective's value must be a whole number, not 'BuildingTypes="),
    ("an objective alone", "Income 7000 InfoStr=%Obj_Income7000%", "Income", "objectives read: Type Value"),
    ("an arrow without its place", "arrow 204;126 270", "arrow", "arrows read: arrow x;y"),
    ("an arrow with a word too many", "arrow 204;126 270", "arrow 204;126 270 Place2 now", "arrows read: arrow x;y"),
]


def main():
    source = os.path.abspath(sys.argv[1])
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    failures = []
    with tempfile.TemporaryDirectory() as work:
        # The tools read their neighbours and the game's headers relative to
        # their own folder.
        os.makedirs(os.path.join(work, "game", "config"))
        shutil.copytree(os.path.join(source, "tools", "assets", "levels"), os.path.join(work, "tools", "assets", "levels"))
        for name in os.listdir(os.path.join(source, "tools", "assets")):
            if name.endswith(".py"):
                shutil.copy(os.path.join(source, "tools", "assets", name), os.path.join(work, "tools", "assets"))
        for name in ("GLevelModifierValues.h", "LevelCount.h"):
            shutil.copy(os.path.join(source, "game", "config", name), os.path.join(work, "game", "config"))
        with open(os.path.join(source, LEVEL), encoding="utf-8") as f:
            original = f.read()
        for what, line, spoiled, says in CASES:
            if original.count(line) != 1:
                failures.append(f"{what}: {LEVEL} holds {line!r} {original.count(line)} times, not once")
                continue
            text = original.replace(line, spoiled)
            # The line the message is to name: where the spoiled text ends.
            number = original[:original.index(line)].count("\n") + spoiled.count("\n") + 1
            with open(os.path.join(work, LEVEL), "w", encoding="utf-8") as f:
                f.write(text)
            run = subprocess.run([python, "tools/assets/levels.py"], cwd=work, capture_output=True,
                                 text=True)
            expected = f"{LEVEL}:{number}: "
            told = run.stderr.strip("\n").split("\n")
            if run.returncode != 1 or len(told) != 1 or not told[0].startswith(expected) or says not in told[0]:
                failures.append(f"{what}: status {run.returncode}, told:\n{run.stderr}"
                                f"expected one line starting {expected!r} and saying {says!r}")
            with open(os.path.join(work, LEVEL), encoding="utf-8") as f:
                if f.read() != text:
                    failures.append(f"{what}: the tool rewrote the source it could not read")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
