"""Reads the automatic player's report lines (tools/autoplay/AutoPlayMain.cpp
prints them): one line a level and seed."""


def numbers(word):
    """ "12/30/7" -> [12, 30, 7]; "-" -> []."""
    return [] if word in ("-", "") else [int(x) for x in word.rstrip("s").split("/")]


def parse(line):
    """One report line as a dict, or None for a line that is not one."""
    words = line.split()
    if len(words) < 3 or not words[1].isdigit() or words[2] not in ("finished", "FAILED", "unread"):
        return None
    row = {"folder": words[0], "seed": int(words[1]), "finished": words[2] == "finished"}
    if len(words) < 15:
        row.update({"rank": 0, "left": [], "used": [], "stuck": "unread"})
        return row
    done, groups = (int(x) for x in words[5].split("/"))
    row.update({
        "rank": int(words[3]),
        "time_left": int(words[4].rstrip("s")),
        "groups_done": done,
        "groups": groups,
        "played": int(words[6].rstrip("s")),
        "left": numbers(words[7]),
        "used": numbers(words[8]),
        # "<2": the casual player stopped once the top rank was lost.
        "casual_rank": None if words[9] == "-" else 1 if words[9] == "<2" else int(words[9]),
        "casual_left": None if words[10] == "-" else int(words[10].rstrip("s")),
        "trades": int(words[11]),
        "hires": int(words[12]),
        "upgrades": int(words[13]),
        "features": int(words[14]),
        # Commands lost at their last click: the screen no longer offered them.
        "lost": int(words[15]) if len(words) > 15 else 0,
        # Paydays seen while each completed group ran.
        "paydays": numbers(words[16]) if len(words) > 16 else [],
        "stuck": " ".join(words[17:]),
    })
    return row
