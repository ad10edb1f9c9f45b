#!/usr/bin/env python3
"""tools/autoplay/journey.py, which makes tools/autoplay/JOURNEY.md from the
automatic player's report: CI's run fails when the file's first part is not
what the run makes, whatever the sweep wrote after it; and a play fails the
check when the full player leaves a stage less than a tenth of its clock,
uses no more than a fifth of a stage's or no more than a third of the
level's, or meets a stage that asks for money before its second payday; and
a sweep fails it when the share of the clock the full player leaves at the
median does not fall by five points or more from season to season (a fall
of exactly five points holds; a sweep of some levels only does not judge
that), or when the slow newcomer does not finish a
level with the top rank or leaves less than a tenth of a stage's clock on
one of the stages the top rank needs (level 1's two stages: one of them).

    journey-test.py SOURCE_DIR

The reports are made here: level 1, whose two stages have 60 and 130 s,
and the slow newcomer's plays of it; for the seasons a shipped level of
each season whose clock is of whole twentieths, at exact shares of it; and
for the paydays level 48, whose last stage asks for money.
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

# (what the sweep is, and for spring, summer (None: not played) and winter
# the share of the level's clock the full player uses, in twentieths, with a
# few seconds more (+) or less (-), whether --check passes). The seasons' rule
# is tested on its boundary: the median share left falls by exactly five
# points, or by a second of the clock less than that.
SEASONS = [
    ("winter leaving exactly five points less than spring", (10, 0), None, (11, 0), True),
    ("winter leaving a second less than five points less", (10, 0), None, (11, -1), False),
    ("winter leaving a second more than five points less", (10, 0), None, (11, 1), True),
    ("winter leaving more than spring", (10, 0), None, (8, 0), False),
    ("each season leaving exactly five points less", (10, 0), (11, 0), (12, 0), True),
    ("summer leaving a second less than five points less than spring", (10, 0), (11, -1), (12, 0), False),
    ("winter leaving a second less than five points less than summer", (10, 0), (11, 0), (12, -1), False),
]

# (what the slow newcomer's play of level 1 is, its report line's result and
# rank, the seconds each stage used, whether --check passes): the newcomer
# takes the top rank everywhere, with a tenth of the clock left on as many
# stages as the top rank needs.
NEWCOMER = [
    ("finished with the top rank", "finished 2", "36/78", True),
    ("finished below the top rank", "finished 1", "36/78", False),
    ("not finished", "FAILED 0", "36/78", False),
    ("with one stage of two tight, the other a tenth left", "finished 2", "59/117", True),
    ("with both stages tight", "finished 2", "55/118", False),
]

# The same rule over the first shipped levels of three and of four stages
# (the top rank needs two of either) and over more than one seed: (what the
# newcomer's plays are, for each seed the share of each stage's clock it
# left, in tenths, seed after seed, on the level of three stages and on the
# level of four, and whether --check passes). A stage "tight" leaves none.
NEWCOMER_STAGES = [
    ("every stage with half its clock left", ["555", "5555"], True),
    ("two stages with a tenth left, the rest tight", ["110", "1100"], True),
    ("two stages with a tenth left, the first ones tight", ["011", "0011"], True),
    ("one stage with half its clock left, the rest tight", ["500", "5000"], False),
    ("the first seed's plays roomy, the second's tight", ["555 500", "5555 5000"], False),
    ("the first seed's plays tight, the second's roomy", ["005 555", "0005 5555"], False),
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
            f"{sum(spent)}s {left} {used} 2 30s 0 0 0 0 0 {paid}\n")


def stage_times(source, level):
    """The stages' clocks of a shipped level, in seconds."""
    path = os.path.join(source, "assets", "levels", f"level{level}", "LevelConfiguration.xml")
    return [int(group.get("Time")) for group in ET.parse(path).getroot().iter("ObjectivesGroup")]


def shared_line(source, level, share, paydays=None):
    """A play of `level` using `share` of each stage's clock, rounded down:
    the play leaves at least the rest, whatever the stages' clocks."""
    times = stage_times(source, level)
    return report_line("/".join(str(int(t * share)) for t in times), 1, level, times, paydays)


def season_level(source, season):
    """The first shipped level of `season` (1 spring .. 4 winter: twelve
    levels each) whose clock is a whole number of twentieths of itself in
    seconds, so that a share of it in twentieths is a whole number of
    seconds."""
    for level in range((season - 1) * 12 + 1, season * 12 + 1):
        if sum(stage_times(source, level)) % 20 == 0:
            return level
    raise SystemExit(f"journey-test.py: no level of season {season} has a clock of whole twentieths")


def exact_line(source, level, twentieths, more):
    """A play of `level` using `twentieths`/20 of its clock and `more`
    seconds, spread over its stages as their clocks are."""
    times = stage_times(source, level)
    total = sum(times) * twentieths // 20 + more
    used = [t * total // sum(times) for t in times]
    used[times.index(max(times))] += total - sum(used)
    return report_line("/".join(map(str, used)), 1, level, times)


def left_line(source, level, tenths, seed):
    """A play of `level` on `seed` leaving `tenths`/10 of each stage's clock
    (a tenth and a second more, so that rounding keeps it a tenth)."""
    times = stage_times(source, level)
    used = [max(0, t - (t * n // 10 + (1 if n else 0))) for t, n in zip(times, tenths)]
    return report_line("/".join(map(str, used)), seed, level, times)


def first_level_of(source, stages):
    """The first shipped level of `stages` stages."""
    for level in range(1, 49):
        if len(stage_times(source, level)) == stages:
            return level
    raise SystemExit(f"journey-test.py: no level has {stages} stages")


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
                for season, share in ((1, spring), (2, summer), (4, winter)):
                    if share:
                        f.write(exact_line(source, season_level(source, season), *share))
            done = run(source, "--sweep", report, "--update", os.path.join(work, "sweep.md"), "--check")
            if (done.returncode == 0) != passes:
                failures.append(f"{what}: --check ended with {done.returncode}:\n{done.stdout}{done.stderr}")
            # A sweep of some levels only does not judge the curve.
            done = run(source, "--sweep", report, "--update", os.path.join(work, "sweep.md"), "--check", "--partial")
            if done.returncode != 0:
                failures.append(f"{what}, some levels only: --check ended with {done.returncode}:\n{done.stdout}")

        newcomer = os.path.join(work, "newcomer")
        for what, result, used, passes in NEWCOMER:
            with open(report, "w", encoding="utf-8") as f:
                f.write(shared_line(source, 1, 0.5))
            with open(newcomer, "w", encoding="utf-8") as f:
                f.write(report_line(used).replace("finished 2", result))
            done = run(source, "--sweep", report, "--newcomer", newcomer, "--update", os.path.join(work, "sweep.md"),
                       "--check")
            if (done.returncode == 0) != passes:
                failures.append(f"the newcomer {what}: --check ended with {done.returncode}:\n{done.stdout}{done.stderr}")

        for stages in (3, 4):
            level = first_level_of(source, stages)
            for what, plays, passes in NEWCOMER_STAGES:
                with open(report, "w", encoding="utf-8") as f:
                    f.write(shared_line(source, level, 0.5))
                with open(newcomer, "w", encoding="utf-8") as f:
                    for seed, tenths in enumerate(plays[stages - 3].split(), 1):
                        f.write(left_line(source, level, [int(n) for n in tenths], seed))
                done = run(source, "--sweep", report, "--newcomer", newcomer, "--update",
                           os.path.join(work, "sweep.md"), "--check")
                if (done.returncode == 0) != passes:
                    failures.append(f"the newcomer on level {level} ({stages} stages), {what}: --check ended with "
                                    f"{done.returncode}:\n{done.stdout}{done.stderr}")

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
