"""The play screen's templates and the pieces its scene files share: the
build-list entries, offers, goal check boxes, action buttons, the cost popup,
the tutorial windows and arrows (templates.py puts them in the template
collection), and the depth squashing of the head-up display. hudart.py draws
their pictures; hudscenes.py builds the screens from them.
"""

import re

import config
import hudart
from scenes import (CHECK_STATES, CONTROL_STATES, H, IMG, NOTE, SHOWN, SMALL, TEXT, W, Node, at, control, control_looks,
                    fade, group, keyframes, nine_grid, set_props, set_states, sprite, stateful_image, text, vec)

GAME_MENU = "../atlases/GameMenu.xml"
OBJ_MENU = "../atlases/ObjMenu.xml"
G = "GameMenu/"  # the play screen's pictures, beside the scene files
O = "ObjMenu/"
C = IMG + "common/"

LIGHT = "fff6ecd4"
INK = "ff262220"
DARK_GREEN = "ff183a28"
GOLDEN = "ffffe08a"
RED = "ffb03020"
GREEN = "ff2e6e3c"
CLEAR = "00ffffff"

TOP_H = 56
BOTTOM_Y = 584
BOTTOM_H = H - BOTTOM_Y
# Where the information panel stands on every action page.
INFO_X, INFO_Y, INFO_W, INFO_H = 660, 14, 352, 160
# Depth of the head-up display over the level, and of the popups over it.
HUD_Z = 0.02


def looks(prefix):
    return {k: f"{G}{prefix}{k}.png" for k in hudart.LOOKS}


def tint(colour):
    return set_props(("color", "TintColor", colour))


def shown(flag):
    return set_props(("bool", "Visible", "true" if flag else "false"))


def frame(name, picture, x, y, w, h, border=12, z=0):
    return at(nine_grid(name, G + picture, 0, 0, w, h, border), x, y, z).prop("bool", "CanBeHit", "false")


def picture(name, path, x, y, z=0.5, size=None):
    node = sprite(name, path, 0, 0, 0, stretch=size)
    return at(node, x, y, z).prop("bool", "CanBeHit", "false")


def label(name, value, x, y, w, h, fnt=TEXT, colour=INK, halign=1, valign=2, wrap=False, z=1):
    return at(text(name, value, 0, 0, w, h, fnt, colour, halign, valign, wrap), x, y, z)


def container(name, x=0, y=0, w=W, h=H, z=0):
    """A node holding controls: passes the pointer on, is never hit itself."""
    return at(group(name, x, y, w, h), x, y, z)


def pulse(scale=1.2, ms=900):
    return keyframes("vector3d", "Scale", [(0, "1;1;1"), (ms // 2, f"{scale};{scale};1"), (ms, "1;1;1")], loop_to=0)


# ---------------------------------------------------------------------------
# Templates

def tile_button(name, w, h, icon_path, locked_path=None, icon_size=80, icon_y=6, label_y=None):
    """A framed picture button: the build-list entries and the group buttons.
    A lock button shows "Locked" (grey picture and a padlock), "NoLicense"
    (a red sign) and the first-show star ("FirstShow", "Hidden", "Hide")."""
    tpl = Node("BaseNode", name).prop("vector3d", "Bounds", vec(w, h))
    bg = at(nine_grid("Bg", G + "TileNormal.png", 0, 0, w - 4, h - 4, 14), 2, 2, 0)
    stateful_image(bg, looks("Tile"))
    bg.state("Locked", set_props(("atlasTexture", "AtlasTexture", G + "TileDisabled.png")))
    bg.state("Upgraded", set_props(("atlasTexture", "AtlasTexture", G + "TileNormal.png")))
    icon = picture("Icon", icon_path, (w - icon_size) // 2, icon_y, 0.5)
    icon.state("Locked", set_props(("atlasTexture", "AtlasTexture", locked_path or icon_path)))
    for state in ["WithLicense", "NoLicense", "Upgraded"]:
        icon.state(state, set_props(("atlasTexture", "AtlasTexture", icon_path)))
    for state in ["Normal", "NormalHover", "Focus", "FocusHover", "Press", "Pressed", "KillFocus", "NormalKillHover",
                  "FocusKillHover"]:
        icon.state(state, tint(SHOWN))
    for state in ["NormalDisable", "FocusDisable"]:
        icon.state(state, tint("ffb0a898"))
    lock = picture("Lock", G + "Badges/Lock.png", w - 34, 6, 0.8).prop("color", "TintColor", CLEAR)
    lock.state("Locked", tint(SHOWN))
    no_licence = picture("NoLicenseSign", G + "Badges/NoLicense.png", w - 34, 6, 0.8).prop("color", "TintColor", CLEAR)
    no_licence.state("NoLicense", tint(SHOWN))
    for state in ["WithLicense", "Upgraded"]:
        lock.state(state, tint(CLEAR))
        no_licence.state(state, tint(CLEAR))
    lock.state("NoLicense", tint(CLEAR))
    no_licence.state("Locked", tint(CLEAR))
    mark = picture("Mark", G + "Badges/New.png", 6, 6, 0.9).prop("color", "TintColor", CLEAR)
    mark.prop("vector2d", "PivotPoint", "15;15")
    mark.state("FirstShow", tint(SHOWN) + "\n" + pulse())
    mark.state("Hidden", tint(CLEAR))
    mark.state("Hide", fade(SHOWN, CLEAR, 400))
    tpl.add(bg, icon, lock, no_licence, mark)
    if label_y is not None:
        tpl.add(label("Text", "", 6, label_y, w - 12, h - label_y - 6, SMALL, INK, halign=2, z=1))
    control_looks(tpl, CONTROL_STATES)
    return tpl


def offer_button(name, icon_path, w=90, h=100):
    """An entry of the offer lists (workers, materials, gold, the train's
    goods): a framed picture; the list writes the amount and the price."""
    tpl = Node("BaseNode", name).prop("vector3d", "Bounds", vec(w, h))
    bg = at(nine_grid("Bg", G + "TileNormal.png", 0, 0, w - 4, h - 4, 14), 2, 2, 0)
    stateful_image(bg, looks("Tile"))
    icon = picture("Icon", icon_path, (w - 64) // 2, 6, 0.5)
    for state in ["Normal", "NormalHover", "Focus", "FocusHover", "Press", "Pressed", "KillFocus", "NormalKillHover",
                  "FocusKillHover"]:
        icon.state(state, tint(SHOWN))
    # An offer that cannot be taken fades to grey, picture and words alike.
    for state in ["NormalDisable", "FocusDisable"]:
        icon.state(state, tint(OFFER_GREY_ICON))
    tpl.add(bg, icon)
    control_looks(tpl, CONTROL_STATES)
    return tpl


def action_button(name, glyph, w=96, h=96):
    """A round button of the building page with its picture and, below it,
    its name. A lock button that is "Upgraded" shows a tick instead."""
    tpl = Node("BaseNode", name).prop("vector3d", "Bounds", vec(w, h))
    x = (w - 64) // 2
    bg = at(sprite("Bg", G + "DiscNormal.png"), x, 0, 0)
    stateful_image(bg, looks("Disc"))
    bg.state("Locked", set_props(("atlasTexture", "AtlasTexture", G + "DiscDisabled.png")))
    bg.state("Upgraded", set_props(("atlasTexture", "AtlasTexture", G + "DiscDisabled.png")))
    pic = picture("Glyph", G + f"Glyphs/{glyph}.png", x + 12, 12, 0.5)
    for state in ["NormalDisable", "FocusDisable", "Locked"]:
        pic.state(state, tint("90ffffff"))
    for state in ["Normal", "NormalHover", "Focus", "FocusHover", "KillFocus", "NormalKillHover", "FocusKillHover",
                  "WithLicense", "NoLicense"]:
        pic.state(state, tint(SHOWN))
    for state in ["Press", "Pressed"]:
        pic.state(state, tint("ffd8d0c0"))
    done = picture("Done", G + "Badges/Done.png", x + 40, 38, 0.8).prop("color", "TintColor", CLEAR)
    done.state("Upgraded", tint(SHOWN))
    for state in ["WithLicense", "NoLicense", "Locked"]:
        done.state(state, tint(CLEAR))
    tpl.add(bg, pic, done, label("Text", "", 0, 64, w, 30, SMALL, LIGHT, halign=2, z=1))
    control_looks(tpl, CONTROL_STATES)
    return tpl


def round_button(name, glyph, size=38):
    tpl = Node("BaseNode", name).prop("vector3d", "Bounds", vec(size, size))
    bg = at(sprite("Bg", G + "RoundNormal.png", 0, 0, 0, stretch=(size, size)), 0, 0, 0)
    stateful_image(bg, looks("Round"))
    tpl.add(bg, picture("Glyph", G + f"Glyphs/{glyph}.png", 5, 5, 0.5, (size - 10, size - 10)))
    control_looks(tpl, CONTROL_STATES)
    return tpl


# The stage plate's goal column, right of the stage and the chest: up to
# three short goals a line each; a longer list shows there as how many of
# its goals are done, a box each, and whole on the goals page and in the
# information box while that has nothing else to say.
STAGE_X = 474
STAGE_W = 330
PANEL_GOALS_X = 86
PANEL_GOAL_W = 222
PANEL_GOAL_PITCH = 15


def goal_check(name="GoalCheck", width=PANEL_GOAL_W, box_size=16, small=False):
    """An objective's row: a box, ticked when done, beside the first line of
    the objective (`width` across, box and all); the stage plate's rows
    (`small`) have the small box and the small letters."""
    tpl = Node("BaseNode", name).prop("vector3d", "Bounds", vec(width, 20))
    empty, ticked = ("GoalBoxSmall.png", "GoalBoxSmallChecked.png") if small else ("GoalBox.png", "GoalBoxChecked.png")
    # The box stands by the first line's capitals (4 to 16 under its top,
    # 3 to 14 in the small letters).
    middle = 9 if small else 10.5
    box = at(sprite("Bg", G + empty, 0, 0, 0, stretch=None if small else (box_size, box_size)),
             (18 - box_size) // 2, round(middle - box_size / 2), 0)
    boxes = {"Normal": G + empty, "Hover": G + empty, "Press": G + empty, "Disabled": G + empty}
    boxes.update({"Check" + k: G + ticked for k in ["Normal", "Hover", "Press", "Disabled"]})
    stateful_image(box, boxes)
    words_x = box_size + 6 if small else 24
    tpl.add(box, label("Text", "", words_x, 0, width - words_x, 20, NOTE if small else SMALL, INK, halign=1, valign=1,
                       wrap=True))
    control_looks(tpl, CONTROL_STATES + CHECK_STATES)
    return tpl


# A disabled offer's picture and words.
OFFER_GREY_ICON = "78b4aca0"
OFFER_GREY_TEXT = "ff8c857a"


def list_template(name, w, h, element_w, element_h, element_class="ControlNode", texts=()):
    """A list's model entry; its words take the entry's states, grey while
    it is disabled."""
    tpl = Node("BaseNode", name).prop("vector3d", "Bounds", vec(w, h))
    element = Node("ControlNode", "Element", None if element_class == "ControlNode" else element_class)
    element.prop("vector3d", "Bounds", vec(element_w, element_h))
    for x, y, tw, th, fnt, colour, halign in texts:
        words = label("Text", "", x, y, tw, th, fnt, colour, halign, z=2)
        for state in CONTROL_STATES:
            words.state(state, tint(OFFER_GREY_TEXT if "Disable" in state else colour))
        element.add(words)
    tpl.add(element)
    return tpl


def hint_templates():
    """The cost popup: one plate per kind of row, the point towards the
    thing it speaks of."""
    tpl = Node("BaseNode", "Game_Hint").prop("vector3d", "Bounds", vec(100, 36))
    # The money plate holds "$15,000" clear of its rim.
    kinds = [("MoneyBlock", "Money", 118), ("MaterialsBlock", "Materials", 76), ("GoldBlock", "Gold", 76),
             ("WorkersBlock", "Workers", 76), ("GuestsBlock", "Guests", 76), ("QuestBlock", "Quest", 76)]
    for name, kind, w in kinds:
        block = Node("BaseNode", name).prop("vector3d", "Bounds", vec(w, 36))
        block.add(frame("Plate", "Plate.png", 0, 0, w, 36, 10, 0))
        icon = picture("Icon", G + f"Icons/{kind}Small.png", 5, 6, 0.1)
        # A quest row's icon is a plain picture the popup fills in.
        icon.props = [p for p in icon.props if p[1] != "CanBeHit"]
        words = label("Text", "", 31, 0, w - 35, 36, SMALL, INK, halign=1, z=0.2)
        words.state("Enabled", tint(INK))
        words.state("Disabled", tint(RED))
        words.state("Produce", tint(GREEN))
        block.add(icon, words)
        for state in ["Enabled", "Disabled", "Produce"]:
            block.state(state, set_states(state, "Text"))
        tpl.add(block)
    for direction in ["Left", "Right", "Up", "Down"]:
        w, h = (12, 20) if direction in ("Left", "Right") else (20, 12)
        arrow = Node("BaseNode", "Arrow" + direction).prop("vector3d", "Bounds", vec(w, h))
        arrow.add(picture("Point", G + f"PopupArrow{direction}.png", 0, 0, 0.1))
        # The point overlaps the plate's rim by a pixel.
        tpl.add(arrow)
    return [tpl]


def tutorial_templates():
    """The tutorial's windows (Gertrude's and the quest one), the skip
    button's look and the arrow. A window's parts stand between depth 0.2
    and 1 (the depth the tutorial gives a text it moves), over the play
    screen's head-up display."""
    out = []
    # The words get five lines of their own above the skip button: the
    # longest hint, in either language, needs them.
    win_h, text_y, text_h, skip_y = 190, 12, 136, 156
    for name, quest in [("TutorialWindow", False), ("TutorialWindowQuest", True)]:
        # A control that is never hit itself: a plain node would pass no
        # mouse input on, and the skip link inside could not be clicked.
        win = Node("ControlNode", name).prop("vector3d", "Bounds", vec(400, win_h)).prop("bool", "CanBeHit", "false")
        shade = Node("GRectangleNode", "Darkening").prop("vector3d", "Position", vec(-2000, -2000, 0.2))
        shade.prop("vector3d", "Bounds", vec(5000, 5000)).prop("color", "FillColor", "80101418")
        shade.prop("color", "BorderColor", "00000000").prop("bool", "CanBeHit", "false")
        panel = frame("Panel", "Parchment.png", 0, 0, 400, win_h, 14, 0.4)
        text_x = 124 if quest else 20
        text_w = 260 if quest else 280
        words = label("Text", "", text_x, text_y, text_w, text_h, TEXT, INK, halign=1, valign=1, wrap=True, z=1)
        skip = control("ButtonNode", "SkipTutorialButton", "TutorialSkipButton", 0, 0, 200, 26,
                       "%GamePlay_SkipTutorialBtn%")
        at(skip, text_x, skip_y, 1)
        bg = Node("GRectangleNode", "bg").prop("vector3d", "Position", vec(0, 23, 0.01))
        bg.prop("vector3d", "Bounds", vec(200, 2)).prop("color", "FillColor", "ffc05a28")
        bg.prop("color", "BorderColor", "00000000").prop("bool", "Visible", "false").prop("bool", "CanBeHit", "false")
        hit = Node("GRectangleNode", "HitArea").prop("vector3d", "Position", vec(0, 0, 0))
        hit.prop("vector3d", "Bounds", vec(200, 26)).prop("color", "FillColor", "00000000")
        hit.prop("color", "BorderColor", "00000000")
        skip.add(bg, hit)
        if quest:
            face = picture("Speaker", G + "Speakers/Boulder1.png", 14, 18, 0.6)
            for record in config.BUILDINGS:
                if record["Type"] == "OnRoad":
                    face.state(record["Name"], set_props(("atlasTexture", "AtlasTexture",
                                                          G + f"Speakers/{record['Name']}.png")))
            win.add(shade, panel, face, words, skip)
        else:
            # Gertrude stands on the window's edge, on the side the hint names.
            guide = picture("Gertruda", G + "Guide.png", 300, -44, 0.6)
            guide.state("Right", set_props(("vector3d", "Position", vec(300, -44, 0.6))))
            guide.state("Left", set_props(("vector3d", "Position", vec(-12, -44, 0.6))))
            guide.state("Happy", keyframes("vector3d", "Scale", [(0, "1;1;1"), (150, "1.05;1.05;1"), (300, "1;1;1")]))
            words.state("Right", set_props(("vector3d", "Position", vec(20, text_y, 1))))
            words.state("Left", set_props(("vector3d", "Position", vec(108, text_y, 1))))
            skip.state("Right", set_props(("vector3d", "Position", vec(20, skip_y, 1))))
            skip.state("Left", set_props(("vector3d", "Position", vec(108, skip_y, 1))))
            win.add(shade, panel, guide, words, skip)
        win.state("NavTo", keyframes("color", "TintColor", [(0, CLEAR), (250, SHOWN)]))
        words.state("Show", tint(INK))
        words.state("Hide", tint(CLEAR))
        out.append(win)

    skip_look = Node("BaseNode", "TutorialSkipButton").prop("vector3d", "Bounds", vec(200, 26))
    face = label("Text", "", 0, 0, 200, 24, SMALL, "ff8a3a10", halign=1, z=1)
    for state in ["NormalHover", "FocusHover", "Press", "Pressed"]:
        face.state(state, tint("ffc05a28"))
    for state in ["Normal", "Focus", "KillFocus", "NormalKillHover", "FocusKillHover"]:
        face.state(state, tint("ff8a3a10"))
    for state in ["NormalDisable", "FocusDisable"]:
        face.state(state, tint("ff9a9080"))
    skip_look.add(face)
    out.append(skip_look)

    arrow = Node("BaseNode", "TutorialArrowNew").prop("vector3d", "Bounds", vec(72, 72))
    body = picture("Body", G + "TutorialArrowLeft.png", 0, 14, 0)
    moves = {"ArrowLeft": ("TutorialArrowLeft", (0, 14), (10, 0)),
             "ArrowRight": ("TutorialArrowRight", (-72, 14), (-10, 0)),
             "ArrowUp": ("TutorialArrowUp", (14, 0), (0, 10)),
             "ArrowDown": ("TutorialArrowDown", (14, -72), (0, -10))}
    for state, (pic, (x, y), (dx, dy)) in moves.items():
        # The tip rests on the point and the arrow nods towards it.
        body.state(state, set_props(("atlasTexture", "AtlasTexture", G + pic + ".png")) + "\n" +
                   keyframes("vector3d", "Position", [(0, vec(x, y)), (350, vec(x + dx, y + dy)), (700, vec(x, y))],
                             loop_to=0))
    arrow.add(body)
    out.append(arrow)
    return out


def templates():
    out = []
    buildings = [r for r in config.BUILDINGS if r.get("ButtonTemplate")]
    for record in buildings:
        name = record["Name"]
        out.append(tile_button(record["ButtonTemplate"], 92, 100, G + f"BuildingIcons/{name}.png",
                               G + f"BuildingIcons/{name}Locked.png", icon_y=10))
    for group_name in hudart.GROUPS:
        out.append(tile_button(f"Game_Group{group_name}", 132, 124, G + f"Groups/{group_name}.png",
                               G + f"Groups/{group_name}Locked.png", icon_size=72, icon_y=8, label_y=82))
    for n in range(1, 7):
        out.append(offer_button(f"Game_WorkersButton{n}", G + f"Offers/Workers{n}.png"))
        out.append(offer_button(f"Game_MaterialsButton{n}", G + f"Offers/Materials{n}.png"))
        out.append(offer_button(f"Game_GoldButton{n}", G + f"Offers/Gold{n}.png"))
    for sale, resource, amount, _ in config.STATION_ITEMS:
        size = {10: 1, 25: 2, 50: 3, 1: 1, 3: 3}.get(amount, 2)
        out.append(offer_button(config.station_template(sale, resource, amount), G + f"Offers/{resource}{size}.png"))
    for name, glyph in [("Game_DestroyButton", "Destroy"), ("Game_RepairButton", "Repair"),
                        ("Game_UpgradeButton", "Upgrade"), ("Game_UniqUp1Button", "Up1"),
                        ("Game_UniqUp2Button", "Up2"), ("Game_UniqUpgradeButton", "Up1"),
                        ("Game_UpgradeButtonMarker", "Upgrade"), ("Game_AbortButton", "Abort"),
                        ("Game_BackButton", "Back"), ("Game_RestoreButton", "Restore")]:
        out.append(action_button(name, glyph))
    out.append(round_button("Game_MenuButton", "Menu"))
    out.append(round_button("Game_GoalsButton", "Goals"))
    chest = Node("BaseNode", "Game_Chest").prop("vector3d", "Bounds", vec(38, 28))
    lid = sprite("Bg", G + "Chest.png")
    stateful_image(lid, {"Normal": G + "Chest.png", "Hover": G + "ChestOpen.png", "Press": G + "ChestOpen.png",
                         "Disabled": G + "Chest.png"})
    chest.add(lid)
    control_looks(chest, CONTROL_STATES)
    out.append(chest)
    # The plate under the bar is narrow; the goals tab has the width of the
    # bottom panel's parchment.
    out.append(goal_check())
    out.append(goal_check("GoalCheckPlate", PANEL_GOAL_W, 13, small=True))
    out.append(goal_check("GoalCheckWide", 600, 18))
    out.append(list_template("BuildList", 552, 100, 92, 100, "GLockButton"))
    offer_texts = [(8, 4, 40, 22, TEXT, INK, 1), (2, 70, 86, 24, SMALL, DARK_GREEN, 2)]
    out.append(list_template("ResourceList", 540, 100, 90, 100, texts=offer_texts))
    # A train's offer says under its tile whether the player buys or sells.
    verb = (2, 100, 86, 20, SMALL, LIGHT, 2)
    out.append(list_template("StationList", 270, 120, 90, 120, texts=offer_texts + [verb]))
    out += hint_templates()
    for tpl in out:
        squash(tpl)
    return out + tutorial_templates()


# ---------------------------------------------------------------------------
# Depths

# The head-up display lies between depth 0 (the level below it) and 0.2,
# where the tutorial's windows begin: its own depths are laid out in whole
# steps and then squashed by this much.
HUD_SQUASH = 0.001
POSITION_KEY = re.compile(r'(<vector3d Name="Position" Value=")([^"]*)(")')
KEYFRAME_VALUE = re.compile(r'(Value0?=")([^"]*)(")')


def squashed(value, k):
    parts = value.split(";")
    if len(parts) != 3:
        return value
    return ";".join(parts[:2] + [f"{float(parts[2]) * k:g}"])


def squash_body(body, k):
    out = []
    for block in re.split(r"(?=<Animator|<StartAnimator)", body):
        if block.startswith("<Animator") and 'Name="Position"' in block:
            block = KEYFRAME_VALUE.sub(lambda m: m.group(1) + squashed(m.group(2), k) + m.group(3), block)
        else:
            block = POSITION_KEY.sub(lambda m: m.group(1) + squashed(m.group(2), k) + m.group(3), block)
        out.append(block)
    return "".join(out)


def squash(node, k=HUD_SQUASH):
    """Scales the depth of every position in `node`'s tree, states included."""
    node.props = [(kind, name, squashed(str(value), k)) if kind == "vector3d" and name == "Position"
                  else (kind, name, value) for kind, name, value in node.props]
    node.states = [(name, squash_body(body, k), nxt) for name, body, nxt in node.states]
    for child in node.children:
        squash(child, k)
    return node
