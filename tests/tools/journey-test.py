#!/usr/bin/env python3
"""tools/autoplay/journey.py, which makes tools/autoplay/JOURNEY.md from the
automatic player's report: CI's run fails when the file's first part is not
what the run makes, whatever the sweep wrote after it; and a play fails the
check when the full player leaves a stage less than a tenth of its clock or
uses no more than a third of the level's.

    journey-test.py SOURCE_DIR

The reports are made here: level 1, whose two stages have 60 and 130 s.
"""

import os
import subprocess
import sys
import tempfile

# (what the play is, the seconds each stage used, whether --check passes)
PLAYS = [
    ("stages well inside their clocks", "19/53", True),
    ("the first stage with a tenth of its clock left", "54/53", True),
    ("the first stage with less than a tenth left", "55/53", False),
    ("the second stage over its clock", "19/131", False),
    ("a third of the level's clock used", "10/53", False),
    ("a little more than a third used", "10/54", True),
]


def report_line(used, seed=1):
    times = [60, 130]
    spent = [int(u) for u in used.split("/")]
    left = "/".join(str(t - u) for t, u in zip(times, spent))
    return (f"assets/levels/level1 {seed} finished 2 {sum(times) - sum(spent)}s 2/2 {sum(spent)}s {left} {used} "
            "2 30s 0 0 0 0\n")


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
