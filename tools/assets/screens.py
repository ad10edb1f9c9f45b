"""The front end's screens (logos, menus, the player's list, options,
credits, the map, the town hall and the level's result) and `SCENES`, every
scene file under assets/scenes by name with what builds it: these, the play
screen's from hudscenes.py and the template collection from templates.py.
"""

import hudscenes
import templates
import wideart
from scenes import (CAPTION, CLEAR_TINT, COMMON, H, HIDDEN, HQP, HQ_ATLAS, IMG, MAINMENU, MAP, MAPMENU, SHOWN,
                    SLIDE_MS, SMALL, TEXT, W, Node, at, back_button, button, control, fade, group, hold, input_group,
                    keyframes, nine_grid, scene_root, screen_transitions, set_props, set_states, sprite, text,
                    tint, vec)


def logos_scene():
    root = scene_root("LogosScene", "GLogosScene", uses=())
    scene = group("Scene")
    for slot in ["Logo1", "Logo2"]:
        node = group(slot)
        # A rectangle fills from its second row and column: a little larger
        # than the screen, so its first row and column are coloured too, and
        # as wide as a wide window.
        bg = Node("GRectangleNode", "Bg").prop("vector3d", "Position", vec(-2 - wideart.MARGIN, -2))
        bg.prop("vector3d", "Bounds", vec(W + 4 + 2 * wideart.MARGIN, H + 4))
        bg.prop("color", "FillColor", "ffffffff").prop("color", "BorderColor", "00000000")
        bg.prop("color", "TintColor", "00ffffff")
        node.add(bg, Node("SpriteNode", "Logo").prop("vector3d", "Position", vec(0, 0, 1)))
        scene.add(node)
    # The outgoing picture fades out; the incoming one fades in (from black the first time).
    # Before the screen's class takes over, the first slot already shows the first logo.
    first = scene.children[1]
    first.children[0].props[-1] = ("color", "TintColor", "ff141c24")
    first.children[1].props[-1] = ("vector3d", "Position", vec(256, 224, 1))
    first.children[1].prop("atlasTexture", "AtlasTexture", "../logos/Publisher.png")
    # The incoming slot stands in front. The outgoing picture fades for the
    # whole second the last one is given, so the title card dims right into
    # the loading screen instead of leaving the screen black.
    scene.children[1].props = [p for p in scene.children[1].props if p[1] != "Position"]
    at(scene.children[1], 0, 0, 2)
    scene.children[0].state("Swap", fade(SHOWN, HIDDEN, 1000))
    scene.children[1].state("Swap", fade(HIDDEN, SHOWN, 600))
    scene.children[1].state("Swap0", fade("ff000000", SHOWN, 800))
    root.add(scene)
    return root


def intro_scene():
    root = scene_root("IntroScene", "GIntroScene")
    scene = group("Scene")
    # As wide as the menu's backdrop: no black margins in a wide window.
    scene.add(sprite("Bg", "Loading/Loading.png", -wideart.MARGIN))
    scene.add(nine_grid("ProgressBg", IMG + "common/ProgressBg.png", 262, 680, 500, 24, 10).prop("vector3d", "Position", "262;680;1"))
    scene.add(nine_grid("Progress", IMG + "common/ProgressFill.png", 262, 680, 0, 24, 10).prop("vector3d", "Position", "262;680;2"))
    scene.add(text("LoadingText", "%Loading%", 262, 636, 500, 40, TEXT, "fff6ecd4").prop("vector3d", "Position", "262;636;1"))
    root.add(scene)
    return root


DIMMED = "ff8c8c8c"
MENU_BACKDROP = "Bg;Title;People"


def main_menu_scene():
    root = scene_root("MainMenuScene", "GMainMenuScene", uses=(COMMON, MAINMENU))
    m = IMG + "mainmenu/"

    # The backdrop dims (rather than slides) while a side screen or the
    # credits panel is in front of it; every way back lights it again.
    bg_scene = input_group("BgScene")
    undim = set_states("Undim", MENU_BACKDROP)
    bg_scene.state("NavTo", undim + "\n" + fade(HIDDEN, SHOWN))
    bg_scene.state("NavToFirst", undim + "\n" + fade(HIDDEN, SHOWN))
    bg_scene.state("NavFrom", fade(SHOWN, HIDDEN))
    bg_scene.state("NavBackTo", undim + "\n" + fade(HIDDEN, SHOWN))
    bg_scene.state("NavBackFrom", fade(SHOWN, HIDDEN))
    bg_scene.state("NavFromSlide", set_states("Dim", MENU_BACKDROP) + "\n" + hold(SLIDE_MS))
    bg_scene.state("NavBackToSlide", set_props(("color", "TintColor", SHOWN)) + "\n" + undim + "\n" + hold(SLIDE_MS))
    bg_scene.state("NoTransTo", set_props(("color", "TintColor", SHOWN)) + "\n" + undim + "\n" + hold(20))
    # The backdrop reaches beyond the design width, for a wide window.
    backdrop = [sprite("Bg", IMG + "backgrounds/Menu.png", -wideart.MARGIN), sprite("Title", m + "Title.png", 40, 24, 1),
                input_group("People")]
    for piece in backdrop:
        piece.state("Dim", fade(SHOWN, DIMMED, SLIDE_MS))
        piece.state("Undim", keyframes("color", "TintColor", [(0, SHOWN), (20, SHOWN)]))
        bg_scene.add(piece)

    # The character waves when the cursor comes to her, once per visit.
    gertruda = input_group("Gertruda", 760, 400, 180, 300, 2).prop("bool", "CanBeHit", "true")
    gertruda.default_state = "GertrudaIdle"
    gertruda.state("GertrudaIdle", hold(20))
    gertruda.state("GertrudaHover", set_states("Wave", "Image") + "\n" + hold(900))
    image = sprite("Image", m + "Character.png")
    image.state("Wave", set_props(("atlasTexture", "AtlasTexture", m + "CharacterWave.png")) + "\n" +
                keyframes("vector3d", "Scale", [(0, "1;1;1"), (150, "1.04;1.04;1"), (300, "1;1;1"), (900, "1;1;1")]) +
                "\n<EndAnimator Type=\"SetProps\"><atlasTexture Name=\"AtlasTexture\" Value=\"" + m +
                "Character.png\" /></EndAnimator>")
    gertruda.add(image)
    backdrop[2].add(gertruda)

    # The credits panel, hidden until opened; its Appear rolls the credits,
    # and their end (all of ClipNode's children through "Scrolling") closes it.
    active = input_group("ActiveBg", 212, 120, 600, 540)
    active.prop("color", "TintColor", HIDDEN)
    active.state("Appear", set_states("Roll", "ClipNode") + "\n" + fade(HIDDEN, SHOWN))
    active.state("Disappear", fade(SHOWN, HIDDEN))
    active.add(nine_grid("Frame", IMG + "common/Window.png", 0, 0, 600, 540, 20).prop("vector3d", "Position", "0;0;3"))
    clip = group("ClipNode", 30, 30, 540, 420).prop("bool", "ChildrenClipped", "true")
    clip.prop("vector3d", "Position", "30;30;4")
    clip.state("Roll", '<StartAnimator Type="SetStates"><State Name="Scrolling" /></StartAnimator>')
    roll = text("Roll", "%Credits_Text%", 0, 420, 540, 900, TEXT, "ff262220", valign=1, wrap=True)
    roll.state("Scrolling", keyframes("vector3d", "Position", [(0, "0;420;0"), (24000, "0;-900;0")]))
    clip.add(roll)
    active.add(clip)
    # A plain button with the back button's look: it closes the panel, the
    # menu stays.
    active.add(control("ButtonNode", "BackButton", "BackButton", 272, 464, 56, 56).prop(
        "vector3d", "Position", "272;464;4"))
    bg_scene.add(active)
    root.add(bg_scene)

    buttons = input_group("Buttons", 60, 190, 320, 520, 1)
    screen_transitions(buttons, 60, 190, 1)
    for i, (name, key) in enumerate([("NewGameButton", "MainMenu_NewGame"),
                                     ("ChangePlayerButton", "MainMenu_ChangePlayer"),
                                     ("OptionsButton", "MainMenu_Options"), ("CreditsButton", "MainMenu_Credits"),
                                     ("AchievementsButton", "MainMenu_Achievements"),
                                     ("QuitButton", "MainMenu_Quit")]):
        buttons.add(button(name, f"%{key}%", 0, i * 72))
    # The butterfly takes off when the cursor comes near, beating its wings.
    fly = input_group("Butterfly", 300, 12, 48, 40, 2).prop("bool", "CanBeHit", "true")
    fly.default_state = "Resting"
    fly.state("Resting", hold(20))
    fly.state("Flying", set_states("Beat1", "Image") + "\n" + keyframes(
        "vector3d", "Position", [(0, "300;12;2"), (400, "330;-30;2"), (800, "360;10;2"), (1200, "300;12;2")]))
    wings = sprite("Image", m + "ButterflyOpen.png")
    beats = 6
    for i in range(1, beats + 1):
        picture = "ButterflyClosed.png" if i % 2 else "ButterflyOpen.png"
        wings.state(f"Beat{i}", set_props(("atlasTexture", "AtlasTexture", m + picture)) + "\n" + hold(200),
                    next_state=f"Beat{i + 1}" if i < beats else None)
    fly.add(wings)
    buttons.add(fly)
    root.add(buttons)

    bubble = group("Scene_bubl", 420, 170, 420, 150).prop("vector3d", "Position", vec(420, 170, 1))
    screen_transitions(bubble, 420, 170, 1)
    bubble.add(sprite("Bubble", m + "Bubble.png", 0, 0, 1))
    bubble.add(text("WelcomeText", "", 24, 14, 372, 92, TEXT, "ff262220", wrap=True).prop("vector3d", "Position",
                                                                                        "24;14;2"))
    root.add(bubble)
    return root


def panel_scene(name, override, title_key, w=640, h=560):
    """A side screen: a framed window in the middle with its title."""
    root = scene_root(name, override)
    x, y = (W - w) // 2, (H - h) // 2
    scene = group("Scene", x, y, w, h)
    scene.add(nine_grid("Frame", IMG + "common/Window.png", 0, 0, w, h, 20))
    scene.add(text("TitleText", f"%{title_key}%", 24, 20, w - 48, 52, CAPTION, "ff183a28").prop(
        "vector3d", "Position", "24;20;1"))
    root.add(scene)
    return root, scene




def select_player_scene():
    root, scene = panel_scene("SelectPlayerScene", "GSelectPlayerScene", "SelectPlayer_Title")
    scene.add(at(control("ListNode", "PlayersList", "List", 40, 90, 360, 320), 40, 90))
    picture = at(Node("SpriteNode", "PlayerPicture"), 452, 130)
    for i in range(6):
        picture.state(f"Pic{i + 1}", set_props(("color", "TintColor", SHOWN),
                                              ("atlasTexture", "AtlasTexture", f"{IMG}common/Portrait{i + 1}.png")))
    picture.state("Hide", set_props(("color", "TintColor", HIDDEN)))
    scene.add(picture)
    scene.add(at(button("NewPlayerButton", "%SelectPlayer_New%", 0, 0, 180, 48, "SmallButton"), 40, 430))
    scene.add(at(button("DeletePlayerButton", "%SelectPlayer_Delete%", 0, 0, 180, 48, "SmallButton"), 230, 430))
    scene.add(at(button("OkButton", "%OkBtn%", 0, 0, 180, 48, "SmallButton"), 420, 430))
    return root


def select_player_name_scene():
    root, scene = panel_scene("SelectPlayerInputNameScene", "GSelectPlayerInputNameScene", "NewPlayer_Title")
    scene.add(at(text("NameLabel", "%NewPlayer_Name%", 0, 0, 560, 32, SMALL, "ff262220", halign=1), 40, 78))
    edit = at(control("EditNode", "NameEdit", "EditField", 0, 0, 560, 48), 40, 112)
    # Letters, digits and spaces: Enter confirms the name instead of breaking the line.
    edit.prop("int", "MaxTextLength", 16).prop("string", "InputMask", "A0S")
    scene.add(edit)
    # Beside the label, over the field's right end, while the name is as long
    # as the field takes: a letter more is turned away, and the note gives a
    # shake.
    full = text("NameFullText", "%NewPlayer_NameFull%", 40, 78, 400, 32, SMALL, "ffa8321e", halign=3)
    full.prop("bool", "Visible", "false")
    full.state("Refused", keyframes("vector3d", "Position", [(0, vec(40, 78)), (50, vec(46, 78)), (110, vec(34, 78)),
                                                             (170, vec(44, 78)), (230, vec(38, 78)),
                                                             (280, vec(40, 78))]))
    scene.add(full)
    tabs = at(Node("ControlNode", "TabScene", "TabSceneNode"), 40, 176)
    tabs.prop("vector3d", "Bounds", vec(560, 300)).prop("int", "TabsCount", 2).prop("int", "ActiveTabIndex", 1)
    # The chosen page's tab button gives way to the page's own chosen tab.
    tabs.prop("bool", "HideTabButtonOnSelect", "true")
    # The keyboard stays with the name: the pages' tabs and the pictures are
    # for the mouse, and a picture the pointer rests on or passes over (a
    # check box takes the focus with the hover) would take the typed letters.
    for t in (1, 2):
        tab = button(f"Tab{t}Button", f"%NewPlayer_Tab{t}%", 0, 0, 150, 44, "TabButton")
        tab.prop("bool", "WantFocus", "false")
        tabs.add(at(tab, (t - 1) * 160, 0))
        page = group(f"Tab{t}", 0, 56, 560, 240)
        page.state("Default", fade(HIDDEN, SHOWN, 150))
        chosen = nine_grid("ChosenTab", IMG + "common/TabActive.png", (t - 1) * 160, -56, 150, 44, 14)
        chosen.prop("bool", "CanBeHit", "false")
        chosen.add(text("Text", f"%NewPlayer_Tab{t}%", 8, 0, 134, 44, TEXT, "ff262220", z=1))
        page.add(chosen)
        holder = group("ManButtons" if t == 1 else "WomanButtons", 0, 0, 560, 240)
        for i in range(3):
            index = (t - 1) * 3 + i
            box = at(Node("ControlNode", f"Picture{index + 1}", "CheckBoxNode"), 40 + i * 170, 20)
            box.prop("vector3d", "Bounds", vec(104, 104)).prop("bool", "WantFocus", "false")
            # The portrait is where the box is clicked.
            box.add(at(sprite("Image", f"{IMG}common/Portrait{index + 1}.png").prop("bool", "CanBeHit", "true"),
                       4, 4, 0))
            ring = at(Node("SpriteNode", "Ring"), 0, 0, 1)
            ring.prop("color", "TintColor", HIDDEN).prop("atlasTexture", "AtlasTexture", IMG + "common/PortraitRing.png")
            box.add(ring)
            # The screen applies a picture's state to the picture's parts:
            # the ring shows the choice.
            ring.state("Disabled", set_props(("color", "TintColor", HIDDEN)))
            ring.state("SetDisabled", fade(SHOWN, HIDDEN, 200))
            ring.state("Active", set_props(("color", "TintColor", SHOWN)))
            ring.state("SetActive", fade(HIDDEN, SHOWN, 200))
            holder.add(box)
        page.add(holder)
        tabs.add(page)
    scene.add(tabs)
    scene.add(at(button("CancelButton", "%Cancel%", 0, 0, 180, 48, "SmallButton"), 40, 490))
    scene.add(at(button("OkButton", "%OkBtn%", 0, 0, 180, 48, "SmallButton"), 420, 490))
    return root


def options_scene():
    root, scene = panel_scene("OptionsScene", "GOptionsScene", "Options_Title", 720, 600)
    rows = [("SoundSlider", "Options_Sound"), ("MusicSlider", "Options_Music")]
    y = 90
    for name, key in rows:
        scene.add(at(text(name + "Label", f"%{key}%", 0, 0, 240, 40, TEXT, "ff262220", halign=1), 40, y))
        slider = at(control("SliderNode", name, "Slider", 0, 0, 380, 32), 300, y + 4)
        slider.prop("float", "MinValue", 0).prop("float", "MaxValue", 100).prop("float", "Value", 40)
        slider.prop("float", "DeltaValue", 10)
        scene.add(slider)
        y += 56
    switches = [("MuteSoundButton", "Options_SoundOn"), ("MuteMusicButton", "Options_MusicOn"),
                ("FullscreenButton", "Options_Fullscreen"), ("CursorButton", "Options_Cursor"),
                ("TutorialButton", "Options_Tutorial"), ("AutoWideButton", "Options_Wide")]
    for i, (name, key) in enumerate(switches):
        col, row = i % 2, i // 2
        x = 40 + col * 340
        yy = y + 8 + row * 64
        scene.add(at(text(name + "Label", f"%{key}%", 0, 0, 190, 44, SMALL, "ff262220", halign=1), x, yy))
        scene.add(at(button(name, "%Options_On%", 0, 0, 120, 44, "Options_OnOffButtonGreen"), x + 196, yy))
    # The screen picks its own way back (slides over the main menu).
    scene.add(at(control("ButtonNode", "BackButton", "BackButton", 0, 0, 56, 56), 40, 520))
    return root


def quit_scene():
    root = scene_root("QuitConfirmationScene", "GQuitConfirmationScene")
    # A little larger than the wide screen, so no edge is left unshaded: the
    # menu under it runs on past both sides of the design screen.
    margin = wideart.MARGIN + 2
    shade = Node("GRectangleNode", "Shade").prop("vector3d", "Position", vec(-margin, -2)).prop(
        "vector3d", "Bounds", vec(W + 2 * margin, H + 4))
    shade.prop("color", "FillColor", "a0101418").prop("color", "BorderColor", "00000000")
    root.add(shade)
    scene = Node("SceneNode", "Scene")
    at(scene, 262, 244).prop("vector3d", "Bounds", vec(500, 280))
    scene.add(nine_grid("Frame", IMG + "common/Window.png", 0, 0, 500, 280, 20))
    scene.add(at(text("InfoText", "%QuitConfirmation%", 0, 0, 440, 140, CAPTION, "ff183a28", wrap=True), 30, 30))
    scene.add(at(button("YesButton", "%Yes%", 0, 0, 180, 48, "SmallButton"), 50, 200))
    scene.add(at(button("NoButton", "%No%", 0, 0, 180, 48, "SmallButton"), 270, 200))
    root.add(scene)
    return root


def credits_scene():
    root = scene_root("CreditsScene", "GCreditsScene")
    scene = group("Scene")
    scene.add(sprite("Bg", IMG + "backgrounds/Menu.png", -wideart.MARGIN))
    window = group("Window", 192, 60, 640, 640)
    window.add(nine_grid("Frame", IMG + "common/Window.png", 0, 0, 640, 640, 20).prop("vector3d", "Position", "0;0;1"))
    window.add(text("TitleText", "%Credits_Title%", 24, 20, 592, 52, CAPTION, "ff183a28").prop(
        "vector3d", "Position", "24;20;2"))
    clip = group("Clip", 40, 84, 560, 480).prop("bool", "ChildrenClipped", "true").prop("vector3d", "Position", "40;84;2")
    # The roll starts near the top, so the screen opens on the first names;
    # once it has gone up and out it comes in again from below, at the same pace.
    roll = text("Roll", "%Credits_Text%", 0, 40, 560, 900, TEXT, "ff262220", valign=1, wrap=True)
    roll.state("Scrolling", keyframes("vector3d", "Position", [(0, "0;40;0"), (28000, "0;-900;0"),
                                                               (28010, "0;480;0"), (41200, "0;40;0")], loop_to=0))
    clip.add(roll)
    window.add(clip)
    scene.add(window)
    scene.state("Scrolling", keyframes("vector3d", "Position", [(0, "0;0;0"), (20, "0;0;0")]))
    scene.add(at(back_button(), 40, 690, 3))
    root.add(scene)
    return root


def achievements_scene():
    root, scene = panel_scene("AchievementsScene", "", "Achievements_Title")
    root.override = None
    scene.add(at(text("Info", "%Achievements_None%", 0, 0, 560, 300, TEXT, "ff262220", wrap=True), 40, 100))
    scene.add(at(back_button(), 40, 480))
    return root


def stats_scene():
    root = Node("SceneNode", "GDebugStatsScene", "GDebugStatsScene")
    root.prop("vector3d", "Bounds", vec(W, H)).prop("vector3d", "Position", "0;0;-100")
    root.add(at(text("StatsText", "", 0, 0, 420, 80, SMALL, "fff0f0f0", halign=1, valign=1, wrap=True), 8, 8, 0))
    return root


# ---------------------------------------------------------------------------
# Between levels: the map, the town hall and the level's result

def map_scene():
    import screenart
    root = scene_root("MapNewScene", "GMapScene", uses=(COMMON, MAPMENU))
    scene = group("Scene")
    scene.add(sprite("Bg", IMG + "backgrounds/Map.png"))
    scene.add(at(text("TitleText", "%Map_Title%", 0, 0, 388, 52, CAPTION, "ff183a28"), 318, 30, 1))

    # The clouds over the settings not reached yet: they clear once the
    # first level of their setting opens.
    settings = group("BgSetting").prop("bool", "CanBeHit", "false")
    for setting in (1, 2, 3, 4):
        if setting == 4:
            overlay = sprite(f"Setting{setting}", MAP + "FogTop.png", 40, screenart.band_top(setting) + 1, 1)
        else:
            overlay = sprite(f"Setting{setting}", MAP + "Fog.png", 40,
                             screenart.band_top(setting) - screenart.FOG_FEATHER, 1)
        overlay.prop("bool", "CanBeHit", "false")
        overlay.state("Normal", tint(SHOWN))
        overlay.state("Passed", keyframes("color", "TintColor", [(0, SHOWN), (600, SHOWN), (2000, HIDDEN)]) +
                      '\n<EndAnimator Type="SetProps"><bool Name="Visible" Value="false" /></EndAnimator>')
        settings.add(overlay)
    scene.add(settings)

    buttons = input_group("LocationButtons", 0, 0, W, H, 2)
    for index, (x, y) in enumerate(screenart.map_positions()):
        location = Node("ControlNode", f"Location{index + 1}", "GMapLocationButton")
        location.prop("vector3d", "Position", vec(x - 26, y - 26)).prop("vector3d", "Bounds", vec(52, 52))
        # The marker is where the button is hit, but the button takes the
        # cursor and the clicks.
        marker = control("ControlNode", "LevelMarker", "MapMarker", 0, 0, 52, 52)
        marker.prop("bool", "Enabled", "false").prop("bool", "HoverTrack", "false")
        # A level just passed waves its marker once.
        marker.state("FirstPassed", keyframes("vector3d", "Position", [(0, "0;0;0"), (150, "0;-8;0"),
                                                                      (300, "0;0;0"), (450, "0;-4;0"),
                                                                      (600, "0;0;0")]))
        # The other states put the marker back where it rests, should a wave
        # still run (the developer's unlock key opens level after level).
        rest = set_props(("vector3d", "Position", "0;0;0")) + "\n" + hold(20)
        marker.state("Passed", rest)
        marker.state("Locked", rest)
        location.add(marker)
        buttons.add(location)
    scene.add(buttons)

    # The level's tag is kept whole inside the hint node: the map's picture
    # within its frame.
    hint = group("HintNode", 44, 116, 936, 520).prop("bool", "CanBeHit", "false")
    hint.state("Appear", hold(20))
    bubble = group("Hint1", 0, 0, 200, 56).prop("bool", "CanBeHit", "false")
    # Over the middle of the marker, whose corner the screen puts it at.
    bubble.add(at(nine_grid("Frame", IMG + "common/Window.png", -74, -72, 200, 56, 16), -74, -72, 0))
    bubble.add(at(text("LevelText", "", 0, 0, 180, 56, TEXT, "ff183a28"), -64, -72, 0.1))
    # The screen places the hint itself: its looks change only its colour.
    bubble.state("Appear", keyframes("color", "TintColor", [(0, CLEAR_TINT), (250, SHOWN)]))
    bubble.state("Disappear", keyframes("color", "TintColor", [(0, SHOWN), (250, CLEAR_TINT)]) +
                 '\n<EndAnimator Type="SetProps"><bool Name="Visible" Value="false" /></EndAnimator>')
    hint.add(bubble)
    scene.add(hint)

    scene.add(at(button("MenuButton", "%Map_Menu%", 0, 0), 60, 676, 2))
    hq = at(button("HQButton", "%Map_HQ%", 0, 0), 372, 676, 2)
    hq.state("Off", set_props(("bool", "Visible", "false")))
    hq.state("On", set_props(("bool", "Visible", "true")))
    scene.add(hq)
    # Before the town hall opens its place tells when it will.
    later = at(text("HQLaterText", "%Map_HQLater%", 0, 0, 332, 56, SMALL, "ff262220", halign=2, valign=2, wrap=True),
               346, 676, 2)
    later.state("Off", set_props(("bool", "Visible", "false")))
    later.state("On", set_props(("bool", "Visible", "true")))
    scene.add(later)
    scene.add(at(button("PlayButton", "%Map_Play%", 0, 0), 684, 676, 2))
    # Whether the town hall can be visited yet; the screen fades in
    # either way.
    scene.state("2_button", set_states("Off", "HQButton") + "\n" + set_states("On", "HQLaterText") + "\n" +
                fade(HIDDEN, SHOWN))
    scene.state("3_button", set_states("On", "HQButton") + "\n" + set_states("Off", "HQLaterText") + "\n" +
                fade(HIDDEN, SHOWN))
    root.add(scene)
    return root


def town_hall_scene():
    import screenart
    root = scene_root("HeadquartersScene", "GHeadquartersScene", uses=(COMMON, HQ_ATLAS))
    scene = group("Scene")
    # The square behind the parts takes the clicks that land on no part or
    # button: a tutorial's hint moves on at a click anywhere, and a tutorial
    # waiting for its turn starts at the next one.
    # It and its picture reach over the sides of a wide window.
    square = Node("ControlNode", "Square").prop("vector3d", "Position", vec(-wideart.MARGIN, 0))
    square.prop("vector3d", "Bounds", vec(W + 2 * wideart.MARGIN, H))
    scene.add(square.add(sprite("Bg", IMG + "backgrounds/HQ.png")))
    scene.add(at(text("TitleText", "%HQ_Title%", 0, 0, 300, 56, CAPTION, "ff183a28", halign=1), 704, 24, 1))
    scene.add(at(text("InfoText", "%HQ_Info%", 0, 0, 300, 110, SMALL, "ff262220", halign=1, valign=1, wrap=True),
                 704, 84, 1))
    label = group("RankLabel", 26, 26, 248, 118).prop("vector3d", "Position", vec(26, 26, 1))
    label.add(at(text("PointsLabel", "%HQ_Points%", 0, 0, 248, 40, TEXT, "ff262220"), 0, 8, 0))
    label.add(at(text("Points", "0", 0, 0, 248, 60, CAPTION, "ff183a28"), 0, 50, 0))
    scene.add(label)

    upgrades = group("Upgrades").prop("bool", "CanBeHit", "false").prop("vector3d", "Position", vec(0, 0, 2))
    for name, (x, y, w, h) in screenart.HQ_PARTS.items():
        part = Node("BaseNode", name).prop("vector3d", "Position", vec(x, y, 0)).prop("vector3d", "Bounds", vec(w, h))
        glow = sprite("Glow", f"{HQP}{name}Glow.png", -20, -20, -0.1).prop("color", "TintColor", HIDDEN)
        image = sprite("Image", f"{HQP}{name}1.png").prop("color", "TintColor", HIDDEN)
        # Still to buy: a pale ghost of the part; under the cursor, the part
        # itself, nearly there.
        lit = "c0ffffff"
        first, second, ghost = f"{HQP}{name}1.png", f"{HQP}{name}2.png", f"{HQP}{name}Ghost.png"
        looks = {
            "up0": (ghost, SHOWN, False), "up0_CanBeBuy": (ghost, SHOWN, False),
            "up0_CanBeBuySelected": (first, lit, True), "up0_AlreadyBought": (first, SHOWN, False),
            "up1": (first, SHOWN, False), "up1_CanBeBuy": (first, SHOWN, False),
            "up1_CanBeBuySelected": (second, lit, True), "up1_AlreadyBought": (second, SHOWN, False),
            "up2": (second, SHOWN, False),
        }
        for state, (picture, colour, glowing) in looks.items():
            image.state(state, set_props(("atlasTexture", "AtlasTexture", picture), ("color", "TintColor", colour)))
            glow.state(state, tint(SHOWN if glowing else HIDDEN))
        for chain, picture, before in (("up0", first, SHOWN), ("up1", second, SHOWN)):
            # Bought: the new look grows in; still to buy: a short flash.
            image.state(chain + "_Buy", set_props(("atlasTexture", "AtlasTexture", picture)) + "\n" +
                        keyframes("color", "TintColor", [(0, "80ffffff"), (400, SHOWN)]))
            glow.state(chain + "_Buy", keyframes("color", "TintColor", [(0, SHOWN), (600, HIDDEN)]))
            glow.state(chain + "_Select", keyframes("color", "TintColor", [(0, HIDDEN), (300, SHOWN), (700, HIDDEN)]))
            image.state(chain + "_Select", set_props(("color", "TintColor", before)))
        hx, hy, hw, hh = screenart.HQ_HITS[name]
        hit = Node("BaseNode", "HitArea").prop("vector3d", "Position", vec(hx - x, hy - y, 0))
        part.add(glow, image, hit.prop("vector3d", "Bounds", vec(hw, hh)))
        upgrades.add(part)
    scene.add(upgrades)
    scene.add(at(back_button(), 40, 690, 3))
    root.add(scene)
    return root


def level_completed_scene():
    root = scene_root("LevelCompletedScene", "GLevelCompletedScene", uses=(COMMON, MAPMENU))
    root.prop("vector3d", "Position", vec(0, 0, 30))
    # The level stays in sight, darkened, behind the window.
    shade = Node("GRectangleNode", "Shade").prop("vector3d", "Position", vec(-2, -2)).prop(
        "vector3d", "Bounds", vec(W + 4, H + 4))
    shade.prop("color", "FillColor", "90101418").prop("color", "BorderColor", "00000000")
    root.add(shade)
    # A click on the window (anywhere but OK) hurries the replay on.
    scene = input_group("Scene", 192, 154, 640, 460, 1).prop("bool", "CanBeHit", "true")
    scene.props = [p for p in scene.props if not (p[1] == "CanBeHit" and p[2] == "false")]
    scene.add(nine_grid("Frame", IMG + "common/Window.png", 0, 0, 640, 460, 20))
    scene.add(at(text("TitleText", "", 0, 0, 592, 56, CAPTION, "ff183a28"), 24, 22, 1))
    scene.add(at(text("TimeLabel", "%LevelEnd_Stages%", 0, 0, 560, 30, SMALL, "ff262220", halign=1), 40, 92, 1))
    bar = Node("ControlNode", "TimeProgressBar", "GProgressBarWithCheckpointsNode")
    at(bar, 40, 140, 1).prop("vector3d", "Bounds", vec(560, 24)).prop("int", "KnobType", 1)
    bar.prop("float", "MinValue", 0).prop("float", "MaxValue", 1).prop("float", "Value", 0)
    bar.add(nine_grid("SlidingArea", IMG + "common/ProgressBg.png", 0, 0, 560, 24, 10))
    bar.add(at(nine_grid("Knob", IMG + "common/ProgressFill.png", 0, 0, 560, 24, 10), 0, 0, 0.01))
    mark = Node("BaseNode", "Checkpoint").prop("vector3d", "Position", vec(0, -4, 0)).prop("bool", "Visible", "false")
    dot = sprite("Dot", MAP + "CheckpointGrey.png", 0, 16, 0.02)
    dot.state("PassedOk", set_props(("atlasTexture", "AtlasTexture", MAP + "CheckpointGreen.png")) + "\n" +
              keyframes("vector3d", "Scale", [(0, "1;1;1"), (150, "1.3;1.3;1"), (300, "1;1;1")]))
    dot.state("PassedFail", set_props(("atlasTexture", "AtlasTexture", MAP + "CheckpointRed.png")))
    dot.prop("vector2d", "PivotPoint", "16;16")
    mark.add(dot, at(text("Text", "", 0, 0, 32, 32, SMALL, "fff6ecd4"), -16, 0, 0.03))
    bar.add(mark)
    scene.add(bar)

    numbers = group("NumbersControl", 40, 190, 560, 50).prop("vector3d", "Position", vec(40, 190, 1))
    number = text("Nomber", "", 280, 25, 560, 50, TEXT, "ff262220")
    number.prop("vector2d", "PivotPoint", "280;25")
    number.state("PassedOk", keyframes("vector3d", "Scale", [(0, "1;1;1"), (150, "1.15;1.15;1"), (300, "1;1;1")]))
    numbers.add(number)
    scene.add(numbers)

    arrow = group("ArrowControl", 140, 260, 360, 64).prop("vector3d", "Position", vec(140, 260, 1))
    arrow.prop("color", "TintColor", HIDDEN)
    arrow.state("Rank", fade(HIDDEN, SHOWN, 500))
    arrow.add(sprite("Ribbon", MAP + "RankRibbon.png"))
    arrow.add(at(text("RangText", "", 0, 0, 312, 52, CAPTION, "fff6ecd4"), 24, 0, 0.1))
    scene.add(arrow)
    # What the level means for the town hall, shown with the rank.
    town_hall = text("HQText", "", 40, 328, 560, 36, SMALL, "ff262220", halign=2, valign=2, z=1)
    town_hall.prop("color", "TintColor", HIDDEN)
    town_hall.state("Rank", keyframes("color", "TintColor", [(0, HIDDEN), (500, "ff262220")]))
    scene.add(town_hall)
    scene.add(at(button("OkButton", "%OkBtn%", 0, 0), 180, 372, 1))
    root.add(scene)
    return root


SCENES = {
    "MapNewScene.mscn": map_scene,
    "HeadquartersScene.mscn": town_hall_scene,
    "LevelCompletedScene.mscn": level_completed_scene,
    "LogosScene.mscn": logos_scene,
    "IntroScene.mscn": intro_scene,
    "MainMenuScene.mscn": main_menu_scene,
    "SelectPlayerScene.mscn": select_player_scene,
    "SelectPlayerInputNameScene.mscn": select_player_name_scene,
    "OptionsScene.mscn": options_scene,
    "QuitConfirmationScene.mscn": quit_scene,
    "CreditsScene.mscn": credits_scene,
    "AchievementsScene.mscn": achievements_scene,
    "DebugStatsScene.mscn": stats_scene,
    "TemplateCollection.mscn": templates.collection,
    **hudscenes.SCENES,
}
