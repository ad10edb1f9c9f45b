"""The levels: each is a small text source under tools/assets/levels, from
which this module writes the level's folder: Level.mscn (the playing field),
wgrid.bin (its roads), LevelConfiguration.xml (its rules) and Tutorial.xml.

A source holds sections, each opened by a line "[name]":

[level]      key = value lines: number, setting (1-4), description, day,
             happiness, workers, limit, step, money, materials, gold, forbid
             (building names split by ";"), bonus1, bonus2, destroybonus,
             rating, clock (on/off), modifiers (the level's own level
             modifiers for the whole level: "Kind:value" split by ";",
             as MaterialPriceM:1.3;WorkerDeliveryTimeM:1.5).
[map]        the field as characters, one per cell of CELL x CELL units:
               .  grass          #  road            =  rails
               +  a road crossing the rails (both at once)
               H  the town hall (its top-left cell)
               P  a building place (its top-left cell)
               S  a building place where a station may stand
               a-z  a place by the road, named in [legend]
             Building places on one line of the map form one row of places
             (at most six); the rows are filled up to six with hidden places,
             so that a place's number / 6 is its row and number % 6 its
             column, as serve areas count them.
[legend]     letter = building record, then key=value pairs: group (the
             objectives group that brings it, 1-based; none: from the
             start), Materials, Gold, Money, Workers, BuildWorkers, Quest.
[lucky]      place numbers (1-based) with LuckinessType 1; "-n" for -1.
[group]      one objectives group: "time score [tutorial]" on its first line,
             then one objective per line: Type Value [key=value ...].
[events]     one random event per line: Type key=value ...
[tutorial]   hints, one per block of lines "hint [flags]" followed by
             key = value lines (text, position, align, state) and lines
             "action Type=Kind key=value ..." and "arrow x;y rotation [place]"
             (an arrow naming its place shows while the hint's building
             press would take that place).
[tutorial NAME]  the same, written to the file NAME in the level's folder:
             the tutorial an objectives group names on its first line, or
             the guide's tip a place by the road names (FirstTutorialFileName)
             for the first time she is sent there.

Level sources 4-48 were drafted by levelgen.py; levels/README.md says how
their times are tuned with the automatic player's reports.
"""

import os
import re
import shlex
import struct
import sys
from xml.sax.saxutils import quoteattr

import scenes

CELL = 32
W, H = 1024, 768
COLUMNS, ROWS = W // CELL, H // CELL
PLACE_CELLS = 3  # a building place covers 3 x 3 cells
# The play screen shows the field from map line 2 to line 17: its top bar
# hides lines 0 and 1, its bottom panel line 18 and below. The railway runs
# on line 2, the first row of places stands on line 3, and no place stands
# below line 15 (its workers' plate hangs under it). The first row's places
# keep to these columns, by how many the row holds.
TOP_ROW_COLUMNS = {1: [1], 2: [1, 6], 3: [1, 6, 11], 4: [1, 6, 11, 26], 5: [1, 6, 11, 25, 28],
                   6: [0, 4, 8, 11, 25, 28]}
HQ_CELLS = 4
# The game's table of level-modifier kinds; the names a level may use are
# read from it, so a new kind is that one row.
MODIFIER_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "game", "config",
                               "GLevelModifierValues.h")


def read_modifier_kinds(path=MODIFIER_HEADER):
    """The names of the level-modifier kinds, in the game's order."""
    with open(path, encoding="utf-8") as f:
        table = re.search(r"\bkLevelModifierKinds\[\] = \{(.*?)\n\};", f.read(), re.S)
    names = tuple(re.findall(r'\{u"(\w+)",', table.group(1))) if table else ()
    if not names:
        sys.exit(f"{path} names no level-modifier kinds (kLevelModifierKinds)")
    return names


# The values a level modifier may change, as the game names them.
MODIFIER_KINDS = read_modifier_kinds()
LOCATION_CELLS = 2

# Where a lumber mill or a gold mine now and then puts a pile of what it
# makes, and where the workers who fetch it stand: two road cells beside the
# place, (column, row) from its top-left cell. The buildings' templates take
# the road below the place, right of the middle where the building's own
# workers stand; a place whose road runs elsewhere is given its own.
PILE_SPOT = ((2, 3), (1, 3))


def pile_positions(spot):
    """The "ResourceAppearPosition" (the pile's corner: it is centred on its
    cell) and "ResourceWorkerArrivalPosition" nodes of `spot`, in a place's
    frame."""
    (pc, pr), (wc, wr) = spot
    half = LOCATION_CELLS * CELL // 2
    return [scenes.Node("BaseNode", name).prop("vector3d", "Position", scenes.vec(x, y))
            .prop("bool", "CanBeHit", "false")
            for name, x, y in (("ResourceAppearPosition", pc * CELL + CELL // 2 - half, pr * CELL + CELL // 2 - half),
                               ("ResourceWorkerArrivalPosition", wc * CELL + CELL // 2, wr * CELL + CELL // 2))]


SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "levels")


class LevelError(Exception):
    """A level source that cannot be read: the message names the file, the
    line and what is wrong."""


# The [level] keys and how each is read: "int", "on/off" or text.
SETTINGS = {"number": "int", "setting": "int", "description": "text", "day": "int", "happiness": "int",
            "workers": "int", "limit": "int", "step": "int", "money": "int", "materials": "int", "gold": "int",
            "forbid": "text", "bonus1": "int", "bonus2": "int", "destroybonus": "int", "rating": "on/off",
            "clock": "on/off", "modifiers": "text"}
# What a map cell may hold besides a place by the road (a lower-case letter).
MAP_CELLS = ".#=+HPS"


def parse(text, name="level"):
    sections = []
    current = None
    for number, raw in enumerate(text.split("\n"), 1):
        line = raw.rstrip()
        if line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            current = (line[1:-1], [], number)
            sections.append(current)
        elif current is not None:
            current[1].append((number, line))
        elif line.strip():
            raise LevelError(f"{name}:{number}: text before the first section")
    return sections


def split_words(line, where):
    """The line's words, quotes kept together."""
    try:
        return shlex.split(line)
    except ValueError as error:
        raise LevelError(f"{where}: {error}") from None


def pairs(words, where):
    out = {}
    for word in words:
        if "=" not in word:
            raise LevelError(f"{where}: expected key=value, got {word!r}")
        key, value = word.split("=", 1)
        out[key] = value
    return out


def whole_number(text, what, where):
    try:
        return int(text)
    except ValueError:
        raise LevelError(f"{where}: {what} must be a whole number, not {text!r}") from None


class Level:
    def __init__(self, text, name="level"):
        self.name = name
        self.settings = {"day": "60", "happiness": "0", "workers": "3", "limit": "3", "step": "10", "money": "0",
                         "materials": "0", "gold": "0", "forbid": "", "bonus1": "0", "bonus2": "0",
                         "destroybonus": "0", "rating": "on", "clock": "on", "description": "", "setting": "1",
                         "modifiers": ""}
        self.map = []
        self.map_lines = []  # the source line of each map line
        self.map_at = 0  # the source line of [map]
        self.legend = {}
        self.lucky = {}
        self.lucky_lines = {}
        self.groups = []
        self.events = []
        self.hints = []
        self.group_tutorials = {}
        for section, lines, number in parse(text, name):
            where = f"{name}:{number}"
            if section == "level":
                for n, line in lines:
                    if line.strip():
                        self.read_setting(line, f"{name}:{n}")
            elif section == "map":
                self.map_at = number
                rows = [(n, line) for n, line in lines if line.strip()]
                self.map = [line for _, line in rows]
                self.map_lines = [n for n, _ in rows]
            elif section == "legend":
                for n, line in lines:
                    if line.strip():
                        words = split_words(line, f"{name}:{n}")
                        if len(words) < 3 or words[1] != "=":
                            raise LevelError(f"{name}:{n}: legend lines read: letter = Record key=value ...")
                        if len(words[0]) != 1 or not words[0].islower():
                            raise LevelError(f"{name}:{n}: a place by the road is named by one lower-case letter, "
                                             f"not {words[0]!r}")
                        values = pairs(words[3:], f"{name}:{n}")
                        if "group" in values and whole_number(values["group"], "group", f"{name}:{n}") < 1:
                            raise LevelError(f"{name}:{n}: group counts the objectives groups from 1")
                        self.legend[words[0]] = (words[2], values)
            elif section == "lucky":
                for n, line in lines:
                    for word in line.split():
                        place = whole_number(word, "a lucky place", f"{name}:{n}")
                        if place == 0:
                            raise LevelError(f"{name}:{n}: places are counted from 1")
                        self.lucky[abs(place)] = -1 if place < 0 else 1
                        self.lucky_lines[abs(place)] = n
            elif section == "group":
                body = [(n, line) for n, line in lines if line.strip()]
                if not body:
                    raise LevelError(f"{where}: an objectives group needs its time and score")
                n, line = body[0]
                head = line.split()
                if len(head) not in (2, 3):
                    raise LevelError(f"{name}:{n}: an objectives group opens with: time score [tutorial]")
                if whole_number(head[0], "the group's time", f"{name}:{n}") <= 0:
                    raise LevelError(f"{name}:{n}: the group's time must be more than 0 seconds")
                whole_number(head[1], "the group's score", f"{name}:{n}")
                group = {"Time": head[0], "Score": head[1], "Tutorial": head[2] if len(head) > 2 else "",
                         "Objectives": []}
                for n, line in body[1:]:
                    words = split_words(line, f"{name}:{n}")
                    if len(words) < 2:
                        raise LevelError(f"{name}:{n}: objectives read: Type Value key=value ...")
                    whole_number(words[1], "the objective's value", f"{name}:{n}")
                    group["Objectives"].append({"Type": words[0], "Value": words[1], **pairs(words[2:], f"{name}:{n}")})
                self.groups.append(group)
            elif section == "events":
                for n, line in lines:
                    if line.strip():
                        words = split_words(line, f"{name}:{n}")
                        self.events.append({"Type": words[0], **pairs(words[1:], f"{name}:{n}")})
            elif section == "tutorial":
                self.read_tutorial(lines)
            elif section.startswith("tutorial "):
                self.group_tutorials[section.split(None, 1)[1]] = read_hints(lines, name)
            else:
                raise LevelError(f"{where}: unknown section [{section}]")
        self.lay_out()
        for number, line in self.lucky_lines.items():
            slots = self.places()
            if number > len(slots) or not slots[number - 1][6]:
                raise LevelError(f"{name}:{line}: the town has no place {number}")
        for file in self.group_tutorial_names():
            if file not in self.group_tutorials:
                raise LevelError(f"{name}: a group names the tutorial {file!r}, which no [tutorial {file}] gives")
        for letter, (_, values) in self.legend.items():
            file = values.get("FirstTutorialFileName")
            if file and file not in self.group_tutorials:
                raise LevelError(f"{name}: place by the road {letter!r} names the tutorial {file!r}, "
                                 f"which no [tutorial {file}] gives")

    def read_setting(self, line, where):
        key, equals, value = (part.strip() for part in line.partition("="))
        if not equals:
            raise LevelError(f"{where}: expected key = value, got {line.strip()!r}")
        kind = SETTINGS.get(key)
        if kind is None:
            raise LevelError(f"{where}: unknown key {key!r} (known: {', '.join(SETTINGS)})")
        if kind == "int":
            whole_number(value, key, where)
        elif kind == "on/off" and value not in ("on", "off"):
            raise LevelError(f"{where}: {key} is on or off, not {value!r}")
        if key == "setting" and value not in ("1", "2", "3", "4"):
            raise LevelError(f"{where}: setting is 1 to 4 (the season), not {value!r}")
        if key == "modifiers":
            read_modifiers(value, where)
        self.settings[key] = value

    def read_tutorial(self, lines):
        self.hints = read_hints(lines, self.name)

    # -- the map -----------------------------------------------------------------------------------

    def cell(self, column, row):
        if 0 <= row < len(self.map) and 0 <= column < len(self.map[row]):
            return self.map[row][column]
        return "."

    def map_line(self, row):
        """Where map line `row` (from 0) stands in the source."""
        return f"{self.name}:{self.map_lines[row] if row < len(self.map_lines) else self.map_at}"

    def lay_out(self):
        for r, line in enumerate(self.map[:ROWS]):
            if len(line) != COLUMNS:
                raise LevelError(f"{self.map_line(r)}: a map line has {COLUMNS} characters, this one {len(line)}")
            for c, ch in enumerate(line):
                if ch not in MAP_CELLS and not ("a" <= ch <= "z"):
                    raise LevelError(f"{self.map_line(r)}: column {c + 1} holds {ch!r}, which no map cell is "
                                     f"(one of {MAP_CELLS} or a lower-case letter)")
        if len(self.map) != ROWS:
            raise LevelError(f"{self.name}:{self.map_at}: the map has {ROWS} lines of {COLUMNS} characters, "
                             f"this one {len(self.map)}")

        def road(c, r):
            ch = self.cell(c, r)
            return ch in "#+" or (ch.islower() and (self.cell(c - 1, r) == self.cell(c + 1, r) == "#" or
                                                   self.cell(c, r - 1) == self.cell(c, r + 1) == "#"))
        # A place by the road drawn on a road lies on it: the road goes on under it.
        self.roads = [(r, c) for r in range(ROWS) for c in range(COLUMNS) if road(c, r)]
        for r, line in enumerate(self.map):
            for c, ch in enumerate(line):
                size = {"H": HQ_CELLS, "P": PLACE_CELLS, "S": PLACE_CELLS}.get(ch, 0)
                if size and (c + size > COLUMNS or r + size > ROWS):
                    raise LevelError(f"{self.map_line(r)}: the building at column {c + 1} reaches past the map")
                for dr in range(size):
                    for dc in range(size):
                        if (dr or dc) and self.cell(c + dc, r + dr) != ".":
                            raise LevelError(f"{self.map_line(r)}: the building at map line {r + 1}, column {c + 1} "
                                             "overlaps something")
        # Building places, row by row of the map.
        self.place_rows = []
        self.hq = None
        for r, line in enumerate(self.map):
            row = []
            for c, ch in enumerate(line):
                if ch in "PSH":
                    row.append((c, r, ch))
            if row:
                if len(row) > 6:
                    raise LevelError(f"{self.map_line(r)}: map line {r + 1} holds more than six places")
                self.place_rows.append(row)
        halls = sum(ch == "H" for row in self.place_rows for _, _, ch in row)
        if halls != 1:
            raise LevelError(f"{self.name}:{self.map_at}: the map has {halls} town halls (H), not one")
        # Places by the road.
        self.locations = []
        for r, line in enumerate(self.map):
            for c, ch in enumerate(line):
                if ch.islower():
                    if ch not in self.legend:
                        raise LevelError(f"{self.map_line(r)}: map letter {ch!r} is not in the legend")
                    self.locations.append((c, r, ch))
        # Rails: one horizontal run.
        rails = [(r, c) for r in range(ROWS) for c in range(COLUMNS) if self.map[r][c] in "=+"]
        self.rails = None
        if rails:
            rows = {r for r, _ in rails}
            if len(rows) != 1:
                raise LevelError(f"{self.map_line(max(rows))}: the rails lie on one map line")
            columns = sorted(c for _, c in rails)
            if columns != list(range(columns[0], columns[-1] + 1)):
                raise LevelError(f"{self.map_line(rails[0][0])}: the rails make one unbroken run")
            self.rails = (rows.pop(), columns[0], columns[-1])

    def places(self):
        """(node name, class, template, x, y, size, visible, luckiness) of every child of "Buildings"."""
        out = []
        for row in self.place_rows:
            for i in range(6):
                number = len(out) + 1
                if i < len(row):
                    c, r, ch = row[i]
                    if ch == "H":
                        out.append(("MajorOffice", "GMajorOfficeNode", "MajorOffice1", c, r, HQ_CELLS, True, 0))
                    else:
                        out.append((f"Place{number}", "GBuildingNode", "BuildingPlace", c, r, PLACE_CELLS, True,
                                    self.lucky.get(number, 0)))
                else:
                    # Keeps the next row's places at their numbers.
                    out.append((f"Place{number}", "GBuildingNode", None, 0, 0, PLACE_CELLS, False, 0))
        return out

    def pile_spots(self):
        """{(c, r): spot} for every building place: the road cells beside it
        where its pile lies and its workers stand, as PILE_SPOT gives them.
        The road below, else above, a cell off the middle, else a side road;
        never a crossing, a place by the road, the cell a place's workers
        stand on nor another place's pile; only where nothing else is left,
        the cell its own workers stand on. A road the town hall's workers
        reach past what lies on the roads comes first. A place with no road
        beside it has none."""
        places = [(c, r) for row in self.place_rows for c, r, ch in row if ch != "H"]
        piles = set()
        hq = [(c, r) for row in self.place_rows for c, r, ch in row if ch == "H"]
        # Where the workers stand at a place: the middle of each side.
        taken = set()
        for c, r in places:
            taken |= {(c + 1, r - 1), (c + 1, r + PLACE_CELLS), (c - 1, r + 1), (c + PLACE_CELLS, r + 1)}
        hq_sides = set()
        for c, r in hq:
            hq_sides |= {(c + 1, r - 1), (c + 2, r - 1), (c + 1, r + HQ_CELLS), (c + 2, r + HQ_CELLS),
                         (c - 1, r + 1), (c - 1, r + 2), (c + HQ_CELLS, r + 1), (c + HQ_CELLS, r + 2)}
        taken |= hq_sides

        # The road the town hall's workers walk before anything is cleared:
        # what lies on the road from the start blocks it; what a later stage
        # brings is not there yet.
        later = {ch for ch, (_, values) in self.legend.items() if "group" in values}
        reached = set()
        frontier = list(hq_sides)
        while frontier:
            column, row = frontier.pop()
            if (column, row) in reached or (self.cell(column, row) not in "#+" and self.cell(column, row) not in later):
                continue
            reached.add((column, row))
            frontier += [(column + 1, row), (column - 1, row), (column, row + 1), (column, row - 1)]

        def spot_of(c, r, walked):
            def free(dc, dr):
                return plain_road(c + dc, r + dr) and (c + dc, r + dr) not in taken

            def plain_road(column, row):
                return self.cell(column, row) == "#" and (not walked or (column, row) in reached)
            for dr, columns in ((PLACE_CELLS, (2, 0, PLACE_CELLS, -1)), (-1, (0, 2, -1, PLACE_CELLS))):
                for dc in columns:
                    if not free(dc, dr):
                        continue
                    for wc in sorted((dc - 1, dc + 1), key=lambda x: abs(x - 1)):
                        if plain_road(c + wc, r + dr):
                            return (dc, dr), (wc, dr)
            for dc in (PLACE_CELLS, -1):
                for dr in (0, 2):
                    if not free(dc, dr):
                        continue
                    for wr in (dr + 1, dr - 1):
                        if plain_road(c + dc, r + wr):
                            return (dc, dr), (dc, wr)
            for dr in (PLACE_CELLS, -1):
                if plain_road(c + 1, r + dr) and (c + 1, r + dr) not in piles:
                    for wc in (2, 0):
                        if plain_road(c + wc, r + dr):
                            return (1, dr), (wc, dr)
            # A place whose road touches it at one cell only, where its own
            # workers stand: the pile lies there, its fetchers beside it on
            # the road or, with no road beside, on it.
            for dc, dr in ((1, PLACE_CELLS), (1, -1), (-1, 1), (PLACE_CELLS, 1)):
                if not plain_road(c + dc, r + dr) or (c + dc, r + dr) in piles:
                    continue
                for wc, wr in ((dc + 1, dr), (dc - 1, dr), (dc, dr + 1), (dc, dr - 1)):
                    inside = 0 <= wc < PLACE_CELLS and 0 <= wr < PLACE_CELLS
                    if not inside and plain_road(c + wc, r + wr):
                        return (dc, dr), (wc, wr)
                return (dc, dr), (dc, dr)
            # Else the nearest road cell round the place that no pile takes.
            ring = [(dc, dr) for dr in range(-2, PLACE_CELLS + 2) for dc in range(-2, PLACE_CELLS + 2)
                    if not (0 <= dc < PLACE_CELLS and 0 <= dr < PLACE_CELLS)]
            ring.sort(key=lambda d: (abs(d[0] - 1) + abs(d[1] - 1), d[1], d[0]))
            for dc, dr in ring:
                if plain_road(c + dc, r + dr) and (c + dc, r + dr) not in piles:
                    return (dc, dr), (dc, dr)
            return None

        spots = {}
        for c, r in places:
            spot = spot_of(c, r, True) or spot_of(c, r, False)
            if spot:
                spots[(c, r)] = spot
                taken.add((c + spot[0][0], r + spot[0][1]))
                piles.add((c + spot[0][0], r + spot[0][1]))
        return spots

    def station_places(self):
        """Node names of the places where a station may stand: the railway's states."""
        names = []
        for row in self.place_rows:
            for i in range(6):
                if i < len(row) and row[i][2] == "S":
                    names.append(f"Place{len(names_before(self.place_rows, row)) + i + 1}")
        return names

    # -- files -------------------------------------------------------------------------------------

    def setting(self):
        return int(self.settings["setting"])

    def wgrid(self):
        data = struct.pack("<i", len(self.roads))
        for r, c in self.roads:
            data += struct.pack("<BBBB", 0, r, c, 0)
        return data

    def scene(self, level_atlas, setting_folder, ground):
        root = scenes.Node("SceneNode", "Level", "GGameLevelScene")
        root.uses = [level_atlas]
        root.prop("vector3d", "Bounds", scenes.vec(W, H))
        bg = scenes.Node("SpriteNode", "Bg")
        bg.prop("vector3d", "Position", scenes.vec(0, 0, -10))
        # The ground takes the pointer: a click on it is a click on the town.
        bg.prop("atlasTexture", "AtlasTexture", ground)
        root.add(bg)

        grid = scenes.Node("BaseNode", "WGrid", "GWGridNode")
        grid.prop("vector3d", "Position", scenes.vec(0, 0, -9))
        grid.prop("vector3d", "Bounds", scenes.vec(W, H))
        grid.prop("vector2d", "CellSize", f"{CELL};{CELL}")
        grid.prop("int", "Skew", 0)
        grid.prop("stringw", "PathToRoadElements", f"{setting_folder}/road")
        grid.prop("bool", "ShowGrid", "false")
        root.add(grid)

        railways = scenes.Node("BaseNode", "Railways").prop("vector3d", "Position", scenes.vec(0, 0, -8))
        if self.rails:
            r, first, last = self.rails
            strip = scenes.Node("BaseNode", "Railway1", "GRailRoadNode")
            strip.prop("vector3d", "Position", scenes.vec(first * CELL, r * CELL))
            strip.prop("vector3d", "Bounds", scenes.vec((last - first + 1) * CELL, CELL))
            strip.prop("float", "CellSize", CELL)
            strip.prop("int", "RandomElementsCount", 2)
            strip.prop("stringw", "PathToRoadElements", f"{setting_folder}/rail")
            strip.prop("bool", "ShowGrid", "false")
            for station in self.station_places():
                strip.state(station)
            railways.add(strip)
        root.add(railways)

        buildings = scenes.Node("ControlNode", "Buildings").prop("vector3d", "Position", scenes.vec(0, 0))
        buildings.prop("vector3d", "Bounds", scenes.vec(W, H))
        spots = self.pile_spots()
        for name, cls, template, c, r, size, visible, luck in self.places():
            node = scenes.Node("ControlNode", name, cls)
            node.prop("vector3d", "Position", scenes.vec(c * CELL, r * CELL))
            node.prop("vector3d", "Bounds", scenes.vec(size * CELL, size * CELL))
            if template:
                node.prop("string", "TemplateName", template)
            if not visible:
                node.prop("bool", "Visible", "false").prop("bool", "Enabled", "false")
            if luck:
                node.prop("int", "LuckinessType", luck)
            spot = spots.get((c, r)) if visible and cls == "GBuildingNode" else None
            if spot and spot != PILE_SPOT:
                node.add(*pile_positions(spot))
            buildings.add(node)
        root.add(buildings)

        locations = scenes.Node("ControlNode", "OnRoadLocations").prop("vector3d", "Position", scenes.vec(0, 0))
        locations.prop("vector3d", "Bounds", scenes.vec(W, H))
        groups = {}
        for index, (c, r, ch) in enumerate(self.locations):
            record, values = self.legend[ch]
            node = scenes.Node("ControlNode", f"Location{index + 1}", "GOnRoadLocationNode")
            # Centred on its cell.
            half = LOCATION_CELLS * CELL // 2 - CELL // 2
            node.prop("vector3d", "Position", scenes.vec(c * CELL - half, r * CELL - half))
            node.prop("vector3d", "Bounds", scenes.vec(LOCATION_CELLS * CELL, LOCATION_CELLS * CELL))
            # It blocks the road on its own cell only: the workers' arrival
            # points, just outside its picture, stay on the road beside it.
            node.add(scenes.Node("BaseNode", "UnwalkableRect").prop("vector3d", "Position", scenes.vec(half + 1, half + 1))
                     .prop("vector3d", "Bounds", scenes.vec(CELL - 2, CELL - 2)).prop("bool", "CanBeHit", "false"))
            node.prop("string", "TemplateName", record)
            for key, value in values.items():
                if key == "group":
                    continue
                kind = "stringw" if key in ("Quest", "BuildQuest", "QuestCharacterText", "FirstTutorialFileName") \
                    else "int"
                node.prop(kind, key, value)
            if "group" in values:
                groups.setdefault(int(values["group"]), []).append(node)
            else:
                locations.add(node)
        for number in sorted(groups):
            holder = scenes.Node("BaseNode", f"Group{number}")
            holder.add(*groups[number])
            locations.add(holder)
        root.add(locations)
        root.add(scenes.Node("BaseNode", "Cargos").prop("vector3d", "Position", scenes.vec(0, 0, 30)))
        root.add(scenes.Node("BaseNode", "Effects").prop("vector3d", "Position", scenes.vec(0, 0, 40)))
        # The level fades in and out with the play screen, as every screen does.
        return scenes.document(root)

    def configuration(self):
        s = self.settings
        v = lambda tag, value: f"\t<{tag} Value={quoteattr(str(value))} />"  # noqa: E731
        on = lambda key: "true" if s[key] == "on" else "false"  # noqa: E731
        lines = ['<?xml version="1.0" encoding="utf-8"?>', "<Level>",
                 v("Description", s["description"]), v("DayLength", s["day"]),
                 v("InitHappiness", s["happiness"]), v("InitWorkersCount", s["workers"]),
                 v("InitWorkersLimit", s["limit"]), v("WorkersIncreaseGuestsStep", s["step"]),
                 v("IncomeBonus1", s["bonus1"]), v("IncomeBonus2", s["bonus2"]),
                 v("AfterDestroyBonus", s["destroybonus"]), v("ForbiddenBuildings", s["forbid"]),
                 v("IsRatingOn", on("rating")), v("IsClockOn", on("clock")),
                 v("IsBuildingLevelOn", "true"), v("IsBuildingPlaceLuckinessOn", "true")]
        modifiers = self.modifiers()
        if modifiers:
            lines.append("\t<LevelModifiers>")
            lines += [f'\t\t<Modifier Type="{kind}" Value="{value}" />' for kind, value in modifiers]
            lines.append("\t</LevelModifiers>")
        lines.append("\t<InitResources>")
        for resource in ("Money", "Materials", "Gold"):
            if int(s[resource.lower()]):
                lines.append(f'\t\t<{resource} Value="{s[resource.lower()]}" />')
        lines.append("\t</InitResources>")
        lines.append("\t<Objectives>")
        for group in self.groups:
            tutorial = f' Tutorial={quoteattr(group["Tutorial"])}' if group["Tutorial"] else ""
            lines.append(f'\t\t<ObjectivesGroup Time="{group["Time"]}" Score="{group["Score"]}"{tutorial}>')
            for objective in group["Objectives"]:
                attrs = " ".join(f"{k}={quoteattr(val)}" for k, val in objective.items())
                lines.append(f"\t\t\t<Objective {attrs} />")
            lines.append("\t\t</ObjectivesGroup>")
        lines.append("\t</Objectives>")
        lines.append("\t<RandomEvents>")
        for event in self.events:
            attrs = " ".join(f"{k}={quoteattr(val)}" for k, val in event.items())
            lines.append(f"\t\t<Event {attrs} />")
        lines.append("\t</RandomEvents>")
        lines.append("</Level>")
        return "\n".join(lines) + "\n"

    def modifiers(self):
        """The level's own modifiers: (kind, value) pairs in their order."""
        return read_modifiers(self.settings["modifiers"], self.name)

    def tutorial(self):
        return tutorial_xml(self.hints)

    def group_tutorial_names(self):
        """The tutorial files the objectives groups name, which the level's
        folder must hold."""
        return [group["Tutorial"] for group in self.groups if group["Tutorial"]]


def read_modifiers(text, where):
    """The modifiers a [level] line names: (kind, value) pairs in their order."""
    out = []
    for item in filter(None, (part.strip() for part in text.split(";"))):
        kind, _, value = item.partition(":")
        if kind not in MODIFIER_KINDS:
            raise LevelError(f"{where}: unknown level modifier {kind!r}")
        try:
            float(value)
        except ValueError:
            raise LevelError(f"{where}: the modifier {kind} needs a number, not {value!r}") from None
        out.append((kind, value))
    return out


def read_hints(lines, name):
    """The hints of a [tutorial] section."""
    hints = []
    hint = None
    for n, line in lines:
        words = split_words(line, f"{name}:{n}") if line.strip() else []
        if not words:
            continue
        if words[0] == "hint":
            hint = {"flags": words[1:], "values": [], "actions": [], "arrows": []}
            hints.append(hint)
        elif hint is None:
            raise LevelError(f"{name}:{n}: tutorial lines come after a 'hint' line")
        elif words[0] == "action":
            action = pairs(words[1:], f"{name}:{n}")
            if "Type" not in action:
                raise LevelError(f"{name}:{n}: an action names its Type")
            hint["actions"].append(action)
        elif words[0] == "arrow":
            if len(words) not in (2, 3, 4):
                raise LevelError(f"{name}:{n}: arrows read: arrow x;y [rotation [place]]")
            hint["arrows"].append((words[1], words[2] if len(words) > 2 else "0", words[3] if len(words) > 3 else ""))
        else:
            key, equals, value = line.partition("=")
            if not equals:
                raise LevelError(f"{name}:{n}: expected key = value, action or arrow, got {line.strip()!r}")
            hint["values"].append((key.strip(), value.strip()))
    return hints


def tutorial_xml(hints):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<Tutorial>"]
    names = {"text": "Text", "position": "Position", "align": "GertrudaAlign", "state": "GertrudaState",
             "textposition": "TextPosition", "bg": "TextBgType"}
    for hint in hints:
        flags = "".join(f' {flag}="true"' for flag in hint["flags"])
        lines.append(f"\t<Hint{flags}>")
        for key, value in hint["values"]:
            lines.append(f"\t\t<{names.get(key, key)} Value={quoteattr(value)} />")
        if hint["arrows"]:
            lines.append("\t\t<Arrows>")
            for p, rot, place in hint["arrows"]:
                named = f" Place={quoteattr(place)}" if place else ""
                lines.append(f'\t\t\t<Arrow Position="{p}" Rotation="{rot}"{named} />')
            lines.append("\t\t</Arrows>")
        lines.append("\t\t<Actions>")
        for action in hint["actions"]:
            attrs = " ".join(f"{k}={quoteattr(val)}" for k, val in action.items())
            lines.append(f"\t\t\t<Action {attrs} />")
        lines.append("\t\t</Actions>")
        lines.append("\t</Hint>")
    lines.append("</Tutorial>")
    return "\n".join(lines) + "\n"


def names_before(place_rows, row):
    """The place slots of the rows above `row`."""
    return [None] * (6 * place_rows.index(row))


def write_level(level, folder, up="../../"):
    """Writes the level's folder ("levelN"); `up` leads from it to the assets
    folder. The scene uses the level's own atlas, atlases/LevelN.xml."""
    setting = level.setting()
    number = int(os.path.basename(os.path.normpath(folder))[len("level"):])
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Level.mscn"), "w", encoding="utf-8", newline="\n") as f:
        f.write(level.scene(f"{up}atlases/Level{number}.xml", f"{up}img/setting{setting}",
                            f"{up}img/levels/Ground{setting}.png"))
    with open(os.path.join(folder, "wgrid.bin"), "wb") as f:
        f.write(level.wgrid())
    with open(os.path.join(folder, "LevelConfiguration.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write(level.configuration())
    with open(os.path.join(folder, "Tutorial.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write(level.tutorial())
    for file, hints in level.group_tutorials.items():
        with open(os.path.join(folder, file), "w", encoding="utf-8", newline="\n") as f:
            f.write(tutorial_xml(hints))


# The tutorials of the screens between the levels, by their file under
# scenes/: sources tools/assets/levels/<name>.txt holding one [tutorial].
SCREEN_TUTORIALS = ["MapTutorial1", "HQTutorial1", "HQTutorial2", "HQTutorial3"]


def screen_tutorials():
    """Path under assets/ -> tutorial file of the map and town-hall screens."""
    out = {}
    for name in SCREEN_TUTORIALS:
        path = os.path.join(SOURCES, name + ".txt")
        with open(path, encoding="utf-8") as f:
            sections = parse(f.read(), source_name(path))
        hints = [hint for section, lines, _ in sections if section == "tutorial"
                 for hint in read_hints(lines, source_name(path))]
        out[f"scenes/{name}.xml"] = tutorial_xml(hints)
    return out


def sources():
    """Level number -> Level, for every source file levelN.txt."""
    out = {}
    for name in sorted(os.listdir(SOURCES)):
        if name.startswith("level") and name.endswith(".txt"):
            path = os.path.join(SOURCES, name)
            with open(path, encoding="utf-8") as f:
                out[int(name[5:-4])] = Level(f.read(), source_name(path))
    return out


def source_name(path):
    """How messages name a source file: from the working folder when it lies
    under it."""
    relative = os.path.relpath(path)
    return path if relative.startswith("..") else relative


def main():
    """Reads every level source and says the first bad value in one line
    naming the file and the line (make_assets.py writes the levels)."""
    try:
        for level in sources().values():
            level.tutorial()
    except LevelError as error:
        sys.exit(str(error))


if __name__ == "__main__":
    main()
