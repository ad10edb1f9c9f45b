#!/usr/bin/python3
"""Writes tools/autoplay/JOURNEY.md: the levels in a table, each with its
town, its setting, what it brings that no level before it had, and how the
full and the casual automatic player did on it (the lowest rank over the
seeds played and the least time left); and, at its end, how the full player
did over more seeds than CI plays.

    tools/autoplay/journey.py --report FILE [--out PATH] [--check]
    tools/autoplay/journey.py --report FILE (--compare | --update) JOURNEY.md [--check]
    tools/autoplay/journey.py --sweep FILE... [--newcomer FILE...] --update JOURNEY.md [--check] [--partial]

FILE is a report scripts/autoplay.sh prints; run from the source folder.
The table also gives each level's clock (the groups' times together), the
share of it the full player used at most, the least share of a stage's
clock it left, and what the full player did besides building in every seed
(trades with trains, workers bought, unique upgrades, features started; the
fewest of a seed). The closing note names the levels the full player wins
inside a third of their clock, those where it finishes a stage with less
than a tenth of the stage's clock left (or late) on some seed, those with a
stage already met when it begins, those with a stage met within a fifth of
its clock and those with a stage that asks for money met before its second
payday (the first day's income met it: its time was the luck of where in
the day it began); and, season by season, the share of the level's clock the
full player leaves at the median. With --check any of those levels fails the
run (status 1), and in the sweep's ranges so do clocks that do not tighten
along the journey: a season whose median share left is not at least five
points below the season's before.

--out writes the table and its notes (the file's first part) alone;
--compare fails (status 1, with the difference) when the first part of the
file named differs from what the report makes, and --update writes it
there, keeping the file's last part. With --sweep, the reports are of
tools/autoplay/sweep.sh's seed ranges, and --update writes the file's last
part from them, keeping the first; --newcomer adds the slow newcomer's plays
of the same seeds, which must all be finished with the top rank, each
leaving a tenth of the clock or more on as many stages as the top rank
needs. --partial tells a sweep of some levels only, which does not judge
the seasons' curve (the whole journey's).
"""

import argparse
import collections
import difflib
import math
import os
import re
import statistics
import sys
import textwrap
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report as autoplay_report  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets"))
from levelcount import LEVEL_COUNT  # noqa: E402

LEVELS = LEVEL_COUNT
SEASONS = {"1": "spring", "2": "summer", "3": "autumn", "4": "winter"}
# The first objectives group's tutorial and the level's own are told apart
# from the hints of the stage.
STANDARD = {"HaveTypedBuildingsCount", "Money", "Income", "GuestsCount", "Happiness"}


def dictionary(path):
    root = ET.parse(path).getroot()
    return {s.get("n"): (s.text or "") for s in root.iter("s")}


def buildings():
    root = ET.parse("assets/levels/common/BuildingsConfiguration.xml").getroot()
    out = {}
    for b in root.iter("Building"):
        name = b.find("Name").get("Value")
        kind = b.find("Type").get("Value")
        allowed = b.find("AllowedFromLevel")
        if kind in ("BuildingPlace", "MajorOffice", "OnRoad"):
            continue
        out[name] = int(allowed.get("Value")) if allowed is not None else 1
    return out


def value(root, tag, default=""):
    node = root.find(tag)
    return node.get("Value") if node is not None else default


def features(number, kinds):
    """What level `number` uses, as short phrases."""
    folder = f"assets/levels/level{number}"
    root = ET.parse(os.path.join(folder, "LevelConfiguration.xml")).getroot()
    out = set()
    forbidden = set(filter(None, value(root, "ForbiddenBuildings").split(";")))
    for name, first in kinds.items():
        if first <= number and name not in forbidden:
            out.add(name)
    if value(root, "IsClockOn", "true") == "false":
        out.add("no clock")
    if value(root, "IsRatingOn", "true") == "false":
        out.add("no rating")
    if value(root, "DayLength", "60") != "60":
        out.add("day length")
    if value(root, "InitHappiness", "0") != "0":
        out.add("starting happiness")
    # The level's own modifiers, and those its tutorials ask for (the
    # buildings' own come with the buildings).
    for modifier in root.iter("Modifier"):
        out.add("modifier " + (modifier.get("Type") or "?"))
    for name in sorted(os.listdir(folder)):
        if name.endswith(".xml") and name != "LevelConfiguration.xml":
            for action in ET.parse(os.path.join(folder, name)).getroot().iter():
                if action.get("Type") == "LevelModifierRequest":
                    out.add("modifier " + (action.get("Modifier") or "?"))
    for group in root.iter("ObjectivesGroup"):
        if group.get("Tutorial"):
            out.add("stage tutorial")
        for objective in group.iter("Objective"):
            kind = objective.get("Type")
            if kind not in STANDARD:
                out.add(kind if not objective.get("Action") else f"{kind} {objective.get('Action')}")
            for attribute in ("PlaceNames", "MinIncomeBonus", "MinServedGuests", "MustOwn", "Exception"):
                if objective.get(attribute):
                    out.add(f"{kind} {attribute}")
    for event in root.iter("Event"):
        out.add(event.get("Type"))
        if event.get("LastTimeRange"):
            out.add("LastTimeRange")
    scene = open(os.path.join(folder, "Level.mscn"), encoding="utf-8", errors="replace").read()
    for template in ("OnRoadMaterials", "RailRoadStation1"):
        if template in scene:
            out.add(template)
    if "Tutorial" in scene and "GOnRoadLocationNode" in scene and re.search(r"FirstTutorialFileName", scene):
        out.add("guide's place by the road")
    return out


def group_times(number):
    """Each objectives group's time of level `number`, in seconds."""
    root = ET.parse(f"assets/levels/level{number}/LevelConfiguration.xml").getroot()
    return [int(group.get("Time") or 0) for group in root.iter("ObjectivesGroup")]


def money_groups(number):
    """The objectives groups (from 0) of level `number` that ask for money."""
    root = ET.parse(f"assets/levels/level{number}/LevelConfiguration.xml").getroot()
    return {g for g, group in enumerate(root.iter("ObjectivesGroup"))
            if any(objective.get("Type") == "Money" for objective in group.iter("Objective"))}


def clock_of(number):
    """The groups' times of level `number` together, in seconds."""
    return sum(group_times(number))


def town(texts, number):
    """The town a level's description names first ("Lark Meadow. Spring on
    the line: ..."); the first levels tell of Brindlemoor itself."""
    first = texts.get(f"Level{number}_Desc", "").split(".")[0].strip()
    return first if first and len(first.split()) <= 3 else "Brindlemoor"


# Where the file's last part, the sweep's, begins.
SWEEP_HEADING = "## Over more seeds"


def read_report(path):
    """The report's plays, by level folder."""
    rows = collections.defaultdict(list)
    with open(path, encoding="utf-8") as report:
        for line in report:
            row = autoplay_report.parse(line)
            if row:
                rows[row["folder"]].append(row)
    return rows


def seeds_of(rows):
    return sorted({r["seed"] for plays in rows.values() for r in plays})


def seed_words(seeds):
    """ "1-20" for a run of seeds, else the seeds one by one."""
    if len(seeds) > 2 and seeds == list(range(seeds[0], seeds[-1] + 1)):
        return f"{seeds[0]}-{seeds[-1]}"
    return ", ".join(str(s) for s in seeds) or "-"


# What the full player's plays of a level show: whether it won inside a
# third of the clock, finished a stage with less than a tenth of its clock
# left (or late), met a stage as it began or within a fifth of its clock, met
# a stage that asks for money before its second payday; the least share of a
# stage's clock left and used, each with its stage and seed, and the least
# share of the level's clock used with its seed.
Judged = collections.namedtuple("Judged", "quick tight premet idle payday least_left least_stage_used least_used")


def judged(number, plays):
    """What the full player's plays of level `number` show (a Judged)."""
    times = group_times(number)
    clock = sum(times)
    quick = any(p["finished"] and sum(p["used"]) * 3 <= clock for p in plays)
    tight = any(not p["finished"] or len(p["used"]) < len(times) or
                any((t - u) * 10 < t for u, t in zip(p["used"], times)) for p in plays)
    premet = any(0 in p["used"] for p in plays)
    idle = any(u * 5 <= t for p in plays for u, t in zip(p["used"], times))
    asks_money = money_groups(number)
    payday = any(g in asks_money and paid < 2 for p in plays for g, paid in enumerate(p.get("paydays", [])))
    stages = [(u, t, g, p["seed"]) for p in plays for g, (u, t) in enumerate(zip(p["used"], times)) if t > 0]
    least_left = min(((t - u) / t, g, seed) for u, t, g, seed in stages) if stages else None
    least_stage_used = min((u / t, g, seed) for u, t, g, seed in stages) if stages else None
    least_used = min((sum(p["used"]) / clock, p["seed"]) for p in plays) if plays and clock else None
    return Judged(quick, tight, premet, idle, payday, least_left, least_stage_used, least_used)


def season_of(number):
    """The season (1-4) of level `number`: twelve levels each."""
    return (number - 1) * 4 // LEVELS + 1


def clock_left(rows):
    """Season -> the shares of the level's clock the full player left, one
    a play, over the levels of the season played."""
    out = collections.defaultdict(list)
    for number in range(1, LEVELS + 1):
        plays = rows.get(f"assets/levels/level{number}", [])
        clock = clock_of(number) if plays else 0
        if clock > 0:
            out[season_of(number)] += [1 - sum(p["used"]) / clock for p in plays]
    return dict(sorted(out.items()))


def curve_words(left):
    """ "spring 55% (least 31%), summer ..." for `clock_left`'s shares."""
    return ", ".join(f"{SEASONS[str(season)]} {math.floor(statistics.median(shares) * 100)}% "
                     f"(least {math.floor(min(shares) * 100)}%)" for season, shares in left.items())


# How many points of the clock the median share left falls at least from
# one season to the next.
SEASON_FALL = 5


def flat_seasons(left):
    """The seasons whose median share of the clock left is not SEASON_FALL
    points below the season's before, as the shares are (not as the notes
    round them): the clocks tighten along the journey."""
    medians = [(season, statistics.median(shares)) for season, shares in left.items()]
    # A fall of exactly SEASON_FALL points holds, whatever the float's last
    # bit makes of the shares' difference.
    return [SEASONS[str(season)] for (_, before), (season, median) in zip(medians, medians[1:])
            if (before - median) * 100 < SEASON_FALL - 1e-9]


def listed(numbers):
    return ", ".join(map(str, numbers)) or "none"


def journey_lines(rows):
    """The file's first part: the table and its notes."""
    texts = dictionary("assets_en/strings/Dictionary.xml")
    kinds = buildings()
    seen = set()
    seeds = seeds_of(rows)
    lines = [
        "# The journey",
        "",
        "Made by `tools/autoplay/journey.py` from the automatic player's run in CI (`scripts/autoplay.sh`,",
        f"seeds {seed_words(seeds)}), which fails when this part of the file differs from what the run makes;",
        "`BM_JOURNEY_UPDATE=1 bash scripts/autoplay.sh build/release-check/tools/autoplay` writes it anew.",
        "The last section is made by `tools/autoplay/sweep.sh` over more seeds, which CI does not play.",
        "Both players play at a person's pace: they look at the town at most once a second, and what a look",
        "chooses is given at its last click, after the time a person takes to find the place on the screen",
        "(2 s) and click through the command (1.5 s a click: a building 3 clicks, the place, its group and",
        "the entry; Improve, a unique upgrade, a repair, an order, a trade, a hire or a pull down 2; a",
        "feature, a pile, a clear, the guide or a letter 1), where the screen still offers it then. The",
        "click on a place opens its page with whatever that click starts there. They read a stage's goals",
        "only once the stage shows them.",
        "Ranks: 2 top, 1 finished, 0 not finished; the lowest over the seeds, with the least time left",
        "(seconds of the groups' clocks not used). The casual player is the full player's planner deciding",
        "only every five seconds: it spends money as it comes instead of saving for the objective under way,",
        "and never pulls a building down, hires workers, starts a feature for what it pays or sells its",
        "surplus. It is stopped once it has lost the top rank (\"below 2\"). Where it loses, it is for never",
        "pulling down (a stage asks for a building the town has no free place left for), not for being slow;",
        "no level is tuned to it. The clocks are tuned to the full player alone, over seeds 1-40, and hold",
        "on seeds they were not tuned on as well (the last section): on every seed it finishes each stage",
        "with at least a tenth of the stage's clock left, uses more than a fifth of each stage's clock and",
        "more than a third of the level's, meets a stage that asks for money no sooner than its second",
        "payday, and the share of the clock it leaves at the median falls by five points or more from",
        "season to season. The slow newcomer (the same planner at 2.5 s a click and 3 s a place) takes the",
        "top rank on every level and seed of the sweep.",
        "\"Full used\" is the most of the level's clock the full player used, \"stage left\" the least of a",
        "stage's clock it left. \"Full uses\" counts what it did besides building, the fewest of a seed:",
        "trades with the trains, workers bought, unique upgrades bought and features started, each because",
        "it paid.",
        "",
        f"Seeds: {', '.join(str(s) for s in seeds) or '-'}.",
        "",
        "| level | town | setting | introduces | clock | full used | stage left | full rank | full left |"
        " casual rank | casual left | full uses |",
        "|---:|---|---|---|---:|---:|---:|:---:|---:|:---:|---:|---|",
    ]
    # What pays, and the levels where the full player does it in every seed.
    uses = [("trades", "trades"), ("hires", "hires"), ("upgrades", "upgrades"), ("features", "features")]
    using = {key: [] for key, _ in uses}
    quick, premet, tight, idle, payday = [], [], [], [], []
    casual_top = {"early": [0, 0], "late": [0, 0]}
    # The curve told by stretches of the journey: the casual player's top
    # ranks among the levels played in each.
    stretches = [(1, 8), (9, 20), (21, 34), (35, LEVELS)]
    stretch_top = {s: [0, 0] for s in stretches}
    for number in range(1, LEVELS + 1):
        source = open(f"tools/assets/levels/level{number}.txt", encoding="utf-8").read()
        setting = re.search(r"^setting\s*=\s*(\d)", source, re.M)
        used = features(number, kinds)
        new = sorted(used - seen)
        seen |= used
        plays = rows.get(f"assets/levels/level{number}", [])
        clock = clock_of(number)
        used_share, stage_left = "-", "-"
        if plays and clock > 0:
            most = max(sum(p["used"]) for p in plays)
            used_share = f"{most * 100 // clock}%"
            seen_in = judged(number, plays)
            if seen_in.least_left:
                stage_left = f"{math.floor(seen_in.least_left[0] * 100)}%"
            for flag, names in ((seen_in.quick, quick), (seen_in.tight, tight), (seen_in.premet, premet),
                                (seen_in.idle, idle), (seen_in.payday, payday)):
                if flag:
                    names.append(number)
        if plays:
            full_rank = min(p["rank"] for p in plays)
            full_left = min(p.get("time_left", 0) for p in plays)
            casual = [p for p in plays if p.get("casual_rank") is not None]
            top = casual and all(p["casual_rank"] == 2 for p in casual)
            casual_rank = ("2" if top else "below 2") if casual else "-"
            casual_left = str(min(p["casual_left"] for p in casual)) if top else "-"
            part = "early" if number <= 8 else "late"
            casual_top[part][0] += 1 if casual and casual_rank == "2" else 0
            casual_top[part][1] += 1
            for first, last in stretches:
                if first <= number <= last and casual:
                    stretch_top[(first, last)][0] += 1 if casual_rank == "2" else 0
                    stretch_top[(first, last)][1] += 1
            full = (str(full_rank), str(full_left))
            fewest = {key: min(p.get(key, 0) for p in plays) for key, _ in uses}
            for key, _ in uses:
                if fewest[key] > 0:
                    using[key].append(number)
            used_too = ", ".join(f"{word} {fewest[key]}" for key, word in uses if fewest[key] > 0) or "-"
        else:
            full, casual_rank, casual_left, used_too = ("-", "-"), "-", "-", "-"
        lines.append(f"| {number} | {town(texts, number)} | {SEASONS.get(setting.group(1) if setting else '', '-')} | "
                     f"{', '.join(new) or '-'} | {clock} | {used_share} | {stage_left} | {full[0]} | {full[1]} | "
                     f"{casual_rank} | {casual_left} | {used_too} |")
    lines.append("")
    lines.append(f"The casual player keeps the top rank on {casual_top['early'][0]} of levels 1-8 "
                 f"and on {casual_top['late'][0]} of the {casual_top['late'][1]} levels from 9 on.")
    lines.append("The curve: the casual player keeps the top rank on " +
                 ", ".join(f"{top} of levels {first}-{last}" for (first, last), (top, played) in stretch_top.items()
                           if played) + ".")
    lines.append(f"Won by the full player inside a third of the clock: {listed(quick)}. A stage finished by the "
                 f"full player with less than a tenth of its clock left: {listed(tight)}. A stage already met as "
                 f"it begins: {listed(premet)}. A stage met within a fifth of its clock: {listed(idle)}. A stage "
                 f"asking for money met before its second payday: {listed(payday)}.")
    lines.append("The share of the level's clock the full player leaves, at the median over the season's plays: "
                 f"{curve_words(clock_left(rows))}.")
    lines.append("The full player, in every seed, trades with the trains in levels "
                 f"{listed(using['trades'])}; buys workers in {listed(using['hires'])}; buys unique upgrades in "
                 f"{listed(using['upgrades'])}; starts features in {listed(using['features'])}.")
    failures = [(premet, "a stage already met as it begins"),
                (idle, "a stage the full player meets within a fifth of its clock"),
                (payday, "a stage asking for money the full player meets before its second payday"),
                (quick, "won by the full player inside a third of the clock"),
                (tight, "a stage the full player finishes with less than a tenth of its clock left")]
    return lines, failures


def stages_for_top_rank(groups):
    """The stages the top rank needs in time out of `groups`: half of them,
    rounded up (as the game counts them)."""
    return groups // 2 + groups % 2


def needed_left(play, times):
    """The least share of its clock a play leaves on the stages the top rank
    needs: the share left by its best stages, as many as the rank needs
    (-1 when it completed fewer)."""
    shares = sorted(((t - u) / t for u, t in zip(play["used"], times) if t > 0), reverse=True)
    need = stages_for_top_rank(len(times))
    return shares[need - 1] if need and len(shares) >= need else (1.0 if not need else -1.0)


def newcomer_lines(rows):
    """The slow newcomer's plays in a paragraph, the levels it did not
    finish with the top rank on some seed and those where it left less than
    a tenth of a stage's clock on a stage the top rank needs."""
    seeds = seeds_of(rows)
    plays = sum(len(p) for p in rows.values())
    below, short, tightest, fewest, needed = [], [], None, None, None
    for number in range(1, LEVELS + 1):
        level_plays = rows.get(f"assets/levels/level{number}", [])
        if not level_plays:
            continue
        if any(p["rank"] != 2 or not p["finished"] for p in level_plays):
            below.append(number)
        times = group_times(number)
        if any(needed_left(p, times) * 10 < 1 for p in level_plays):
            short.append(number)
        for p in level_plays:
            share = needed_left(p, times)
            if needed is None or share < needed[0]:
                needed = (share, number, p["seed"])
            for g, (u, t) in enumerate(zip(p["used"], times)):
                if t > 0 and (tightest is None or (t - u) / t < tightest[0]):
                    tightest = ((t - u) / t, number, g, p["seed"])
            in_time = sum(1 for u, t in zip(p["used"], times) if u <= t)
            if fewest is None or in_time / len(times) < fewest[0]:
                fewest = (in_time / len(times), number, in_time, len(times), p["seed"])
    top = "every level finished with the top rank" if not below else f"the top rank missed in levels {listed(below)}"
    text = (f"The slow newcomer (2.5 s a click and 3 s to find each place), seeds {seed_words(seeds)} ({plays} "
            f"plays): {top}.")
    if tightest:
        share = math.floor(tightest[0] * 100)
        text += (f" Its tightest stage: level {tightest[1]}'s stage {tightest[2] + 1}, "
                 + (f"{share}% of its clock left" if share >= 0 else f"over its clock by {-share}%")
                 + f" (seed {tightest[3]}).")
    if fewest:
        text += (f" The fewest stages in time: level {fewest[1]}, {fewest[2]} of {fewest[3]} (seed {fewest[4]}).")
    if needed:
        text += (" The least share of the clock left on the stages the top rank needs: "
                 f"level {needed[1]}, {math.floor(needed[0] * 100)}% (seed {needed[2]}).")
    return textwrap.wrap(text, 104) + [""], below, short


def sweep_lines(reports, newcomer=(), partial=False):
    """The file's last part: the sweep's seed ranges, each in a paragraph,
    and the slow newcomer's plays. A `partial` sweep (some levels only) does
    not judge the seasons' curve, which is the whole journey's."""
    lines = [SWEEP_HEADING, "",
             "Made by `tools/autoplay/sweep.sh` at a person's pace: the clocks are tuned on the first range and",
             "checked on the second, which they were not tuned on; CI plays neither.", ""]
    failures = []
    for rows in reports:
        seeds = seeds_of(rows)
        plays = sum(len(p) for p in rows.values())
        quick, tight, premet, idle, payday, below = [], [], [], [], [], []
        tightest, quickest, least = None, None, None
        for number in range(1, LEVELS + 1):
            level_plays = rows.get(f"assets/levels/level{number}", [])
            if not level_plays:
                continue
            if any(p["rank"] != 2 or not p["finished"] for p in level_plays):
                below.append(number)
            seen_in = judged(number, level_plays)
            for flag, names in ((seen_in.quick, quick), (seen_in.tight, tight), (seen_in.premet, premet),
                                (seen_in.idle, idle), (seen_in.payday, payday)):
                if flag:
                    names.append(number)
            if seen_in.least_left and (tightest is None or seen_in.least_left[0] < tightest[0]):
                tightest = (seen_in.least_left[0], number, seen_in.least_left[1], seen_in.least_left[2])
            if seen_in.least_stage_used and (quickest is None or seen_in.least_stage_used[0] < quickest[0]):
                quickest = (seen_in.least_stage_used[0], number, seen_in.least_stage_used[1],
                            seen_in.least_stage_used[2])
            if seen_in.least_used and (least is None or seen_in.least_used[0] < least[0]):
                least = (seen_in.least_used[0], number, seen_in.least_used[1])
        top = "every level finished with the top rank" if not below else f"the top rank missed in levels {listed(below)}"
        text = (f"Seeds {seed_words(seeds)} ({plays} plays): {top}; "
                f"won inside a third of the clock: {listed(quick)}; a stage with less than a tenth of its clock "
                f"left: {listed(tight)}; a stage met as it begins: {listed(premet)}; a stage met within a fifth of "
                f"its clock: {listed(idle)}; a stage asking for money met before its second payday: "
                f"{listed(payday)}.")
        if tightest:
            text += (f" The tightest stage: level {tightest[1]}'s stage {tightest[2] + 1}, "
                     f"{math.floor(tightest[0] * 100)}% of its clock left (seed {tightest[3]}).")
        if quickest:
            text += (f" The quickest stage: level {quickest[1]}'s stage {quickest[2] + 1}, "
                     f"{math.floor(quickest[0] * 100)}% of its clock used (seed {quickest[3]}).")
        if least:
            text += f" The least of a level's clock used: level {least[1]}, {math.floor(least[0] * 100)}% (seed {least[2]})."
        left = clock_left(rows)
        if left:
            text += (" The share of the level's clock the full player leaves, at the median over the season's "
                     f"plays: {curve_words(left)}.")
        lines += textwrap.wrap(text, 104) + [""]
        failures += [(premet, f"seeds {seed_words(seeds)}: a stage already met as it begins"),
                     (idle, f"seeds {seed_words(seeds)}: a stage met within a fifth of its clock"),
                     (payday, f"seeds {seed_words(seeds)}: a stage asking for money met before its second payday"),
                     (quick, f"seeds {seed_words(seeds)}: won by the full player inside a third of the clock"),
                     (tight, f"seeds {seed_words(seeds)}: a stage finished with less than a tenth of its clock left"),
                     (below, f"seeds {seed_words(seeds)}: not finished with the top rank"),
                     ([] if partial else flat_seasons(left), f"seeds {seed_words(seeds)}: the clocks do not tighten along the journey "
                      f"(the median share left falls by {SEASON_FALL} points or more from season to season)")]
    for rows in newcomer:
        more, below, short = newcomer_lines(rows)
        lines += more
        failures.append((below, f"seeds {seed_words(seeds_of(rows))}: not finished by the slow newcomer with the "
                         "top rank"))
        failures.append((short, f"seeds {seed_words(seeds_of(rows))}: less than a tenth of a stage's clock left by "
                         "the slow newcomer on a stage the top rank needs"))
    return lines[:-1], failures


def split(text):
    """The file's two parts."""
    at = text.find("\n" + SWEEP_HEADING + "\n")
    return (text, "") if at < 0 else (text[:at], text[at + 1:])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    made = parser.add_mutually_exclusive_group(required=True)
    made.add_argument("--report")
    made.add_argument("--sweep", nargs="+")
    parser.add_argument("--newcomer", nargs="+", default=[])
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--out")
    where.add_argument("--compare")
    where.add_argument("--update")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--partial", action="store_true")
    args = parser.parse_args()

    if args.sweep:
        if not args.update:
            parser.error("--sweep writes the file's last part: name the file with --update")
        lines, failures = sweep_lines([read_report(path) for path in args.sweep],
                                      [read_report(path) for path in args.newcomer], args.partial)
    else:
        lines, failures = journey_lines(read_report(args.report))
    part = "\n".join(lines) + "\n"
    status = 0
    if args.out:
        with open(args.out, "w", encoding="utf-8") as out:
            out.write(part)
    elif args.compare or args.update:
        path = args.compare or args.update
        try:
            with open(path, encoding="utf-8") as f:
                first, last = split(f.read())
        except FileNotFoundError:
            first, last = "", ""
        if args.compare:
            if first != part:
                sys.stdout.writelines(difflib.unified_diff(first.splitlines(True), part.splitlines(True),
                                                           path, "what the run makes"))
                print(f"journey.py: {path} differs from what the run makes (BM_JOURNEY_UPDATE=1 bash "
                      "scripts/autoplay.sh build/release-check/tools/autoplay writes it anew)")
                status = 1
        else:
            text = first + "\n" + part if args.sweep else part + ("\n" + last if last else "")
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
    if args.check:
        for levels, what in failures:
            if levels:
                where = "season(s)" if isinstance(levels[0], str) else "level(s)"
                print(f"journey.py: {what} in {where} {', '.join(map(str, levels))}")
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
