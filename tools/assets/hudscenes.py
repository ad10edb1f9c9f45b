"""Scene files of the play screen ("GamePlayScene.mscn": the head-up display
over a level) and of the screens pushed over it ("LevelObjectivesScene.mscn",
"InGameMenuScene.mscn"). What the play screen shows (its panels, tabs, the
building page, the goals, the cost popups) is laid out here and in
hudtemplates.py; hudart.py draws the pictures and texts.py holds the words.
"""

import config
import hudart
from hudtemplates import (BOTTOM_H, BOTTOM_Y, C, CLEAR, DARK_GREEN, G, GAME_MENU, GOLDEN, HUD_Z, INFO_H, INFO_W,
                          INFO_X, INFO_Y, INK, LIGHT, O, OBJ_MENU, PANEL_GOAL_PITCH, PANEL_GOAL_W, PANEL_GOALS_X,
                          STAGE_W, STAGE_X, TOP_H,
                          container, frame, label, picture, pulse, shown, squash, tint)
from scenes import (CAPTION, COMMON, H, HIDDEN, NOTE, SHOWN, SMALL, TEXT, W, Node, at, button, control, fade,
                    input_group, keyframes, nine_grid, scene_root, set_props, set_states, sprite, vec)


# ---------------------------------------------------------------------------
# The play screen

def goals_card(x=INFO_X, y=INFO_Y, w=INFO_W, h=INFO_H):
    """The stage's goals in the information box, for a page whose box has
    nothing else to say: on a plate of its own over the box, the title and a
    row for each goal, its words wrapped across the box; the play screen
    shows it when they fit."""
    card = container("GoalsCard", x, y, w, h, 2).prop("bool", "Visible", "false")
    card.add(frame("Plate", "Parchment.png", -8, -6, w + 16, h + 12, 14, 0))
    card.add(label("Title", "%GamePlay_GoalsTitle%", 0, 0, w, 26, TEXT, DARK_GREEN, halign=2, z=0.1))
    # The stage plate's small rows: five long goals in either language fit.
    for i in range(5):
        row = container(f"Row{i + 1}", 0, 28 + i * 20, w, 20, 0.1)
        check = control("CheckBoxNode", "Check", "GoalCheckPlate", 0, 0, w, 20).prop("bool", "CanBeHit", "false")
        row.add(at(check, 0, 0, 0))
        card.add(row)
    return card


def info_panel(x=INFO_X, y=INFO_Y, w=INFO_W, h=INFO_H, goals=False):
    """The building information panel on its plate: picture, name, figures,
    description with its sign; with `goals`, the stage's goals card, which
    takes the box while it says nothing else."""
    plate = frame("InfoPlate", "Parchment.png", x - 8, y - 6, w + 16, h + 12, 14, 0.5)
    panel = Node("ControlNode", "BuildingInfoNode", "GBuildingInfoNode")
    at(panel, x, y, 1).prop("vector3d", "Bounds", vec(w, h)).prop("bool", "CanBeHit", "false")
    preview = at(sprite("Preview", G + "BuildingIcons/BuildingPlace.png"), 0, 0, 0.1)
    name = label("BuildingName", "", 0, 0, w, 26, TEXT, DARK_GREEN, halign=1, z=0.1)
    figures = [label(n, "", 0, 0, 160, 20, SMALL, INK, z=0.1) for n in ("Income", "Guests", "Gold", "ServedGuests")]
    description = label("Description", "", 0, 0, w, 80, SMALL, INK, wrap=True, z=0.1)
    sign = at(sprite("DescriptionSign", G + "InfoIcon.png"), 0, 0, 0.1)
    # Room between two figures on a line for the 18-pixel sign that marks
    # one of them, and a gap after it.
    spacer = Node("BaseNode", "Spacer").prop("vector3d", "Bounds", vec(26, 4)).prop("bool", "Visible", "false")
    arrow = picture("HighlightArrow", G + "Icons/IncomeSmall.png", 0, 0, 0.2, (18, 18))
    underline = Node("GRectangleNode", "HighlightUnderline").prop("vector3d", "Bounds", vec(40, 2))
    underline.prop("color", "FillColor", "ff2e8e4c").prop("color", "BorderColor", "00000000")
    panel.add(preview, name, *figures, description, sign, spacer, arrow, underline)
    for n in ("IncomeText", "GuestsText", "RatingText"):
        extra = label(n, "", 0, 0, 10, 10, SMALL, INK).prop("bool", "Visible", "false")
        extra.state("Normal", tint(INK))
        panel.add(extra)
    return [plate, panel] + ([goals_card(x, y, w, h)] if goals else [])


def hint_text(name="HintText", x=64, y=8, w=580, h=28, value="", fnt=TEXT):
    return label(name, value, x, y, w, h, fnt, LIGHT, halign=1, z=1)


def page(name, count=None):
    node = container(name, 0, 0, W, BOTTOM_H, 0)
    return node


def sign_board(name_text="SignBoardText", value=""):
    board = container("SignBoard", 16, -34, 240, 44, 2)
    board.add(picture("Board", G + "SignBoard.png", 0, 0, 0),
              label(name_text, value, 14, 0, 212, 44, TEXT, LIGHT, halign=2, z=0.5))
    return board


def build_page():
    page1 = page("Tab1")
    tabs = Node("TabSceneNode", "SelectBuildingGroupTabScene")
    at(tabs, 0, 0, 0).prop("vector3d", "Bounds", vec(W, BOTTOM_H)).prop("int", "TabsCount", 4)
    tabs.prop("int", "ActiveTabIndex", 0)
    for i, (group_name, lst) in enumerate([("Apartment", "ApartmentBuildList"), ("Commercial", "CommercialBuildList"),
                                           ("Service", "ServiceBuildList"), ("Municipal", "MunicipalBuildList")]):
        p = page(f"Tab{i + 1}")
        build_list = control("ListNode", lst, "BuildList", 0, 0, 552, 100)
        at(build_list, 84, 40, 1).prop("int", "Orientation", 1)
        # The line beside the sign board says what the entry pointed at
        # would cost or why it cannot be built ("Water tower: the workers
        # cannot get here yet."): in the small letters, on two lines when it
        # needs them (a little closer than the font's own lines), between the
        # sign board and the information panel and over the list.
        reason = label("HintText", "", 264, 0, 380, 40, SMALL, LIGHT, wrap=True).prop("vector2d", "Kerning", "0;-2")
        p.add(sign_board(value=f"%Hint_BuildTab_{group_name}%"), reason,
              build_list, label("LabelText", f"%Hint_BuildTab_{group_name}Tip%", 76, 142, 560, 36, SMALL, LIGHT,
                                wrap=True),
              *info_panel(goals=True))
        tabs.add(p)
    back = control("ButtonNode", "BackToBuildButton", "Game_BackButton", 0, 0, 64, 96, "")
    at(back, 6, 40, 2)
    page1.add(tabs, back)
    return page1


def resources_page():
    page2 = page("Tab2")
    tabs = Node("TabSceneNode", "ResourcesTabScene")
    at(tabs, 0, 0, 0).prop("vector3d", "Bounds", vec(W, BOTTOM_H)).prop("int", "TabsCount", 3)
    tabs.prop("int", "ActiveTabIndex", 1)
    for i, lst in enumerate(["MaterialsList", "WorkersList", "GoldList"]):
        p = page(f"Tab{i + 1}")
        offers = control("ListNode", lst, "ResourceList", 0, 0, 540, 100)
        at(offers, 96, 40, 1).prop("int", "Orientation", 1)
        p.add(hint_text(x=96, y=6, w=540), offers)
        if lst == "MaterialsList":
            destroy = control("ButtonNode", "DestroyButton", "Game_DestroyButton", 0, 0, 96, 96, "%Btn_Destroy%")
            p.add(at(destroy, 0, 40, 2))
        if lst == "WorkersList":
            # Bought workers on their way: a worker walks along the bar.
            bar = Node("ControlNode", "ProgressBar", "GProgressBarWithSignNode")
            at(bar, 96, 150, 2).prop("vector3d", "Bounds", vec(480, 20)).prop("int", "KnobType", 1)
            bar.prop("bool", "Visible", "false").prop("float", "MinValue", 0).prop("float", "MaxValue", 1)
            bar.add(at(nine_grid("SlidingArea", G + "BarGroove.png", 0, 0, 480, 20, 9), 0, 0, 0))
            bar.add(at(nine_grid("Knob", G + "BarGold.png", 0, 0, 480, 20, 9), 0, 0, 0.01))
            slide = Node("BaseNode", "SlidingSignArea").prop("vector3d", "Position", vec(0, -8)).prop(
                "vector3d", "Bounds", vec(480, 4))
            bar.add(slide, picture("Sign", G + "Icons/Workers.png", 0, -10, 0.02))
            p.add(bar)
        tabs.add(p)
    page2.add(tabs, *info_panel())
    return page2


def building_page():
    page3 = page("Tab3")
    progress = container("ProgressNode", 0, 0, 640, BOTTOM_H, 1)
    progress.add(label("Text", "", 76, 14, 480, 32, CAPTION, GOLDEN, halign=1))
    bar = Node("ControlNode", "ProgressBar", "ProgressBarNode")
    at(bar, 76, 62, 1).prop("vector3d", "Bounds", vec(460, 24)).prop("int", "KnobType", 1)
    bar.prop("float", "MinValue", 0).prop("float", "MaxValue", 1).prop("float", "Value", 0)
    bar.add(at(nine_grid("SlidingArea", G + "BarGroove.png", 0, 0, 460, 24, 10), 0, 0, 0))
    bar.add(at(nine_grid("Knob", G + "BarFill.png", 0, 0, 460, 24, 10), 0, 0, 0.01))
    progress.add(bar, label("HintText", "", 76, 100, 480, 60, SMALL, LIGHT, wrap=True))
    abort = control("ButtonNode", "AbortButton", "Game_AbortButton", 0, 0, 96, 96, "%CancelBtn%")
    progress.add(at(abort, 548, 26, 2))

    # The buttons of a home or a workshop. Which of them show is the
    # container's state: each button steps into its place for it.
    hotel = container("HotelButtonsNode", 0, 0, 640, BOTTOM_H, 1)
    slots = [76 + i * 104 for i in range(5)]
    layouts = {
        "Broken": {"RepairButton": 0, "DestroyButton": 1},
        "Repaired": {"UpgradeButton": 0, "UniqUp1Button": 1, "UniqUp2Button": 2, "DestroyButton": 3},
        "Upgrade": {"UpgradeButton": 0, "DestroyButton": 1},
        "UpgradeUniq1Uniq2": {"UniqUp1Button": 0, "UniqUp2Button": 1, "DestroyButton": 2},
        "UpgradeUniq1": {"UniqUp1Button": 0, "DestroyButton": 1},
        "UpgradeUniq2": {"UniqUp2Button": 0, "DestroyButton": 1},
    }
    buttons = [("UpgradeButton", "Game_UpgradeButton", "GLockButton", "%Btn_Upgrade%"),
               ("UniqUp1Button", "Game_UniqUp1Button", "GLockButton", "%Btn_UniqUp1%"),
               ("UniqUp2Button", "Game_UniqUp2Button", "GLockButton", "%Btn_UniqUp2%"),
               ("RepairButton", "Game_RepairButton", "ButtonNode", "%Btn_Repair%"),
               ("DestroyButton", "Game_DestroyButton", "ButtonNode", "%Btn_Destroy%")]
    for name, template, cls, caption in buttons:
        node = control(cls, name, template, 0, 0, 96, 96, caption)
        at(node, slots[layouts["Repaired"].get(name, 4)], 40, 2)
        for state, places in layouts.items():
            if name in places:
                move = set_props(("vector3d", "Position", vec(slots[places[name]], 40, 2)))
                if name == "RepairButton":
                    move = set_props(("vector3d", "Position", vec(slots[places[name]], 40, 2)),
                                     ("bool", "Visible", "true"))
                node.state(state, move)
            elif name == "RepairButton":
                node.state(state, shown(False))
            elif state == "Broken":
                node.state(state, shown(False))
        if name == "RepairButton":
            node.prop("bool", "Visible", "false")
        hotel.add(node)
    look = picture("Look", G + "BrokenIcon.png", 40, 12, 1).prop("color", "TintColor", CLEAR)
    look.state("Broken", tint(SHOWN) + "\n" + pulse(1.15, 1000))
    for state in layouts:
        if state != "Broken":
            look.state(state, tint(CLEAR))
    hotel.add(look)

    joy = container("JoyButtonsNode", 0, 0, 640, BOTTOM_H, 1)
    joy.add(at(control("ButtonNode", "DestroyButton", "Game_DestroyButton", 0, 0, 96, 96, "%Btn_Destroy%"),
               76, 40, 2))
    custom = container("CustomServiceButtonsNode", 0, 0, 640, BOTTOM_H, 1)
    custom.add(at(control("ButtonNode", "CustomServeButton", "Game_RestoreButton", 0, 0, 96, 96, "%Btn_Restore%"),
                  76, 40, 2))
    page3.add(progress, hint_text(x=76, y=6, w=560), hotel, joy, custom, *info_panel())
    return page3


def goals_page():
    page4 = page("Tab4")
    page4.add(label("Title", "%GamePlay_GoalsTitle%", 24, 8, 300, 30, CAPTION, GOLDEN))
    # Beside the title, what the things on the roads keep from the player
    # (a building cut off, the station's only places past them), two lines
    # at most.
    page4.add(label("RoadNotice", "", 150, 2, 490, 38, SMALL, LIGHT, wrap=True))
    page4.add(frame("GoalsPlate", "Parchment.png", 16, 40, 628, 136, 14, 0.5))
    goals = container("GoalsNode", 32, 50, 600, 120, 1)
    for i in range(5):
        row = container(f"Row{i + 1}", 0, i * 24, 600, 24, 0)
        check = control("CheckBoxNode", "Check", "GoalCheckWide", 0, 0, 600, 20)
        row.add(at(check, 0, 0, 0))
        goals.add(row)
    page4.add(goals)
    plate = frame("StatsPlate", "Parchment.png", INFO_X - 8, INFO_Y - 6, INFO_W + 16, INFO_H + 12, 14, 0.5)
    stats = [("LevelNumberCaption", "%GamePlay_LevelCaption%"), ("MoneyText", ""), ("IncomeText", ""),
             ("GuestsText", ""), ("PossibleIncomeText", ""), ("PossibleGuestsText", "")]
    page4.add(plate)
    y = INFO_Y + 2
    for name, value in stats:
        page4.add(label(name, value, INFO_X + 8, y, 280, 24, TEXT if name == "LevelNumberCaption" else SMALL, INK))
        y += 26
    page4.add(label("LevelNumberText", "", INFO_X + 90, INFO_Y + 2, 120, 24, TEXT, DARK_GREEN))
    return page4


def group_page():
    page5 = page("Tab5")
    # Wide enough for the longest line it shows, why no list opens at a place
    # out of reach in Russian, short of the information panel.
    page5.add(hint_text(x=24, y=6, w=624, value="%Hint_BuildingPlace%"))
    for i, group_name in enumerate(hudart.GROUPS):
        node = control("GLockButton", f"{group_name}Button", f"Game_Group{group_name}", 0, 0, 132, 124,
                       f"%Group_{group_name}%")
        page5.add(at(node, 24 + i * 150, 40, 2))
    page5.add(*info_panel(goals=True))
    return page5


def station_page():
    page6 = page("Tab6")
    # The station's lines are long ("One trade and the train leaves..."): in
    # the small letters they end before the information panel.
    page6.add(container("ButtonsNode", 0, 0, 10, 10, 1), hint_text(x=96, y=8, w=540, fnt=SMALL))
    page6.add(picture("RailRoadTab", G + "Train.png", 24, 0, 1))
    bar = Node("ControlNode", "RailRoadProgressBar", "GProgressBarWithSignNode")
    at(bar, 96, 96, 1).prop("vector3d", "Bounds", vec(460, 20)).prop("int", "KnobType", 1)
    bar.prop("float", "MinValue", 0).prop("float", "MaxValue", 1).prop("float", "Value", 0)
    bar.add(at(nine_grid("SlidingArea", G + "BarGroove.png", 0, 0, 460, 20, 9), 0, 0, 0))
    bar.add(at(nine_grid("Knob", G + "BarFill.png", 0, 0, 460, 20, 9), 0, 0, 0.01))
    slide = Node("BaseNode", "SlidingSignArea").prop("vector3d", "Position", vec(0, -36)).prop(
        "vector3d", "Bounds", vec(460, 4))
    bar.add(slide, picture("Sign", G + "Train.png", 0, -42, 0.02))
    page6.add(bar)
    for name, x in [("BuyList", 96), ("SellList", 374)]:
        offers = control("ListNode", name, "StationList", 0, 0, 270, 120)
        page6.add(at(offers.prop("int", "Orientation", 1), x, 40, 1))
    # Where a side has no offers, why stands in their place.
    page6.add(label("CantBuyText", "", 96, 40, 270, 120, SMALL, LIGHT, wrap=True),
              label("CantSellText", "%GamePlay_RailRoadCantSell%", 374, 40, 270, 120, SMALL, LIGHT, wrap=True))
    destroy = control("ButtonNode", "DestroyButton", "Game_DestroyButton", 0, 0, 96, 96, "%Btn_Destroy%")
    page6.add(at(destroy, 0, 40, 2), *info_panel())
    return page6


INCOME_GREEN = "ffb8e6a0"


def counter(icon_name, text_name, x, y, w):
    """A figure of the bar beside its icon; the play screen draws a figure
    wider than its `w` smaller."""
    return [picture(icon_name + "Icon", G + f"Icons/{icon_name}Small.png", x, y, 0.5),
            label(text_name, "0", x + 28, y, w, 24, TEXT, LIGHT, z=0.5)]


def upper_panel():
    panel = container("UpperPanel", 0, 0, W, TOP_H, 2)
    panel.add(frame("Bar", "WoodBar.png", 0, 0, W, TOP_H, 8, 0))

    money = container("MoneyNode", 6, 3, 204, 50, 0.2)
    money.add(frame("Slot", "Slot.png", 0, 0, 204, 50, 10, 0))
    money.add(picture("Coin", G + "Icons/Money.png", 6, 6, 0.2))
    counter_text = Node("TextNode", "MoneyText", "GCounterTextNode")
    at(counter_text, 44, 0, 0.3).prop("vector3d", "Bounds", vec(156, 30)).prop("color", "TintColor", GOLDEN)
    counter_text.prop("int", "TextHAlign", 1).prop("int", "TextVAlign", 2).prop("font", "Font", CAPTION)
    counter_text.prop("int", "ValueDisplayMode", 0).prop("int", "CountingTime", 600)
    counter_text.prop("int", "StartValue", 0).prop("int", "EndValue", 0).prop("stringw", "Text", "0")
    money.add(counter_text)
    income_icon = picture("IncomeIcon", G + "Icons/IncomeSmall.png", 44, 27, 0.2, (18, 18))
    income_line = label("IncomeText", "", 66, 27, 130, 18, SMALL, INCOME_GREEN, z=0.3)
    # The day's income line gives way to the income as it comes in.
    for node, colour in ((income_icon, "ffffffff"), (income_line, INCOME_GREEN)):
        clear = "00" + colour[2:]
        node.state("MoneyBurst", keyframes("color", "TintColor", [(0, colour), (150, clear), (1500, clear),
                                                                 (1800, colour)]))
    money.add(income_icon, income_line)
    day = Node("ControlNode", "ProgressBar", "ProgressBarNode")
    at(day, 8, 44, 0.3).prop("vector3d", "Bounds", vec(188, 4)).prop("int", "KnobType", 1)
    day.prop("float", "MinValue", 0).prop("float", "MaxValue", 1).prop("float", "Value", 0)
    day.add(at(nine_grid("SlidingArea", G + "BarGroove.png", 0, 0, 188, 4, 2), 0, 0, 0))
    day.add(at(nine_grid("Knob", G + "BarGold.png", 0, 0, 188, 4, 2), 0, 0, 0.01))
    money.add(day)
    bank = container("BankCount", 0, 0, 10, 10, 0).prop("bool", "Visible", "false")
    bank.add(label("MoneyText", "", 0, 0, 10, 10, SMALL, INK))
    money.add(bank)
    # The income as it comes in ("+ $2,500"): in the slot, over the line of
    # the day's income, it rises a little towards the money and fades.
    burst = container("MoneyBurstController", 44, 26, 156, 24, 5).prop("color", "TintColor", CLEAR)
    burst.state("MoneyBurst", keyframes("color", "TintColor", [(0, CLEAR), (200, SHOWN), (1400, SHOWN), (1800, CLEAR)])
                + "\n" + keyframes("vector3d", "Position", [(0, vec(44, 26, 5)), (1800, vec(44, 20, 5))]))
    table = container("IncomeTable", 0, 0, 156, 24, 0)
    clipper = container("Clipper", 0, 0, 156, 24, 0)
    clipper.add(label("IncomeText", "", 0, 0, 156, 24, TEXT, "ff9cf07c", z=0))
    table.add(clipper)
    burst.add(table)
    money.add(burst)
    money.state("MoneyBurst", set_states("MoneyBurst", "MoneyBurstController;IncomeIcon;IncomeText"))
    panel.add(money)

    time = container("TimeNode", 216, 3, 252, 50, 0.2)
    time.add(frame("Slot", "Slot.png", 0, 0, 252, 50, 10, 0), picture("Clock", G + "Icons/Clock.png", 6, 9, 0.2))
    clock = Node("ControlNode", "TimeProgressBar", "GProgressBarWithCheckpointsNode")
    at(clock, 44, 26, 0.2).prop("vector3d", "Bounds", vec(196, 16)).prop("int", "KnobType", 1)
    clock.prop("float", "MinValue", 0).prop("float", "MaxValue", 1).prop("float", "Value", 0)
    clock.add(at(nine_grid("SlidingArea", G + "BarGroove.png", 0, 0, 196, 16, 8), 0, 0, 0))
    clock.add(at(nine_grid("Knob", G + "BarFill.png", 0, 0, 196, 16, 8), 0, 0, 0.01))
    mark = Node("BaseNode", "Checkpoint").prop("vector3d", "Position", vec(0, -20, 0)).prop("bool", "Visible", "false")
    flag = picture("Flag", G + "FlagGrey.png", -4, 0, 0.02)
    flag.state("PassedOk", set_props(("atlasTexture", "AtlasTexture", G + "FlagGreen.png")))
    flag.state("PassedFail", set_props(("atlasTexture", "AtlasTexture", G + "FlagRed.png")))
    flag.state("Flashed", keyframes("color", "TintColor", [(0, SHOWN), (250, "60ffffff"), (500, SHOWN)], loop_to=0))
    mark.add(flag)
    for state in ["PassedOk", "PassedFail", "Flashed"]:
        mark.state(state, set_states(state, "Flag"))
    clock.add(mark)
    time.add(clock)
    panel.add(time)

    # The objectives of the running stage stand on a plate within the bar,
    # clear of the railway under it: the stage and the chest on the left,
    # the goals beside them.
    goals = container("GoalsNode", 486, 0, 314, TOP_H, 0.4)
    task = container("chekpointTask", 0, 4, 82, 20, 0)
    task.add(label("Label", "%GamePlay_Stage%", 0, 0, 56, 20, SMALL, DARK_GREEN),
             label("TextNode", "1", 58, 0, 24, 20, SMALL, DARK_GREEN))
    goals.add(task)
    for i in range(5):
        row = container(f"Row{i + 1}", PANEL_GOALS_X, 5 + i * PANEL_GOAL_PITCH, PANEL_GOAL_W, 20, 0)
        # The goals only tell: the pointer passes through them.
        check = control("CheckBoxNode", "Check", "GoalCheckPlate", 0, 0, PANEL_GOAL_W, 20).prop(
            "bool", "CanBeHit", "false")
        row.add(at(check, 0, 0, 0))
        goals.add(row)
    # Over the boxes of a list too long for the plate: how many are done.
    goals.add(label("GoalsSummary", "", PANEL_GOALS_X, 7, PANEL_GOAL_W, 20, NOTE, INK, z=0).prop(
        "bool", "Visible", "false"))
    goals.state("Appear", keyframes("color", "TintColor", [(0, CLEAR), (400, SHOWN)]))
    chest = container("GoalsBg", 510, 23, 38, 28, 0.4)
    chest.add(at(control("ButtonNode", "Sunduk", "Game_Chest", 0, 0, 38, 28), 0, 0, 0))
    panel.add(goals, chest)

    # Each figure ends before the icon or the button right of it.
    for icon_name, text_name, x, y, w in [("Materials", "MaterialsAmountText", 806, 4, 44),
                                          ("Gold", "GoldAmountText", 880, 4, 36),
                                          ("Guests", "GuestsText", 806, 29, 44),
                                          ("Happiness", "HappinesText", 880, 29, 36)]:
        panel.add(*counter(icon_name, text_name, x, y, w))
    panel.add(at(control("ButtonNode", "GoalsButton", "Game_GoalsButton", 0, 0, 38, 38), 946, 9, 0.5),
              at(control("ButtonNode", "MenuButton", "Game_MenuButton", 0, 0, 38, 38), 984, 9, 0.5))
    return panel


def quest_character():
    quest = container("QuestCharacter", 8, 64, 470, 116, 40).prop("color", "TintColor", CLEAR)
    quest.state("Appear", keyframes("color", "TintColor", [(0, CLEAR), (300, SHOWN)]) + "\n" +
                keyframes("vector3d", "Position", [(0, vec(-40, 64, 40)), (300, vec(8, 64, 40))]))
    quest.state("Disappear", keyframes("color", "TintColor", [(0, SHOWN), (300, CLEAR)]))
    quest.state("Hide", tint(CLEAR))
    face = picture("Look", G + "Speakers/Boulder1.png", 0, 0, 0)
    for record in config.BUILDINGS:
        if record["Type"] == "OnRoad":
            face.state(record["Name"], set_props(("atlasTexture", "AtlasTexture",
                                                  G + f"Speakers/{record['Name']}.png")))
    quest.add(face, picture("Bubble", G + "Bubble.png", 100, 8, 0),
              label("Text", "", 124, 14, 330, 88, SMALL, INK, wrap=True, z=0.5))
    return quest


def game_play_scene():
    root = scene_root("GamePlayScene", "GGamePlayScene", uses=(COMMON, GAME_MENU))
    scene = input_group("Scene")
    # The level stays in sight under the screens pushed over it.
    scene.state("NavTo", fade(HIDDEN, SHOWN))
    scene.state("NavToFirst", fade(HIDDEN, SHOWN))
    scene.state("NavBackTo", tint(SHOWN) + "\n" + keyframes("color", "TintColor", [(0, SHOWN), (300, SHOWN)]))
    scene.state("NavFrom", keyframes("color", "TintColor", [(0, SHOWN), (300, SHOWN)]))
    scene.state("NavBackFrom", fade(SHOWN, HIDDEN))
    scene.state("NoTransTo", keyframes("color", "TintColor", [(0, SHOWN), (20, SHOWN)]))
    menu = container("GameMenu", 0, 0, W, H, 0)
    # The stage plate in the bar holds a few short goals, a line each
    # ("BgGoalsSmall"), or how many of more or longer ones are done
    # ("BgGoalsBig"); nothing of the goals hangs over the town.
    upper_bg = frame("UpperPanelBg", "Parchment.png", STAGE_X, 0, STAGE_W, TOP_H, 14, 2.1)
    for state in ("BgGoalsSmall", "BgGoalsBig"):
        upper_bg.state(state, set_props(("vector3d", "Bounds", vec(STAGE_W, TOP_H))))
    upper_bg.add(Node("BaseNode", "UpperGoalsPanelBg").prop("vector3d", "Position", vec(0, 0)).prop(
        "vector3d", "Bounds", vec(STAGE_W, TOP_H)))
    actions_bg = frame("ActionsBg", "WoodBar.png", 0, BOTTOM_Y - 4, W, BOTTOM_H + 4, 8, 0)
    tabs = Node("TabSceneNode", "ActionsTabScene")
    at(tabs, 0, BOTTOM_Y, 1).prop("vector3d", "Bounds", vec(W, BOTTOM_H)).prop("int", "TabsCount", 6)
    tabs.prop("int", "ActiveTabIndex", 3)
    tabs.add(build_page(), resources_page(), building_page(), goals_page(), group_page(), station_page())
    hint_node = container("HintNode", 0, 0, W, H, 30)
    game_hint = Node("ControlNode", "GameHint", "GHintNode")
    at(game_hint, 0, 0, 0).prop("vector3d", "Bounds", vec(W, H)).prop("string", "TemplateName", "Game_Hint")
    game_hint.prop("color", "TintColor", CLEAR).prop("bool", "CanBeHit", "false")
    game_hint.state("Appear", keyframes("color", "TintColor", [(0, CLEAR), (150, SHOWN)]))
    game_hint.state("Disappear", keyframes("color", "TintColor", [(0, SHOWN), (150, CLEAR)]))
    hint_node.add(game_hint)
    menu.add(upper_bg, actions_bg, upper_panel(), tabs, hint_node, quest_character())
    squash(menu)
    at(menu, 0, 0, HUD_Z)
    scene.add(menu)
    root.add(scene)
    return root


# ---------------------------------------------------------------------------
# The screens pushed over a level

def shade():
    node = Node("GRectangleNode", "Shade").prop("vector3d", "Position", vec(-2, -2)).prop(
        "vector3d", "Bounds", vec(W + 4, H + 4))
    return node.prop("color", "FillColor", "a0101418").prop("color", "BorderColor", "00000000")


def level_objectives_scene():
    root = scene_root("LevelObjectivesScene", "GLevelObjectivesScene", uses=(COMMON, OBJ_MENU))
    root.prop("vector3d", "Position", vec(0, 0, 40))
    root.add(shade())
    w, h = 640, 500
    scene = input_group("Scene", (W - w) // 2, 140, w, h, 1)
    scene.add(nine_grid("Frame", C + "Window.png", 0, 0, w, h, 20))
    scene.add(picture("Guide", O + "Guide.png", -96, 120, 3))
    scene.add(picture("Ribbon", O + "Ribbon.png", (w - 460) // 2, -26, 1))
    scene.add(label("LevelText", "", (w - 400) // 2, -22, 400, 46, CAPTION, LIGHT, halign=2, z=2))
    scene.add(label("GoalsCaption", "%Objectives_Title%", 120, 48, 480, 34, CAPTION, DARK_GREEN, halign=1))
    scene.add(label("GoalsText", "", 120, 88, 480, 160, TEXT, INK, halign=1, valign=1, wrap=True))
    scene.add(picture("StagesIcon", O + "Stages.png", 120, 262, 1))
    scene.add(label("EtapsText", "%Objectives_Stages%", 196, 278, 300, 30, TEXT, INK))
    scene.add(label("EtapsTextDigits", "", 500, 278, 100, 30, CAPTION, DARK_GREEN, halign=3))
    scene.add(picture("RankIcon", O + "Medal.png", 120, 340, 1))
    scene.add(label("RangText", "%Objectives_Rank%", 196, 342, 300, 30, TEXT, INK))
    scene.add(label("RangTextDigits", "", 196, 372, 400, 26, SMALL, INK))
    scene.add(at(button("OkButton", "%OkBtn%", 0, 0, 200, 56), (w - 200) // 2, h - 76, 2))
    root.add(scene)
    return root


def in_game_menu_scene():
    root = scene_root("InGameMenuScene", "GInGameMenuScene", uses=(COMMON, OBJ_MENU))
    root.prop("vector3d", "Position", vec(0, 0, 40))
    root.add(shade())
    w, h = 420, 520
    scene = input_group("Scene", (W - w) // 2, 140, w, h, 1)
    scene.add(nine_grid("Frame", C + "Window.png", 0, 0, w, h, 20))
    scene.add(picture("Ribbon", O + "Ribbon.png", (w - 460) // 2, -26, 1))
    scene.add(label("TitleText", "%InGameMenu_Title%", (w - 400) // 2, -22, 400, 46, CAPTION, LIGHT, halign=2, z=2))
    for i, (name, key) in enumerate([("ResumeButton", "InGameMenu_Resume"), ("RestartButton", "InGameMenu_Restart"),
                                     ("OptionsButton", "InGameMenu_Options"),
                                     ("ReturnToMapButton", "InGameMenu_Map"),
                                     ("MainMenuButton", "InGameMenu_MainMenu"),
                                     ("ExitGameButton", "InGameMenu_Quit")]):
        scene.add(at(button(name, f"%{key}%", 0, 0, 300, 56), (w - 300) // 2, 52 + i * 72, 2))
    root.add(scene)
    return root


SCENES = {
    "GamePlayScene.mscn": game_play_scene,
    "LevelObjectivesScene.mscn": level_objectives_scene,
    "InGameMenuScene.mscn": in_game_menu_scene,
}
