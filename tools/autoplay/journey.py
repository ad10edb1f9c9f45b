#!/usr/bin/python3
"""Writes tools/autoplay/JOURNEY.md: the levels in a table, each with its
town, its setting, what it brings that no level before it had, and how the
full and the casual automatic player did on it (the lowest rank over the
seeds played and the least time left).

    tools/autoplay/journey.py --report FILE [--out tools/autoplay/JOURNEY.md] [--check]

FILE is the report scripts/autoplay.sh prints; run from the source folder.
The table also gives each level's clock (the groups' times together) and the
share of it the full player used at most, and what the full player did besides
building in every seed (trades with trains, workers bought, unique upgrades,
features started; the fewest of a seed). The closing note names the levels
the full player wins inside a third of their clock, those where it finishes a
stage late on some seed and those with a stage already met when it begins;
with --check any of them fails the run (status 1).
"""

import argparse
import collections
import os
import re
import sys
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


def clock_of(number):
    """The groups' times of level `number` together, in seconds."""
    return sum(group_times(number))


def town(texts, number):
    """The town a level's description names first ("Lark Meadow. Spring on
    the line: ..."); the first levels tell of Brindlemoor itself."""
    first = texts.get(f"Level{number}_Desc", "").split(".")[0].strip()
    return first if first and len(first.split()) <= 3 else "Brindlemoor"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--report", required=True)
    parser.add_argument("--out", default=os.path.join("tools", "autoplay", "JOURNEY.md"))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    rows = collections.defaultdict(list)
    with open(args.report, encoding="utf-8") as report:
        for line in report:
            row = autoplay_report.parse(line)
            if row:
                rows[row["folder"]].append(row)
    texts = dictionary("assets_en/strings/Dictionary.xml")
    kinds = buildings()
    seen = set()
    lines = [
        "# The journey",
        "",
        "Made by `tools/autoplay/journey.py` from a report of `scripts/autoplay.sh`; do not edit by hand.",
        "Ranks: 2 top, 1 finished, 0 not finished; the lowest over the seeds, with the least time left",
        "(seconds of the groups' clocks not used). The casual player is the full player's planner deciding",
        "only every five seconds: it spends money as it comes instead of saving for the objective under way,",
        "and never pulls a building down, hires workers, starts a feature for what it pays or sells its",
        "surplus. It is stopped once it has lost the top rank (\"below 2\"). Where it loses, it is for never",
        "pulling down (a stage asks for a building the town has no free place left for), not for being slow;",
        "no level is tuned to it. The clocks are tuned to the full player alone, measured over seeds 1-20",
        "(`tools/autoplay/sweep.sh`): it finishes every stage of every level in time on each seed, and wins",
        "no level inside a third of its clock.",
        "\"Full uses\" counts what the full player did besides building, the fewest of a seed: trades with",
        "the trains, workers bought, unique upgrades bought and features started, each because it paid.",
        "",
    ]
    seeds = sorted({r["seed"] for plays in rows.values() for r in plays})
    lines.append(f"Seeds: {', '.join(str(s) for s in seeds) or '-'}.")
    lines.append("")
    lines.append("| level | town | setting | introduces | clock | full used | full rank | full left | casual rank |"
                 " casual left | full uses |")
    lines.append("|---:|---|---|---|---:|---:|:---:|---:|:---:|---:|---|")
    # What pays, and the levels where the full player does it in every seed.
    uses = [("trades", "trades"), ("hires", "hires"), ("upgrades", "upgrades"), ("features", "features")]
    using = {key: [] for key, _ in uses}
    quick, premet, late = [], [], []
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
        used_share = "-"
        if plays and clock > 0:
            most = max(sum(p["used"]) for p in plays)
            used_share = f"{most * 100 // clock}%"
            if any(p["finished"] and sum(p["used"]) * 3 < clock for p in plays):
                quick.append(number)
            # A stage the full player ends after its clock ran out, or never.
            times = group_times(number)
            if any(not p["finished"] or len(p["used"]) < len(times) or
                   any(u > t for u, t in zip(p["used"], times)) for p in plays):
                late.append(number)
            # A group that took no time at all was met as it began.
            if any(0 in p["used"] for p in plays):
                premet.append(number)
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
                     f"{', '.join(new) or '-'} | {clock} | {used_share} | {full[0]} | {full[1]} | {casual_rank} | "
                     f"{casual_left} | {used_too} |")
    lines.append("")
    lines.append(f"The casual player keeps the top rank on {casual_top['early'][0]} of levels 1-8 "
                 f"and on {casual_top['late'][0]} of the {casual_top['late'][1]} levels from 9 on.")
    lines.append("The curve: the casual player keeps the top rank on " +
                 ", ".join(f"{top} of levels {first}-{last}" for (first, last), (top, played) in stretch_top.items()
                           if played) + ".")
    lines.append("Won by the full player inside a third of the clock: "
                 f"{', '.join(map(str, quick)) or 'none'}. A stage finished late by the full player: "
                 f"{', '.join(map(str, late)) or 'none'}. A stage already met as it begins: "
                 f"{', '.join(map(str, premet)) or 'none'}.")
    lines.append("The full player, in every seed, trades with the trains in levels "
                 f"{', '.join(map(str, using['trades'])) or 'none'}; buys workers in "
                 f"{', '.join(map(str, using['hires'])) or 'none'}; buys unique upgrades in "
                 f"{', '.join(map(str, using['upgrades'])) or 'none'}; starts features in "
                 f"{', '.join(map(str, using['features'])) or 'none'}.")
    with open(args.out, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    status = 0
    if args.check:
        for levels, what in ((premet, "a stage already met as it begins"),
                             (quick, "won by the full player inside a third of the clock"),
                             (late, "a stage the full player finishes late")):
            if levels:
                print(f"journey.py: {what} in level(s) {', '.join(map(str, levels))}")
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
