"""The scene files' node model: `Node` and its XML text, the animation
pieces, and the plain nodes and controls every scene file is built from
(groups, pictures, texts, buttons, the looks of a control's states).
templates.py builds the control templates from them, screens.py and
hudscenes.py the screens, levels.py and comics.py their own scene files.

Screen classes are named through ClassOverride over a base class the engine
always knows, so every file loads (as a plain scene or control) even where a
game class is not registered.
"""

from xml.sax.saxutils import quoteattr

COMMON = "../atlases/Common.xml"
MAINMENU = "../atlases/MainMenu.xml"
MAPMENU = "../atlases/MapMenu.xml"
HQ_ATLAS = "../atlases/HQ.xml"
IMG = "../img/"  # atlas textures, named after their path under assets/
MAP = IMG + "map/"
HQP = IMG + "hq/"
CAPTION = "../fonts/Caption.mfnt"
TEXT = "../fonts/Text.mfnt"
SMALL = "../fonts/Small.mfnt"
NOTE = "../fonts/Note.mfnt"

W, H = 1024, 768
FADE_MS = 300
SLIDE_MS = 400


class Node:
    def __init__(self, type_, name=None, override=None, **props):
        self.type = type_
        self.override = override
        self.props = []
        self.states = []
        self.default_state = None
        self.children = []
        self.uses = []
        if name is not None:
            self.prop("string", "Name", name)
        for key, value in props.items():
            self.prop(*value) if isinstance(value, tuple) and len(value) == 3 else None

    def prop(self, kind, name, value):
        self.props.append((kind, name, value))
        return self

    def add(self, *children):
        self.children.extend(children)
        return self

    def state(self, name, body="", next_state=None):
        self.states.append((name, body, next_state))
        return self

    def xml(self, depth=0):
        pad = "\t" * depth
        attrs = f'Type="{self.type}"'
        if self.override:
            attrs += f' ClassOverride="{self.override}"'
        out = [f"{pad}<SceneNode {attrs}>"]
        if self.uses:
            out.append(f"{pad}\t<Uses>")
            for use in self.uses:
                out.append(f'{pad}\t\t<AtlasTextureCollection Value="{use}" />')
            out.append(f"{pad}\t</Uses>")
        props = list(self.props)
        if self.default_state:
            props.append(("string", "DefaultState", self.default_state))
        if props:
            out.append(f"{pad}\t<Properties>")
            for kind, name, value in props:
                out.append(f"{pad}\t\t<{kind} Name=\"{name}\" Value={quoteattr(str(value))} />")
            out.append(f"{pad}\t</Properties>")
        if self.states:
            out.append(f"{pad}\t<States>")
            for name, body, next_state in self.states:
                nxt = f' NextState="{next_state}"' if next_state else ""
                if body:
                    out.append(f'{pad}\t\t<State Name="{name}"{nxt}>')
                    for line in body.strip("\n").split("\n"):
                        out.append(f"{pad}\t\t\t{line}")
                    out.append(f"{pad}\t\t</State>")
                else:
                    out.append(f'{pad}\t\t<State Name="{name}"{nxt} />')
            out.append(f"{pad}\t</States>")
        for child in self.children:
            out.append(child.xml(depth + 1))
        out.append(f"{pad}</SceneNode>")
        return "\n".join(out)


def document(root):
    if root.type == "SceneNode":
        # A screen plays its transitions on its children (its own states are
        # not part of a scene change): each top node that has none of its own
        # takes the standard ones from where it stands.
        for child in root.children:
            if not any(state[0] == "NavTo" for state in child.states):
                screen_transitions(child, *position_of(child))
    return '<?xml version="1.0" encoding="utf-8"?>\n' + root.xml() + "\n"


def position_of(node):
    values = [value for kind, name, value in node.props if name == "Position"]
    if not values:
        return 0, 0, 0
    return tuple(float(v) for v in values[-1].split(";"))


# ---------------------------------------------------------------------------
# Animation pieces

def vec(x, y, z=0):
    return f"{g(x)};{g(y)};{g(z)}"


def g(v):
    return f"{v:g}"


def keyframes(kind, prop, frames, period=20, loop_to=None):
    """A KeyFrame animator over one property; frames are (t, value) with t
    the time from the state's start. A file gives each key's time after the
    key before it."""
    lines = [f'<Animator Type="KeyFrame" Period="{period}">' if period != 20 else '<Animator Type="KeyFrame">',
             f'\t<Properties><{kind} Name="{prop}" Value="{frames[0][1]}" /></Properties>']
    previous = 0
    for index, (t, value) in enumerate(frames):
        assert t >= previous, "key times go forward"
        extra = ' i="0"' if index > 0 else ""
        if loop_to is not None and index == len(frames) - 1:
            extra += f' g="{loop_to}"'
        lines.append(f'\t<KeyFrame t="{t - previous}"{extra} Value0="{value}" />')
        previous = t
    lines.append("</Animator>")
    return "\n".join(lines)


def fade(a, b, ms=FADE_MS):
    return keyframes("color", "TintColor", [(0, a), (ms, b)])


def move(a, b, ms=SLIDE_MS):
    return keyframes("vector3d", "Position", [(0, a), (ms, b)])


def set_props(*props):
    body = "".join(f'<{kind} Name="{name}" Value={quoteattr(str(value))} />' for kind, name, value in props)
    return f'<StartAnimator Type="SetProps">{body}</StartAnimator>'


def set_states(state, children):
    return f'<StartAnimator Type="SetStates"><State Name="{state}" Children="{children}" /></StartAnimator>'


SHOWN = "ffffffff"
HIDDEN = "00ffffff"


def screen_transitions(node, x=0, y=0, z=0):
    """The screen changes every scene offers: fades for the plain ones,
    slides for the menu's side screens, and none for overlays."""
    here = vec(x, y, z)
    node.state("NavTo", set_props(("vector3d", "Position", here)) + "\n" + fade(HIDDEN, SHOWN))
    node.state("NavToFirst", set_props(("vector3d", "Position", here)) + "\n" + fade(HIDDEN, SHOWN))
    node.state("NavFrom", fade(SHOWN, HIDDEN))
    node.state("NavBackTo", set_props(("vector3d", "Position", here)) + "\n" + fade(HIDDEN, SHOWN))
    node.state("NavBackFrom", fade(SHOWN, HIDDEN))
    node.state("NavToSlide", set_props(("color", "TintColor", SHOWN)) + "\n" + move(vec(x + W, y, z), here))
    node.state("NavFromSlide", move(here, vec(x - W, y, z)))
    node.state("NavBackToSlide", set_props(("color", "TintColor", SHOWN)) + "\n" + move(vec(x - W, y, z), here))
    node.state("NavBackFromSlide", move(here, vec(x + W, y, z)))
    node.state("NoTransTo", keyframes("color", "TintColor", [(0, SHOWN), (20, SHOWN)]))
    return node


# How far in front of the screens below a screen is drawn: the side screens
# over the menu, the naming over the player list, the question over all.
SCREEN_DEPTH = {"CreditsScene": 20, "OptionsScene": 20, "SelectPlayerScene": 20, "AchievementsScene": 20,
                "SelectPlayerInputNameScene": 40, "QuitConfirmationScene": 60}


def scene_root(name, override, uses=(COMMON,)):
    root = Node("SceneNode", name, override)
    root.uses = list(uses)
    root.prop("vector3d", "Bounds", vec(W, H))
    if name in SCREEN_DEPTH:
        root.prop("vector3d", "Position", vec(0, 0, SCREEN_DEPTH[name]))
    return root


def group(name, x=0, y=0, w=W, h=H):
    """A node that holds others. A control without a template of its own:
    plain nodes pass no mouse input on, so the controls inside would never
    be clicked. It is never hit itself, so it takes no hover or press of its
    own from the pictures inside it."""
    node = Node("ControlNode", name).prop("vector3d", "Position", vec(x, y)).prop("vector3d", "Bounds", vec(w, h))
    return node.prop("bool", "CanBeHit", "false")


def sprite(name, texture, x=0, y=0, z=None, stretch=None):
    node = Node("SpriteNode", name)
    node.prop("vector3d", "Position", vec(x, y, z or 0))
    if stretch:
        node.prop("vector3d", "Bounds", vec(*stretch))
        node.prop("int", "ImageStretchX", 1).prop("int", "ImageStretchY", 1)
    node.prop("atlasTexture", "AtlasTexture", texture)
    return node


def nine_grid(name, texture, x, y, w, h, border):
    node = Node("NineGridSpriteNode", name)
    node.prop("vector3d", "Position", vec(x, y)).prop("vector3d", "Bounds", vec(w, h))
    node.prop("atlasTexture", "AtlasTexture", texture)
    node.prop("vector2d", "TopLeftDelta", f"{border};{border}").prop("vector2d", "BottomRightDelta", f"{border};{border}")
    return node


def text(name, value, x, y, w, h, fnt=TEXT, colour="ff262220", halign=2, valign=2, wrap=False, z=0):
    node = Node("TextNode", name)
    node.prop("vector3d", "Position", vec(x, y, z)).prop("vector3d", "Bounds", vec(w, h))
    node.prop("color", "TintColor", colour)
    node.prop("int", "TextHAlign", halign).prop("int", "TextVAlign", valign)
    if wrap:
        node.prop("bool", "WordWrap", "true")
    node.prop("font", "Font", fnt)
    node.prop("stringw", "Text", value)
    return node


def control(cls, name, template, x, y, w, h, label=None):
    """A control of a standard class that takes its look from a template."""
    node = Node("ControlNode", name, cls)
    node.prop("vector3d", "Position", vec(x, y)).prop("vector3d", "Bounds", vec(w, h))
    node.prop("string", "TemplateName", template)
    if label is not None:
        node.prop("stringw", "Text", label)
    return node


def button(name, label, x, y, w=280, h=56, template="Button"):
    return control("ButtonNode", name, template, x, y, w, h, label)


def back_button(name="BackButton", x=40, y=690):
    return control("BackButtonNode", name, "BackButton", x, y, 56, 56)


# ---------------------------------------------------------------------------
# Templates

CONTROL_STATES = ["Normal", "NormalHover", "Focus", "FocusHover", "Press", "Pressed", "NormalDisable", "FocusDisable"]
CHECK_STATES = ["NormalCheck", "NormalCheckHover", "FocusCheck", "FocusCheckHover", "PressCheck",
                "NormalCheckDisable", "FocusCheckDisable"]


def look(state):
    """The picture a control shows in a state: hover, press, disabled or plain."""
    if "Disable" in state:
        return "Disabled"
    if state.startswith("Press"):
        return "Press"
    if "Hover" in state:
        return "Hover"
    return "Normal"


def stateful_image(node, textures):
    """Gives `node` one state per look, each setting its picture."""
    for name, texture in textures.items():
        node.state(name, set_props(("atlasTexture", "AtlasTexture", texture)))
    return node


def name_of(node):
    return next((value for kind, name, value in node.props if name == "Name"), None)


def control_looks(template, states, child="Bg"):
    """A control hands its own state names (NormalHover, Press, FocusDisable
    ...) to its template's parts, never to the template's root: the look
    child gets each of them, showing the picture of its look."""
    node = next(c for c in template.children if name_of(c) == child)
    own = {name: body for name, body, _ in node.states}
    for state in states:
        key = look(state) if "Check" not in state else "Check" + look(state)
        if state not in own and key in own:
            node.state(state, own[key])


def button_template(name, w, h, pictures, label_colour="fff6ecd4", fnt=TEXT, border=14):
    tpl = Node("BaseNode", name).prop("vector3d", "Bounds", vec(w, h))
    # "Image" and "Text" are the button's own picture and label; its look is "Bg".
    image = nine_grid("Bg", pictures["Normal"], 0, 0, w, h, border)
    stateful_image(image, pictures)
    # A control shows its look on the template's parts, by the control's own
    # state names: a disabled one (focused or not, through the fallbacks)
    # looks disabled.
    tpl.add(image, text("Text", "", 8, 0, w - 16, h, fnt, label_colour, z=1))
    control_looks(tpl, CONTROL_STATES)
    return tpl


MARKS = IMG + "markers/"
CLEAR_TINT = "00ffffff"

def tint(colour):
    return set_props(("color", "TintColor", colour))


def pop(node, appear=True, ms=250):
    """Appear / Disappear / Show / Hide of a sign: it fades in rising a
    little, or fades out."""
    x, y, z = position_of(node)
    node.state("Appear", keyframes("color", "TintColor", [(0, CLEAR_TINT), (ms, SHOWN)]) + "\n" +
               keyframes("vector3d", "Position", [(0, vec(x, y + 8, z)), (ms, vec(x, y, z))]))
    node.state("Disappear", keyframes("color", "TintColor", [(0, SHOWN), (ms, CLEAR_TINT)]))
    node.state("Show", tint(SHOWN))
    node.state("Hide", tint(CLEAR_TINT))
    return node


def input_group(name, x=0, y=0, w=W, h=H, z=0):
    """A group that passes the cursor on to the controls inside it without
    being hit itself (a plain node takes no mouse input)."""
    node = Node("ControlNode", name).prop("vector3d", "Position", vec(x, y, z)).prop("vector3d", "Bounds", vec(w, h))
    return node.prop("bool", "CanBeHit", "false")


def hold(ms):
    """A main key that only lasts: keeps a state running for `ms`."""
    return keyframes("vector3d", "Scale", [(0, "1;1;1"), (ms, "1;1;1")])



def at(node, x, y, z=1):
    return node.prop("vector3d", "Position", vec(x, y, z))
