#!/usr/bin/python3
"""Tunes the objectives groups' times of levels by what the automatic player
takes at a person's pace: plays each level with the seeds it is tuned on (1
to 40) and fits each group's time to them, the clocks tightening along the
journey:

- the slowest seed leaves the level's margin of the group's time, two
  fifths at level 4 and 23% at level 48, wide enough that a seed the clocks
  were not tuned on still finishes the group with a tenth of its time left;
- the median seed leaves a share that shrinks along the journey, 68% at
  level 4 down to 28% at level 48 (the time is at least the median over
  what is to be used), so that the share of the clock the player leaves at
  the median falls by more than five points from season to season;
- the fastest seed uses more than a quarter of the time (the sweep wants
  more than a fifth on any seed): the floor gives way to that, never the
  margin. A group whose seeds differ more than that allows is reported
  ("spread"): its time cannot both hold for the slowest seed and ask real
  work of the fastest, and the group should ask for more (a stage waiting
  on breakdowns and trains is made to ask more of the player, not given
  more time); meanwhile its time leaves the slowest seed the share of it
  the fastest uses;
- the fastest seed uses more than LEAST_USED of the level's clock (the sweep
  wants more than a third): where it would not, the groups' times are cut
  toward what the margin needs, all alike;
- a group that asks for money and was met before its second payday on some
  seed is reported ("payday"): its time was the luck of where in the day
  it began, and it should ask for more money.

The times fitted replace the source's, longer or shorter. With --money, a
level whose groups would need much more time than its source gives them (a
level short of start money waits for its income) is first played with more
start money, step by step, and takes the least that brings its groups near
their times, up to two and a half times the source's (a level that still
falls short keeps its money); the times are then fitted to that play.

With --apply the proposed times (and start money) are written to the level
sources under tools/assets/levels, and each changed level's
LevelConfiguration.xml under assets/levels is written again at once; run
scripts/make-assets.sh after, for the texts of changed objectives.

    tools/autoplay/tune.py [--player PATH] [--pace PACE] [--seeds 1,2,...,40] [--jobs N] [--money] [--apply]
                           [--report FILE] LEVEL...

LEVEL is a number or a range such as 2-48 (level 1, the first tutorial, keeps its
clocks). Run from the source folder, after building the player
(build/release-check/tools/autoplay by default). --pace is the player's
(person, the pace the journey's clocks are for, by default). With --report
the plays of a report the player made are fitted instead (the seeds it
holds of those asked for; --money then tries nothing): a sweep's report
tunes every level at once.
"""

import argparse
import concurrent.futures
import math
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join("tools", "assets"))
import levels as level_sources  # noqa: E402
from levelcount import LEVEL_COUNT  # noqa: E402

sys.path.insert(0, os.path.join("tools", "autoplay"))
import report as autoplay_report  # noqa: E402

SOURCES = os.path.join("tools", "assets", "levels")
FIRST, LAST = 4, LEVEL_COUNT
# The share of a group's time the slowest seed must leave, at the first
# tuned level and at the last.
EARLY_MARGIN, LATE_MARGIN = 0.40, 0.23
# The share of a group's time the median seed leaves, at the first tuned
# level and at the last: the share of the clock a player has to spare
# shrinks along the journey. A group's time is at least its median over
# what that leaves used.
EARLY_LEFT, LATE_LEFT = 0.68, 0.28
# The least share of a group's time the fastest seed is to use (the sweep
# wants more than a fifth on any seed).
STAGE_USED = 0.25
# The least share of the level's clock the fastest seed is to use (the sweep
# wants more than a third on any seed).
LEAST_USED = 0.35
ROUND = 10
# Start money tried by --money, as multiples of the source's.
MONEY_STEPS = [1.0, 1.25, 1.5, 1.75, 2.0, 2.5]
# How much longer than the source's time a group may need before --money
# tries more start money.
STRETCH = 1.25


def along(level):
    """How far `level` lies along the tuned levels, 0 at the first, 1 at
    the last."""
    return min(max((level - FIRST) / (LAST - FIRST), 0.0), 1.0)


def margin_of(level):
    """The share of each group's time level `level` should leave."""
    return EARLY_MARGIN + (LATE_MARGIN - EARLY_MARGIN) * along(level)


def floor_of(level):
    """How many times its median time each group of `level` gets at least."""
    return 1.0 / (1.0 - (EARLY_LEFT + (LATE_LEFT - EARLY_LEFT) * along(level)))


def levels_of(words):
    out = []
    for word in words:
        if "-" in word:
            a, b = word.split("-", 1)
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(word))
    return sorted(set(out))


def play(player, pace, level, seed):
    """The full player's report line for one level and seed, as a dict."""
    folder = f"assets/levels/level{level}"
    run = subprocess.run([player, "--no-header", "--no-casual", "--pace", pace, "--seed", str(seed), folder],
                         capture_output=True, text=True)
    for line in run.stdout.splitlines():
        row = autoplay_report.parse(line)
        if row and row["folder"] == folder:
            return row
    return {"finished": False, "used": [], "stuck": f"no report (code {run.returncode})"}


def group_lines(text):
    """Indices of the lines holding each group's "time score" line."""
    lines = text.split("\n")
    out = []
    in_group = False
    for i, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith("["):
            in_group = stripped == "[group]"
            continue
        if in_group and stripped and not stripped.startswith(";"):
            out.append(i)
            in_group = False
    return lines, out


def source_path(level):
    return os.path.join(SOURCES, f"level{level}.txt")


def read_times(level):
    with open(source_path(level), encoding="utf-8") as f:
        lines, where = group_lines(f.read())
    return [int(lines[i].split()[0]) for i in where]


def read_money(level):
    with open(source_path(level), encoding="utf-8") as f:
        return int(level_sources.Level(f.read()).settings["money"])


def write_level(level, times=None, money=None):
    """Writes `times` (one per group) and `money` to the level's source and
    its configuration under assets/levels."""
    path = source_path(level)
    with open(path, encoding="utf-8") as f:
        lines, where = group_lines(f.read())
    for i, time in zip(where, times or []):
        lines[i] = re.sub(r"^\s*\d+", str(time), lines[i], count=1)
    if money is not None:
        lines = [re.sub(r"^money\s*=.*", f"money = {money}", line) for line in lines]
    text = "\n".join(lines)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join("assets", "levels", f"level{level}", "LevelConfiguration.xml"), "w", encoding="utf-8",
              newline="\n") as f:
        f.write(level_sources.Level(text, os.path.basename(path)).configuration())


def money_groups(level):
    """The groups (from 0) of `level` that ask for money."""
    with open(source_path(level), encoding="utf-8") as f:
        groups = level_sources.Level(f.read()).groups
    return [g for g, group in enumerate(groups) if any(o["Type"] == "Money" for o in group["Objectives"])]


def used_of(runs, g):
    """The seconds group `g` took in each run that completed it."""
    return [run["used"][g] for run in runs if g < len(run["used"])]


def needed(level, runs, groups):
    """The time each group needs to leave the level's margin to its slowest
    seed (None: some seed did not complete it)."""
    margin = margin_of(level)
    out = []
    for g in range(groups):
        used = used_of(runs, g)
        out.append(int(math.ceil(max(used) / (1.0 - margin) / ROUND)) * ROUND if used and len(used) == len(runs)
                   else None)
    return out


def fitted(level, runs, need):
    """Each group's time: the level's floor times its median, cut to what
    its fastest seed uses STAGE_USED of, never below `need` (None where
    `need` is)."""
    out = []
    for g, least in enumerate(need):
        if least is None:
            out.append(None)
            continue
        used = used_of(runs, g)
        wide = int(math.ceil(floor_of(level) * statistics.median(used) / ROUND)) * ROUND
        most = int(min(used) / STAGE_USED) // ROUND * ROUND
        out.append(max(least, min(wide, most)))
    return out


def balanced(runs, need):
    """`need`, where a group's seeds spread wider than its margin and
    STAGE_USED allow, cut to the time that leaves its slowest seed the share
    of it its fastest uses: the two margins of the sweep are then as wide as
    the seeds let them be."""
    out = []
    for g, least in enumerate(need):
        used = used_of(runs, g)
        if least is not None and min(used) < STAGE_USED * least:
            least = min(least, int(math.ceil((min(used) + max(used)) / ROUND)) * ROUND)
        out.append(least)
    return out


def spread(runs, need):
    """The groups (from 0) whose fastest seed uses no more than STAGE_USED
    of the time their slowest needs."""
    return [g for g, least in enumerate(need) if least is not None and min(used_of(runs, g)) < STAGE_USED * least]


def cut_to_use(times, need, runs):
    """`times` cut toward `need`, all alike, until the fastest of `runs`
    uses LEAST_USED of the level's clock; never below `need`. A second cut
    of the times it gives leaves them as they are."""
    fastest = min((sum(run["used"]) for run in runs if run["finished"]), default=None)
    if fastest is None or any(n is None for n in need):
        return list(times)

    def between(share):
        return [lo + int((hi - lo) * share) // ROUND * ROUND for lo, hi in zip(need, times)]

    share = max((k / 100 for k in range(101)), key=lambda k: k if fastest >= LEAST_USED * sum(between(k)) else -1)
    return between(share) if fastest >= LEAST_USED * sum(between(share)) else list(need)


def stretch(times, need):
    """How many times its source's time the neediest group needs."""
    return max(math.inf if n is None else n / t for n, t in zip(need, times))


def tune(level, args, seeds):
    """Plays `level` (trying more start money with --money); returns its
    report lines and whether every seed finished it."""
    times = read_times(level)
    money = first_money = read_money(level)

    def measure(start):
        if args.report is not None:
            return [row for row in args.report if row["folder"] == f"assets/levels/level{level}" and
                    row["seed"] in seeds]
        if start != first_money:
            write_level(level, money=start)
        return [play(args.player, args.pace, level, seed) for seed in seeds]

    runs = measure(money)
    need = needed(level, runs, len(times))
    tried = []
    if args.money and args.report is None and stretch(times, need) > STRETCH:
        first = (money, runs, need)
        for step in MONEY_STEPS[1:]:
            start = int(round(first_money * step / 5000)) * 5000
            runs = measure(start)
            need = needed(level, runs, len(times))
            tried.append(f"{start}: x{stretch(times, need):.2f}")
            if stretch(times, need) <= STRETCH:
                money = start
                break
        else:
            money, runs, need = first
    fair = balanced(runs, need)
    fit = fitted(level, runs, fair)
    proposed = [t if f is None else f for t, f in zip(times, fit)]
    if all(n is not None for n in fair):
        proposed = cut_to_use(proposed, fair, runs)
    slowest = []
    for g in range(len(times)):
        used = used_of(runs, g)
        slowest.append(str(max(used)) if len(used) == len(runs) else "-")
    least = ["-" if u == "-" else str((t - int(u)) * 100 // t) + "%" for t, u in zip(times, slowest)]
    changed = proposed != times or money != first_money
    lines = [
        f"{level:>5} {margin_of(level):>6.0%}  {'/'.join(map(str, times)):<20} {'/'.join(slowest):<20} "
        f"{'/'.join(least):<20} {'/'.join(map(str, proposed)):<20} "
        f"{first_money if money == first_money else f'{first_money}->{money}'}{'' if changed else ' (kept)'}"
    ]
    if tried:
        lines.append("      start money tried: " + ", ".join(tried))
    for g in spread(runs, need):
        used = used_of(runs, g)
        lines.append(f"      group {g + 1}: spread: the fastest seed takes {min(used)} s, the slowest {max(used)} s; "
                     "it should ask for more")
    for g in money_groups(level):
        early = [seed for seed, run in zip(seeds, runs) if g < len(run.get("paydays", [])) and run["paydays"][g] < 2]
        if early:
            lines.append(f"      group {g + 1}: payday: met before its second payday on seeds "
                         f"{', '.join(map(str, early))}; it should ask for more money")
    finished = True
    for seed, run in zip(seeds, runs):
        if not run["finished"]:
            lines.append(f"      seed {seed}: not finished: {run['stuck']}")
            finished = False
    if args.apply and changed:
        write_level(level, proposed, money)
    elif money != first_money or tried:
        write_level(level, money=first_money)
    return lines, finished


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("levels", nargs="+")
    parser.add_argument("--player", default="build/release-check/tools/autoplay")
    parser.add_argument("--pace", default="person", choices=["person", "newcomer", "unpaced"])
    parser.add_argument("--seeds", default=",".join(str(seed) for seed in range(1, 41)))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--money", action="store_true")
    parser.add_argument("--apply", action="store_true")
    parser.add_argument("--report", help="fit to the plays of this report (scripts/autoplay.sh's BM_REPORT, or the "
                        "player's own lines) instead of playing")
    args = parser.parse_args()
    if args.report:
        with open(args.report, encoding="utf-8") as report:
            args.report = [row for row in map(autoplay_report.parse, report) if row]
    seeds = [int(s) for s in args.seeds.split(",")]

    print(f"{'level':>5} {'margin':>6}  {'times':<20} {'used (slowest)':<20} {'least left':<20} {'proposed':<20} money")
    status = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for lines, finished in pool.map(lambda level: tune(level, args, seeds), levels_of(args.levels)):
            print("\n".join(lines), flush=True)
            status |= 0 if finished else 1
    return status


if __name__ == "__main__":
    sys.exit(main())
