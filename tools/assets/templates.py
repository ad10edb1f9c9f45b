"""The control templates: what a scene's controls and a level's clones are
made from. "TemplateCollection.mscn" (loaded with the front end) holds the
standard controls, the map's marker, the town's places, buildings, signs,
folk and trains, and the play screen's own templates from hudtemplates.py;
"levels/common/TemplateCollection.mscn" holds the town's part only.
"""

import hudtemplates
import levels
import renders
from scenes import (CAPTION, CHECK_STATES, CLEAR_TINT, COMMON, CONTROL_STATES, HIDDEN, HQP, HQ_ATLAS, IMG, MAP,
                    MAPMENU, MARKS, SHOWN, SMALL, TEXT, Node, at, button, button_template, control, control_looks,
                    document, fade, hold, keyframes, nine_grid, pop, position_of, set_props, set_states, sprite,
                    stateful_image, text, tint, vec)


# What a place's ring shows for each state the place hands its parts: the
# hover and focus states of a control (the fallbacks lead the rest there),
# and a place by the road's own. An obstacle in the way shows no ring until
# it is pointed at: one ring marks the place under the cursor or the chosen one.
RING_LOOKS = {"Normal": "Hide", "NormalHover": "Hover", "FocusHover": "FocusHover", "FocusKillHover": "Focus",
              "NormalKillHover": "Hide", "Focus": "Focus", "KillFocus": "Hide", "Press": "FocusHover",
              "Selected": "Focus", "FirstOnRoad": "Hide", "FirstOnRoadOff": "Hide", "DisableHover": "Hide"}
# The serve areas' colours, as their records name them.
SERVE_COLOURS = {"Green": "ff8ce07a", "Red": "fff08070", "Blue": "ff84b4f0"}


def selector(side):
    """The ring on the ground round a place: faint on hover, gold when the
    place is chosen, in its serve area's colour when another place's area
    takes it in. The place hands its states to the "Selector", which hands
    the look to its "Ring"; the serve colours go to the ring directly."""
    holder = Node("BaseNode", "Selector").prop("vector3d", "Bounds", vec(side, side))
    holder.prop("bool", "CanBeHit", "false")
    ring = sprite("Ring", MARKS + "SelectorFocus.png", side / 2 - 56 * side / 96, side / 2 - 32 * side / 96, 0.5,
                  stretch=(112 * side / 96, 64 * side / 96))
    ring.prop("color", "TintColor", CLEAR_TINT).prop("bool", "CanBeHit", "false")
    ring.state("Hide", tint(CLEAR_TINT))
    ring.state("Hover", set_props(("atlasTexture", "AtlasTexture", MARKS + "SelectorHover.png"),
                                  ("color", "TintColor", SHOWN)))
    ring.state("Focus", set_props(("atlasTexture", "AtlasTexture", MARKS + "SelectorFocus.png"),
                                  ("color", "TintColor", SHOWN)))
    ring.state("FocusHover", set_props(("atlasTexture", "AtlasTexture", MARKS + "SelectorFocus.png"),
                                       ("color", "TintColor", "ffffffe0")))
    for colour, value in SERVE_COLOURS.items():
        ring.state(colour, set_props(("atlasTexture", "AtlasTexture", MARKS + "SelectorHover.png"),
                                     ("color", "TintColor", value)))
    for state, look in RING_LOOKS.items():
        holder.state(state, set_states(look, "Ring"))
    return holder.add(ring)


def serve_marker(side):
    """The patch on the ground that shows a serve area: the giver's filled,
    the served places' an outline, in the area's colour; it fades away when
    the area is no longer shown."""
    marker = Node("BaseNode", "ServeAreaMarker").prop("vector3d", "Bounds", vec(side, side))
    marker.prop("color", "TintColor", CLEAR_TINT).prop("bool", "CanBeHit", "false")
    marker.prop("vector3d", "Position", vec(0, 0, 0.3))
    patch = sprite("Patch", MARKS + "ServeReceiver.png", side / 2 - 56 * side / 96, side / 2 - 32 * side / 96, 0,
                   stretch=(112 * side / 96, 64 * side / 96)).prop("bool", "CanBeHit", "false")
    patch.state("Source", set_props(("atlasTexture", "AtlasTexture", MARKS + "ServeSource.png")))
    patch.state("Receiver", set_props(("atlasTexture", "AtlasTexture", MARKS + "ServeReceiver.png")))
    for colour, value in SERVE_COLOURS.items():
        marker.state(colour, keyframes("color", "TintColor", [(0, CLEAR_TINT), (250, value)]))
    marker.state("Hide", tint(CLEAR_TINT))
    marker.state("Disappear", keyframes("color", "TintColor", [(0, SHOWN), (300, CLEAR_TINT)]))
    return marker.add(patch)


def serve_area_hull():
    """The outline drawn round the places a building would serve while its
    entry of the build list is pointed at: a chain of dashes that fades in
    and, a while later, out."""
    hull = Node("BaseNode", "ServeAreaConvexHull", "GConvexHullNode").prop("color", "TintColor", CLEAR_TINT)
    hull.prop("bool", "CanBeHit", "false")
    dash = sprite("HullElement", MARKS + "HullDash.png").prop("vector2d", "PivotPoint", "6;3")
    hull.add(dash.prop("bool", "CanBeHit", "false"))
    hull.state("Appear", keyframes("color", "TintColor", [(0, CLEAR_TINT), (250, SHOWN)]))
    hull.state("Disappear", keyframes("color", "TintColor", [(0, SHOWN), (400, CLEAR_TINT)]))
    return hull


def feature_display(side, gold=False):
    """What a building with a feature (a dance, a concert, a gold rush)
    shows: over its roof the sign that the feature is ready to start (notes,
    or nuggets for one that pays gold), and on the place's ground, where a
    building site shows its progress, the bar of the feature's time, which
    empties while the feature runs and fills again while it recharges."""
    icon = sign("FeatureIcon", "FeatureGold.png" if gold else "FeatureReady.png", side / 2 - 16, -38)
    icon.prop("color", "TintColor", CLEAR_TINT)
    bar = Node("ControlNode", "FeatureProgress", "GTwoSpritesProgressBarNode")
    bar.prop("vector3d", "Position", vec(side / 2 - 19, 62, 3)).prop("vector3d", "Bounds", vec(38, 8))
    bar.prop("bool", "CanBeHit", "false").prop("bool", "Visible", "false")
    bar.prop("atlasTexture", "AtlasTexture1", MARKS + "FeatureBarEmpty.png")
    bar.prop("atlasTexture", "AtlasTexture2", MARKS + "FeatureBarFull.png")
    return [icon, bar]


# Where a house's stars stand over its place's top: right under the row of
# its signs (which ends 6 above it), or on its roof when that is lower.
STARS_TOP = -6


def star_icons(side, roof):
    """Four stars over an apartment: one filled per level, the next one
    empty while the next level is on offer. They stand under the row of the
    building's signs, on its roof (`roof`: its top over the place's top), not
    in the air over a low one."""
    top = max(STARS_TOP, roof - 4)
    stars = Node("BaseNode", "StarIcons").prop("vector3d", "Position", vec(side / 2 - 40, top, 2))
    stars.prop("vector3d", "Bounds", vec(80, 20))
    for i in range(1, 5):
        star = sprite(f"Star{i}", MARKS + "Star.png", (i - 1) * 20, 0).prop("bool", "CanBeHit", "false")
        for level in range(4):
            star.state(f"Level{level}", set_props(("atlasTexture", "AtlasTexture", MARKS + "Star.png"),
                                                  ("color", "TintColor", SHOWN if i <= level + 1 else CLEAR_TINT)))
            grow = i == level + 1
            star.state(f"LevelUp{level}", keyframes("vector3d", "Scale", [(0, "1;1;1"), (150, "1.5;1.5;1" if grow
                                                                                          else "1;1;1"),
                                                                           (300, "1;1;1")]))
        for level in range(3):
            shown = i <= level + 2
            picture = "Star.png" if i <= level + 1 else "StarEmpty.png"
            star.state(f"NextLevel{level}", set_props(("atlasTexture", "AtlasTexture", MARKS + picture),
                                                      ("color", "TintColor", SHOWN if shown else CLEAR_TINT)))
        star.state("Hide", tint(CLEAR_TINT))
        stars.add(star)
    return stars


def on_road(tpl, picture, side):
    """A thing by the road: it shakes while the workers clear it and fades
    away when they are done; it glows when it stands in a building's way and
    its ring shows when the workers can reach it; a bar shows the work."""
    x, y, z = position_of(picture)
    picture.state("Building", keyframes("vector3d", "Position", [(0, vec(x, y, z)), (80, vec(x + 1, y, z)),
                                                                 (160, vec(x - 1, y, z)), (240, vec(x, y, z))],
                                        loop_to=0))
    picture.state("Built", keyframes("color", "TintColor", [(0, SHOWN), (600, CLEAR_TINT)]))
    picture.state("Appear", keyframes("color", "TintColor", [(0, CLEAR_TINT), (400, SHOWN)]))
    picture.state("Normal", tint(SHOWN))
    picture.state("Impending", keyframes("color", "TintColor", [(0, SHOWN), (400, "ffff9c8c"), (800, SHOWN)],
                                         loop_to=0))
    picture.state("ImpendingOff", tint(SHOWN))
    bar = Node("ControlNode", "ProgressBar", "GProgressBarWithSignNode").prop("vector3d", "Position",
                                                                              vec(side / 2 - 24, side - 4, 3))
    bar.prop("vector3d", "Bounds", vec(48, 8)).prop("int", "KnobType", 1).prop("bool", "Visible", "false")
    bar.add(sprite("SlidingArea", IMG + "common/ProgressBg.png", 0, 0, 0, stretch=(48, 8)),
            sprite("Knob", IMG + "common/ProgressFill.png", 0, 0, 0.1, stretch=(48, 8)))
    tpl.add(bar)


def look_area(render, side):
    """Where a building or a thing on the road shows (its model and its
    shadow), in its frame."""
    left, top, right, bottom = renders.model_box(render)
    x, y = side / 2 - 64 + left, side / 2 - 101 + top
    return Node("BaseNode", "LookArea").prop("vector3d", "Position", vec(x, y)).prop(
        "vector3d", "Bounds", vec(right - left, bottom - top)).prop("bool", "CanBeHit", "false")


def building_picture(picture, produce):
    """The rendered building's own looks: it settles in when built, jumps
    when a letter is answered, pulses while it is repaired, fades when it is
    pulled down, and a working mill or mine shakes a little."""
    x, y, z = position_of(picture)
    picture.state("AfterBuild", keyframes("vector3d", "Position", [(0, vec(x, y - 6, z)), (120, vec(x, y + 2, z)),
                                                                   (220, vec(x, y, z))]))
    picture.state("Done", tint(SHOWN))
    picture.state("Destroy", keyframes("color", "TintColor", [(0, SHOWN), (500, CLEAR_TINT)]))
    picture.state("Restoring", keyframes("color", "TintColor", [(0, SHOWN), (500, "ffc8e6ff"), (1000, SHOWN)],
                                         loop_to=0))
    picture.state("CancelRestoring", tint(SHOWN))
    picture.state("Jump", keyframes("vector3d", "Position", [(0, vec(x, y, z)), (120, vec(x, y - 10, z)),
                                                             (240, vec(x, y, z)), (320, vec(x, y - 3, z)),
                                                             (400, vec(x, y, z))]))
    # A broken building stands darkened and dusty until it is repaired.
    picture.state("ShowBroken", tint(BROKEN_TINT))
    picture.state("HideBroken", tint(SHOWN))
    if produce:
        picture.state("StartProduce", keyframes("vector3d", "Position", [(0, vec(x, y, z)), (100, vec(x, y - 1, z)),
                                                                         (200, vec(x, y, z))], loop_to=0))
        picture.state("StopProduce", set_props(("vector3d", "Position", vec(x, y, z))))


# The darkened, dusty colour a broken building's picture takes.
BROKEN_TINT = "ff8c7c70"


def broken_dust(side):
    """Dust rising from a broken building's roof, grey and slow, in turn,
    while it stands broken."""
    holder = Node("BaseNode", "BrokenDust").prop("vector3d", "Bounds", vec(24, 20)).prop("bool", "CanBeHit", "false")
    holder.prop("vector3d", "Position", vec(side / 2 + 6, -40, 2)).prop("color", "TintColor", CLEAR_TINT)
    holder.state("ShowBroken", keyframes("color", "TintColor", [(0, CLEAR_TINT), (300, "ff968a80")]))
    holder.state("HideBroken", tint(CLEAR_TINT))
    holder.state("Destroy", tint(CLEAR_TINT))
    for i in range(3):
        puff = sprite(f"Dust{i + 1}", MARKS + "Puff.png", (i - 1) * 10, 0, 0).prop("bool", "CanBeHit", "false")
        start = i * 600
        puff.state("Rise", keyframes("vector3d", "Position", [(0, vec((i - 1) * 10, 0)), (start, vec((i - 1) * 10, 0)),
                                                              (start + 1800, vec((i - 1) * 14, -22))], loop_to=0) +
                   "\n" + keyframes("color", "TintColor", [(0, CLEAR_TINT), (start, SHOWN),
                                                          (start + 1800, CLEAR_TINT)], loop_to=0))
        puff.default_state = "Rise"
        holder.add(puff)
    return holder


def smoke(side):
    """Puffs over a working mill or mine, rising and fading in turn."""
    holder = Node("BaseNode", "Smoke").prop("vector3d", "Bounds", vec(24, 20)).prop("bool", "CanBeHit", "false")
    holder.prop("vector3d", "Position", vec(side / 2 + 6, -40, 2)).prop("color", "TintColor", CLEAR_TINT)
    holder.state("StartProduce", keyframes("color", "TintColor", [(0, CLEAR_TINT), (300, SHOWN)]))
    holder.state("StopProduce", keyframes("color", "TintColor", [(0, SHOWN), (300, CLEAR_TINT)]))
    holder.state("Destroy", tint(CLEAR_TINT))
    for i in range(2):
        puff = sprite(f"Puff{i + 1}", MARKS + "Puff.png", 0, 0, 0).prop("bool", "CanBeHit", "false")
        start = i * 700
        puff.state("Rise", keyframes("vector3d", "Position", [(0, vec(0, 0)), (start, vec(0, 0)),
                                                              (start + 1400, vec(6, -26))], loop_to=0) + "\n" +
                   keyframes("color", "TintColor", [(0, CLEAR_TINT), (start, SHOWN), (start + 1400, CLEAR_TINT)],
                             loop_to=0))
        puff.default_state = "Rise"
        holder.add(puff)
    return holder


def arrival_points(side, margin=1):
    """Where workers may stand to work at a place: just outside the middle
    of each of its sides, the one above first (the town hall sends its
    workers out there), so a place finds the road whichever side it runs.
    A thing on the road closes every cell it touches, so its workers stand
    `margin` beyond it, in the first open cell of the road."""
    near, far = -margin, side + margin - 1
    points = [(side / 2, near), (side / 2, far), (near, side / 2), (far, side / 2)]
    return [Node("BaseNode", "WorkerArrivalPosition").prop("vector3d", "Position", vec(x, y))
            .prop("bool", "CanBeHit", "false") for x, y in points]


def hit_area(side):
    """What answers the pointer for a place: its square of ground, drawn by
    nothing. The picture stays out of it, so a tall building does not take
    the clicks meant for the road and what stands on it above the place."""
    return Node("GPolygonNode", "HitArea").prop("vector3d", "Position", vec(0, 0, 0)).prop(
        "string", "Vertices", f"0;0,{side};0,{side};{side},0;{side}")


# The picture a building record shows when it has none of its own.
PICTURE_OF = {"OnRoadMaterials": "WoodPile1"}


def building_templates():
    """One template per kind of building, named like its record: the
    rendered building standing on the middle of its place (a place is 3 x 3
    cells of 32 units; the town hall 4 x 4), the ring that shows it hovered
    or chosen, the patch of a serve area, and the stars of an apartment's
    level. A place hands the states it is given to these parts."""
    import config  # the records name the templates
    out = []
    for record in config.BUILDINGS:
        name = record["Name"]
        kind = record["Type"]
        side = 128 if kind == "MajorOffice" else 64 if kind == "OnRoad" else 96
        tpl = Node("BaseNode", name).prop("vector3d", "Bounds", vec(side, side))
        # The render's ground centre lies 64 units from its left and 101 from its top.
        picture = sprite("Image", f"{IMG}buildings/{PICTURE_OF.get(name, name)}.png", side / 2 - 64,
                         side / 2 - 101, 1)
        tpl.add(selector(side), picture.prop("bool", "CanBeHit", "false"), hit_area(side))
        tpl.add(*arrival_points(side, side // 2 + 1 if kind == "OnRoad" else 1))
        # Where the building or the thing on the road shows: the signs and
        # letters of the places around keep clear of it.
        looks = look_area(f"buildings/{PICTURE_OF.get(name, name)}", side)
        if kind == "OnRoad":
            on_road(tpl, picture, side)
            tpl.add(looks)
        else:
            building_picture(picture, kind == "Produce")
            tpl.add(serve_marker(side), broken_dust(side), looks)
        if kind == "Produce":
            tpl.add(smoke(side))
        if record.get("RandomResource"):
            tpl.add(*levels.pile_positions(levels.PILE_SPOT))
        if kind == "Apartment":
            tpl.add(star_icons(side, side / 2 - 101 + renders.model_top(f"buildings/{name}")))
        if kind != "OnRoad":
            tpl.add(serve_area_hull())
        if record.get("ActiveFeature"):
            # The sign that shows a feature waits for its workers (its task
            # shows it then).
            tpl.add(sign("Marker", "Worker.png", side / 2 - 8, -30).prop("color", "TintColor", CLEAR_TINT))
            gold = record["ActiveFeature"][0]["Type"] in ("GoldPercent", "IncomeGoldPercent")
            tpl.add(*feature_display(side, gold))
        if kind == "MajorOffice":
            town_hall_parts(tpl, side)
        out.append(tpl)
    return out


# The popups over the town hall, by the resource they bring.
POPUP_ICONS = {"Money": "Coin.png", "BurstMoney": "Coin.png", "Materials": "Planks.png", "Gold": "Nugget.png",
               "Workers": "Worker.png", "Guests": "Worker.png"}


def town_hall_parts(tpl, side):
    """What the town hall shows besides its building: the count of workers
    at home on a plate, the clock of the workers on their way, and the
    popup of what was brought in (its icon and amount rise and fade)."""
    # Wide enough for "10/10" beside the icon, its round ends kept.
    amount = Node("BaseNode", "WorkersAmount").prop("vector3d", "Position", vec(side / 2 - 36, side - 18, 3))
    amount.prop("vector3d", "Bounds", vec(72, 26)).prop("bool", "CanBeHit", "false")
    amount.add(nine_grid("Plate", MARKS + "BadgeCream.png", 0, 0, 72, 26, 12).prop("bool", "CanBeHit", "false"),
               sprite("Icon", MARKS + "Worker.png", 7, 5, 0.1).prop("bool", "CanBeHit", "false"),
               text("Text", "", 22, 0, 46, 26, SMALL, "ff262220", z=0.1))
    tower = Node("BaseNode", "ClockTower").prop("vector3d", "Position", vec(side - 30, -44, 3))
    tower.prop("vector3d", "Bounds", vec(28, 28)).prop("color", "TintColor", CLEAR_TINT)
    tower.prop("bool", "CanBeHit", "false")
    dial = Node("BaseNode", "WorkersProgress", "GEllipseProgressBarNode").prop("vector3d", "Bounds", vec(24, 24))
    dial.prop("vector3d", "Position", vec(2, 2, 0.1)).prop("color", "FillColor", "ff5ab45a")
    tower.add(sprite("Face", MARKS + "ClockFace.png").prop("bool", "CanBeHit", "false"), dial)
    tower.state("WorkersProgressAppear", keyframes("color", "TintColor", [(0, CLEAR_TINT), (250, SHOWN)]))
    tower.state("WorkersProgressDisappear", keyframes("color", "TintColor", [(0, SHOWN), (400, CLEAR_TINT)]))

    def rising(node, x, y):
        # It stands where its rise ends, as high as it goes: the town hall
        # lowers it under a railway that runs over it (GBuildingNode's
        # placeSign).
        for state in ("ObjectIncome", "QuestIncome"):
            node.state(state, keyframes("vector3d", "Position", [(0, vec(x, y + 30, 4)), (900, vec(x, y, 4))]) +
                       "\n" + keyframes("color", "TintColor", [(0, SHOWN), (600, SHOWN), (900, CLEAR_TINT)]))
        return node.prop("color", "TintColor", CLEAR_TINT).prop("bool", "CanBeHit", "false")

    popup = rising(Node("BaseNode", "ObjectsIncomeControl").prop("vector3d", "Position", vec(side / 2 - 14, -90, 4))
                   .prop("vector3d", "Bounds", vec(80, 26)), side / 2 - 14, -90)
    popup.add(text("Text", "", 0, 0, 80, 26, TEXT, "ff2f5a1e", halign=1, z=0))
    icon = rising(sprite("IncomeIcon", MARKS + "Coin.png", side / 2 - 40, -90, 4), side / 2 - 40, -90)
    for resource, picture in POPUP_ICONS.items():
        icon.state(resource, set_props(("atlasTexture", "AtlasTexture", MARKS + picture)))
    tpl.add(amount, tower, popup, icon)


# How far a sign stands above the top of its place: a place of the first
# row (at 96) keeps its sign's disc clear of the play screen's top bar (56).
SIGN_RISE = 38


def sign(name, picture, x=32, y=-SIGN_RISE):
    """A sign over a building, cloned under it when wanted."""
    node = sprite(name, MARKS + picture, x, y, 3).prop("bool", "CanBeHit", "false")
    return pop(node)


def badge_text(name, picture, x, y, states, width=44, plate=None):
    """A number on a round plate; `states` name the plate's colour by state.
    A plate wider than its picture stretches between its round ends; `plate`
    (its left edge from the text's and its width) makes room for an icon."""
    node = text(name, "", x, y, width, 26, SMALL, "ffffffff", z=3)
    node.prop("bool", "Visible", "false")
    left, plate_w = plate or (0, width)
    if plate_w == 44:
        plate = sprite("Plate", MARKS + picture, left, 0, -0.1)
    else:
        plate = nine_grid("Plate", MARKS + picture, 0, 0, plate_w, 26, 12)
        plate.props = [(k, n, vec(left, 0, -0.1) if n == "Position" else v) for k, n, v in plate.props]
    plate.prop("bool", "CanBeHit", "false")
    for state, colour in states.items():
        plate.state(state, set_props(("atlasTexture", "AtlasTexture", MARKS + f"Badge{colour}.png")))
        node.state(state, set_states(state, "Plate"))
    return node.add(plate)


def income_coin():
    """The coin over a building as its income comes in: it shows, rises a
    little to where the signs stand and fades there (never above it: over
    the first row the signs stand just under the railway)."""
    coin = sign("MoneyBurst", "Coin.png", 36, -40)
    coin.state("MoneyBurst", set_props(("bool", "Visible", "true")) + "\n" +
               keyframes("color", "TintColor", [(0, CLEAR_TINT), (200, SHOWN), (900, SHOWN), (1300, CLEAR_TINT)]) +
               "\n" + keyframes("vector3d", "Position", [(0, vec(36, -30, 3)), (1300, vec(36, -40, 3))]))
    return coin


def marker_templates():
    """The signs and badges the town's buildings clone over themselves, the
    building site and its progress bar, and the income clock."""
    out = [sign("RepairIcon", "Repair.png"), sign("DirtyIcon", "Dirty.png"),
           sign("UnreachableMarker", "Unreachable.png"), sign("License", "License.png", 64),
           # Left of the others: a place the station may stand on may be
           # out of reach or want a licence as well.
           sign("StationMark", "Station.png", 0), income_coin()]
    # The badge of a building's special improvement says what it brings (a
    # coin for income, a guest for room); it grows a moment as the
    # improvement is done, and stays at rest ("Normal") with its picture. It
    # stands over the building's left corner, in the row of its signs, left
    # of the coin and over the stars.
    feature = sprite("FeatureText", MARKS + "UpgradeIncome.png", -12, -40, 3).prop("bool", "CanBeHit", "false")
    feature.prop("bool", "Visible", "false")
    for state, kind in {"Rating": "Income", "Guests": "Guests", "RatingUpgrade": "Income",
                        "GuestsUpgrade": "Guests"}.items():
        look = set_props(("atlasTexture", "AtlasTexture", MARKS + f"Upgrade{kind}.png"))
        if state.endswith("Upgrade"):
            look += "\n" + keyframes("vector3d", "Scale", [(0, "1;1;1"), (150, "1.25;1.25;1"), (300, "1;1;1")])
        feature.state(state, look)
    feature.state("Normal", set_props(("vector3d", "Scale", "1;1;1")))
    out.append(feature)
    # The income bonus of a place ("+20%") in the colour of its size, and a
    # building's income; wide enough for a sign, two digits and "%". It
    # stands on the place itself, in the middle, just above where the
    # workers' plate shows while they work there.
    smile_w = 64
    smile = badge_text("SmileIcon", "BadgeCream.png", 48 - smile_w // 2, 44,
                       {"Normal": "Cream", "Highlight": "Green", "NegativeIncome": "Red", "IncomeUpgrade": "Green",
                        "Red": "Red", "Blue": "Blue", "Green": "Green"}, width=smile_w)
    # With an income upgrade the whole bonus stands on this line, in the
    # label's place: the building clears the label's own figure then.
    smile.add(text("IncomeBonusText", "", 0, 0, smile_w, 26, SMALL, "ffffffff", z=0.1))
    out.append(smile)
    # A house's happiness from the services around it: a smile and the
    # number on a plate, green for more, red for less, right under the
    # income bonus (the workers' plate there shows only while the house is
    # worked on, and then this one is hidden), so that it stays clear of the
    # top bar on the first row.
    rating = badge_text("RatingText", "BadgeGreen.png", 41, 70, {"Red": "Red", "Blue": "Blue", "Green": "Green"},
                        width=32, plate=(-20, 54))
    rating.add(sprite("Icon", MARKS + "Smile.png", -16, 5, 0.1).prop("bool", "CanBeHit", "false"))
    out.append(rating)
    workers = Node("BaseNode", "WorkersText").prop("vector3d", "Position", vec(18, 70, 3))
    workers.prop("vector3d", "Bounds", vec(60, 26)).prop("bool", "Visible", "false")
    workers.add(sprite("Plate", MARKS + "BadgeCream.png", 8, 0, 0).prop("bool", "CanBeHit", "false"),
                sprite("Icon", MARKS + "Worker.png", 14, 5, 0.1).prop("bool", "CanBeHit", "false"),
                text("Text", "", 26, 0, 24, 26, SMALL, "ff262220", z=0.1))
    out.append(workers)

    # The building site: scaffolding rising, the workers' hammering, the
    # new building fading in, and its progress on the place's ground right
    # over the workers' plate, so that a place on the bottom row keeps it
    # clear of the bottom panel.
    site = Node("BaseNode", "Construction").prop("vector3d", "Bounds", vec(96, 96))
    frame = sprite("Scaffold", MARKS + "Scaffold1.png", 0, -44, 2).prop("bool", "CanBeHit", "false")
    frame.prop("color", "TintColor", CLEAR_TINT)
    steps = {"PreBuild1": ("Scaffold1.png", 300), "PreBuild2": ("Scaffold2.png", 300),
             "PreBuild3": ("Scaffold3.png", 300), "PostBuild1": ("Scaffold3.png", 300),
             "PostBuild2": ("Scaffold2.png", 300), "PostBuild3": ("Scaffold1.png", 300)}
    for state, (picture, ms) in steps.items():
        fading = state == "PostBuild3"
        frame.state(state, set_props(("atlasTexture", "AtlasTexture", MARKS + picture), ("color", "TintColor", SHOWN))
                    + "\n" + (keyframes("color", "TintColor", [(0, SHOWN), (ms, CLEAR_TINT)]) if fading else hold(ms)))
    for state in ["Worker1", "Worker2", "Worker3", "Build"]:
        frame.state(state, hold(20))
    frame.state("End", tint(CLEAR_TINT))
    bar = Node("ControlNode", "ProgressBar", "ProgressBarNode").prop("vector3d", "Position", vec(18, 60, 3))
    bar.prop("vector3d", "Bounds", vec(60, 10)).prop("int", "KnobType", 1)
    bar.add(sprite("SlidingArea", IMG + "common/ProgressBg.png", 0, 0, 0, stretch=(60, 10)),
            sprite("Knob", IMG + "common/ProgressFill.png", 0, 0, 0.1, stretch=(60, 10)))
    for state in list(steps) + ["Worker1", "Worker2", "Worker3", "Build"]:
        site.state(state)
    site.state("End", tint(CLEAR_TINT))
    out.append(site.add(frame, bar))
    chosen = sprite("ConstructionSelector", MARKS + "SelectorBuild.png", -8, 16, 0.5, stretch=(112, 64))
    chosen.state("Focus", tint(SHOWN))
    out.append(chosen.prop("bool", "CanBeHit", "false"))

    # The income clock: a face, the coloured sector the level fills in and
    # the hand; the sector blinks when time runs short.
    clock = Node("BaseNode", "IncomeClock").prop("vector3d", "Bounds", vec(28, 28))
    progress = Node("BaseNode", "Progress").prop("vector3d", "Bounds", vec(28, 28))
    sector = Node("BaseNode", "Sector", "GEllipseSectorNode").prop("vector3d", "Bounds", vec(24, 24))
    sector.prop("vector3d", "Position", vec(2, 2, 0.1))
    sector.state("Alert", keyframes("color", "TintColor", [(0, SHOWN), (250, "80ffffff"), (500, SHOWN)], loop_to=0))
    hand = sprite("Hand", MARKS + "ClockHand.png", 12.5, 2, 0.2).prop("vector2d", "PivotPoint", "1.5;12")
    progress.add(sprite("Face", MARKS + "ClockFace.png"), sector, hand)
    out.append(clock.add(progress))

    # A letter at a house bringing money: its envelope in the ring of a
    # clock that fills as it waits. It stands at the house's right, beside
    # its plates (the level sets it at the left, drawn mirrored, where
    # something else stands there); it rises in. Answered, it rises away
    # and the sum it brought shows over it and fades.
    at_house = (88, 44, 5)
    x, y, z = at_house
    letter = Node("BaseNode", "MoneyLetter").prop("vector3d", "Position", vec(*at_house))
    letter.prop("vector3d", "Bounds", vec(36, 36)).prop("bool", "Visible", "false")
    letter.prop("color", "TintColor", CLEAR_TINT)
    letter.state("Appear", keyframes("vector3d", "Position", [(0, vec(x, y + 12, z)), (300, vec(x, y, z))]) + "\n" +
                 keyframes("color", "TintColor", [(0, CLEAR_TINT), (250, SHOWN)]))
    letter.state("Disappear", keyframes("color", "TintColor", [(0, SHOWN), (400, CLEAR_TINT)]))
    letter.state("DisappearHit", set_states("DisappearHit", "Progress;Envelope;Text") + "\n" +
                 keyframes("vector3d", "Position", [(0, vec(x, y, z)), (900, vec(x, y - 30, z))]))
    letter_clock = Node("BaseNode", "Progress").prop("vector3d", "Position", vec(0, 0, 0.1))
    letter_clock.prop("vector3d", "Bounds", vec(36, 36))
    letter_sector = Node("BaseNode", "Sector", "GEllipseSectorNode").prop("vector3d", "Bounds", vec(32, 32))
    letter_sector.prop("vector3d", "Position", vec(2, 2, 0.1))
    letter_sector.state("Alert", keyframes("color", "TintColor", [(0, SHOWN), (250, "80ffffff"), (500, SHOWN)],
                                           loop_to=0))
    letter_clock.add(sprite("Face", MARKS + "LetterClock.png"), letter_sector,
                     sprite("Hand", MARKS + "LetterTick.png", 18, 18, 0.2).prop("vector2d", "PivotPoint", "1.5;16"))
    envelope = sprite("Envelope", MARKS + "Letter.png", 6, 9, 0.4)
    for part in (letter_clock, envelope):
        part.state("DisappearHit", keyframes("color", "TintColor", [(0, SHOWN), (300, CLEAR_TINT)]))
    # The sum over the ring, towards the house.
    brought = text("Text", "", -28, -22, 64, 20, SMALL, "ff2f5a1e", halign=3, z=0.4)
    brought.prop("color", "TintColor", CLEAR_TINT)
    brought.state("DisappearHit", keyframes("color", "TintColor", [(0, CLEAR_TINT), (150, "ff2f5a1e"),
                                                                  (700, "ff2f5a1e"), (900, "002f5a1e")]))
    letter.add(letter_clock, envelope, brought)
    out.append(letter)

    # The bar a task shows over its building while the workers are at it.
    bar = Node("ControlNode", "ProgressBarOverBuilding", "ProgressBarNode")
    bar.prop("vector3d", "Position", vec(18, -12, 4)).prop("vector3d", "Bounds", vec(60, 10))
    bar.prop("int", "KnobType", 1)
    bar.add(sprite("SlidingArea", IMG + "common/ProgressBg.png", 0, 0, 0, stretch=(60, 10)),
            sprite("Knob", IMG + "common/ProgressFill.png", 0, 0, 0.1, stretch=(60, 10)))
    out.append(bar)
    return out


WALK_DIRECTIONS = ["Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown", "Down", "RightDown"]
WORK_DIRECTIONS = ["Left", "Right", "Up", "Down"]
WALK_FRAME_MS = 100
WORK_FRAME_MS = 150


def flip_book(node, state, pictures, ms):
    """Gives `node` a state that shows `pictures` in turn, `ms` each, round
    and round; its later pictures are states of their own named after it."""
    names = [state] + [f"{state}_{i}" for i in range(1, len(pictures))]
    for i, (name, picture) in enumerate(zip(names, pictures)):
        if len(pictures) == 1:
            node.state(name, set_props(("atlasTexture", "AtlasTexture", picture)))
        else:
            node.state(name, set_props(("atlasTexture", "AtlasTexture", picture)) + "\n" + hold(ms),
                       next_state=names[(i + 1) % len(names)])
    return node


def character(name, cls, bounds, body_size, feet, animations, first):
    """A walking figure: a small footprint (its `Bounds`) with the rendered
    "Body" standing on the footprint's middle. `animations` maps a state name
    to its pictures and the time of each; the character's own state of that
    name passes it to the body."""
    tpl = Node("BaseNode", name, override=cls).prop("vector3d", "Bounds", vec(*bounds))
    body = sprite("Body", first, bounds[0] / 2 - feet[0], bounds[1] / 2 - feet[1])
    body.prop("vector3d", "Bounds", vec(*body_size)).prop("bool", "CanBeHit", "false")
    for state, (pictures, ms) in animations.items():
        flip_book(body, state, pictures, ms)
        tpl.state(state, set_states(state, "Body"))
    tpl.default_state = "Stand" if "Stand" in animations else None
    return tpl.add(body)


# Where the train's picture starts, below the top of its strip of rails.
RAIL_WHEELS = -22


def people_templates():
    """The worker, the guide, the stagecoach and its horse and cart, and the
    train, as the level clones them."""
    import renders  # the pictures rendered for each of them
    p = IMG + "people/"
    person, feet = renders.PERSON_SIZE, (24, 39)

    def frames(prefix, count):
        return [f"{p}{prefix}{i}.png" for i in range(count)]

    worker = {"Stand": ([f"{p}Stand0.png"], 0)}
    for direction in WALK_DIRECTIONS:
        for load in ("", "Wood", "Gold"):
            worker[f"Move{direction}{load}"] = (frames(f"Move{direction}{load}", renders.WALK_FRAMES), WALK_FRAME_MS)
    for tool in renders.WORK_TOOLS:
        for direction in WORK_DIRECTIONS:
            worker[f"{tool}{direction}"] = (frames(f"{tool}{direction}", renders.WORK_FRAMES), WORK_FRAME_MS)
    guide = {"Stand": ([f"{p}GuideStand0.png"], 0)}
    for direction in WALK_DIRECTIONS:
        guide[f"Move{direction}"] = (frames(f"GuideMove{direction}", renders.WALK_FRAMES), WALK_FRAME_MS)
    for direction in WORK_DIRECTIONS:
        guide[f"Work{direction}Talk"] = (frames(f"GuideWork{direction}Talk", renders.WORK_FRAMES), WORK_FRAME_MS)
    horse, cart = {}, {}
    for direction in WALK_DIRECTIONS:
        horse[f"Move{direction}"] = (frames(f"HorseMove{direction}", renders.WALK_FRAMES), WALK_FRAME_MS)
        cart[f"Move{direction}"] = (frames(f"CartMove{direction}", 1), 0)
    horse["Stand"] = ([f"{p}HorseMoveRightDown0.png"], 0)
    cart["Stand"] = ([f"{p}CartMoveRightDown0.png"], 0)
    coach_feet = (renders.COACH_SIZE[0] // 2, feet[1])

    out = [character("Worker1", "GWorkerNode", (16, 16), person, feet, worker, f"{p}Stand0.png"),
           character("Gertruda1", "GGertrudaNode", (16, 16), person, feet, guide, f"{p}GuideStand0.png")]
    # The stagecoach itself is not drawn: its horse and cart are, cloned
    # from "DilizhansNew" into the level's own layer.
    coach = Node("BaseNode", "Dilizhans1", override="GDilizhansNode").prop("vector3d", "Bounds", vec(16, 16))
    coach.state("Stand")
    for direction in WALK_DIRECTIONS:
        coach.state(f"Move{direction}")
    parts = Node("BaseNode", "DilizhansNew").prop("vector3d", "Bounds", vec(16, 16))
    parts.add(character("Horse", "GCharacterNode", (16, 16), renders.COACH_SIZE, coach_feet, horse,
                        f"{p}HorseMoveRightDown0.png").prop("bool", "Visible", "false"),
              character("Telega", "GCharacterNode", (16, 16), renders.COACH_SIZE, coach_feet, cart,
                        f"{p}CartMoveRightDown0.png").prop("bool", "Visible", "false"))
    out += [coach, parts]

    # The train stands on its rails with its engine leading: the picture
    # that runs to the left while it comes, stands and leaves to the left.
    # The train runs along the top of its strip of rails, its picture
    # raised so the wheels (47 units down it) stand on the ballast.
    w, h = renders.TRAIN_SIZE
    train = Node("BaseNode", "Train1", override="GTrainNode").prop("vector3d", "Bounds", vec(w, h))
    body = sprite("Body", f"{IMG}trains/Train1Right.png", 0, RAIL_WHEELS).prop("bool", "CanBeHit", "false")
    for way in ("Left", "Right"):
        picture = set_props(("atlasTexture", "AtlasTexture", f"{IMG}trains/Train1{way}.png"))
        for phase in ("Coming", "Arrived", "Leaved"):
            body.state(f"{phase}{way}", picture)
            train.state(f"{phase}{way}", set_states(f"{phase}{way}", "Body"))
    out.append(train.add(body))
    return out


def collection():
    """TemplateCollection.mscn."""
    root = Node("TemplateCollectionNode", "TemplateCollection")
    root.uses = [COMMON, "../atlases/Buildings.xml", "../atlases/Env1.xml", "../atlases/Env2.xml", MAPMENU, HQ_ATLAS,
                 hudtemplates.GAME_MENU]
    c = IMG + "common/"

    def looks(prefix):
        return {k: f"{c}{prefix}{k}.png" for k in ["Normal", "Hover", "Press", "Disabled"]}

    root.add(button_template("Button", 280, 56, looks("Button")))
    root.add(button_template("SmallButton", 160, 48, looks("Button")))
    root.add(button_template("TabButton", 150, 44,
                             {"Normal": c + "TabNormal.png", "Hover": c + "TabHover.png",
                              "Press": c + "TabActive.png", "Disabled": c + "TabActive.png"},
                             label_colour="ff262220"))
    for colour in ["Green", "Red"]:
        pics = {k: f"{c}Switch{colour}.png" for k in ["Normal", "Hover", "Press", "Disabled"]}
        pics["Hover"] = f"{c}Switch{colour}Hover.png"
        root.add(button_template(f"Options_OnOffButton{colour}", 120, 44, pics, border=12))

    # Back button: an arrow disc.
    back = Node("BaseNode", "BackButton").prop("vector3d", "Bounds", vec(56, 56))
    image = sprite("Bg", c + "BackNormal.png")
    stateful_image(image, {"Normal": c + "BackNormal.png", "Hover": c + "BackHover.png",
                           "Press": c + "BackHover.png", "Disabled": c + "BackNormal.png"})
    back.add(image)
    control_looks(back, CONTROL_STATES)
    root.add(back)

    # Check box: a box with a tick when checked, its label to the right.
    check = Node("BaseNode", "CheckBox").prop("vector3d", "Bounds", vec(260, 40))
    image = sprite("Bg", c + "CheckOff.png")
    stateful_image(image, {"Normal": c + "CheckOff.png", "Hover": c + "CheckOffHover.png",
                           "Press": c + "CheckOffHover.png", "Disabled": c + "CheckOff.png",
                           "CheckNormal": c + "CheckOn.png", "CheckHover": c + "CheckOnHover.png",
                           "CheckPress": c + "CheckOnHover.png", "CheckDisabled": c + "CheckOn.png"})
    check.add(image, text("Text", "", 52, 0, 208, 40, TEXT, "ff262220", halign=1, z=1))
    control_looks(check, CONTROL_STATES + CHECK_STATES)
    root.add(check)

    # Step buttons of sliders and lists.
    for name, pic in [("StepMinus", "Minus"), ("StepPlus", "Plus"), ("StepUp", "Up"), ("StepDown", "Down")]:
        step = Node("BaseNode", name).prop("vector3d", "Bounds", vec(32, 32))
        image = sprite("Bg", f"{c}Step{pic}.png")
        stateful_image(image, {k: f"{c}Step{pic}.png" for k in ["Normal", "Hover", "Press", "Disabled"]})
        image.states[1] = ("Hover", set_props(("atlasTexture", "AtlasTexture", f"{c}Step{pic}Hover.png")), None)
        step.add(image)
        control_looks(step, CONTROL_STATES)
        root.add(step)

    # Slider: a track between a minus and a plus button, a brass knob.
    slider = Node("BaseNode", "Slider").prop("vector3d", "Bounds", vec(380, 32))
    slider.add(control("ButtonNode", "PrevButton", "StepMinus", 0, 0, 32, 32))
    slider.add(nine_grid("SlidingArea", c + "SliderTrack.png", 44, 8, 292, 16, 7))
    slider.add(sprite("Knob", c + "SliderKnob.png", 44, 2, 1))
    slider.add(control("ButtonNode", "NextButton", "StepPlus", 348, 0, 32, 32))
    root.add(slider)

    # Progress bar: a dark groove filled with brass.
    bar = Node("BaseNode", "ProgressBar").prop("vector3d", "Bounds", vec(500, 24))
    bar.add(nine_grid("SlidingArea", c + "ProgressBg.png", 0, 0, 500, 24, 10))
    bar.add(nine_grid("Knob", c + "ProgressFill.png", 0, 0, 250, 24, 10).prop("vector3d", "Position", "0;0;1"))
    root.add(bar)

    # List: a framed column of rows with a scroll slider.
    # The frame lies behind everything else of the list: parts at one depth
    # drawn from one atlas page come in no fixed order.
    lst = Node("BaseNode", "List").prop("vector3d", "Bounds", vec(360, 320))
    lst.add(nine_grid("Frame", c + "ListFrame.png", 0, 0, 360, 320, 12))
    # Rows are stacked from the list's corner one row height apart; their
    # parts stand inside the frame by themselves.
    element = Node("ControlNode", "Element").prop("vector3d", "Bounds", vec(312, 36))
    # The list places its rows at its own depth: the row's parts stand in
    # front of the frame by themselves.
    highlight = at(nine_grid("Bg", c + "ListItem.png", 0, 0, 300, 34, 8), 12, 12, 1)
    stateful_image(highlight, {"Normal": c + "ListItem.png", "Hover": c + "ListItemHover.png",
                               "Press": c + "ListItemSelected.png", "Disabled": c + "ListItem.png",
                               # The list shows its selected item with "Focus".
                               "Focus": c + "ListItemSelected.png"})
    element.add(highlight, text("Text", "", 24, 12, 276, 34, TEXT, "ff262220", halign=1, z=2))
    # A row has no template of its own: its states reach its parts directly.
    # The list shows its selected row by "Focus".
    row_looks = {"NormalHover": "ListItemHover", "Focus": "ListItemSelected", "FocusHover": "ListItemSelected",
                 "FocusKillHover": "ListItemSelected", "Press": "ListItemSelected", "Pressed": "ListItemSelected",
                 "KillPressed": "ListItemSelected", "Selected": "ListItemSelected", "KillFocus": "ListItem",
                 "NormalKillHover": "ListItem", "NormalDisable": "ListItem", "FocusDisable": "ListItem"}
    for state, picture in row_looks.items():
        highlight.state(state, set_props(("atlasTexture", "AtlasTexture", f"{c}{picture}.png")))
    lst.add(element)
    lst.add(at(control("ButtonNode", "PrevButton", "StepUp", 320, 12, 32, 32), 320, 12))
    lst.add(at(control("ButtonNode", "NextButton", "StepDown", 320, 276, 32, 32), 320, 276))
    scroll = at(control("SliderNode", "Slider", "ScrollBar", 324, 52, 24, 216), 324, 52)
    # At the top until the list has lines to scroll through.
    scroll.prop("int", "KnobType", 2).prop("float", "Value", 0)
    lst.add(scroll)
    root.add(lst)
    scrollbar = Node("BaseNode", "ScrollBar").prop("vector3d", "Bounds", vec(24, 216))
    scrollbar.add(nine_grid("SlidingArea", c + "SliderTrack.png", 4, 0, 16, 216, 7))
    scrollbar.add(nine_grid("Knob", c + "ProgressFill.png", 0, 0, 24, 40, 8).prop("vector3d", "Position", "0;0;1"))
    root.add(scrollbar)

    # Edit field: a white field with a blinking caret after the text.
    edit = Node("BaseNode", "EditField").prop("vector3d", "Bounds", vec(400, 48))
    edit.add(nine_grid("Bg", c + "EditField.png", 0, 0, 400, 48, 8))
    field_text = text("Text", "", 14, 0, 372, 48, TEXT, "ff262220", halign=1, z=1)
    caret = sprite("Cursor", c + "Caret.png", 0, 10, 1)
    caret.state("Blink", keyframes("color", "TintColor", [(0, SHOWN), (500, SHOWN), (510, HIDDEN), (1000, HIDDEN)],
                                   loop_to=0))
    caret.default_state = "Blink"
    field_text.add(caret)
    edit.add(field_text)
    root.add(edit)

    # Message boxes: a framed window with a title, a body and one or two buttons.
    for name, buttons in [("MessageBox1Button", [(170,)]), ("MessageBox2Buttons", [(70,), (270,)])]:
        box = Node("BaseNode", name).prop("vector3d", "Position", vec(262, 234)).prop("vector3d", "Bounds", vec(500, 300))
        # In front of the screen it opens over, which stands at the same depth.
        box.add(at(nine_grid("Frame", c + "Window.png", 0, 0, 500, 300, 20), 0, 0, 10))
        box.add(text("TitleText", "", 24, 20, 452, 44, CAPTION, "ff183a28", z=11))
        box.add(text("BodyText", "", 32, 70, 436, 140, TEXT, "ff262220", wrap=True, z=11))
        for (x,) in buttons:
            box.add(at(button("Button", "", x, 224, 160, 48, "SmallButton"), x, 224, 11))
        # The box's parts fade in and out together, each to its own colour
        # (a text's tint is the colour of its letters).
        for part in box.children:
            colour = next((v for k, n, v in reversed(part.props) if n == "TintColor"), SHOWN)
            clear = "00" + colour[2:]
            part.state("NavTo", fade(clear, colour, 200))
            part.state("NavFrom", fade(colour, clear, 200))
        root.add(box)
    root.add(*map_templates())
    root.add(*building_templates())
    root.add(*marker_templates())
    root.add(*people_templates())
    root.add(*hudtemplates.templates())
    return root


def level_templates():
    """The templates a level's town clones on its own scene manager: the
    places and buildings, the signs over them, the folk and the trains."""
    root = Node("TemplateCollectionNode", "TemplateCollection")
    root.uses = [COMMON, "../atlases/Buildings.xml", "../atlases/Env1.xml", "../atlases/Env2.xml"]
    root.add(*building_templates())
    root.add(*marker_templates())
    root.add(*people_templates())
    return root


def level_templates_document():
    """levels/common/TemplateCollection.mscn: the names lead one folder further up."""
    return document(level_templates()).replace('Value="../', 'Value="../../')



MARKER_LOOKS = {"Unavailable": "UnavailableNormal", "Default": "DefaultNormal", "DefaultHover": "DefaultHover",
                "DefaultPressed": "DefaultPressed", "Completed": "CompletedNormal",
                "CompletedHover": "CompletedHover", "CompletedPressed": "CompletedPressed", "Gold": "GoldNormal",
                "GoldHover": "GoldHover", "GoldPressed": "GoldPressed"}


def map_templates():
    """The round marker of a level on the map, and the rays of a purchase at
    the town hall."""
    tpl = Node("BaseNode", "MapMarker").prop("vector3d", "Bounds", vec(52, 52))
    # Each grows round its middle: the pivot moves the picture, its position
    # moves it back.
    glow = sprite("Glow", MAP + "MarkerGlow.png", 26, 26, -0.1).prop("color", "TintColor", HIDDEN)
    bg = sprite("Bg", MAP + "MarkerDefaultNormal.png", 26, 26)
    label = text("Text", "", 0, 0, 52, 52, SMALL, "ff262220", z=0.2)
    for state, picture in MARKER_LOOKS.items():
        bg.state(state, set_props(("atlasTexture", "AtlasTexture", f"{MAP}Marker{picture}.png")) + "\n" +
                 keyframes("vector3d", "Scale", [(0, "1;1;1"), (20, "1;1;1")]))
        glow.state(state, tint(HIDDEN))
        shown = "ff8c8680" if state == "Unavailable" else "fff6ecd4" if state.startswith("Completed") else "ff262220"
        label.state(state, tint(shown))
    # A level just opened: the marker pops up and its ring pulses a while.
    bg.state("LastUnlocked", set_props(("atlasTexture", "AtlasTexture", f"{MAP}MarkerDefaultPressed.png")) + "\n" +
             keyframes("vector3d", "Scale", [(0, "0.2;0.2;1"), (300, "1.25;1.25;1"), (500, "1;1;1")]))
    bg.prop("vector2d", "PivotPoint", "26;26")
    glow.prop("vector2d", "PivotPoint", "36;36")
    glow.state("LastUnlocked", keyframes("color", "TintColor", [(0, HIDDEN), (400, SHOWN), (900, "40ffffff"),
                                                                (1400, SHOWN), (1900, "40ffffff"), (2400, HIDDEN)]))
    label.state("LastUnlocked", tint("ff262220"))
    tpl.add(glow, bg, label)

    rays = Node("GSelfDestructNode", "HQRays").prop("vector3d", "Position", vec(0, 0, 50))
    rays.prop("bool", "Visible", "false").prop("string", "DestructStateName", "Anim")
    rays.add(sprite("Rays", HQP + "Rays.png", -80, -80))
    rays.state("Anim", keyframes("vector3d", "Scale", [(0, "0.3;0.3;1"), (700, "1.4;1.4;1")]) + "\n" +
               keyframes("color", "TintColor", [(0, SHOWN), (450, SHOWN), (700, HIDDEN)]))
    return [tpl, rays]
