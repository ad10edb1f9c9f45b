#!/usr/bin/env python3
"""tools/autoplay/journey.py, which makes tools/autoplay/JOURNEY.md from the
automatic player's report: CI's run fails when the file's first part is not
what the run makes, whatever the sweep wrote after it; and a play fails the
check when the full player leaves a stage less than a tenth of its clock,
uses no more than a fifth of a stage's or no more than a third of the
level's, or meets a stage that asks for money before its second payday; and
a sweep fails it when the share of the clock the full player leaves at the
median does not fall by five points or more from season to season.

    journey-test.py SOURCE_DIR

The reports are made here: level 1, whose two stages have 60 and 130 s,
for the seasons the shipped levels 1, 13 and 37 at shares of their stages'
clocks, and for the paydays level 48, whose last stage asks for money.
"""

import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# (what the play is, the seconds each stage used, whether --check passes)
PLAYS = [
    ("stages well inside their clocks", "19/53", True),
    ("the first stage with a tenth of its clock left", "54/53", True),
    ("the first stage with less than a tenth left", "55/53", False),
    ("the second stage over its clock", "19/131", False),
    ("a third of the level's clock used", "13/50", False),
    ("a little more than a third used", "13/51", True),
    ("a fifth of the first stage's clock used", "12/60", False),
    ("a little more than a fifth used", "13/60", True),
]

# (what the sweep is, the share of its stages' clocks the full player uses
# in level 1, in level 13 (None: not played) and in level 37, whether
# --check passes)
SEASONS = [
    ("winter leaving five points less than spring", 0.50, None, 0.56, True),
    ("winter leaving four points less", 0.50, None, 0.54, False),
    ("winter leaving more than spring", 0.50, None, 0.40, False),
    ("each season leaving five points less", 0.50, 0.56, 0.62, True),
    ("summer leaving four points less than spring", 0.50, 0.54, 0.62, False),
    ("winter leaving four points less than summer", 0.50, 0.56, 0.60, False),
]

# (what the play of level 48 is, the paydays each stage saw, whether --check
# passes): its last stage asks for money.
PAYDAYS = [
    ("the money met at the second payday", "5/9/4/2", True),
    ("the money met at the first payday", "5/9/4/1", False),
    ("a stage without money met with no payday", "0/9/4/3", True),
]


def report_line(used, seed=1, level=1, times=(60, 130), paydays=None):
    spent = [int(u) for u in used.split("/")]
    left = "/".join(str(t - u) for t, u in zip(times, spent))
    paid = paydays or "/".join("2" for _ in times)
    return (f"assets/levels/level{level} {seed} finished 2 {sum(times) - sum(spent)}s {len(times)}/{len(times)} "
            f"{sum(spent)}s {left} {used} 2 30s 0 0 0 0 {paid}\n")


def stage_times(source, level):
    """The stages' clocks of a shipped level, in seconds."""
    path = os.path.join(source, "assets", "levels", f"level{level}", "LevelConfiguration.xml")
    return [int(group.get("Time")) for group in ET.parse(path).getroot().iter("ObjectivesGroup")]


def shared_line(source, level, share, paydays=None):
    """A play of `level` using `share` of each stage's clock, rounded down:
    the play leaves at least the rest, whatever the stages' clocks."""
    times = stage_times(source, level)
    return report_line("/".join(str(int(t * share)) for t in times), 1, level, times, paydays)


def run(source, *args):
    return subprocess.run([sys.executable, os.path.join(source, "tools", "autoplay", "journey.py"), *args],
                          cwd=source, capture_output=True, text=True)


def main():
    source = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "report")
        for what, used, passes in PLAYS:
            with open(report, "w", encoding="utf-8") as f:
                f.write(report_line(used))
            done = run(source, "--report", report, "--out", os.path.join(work, "journey.md"), "--check")
            if (done.returncode == 0) != passes:
                failures.append(f"{what}: --check ended with {done.returncode}:\n{done.stdout}{done.stderr}")

        for what, spring, summer, winter, passes in SEASONS:
            with open(report, "w", encoding="utf-8") as f:
                f.write(shared_line(source, 1, spring) + (shared_line(source, 13, summer) if summer else "") +
                        shared_line(source, 37, winter))
            done = run(source, "--sweep", report, "--update", os.path.join(work, "sweep.md"), "--check")
            if (done.returncode == 0) != passes:
                failures.append(f"{what}: --check ended with {done.returncode}:\n{done.stdout}{done.stderr}")

        for what, paydays, passes in PAYDAYS:
            with open(report, "w", encoding="utf-8") as f:
                f.write(shared_line(source, 48, 0.5, paydays))
            done = run(source, "--report", report, "--out", os.path.join(work, "journey.md"), "--check")
            if (done.returncode == 0) != passes:
                failures.append(f"{what}: --check ended with {done.returncode}:\n{done.stdout}{done.stderr}")

        # The committed file: the run's first part, then the sweep's.
        with open(report, "w", encoding="utf-8") as f:
            f.write(report_line("19/53", 1) + report_line("20/53", 2))
        journey = os.path.join(work, "JOURNEY.md")
        done = run(source, "--report", report, "--update", journey)
        done = done.returncode or run(source, "--sweep", report, report, "--update", journey).returncode
        made = open(journey, encoding="utf-8").read() if os.path.exists(journey) else ""
        if done or made.count("## Over more seeds") != 1 or "Seeds 1-2" in made or "Seeds 1, 2 (2 plays)" not in made:
            failures.append(f"the file with both parts:\n{made}")
        if run(source, "--report", report, "--compare", journey).returncode != 0:
            failures.append("the file the run made differs from what it makes")
        with open(journey, "w", encoding="utf-8") as f:
            f.write(made.replace("| 1 | Brindlemoor |", "| 1 | Brindlemore |"))
        done = run(source, "--report", report, "--compare", journey)
        if done.returncode != 1 or "-| 1 | Brindlemore |" not in done.stdout or "+| 1 | Brindlemoor |" not in done.stdout:
            failures.append(f"a table changed by hand: --compare ended with {done.returncode}:\n{done.stdout}")
        with open(journey, "w", encoding="utf-8") as f:
            f.write(made.replace("(2 plays)", "(3 plays)"))
        if run(source, "--report", report, "--compare", journey).returncode != 0:
            failures.append("the sweep's part is not the run's to compare")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
