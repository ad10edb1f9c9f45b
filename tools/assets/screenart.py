"""Pictures of the screens between levels: the map of levels (atlas "MapMenu",
with the result window's marks), the town hall upgrade screen (atlas
"HQ") and their backgrounds, in the style of art.py."""

import functools
import math
import os
import random
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageOps

import art
import levelart
import renders
import wideart
from levelcount import LEVEL_COUNT

W, H = 1024, 768

# The map: four bands of twelve levels, the first setting at the bottom; the
# road runs left to right through the first band, back through the second,
# and so on.
MAP_LEFT, MAP_RIGHT = 96, 928
BAND_TOP, BAND_HEIGHT = 112, 132
LEVELS_PER_BAND = 12
MARKER = 52


def band_top(setting):
    """The top of the band of setting 1 to 4 (setting 1 lowest)."""
    return BAND_TOP + (4 - setting) * BAND_HEIGHT


def map_positions():
    """The centre of each of the level markers, in level order."""
    points = []
    step = (MAP_RIGHT - MAP_LEFT) / (LEVELS_PER_BAND - 1)
    for index in range(LEVEL_COUNT):
        setting, i = index // LEVELS_PER_BAND + 1, index % LEVELS_PER_BAND
        column = i if setting % 2 == 1 else LEVELS_PER_BAND - 1 - i
        x = MAP_LEFT + column * step
        # A gentle wave, so the road does not run as a ruler would.
        y = band_top(setting) + BAND_HEIGHT / 2 + 22 * math.sin(column * 0.9 + setting)
        points.append((round(x), round(y)))
    return points


def smooth(w, h, draw, scale=4):
    """Draws at `scale` times the size and shrinks, for soft edges."""
    big = art.canvas(w * scale, h * scale)
    draw(ImageDraw.Draw(big), scale)
    return big.resize((w, h), Image.LANCZOS)


def tree(d, x, y, size, colour):
    d.rectangle((x - size // 8, y, x + size // 8, y + size // 2), fill=(110, 80, 50, 255))
    d.ellipse((x - size // 2, y - size, x + size // 2, y + size // 4), fill=colour)


def town_icon(d, x, y, setting, seed):
    """Two or three little houses standing together."""
    rng = random.Random(seed)
    roofs = [art.BRICK, (70, 84, 110, 255), art.FOREST] if setting != 4 else [(246, 248, 252, 255)]
    for k in range(2 + seed % 2):
        hx, w, h = x + k * 11, 10, 8 + rng.randrange(0, 4)
        top = y + 14 - h
        d.rectangle((hx, top, hx + w, y + 14), fill=rng.choice([(236, 220, 186, 255), (214, 190, 160, 255)]),
                    outline=(96, 70, 40, 255))
        d.polygon([(hx - 2, top), (hx + w // 2, top - 6), (hx + w + 2, top)], fill=rng.choice(roofs),
                  outline=(96, 70, 40, 255))


def map_background():
    img = art.canvas(W, H, (120, 96, 64, 255))
    d = ImageDraw.Draw(img)
    # The parchment round the land.
    d.rectangle((8, 8, W - 9, H - 9), fill=(226, 206, 160, 255))
    rng = random.Random(48)
    for setting in (1, 2, 3, 4):
        top = band_top(setting)
        grass, light, dark = levelart.PALETTES[setting][:3]
        d.rectangle((40, top, W - 41, top + BAND_HEIGHT), fill=grass + (255,))
        for _ in range(70):
            x, y = rng.randrange(40, W - 80), rng.randrange(top, top + BAND_HEIGHT - 20)
            d.ellipse((x, y, x + rng.randrange(30, 90), y + rng.randrange(10, 24)),
                      fill=(light if rng.random() < 0.5 else dark) + (255,))
        # Hills, trees, a farm or two, away from the road.
        for _ in range(9):
            x = rng.randrange(60, W - 60)
            y = top + rng.choice((16, BAND_HEIGHT - 34))
            if setting == 4:
                d.polygon([(x - 26, y + 24), (x, y - 14), (x + 26, y + 24)], fill=(236, 240, 246, 255))
                d.polygon([(x - 9, y), (x, y - 14), (x + 9, y)], fill=(255, 255, 255, 255))
            else:
                colour = (60, 110, 60, 255) if setting < 3 else (176, 112, 48, 255)
                tree(d, x, y, 22, colour)
        # The border between two settings: a low hedge of stones.
        if setting < 4:
            for x in range(40, W - 40, 14):
                d.ellipse((x, top - 4, x + 12, top + 4), fill=(150, 132, 100, 255))
    # Nothing of the land spills over its frame.
    d.rectangle((8, BAND_TOP - 8, 39, BAND_TOP + 4 * BAND_HEIGHT + 8), fill=(226, 206, 160, 255))
    d.rectangle((W - 40, BAND_TOP - 8, W - 9, BAND_TOP + 4 * BAND_HEIGHT + 8), fill=(226, 206, 160, 255))
    # The frame of the land.
    d.rectangle((36, BAND_TOP - 4, W - 37, BAND_TOP + 4 * BAND_HEIGHT + 4), outline=(96, 70, 40, 255), width=5)
    # Summer's fields of wheat, autumn's orchards.
    for _ in range(10):
        x, y = rng.randrange(70, W - 140), band_top(2) + rng.choice((10, BAND_HEIGHT - 30))
        d.rectangle((x, y, x + 54, y + 18), fill=(214, 184, 92, 255))
        for sx in range(x + 3, x + 54, 6):
            d.line((sx, y + 2, sx, y + 16), fill=(184, 150, 70, 255))
    for _ in range(14):
        x, y = rng.randrange(60, W - 60), band_top(3) + rng.choice((20, BAND_HEIGHT - 20))
        tree(d, x, y, 18, rng.choice([(206, 110, 40, 255), (226, 168, 60, 255), (170, 70, 36, 255)]))
    # The railway between the levels.
    points = map_positions()
    for a, b in zip(points, points[1:]):
        d.line((a, b), fill=(112, 92, 70, 255), width=12)
    for a, b in zip(points, points[1:]):
        d.line((a, b), fill=(168, 150, 120, 255), width=6)
        steps = max(1, int(math.dist(a, b) // 12))
        for s in range(steps):
            t = (s + 0.5) / steps
            x, y = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
            d.line((x - 1, y - 6, x + 1, y + 6), fill=(96, 70, 44, 255), width=3)
    # A small town at every stop of the line, its roofs in the colours of
    # its season (white under winter's snow).
    for index, (x, y) in enumerate(points):
        setting = index // LEVELS_PER_BAND + 1
        # The top band's roofs stay under the frame.
        town_icon(d, x + (18 if index % 2 else -34), max(y - 44, BAND_TOP + 6), setting, index)
    # Title ribbon and the bottom bar.
    d.rounded_rectangle((312, 24, 712, 88), 18, fill=art.BRASS_DARK)
    d.rounded_rectangle((318, 30, 706, 82), 14, fill=art.CREAM)
    d.rounded_rectangle((40, 664, W - 41, 744), 16, fill=(150, 120, 80, 255))
    d.rounded_rectangle((46, 670, W - 47, 738), 12, fill=(206, 182, 134, 255))
    # A compass in the corner.
    cx, cy = 92, 60
    d.ellipse((cx - 30, cy - 30, cx + 30, cy + 30), fill=art.CREAM, outline=art.BRASS_DARK, width=4)
    d.polygon([(cx, cy - 26), (cx + 7, cy), (cx, cy + 26), (cx - 7, cy)], fill=art.BRICK)
    d.polygon([(cx - 26, cy), (cx, cy - 6), (cx + 26, cy), (cx, cy + 6)], fill=art.INK)
    return img


MARKER_FILLS = {
    "Default": ((246, 236, 212), (128, 88, 30)),
    "Completed": ((96, 168, 110), (24, 58, 40)),
    "Gold": ((244, 196, 60), (150, 96, 20)),
    "Unavailable": ((160, 156, 150), (96, 92, 88)),
}


def marker(kind, look):
    """A level's round marker: plain, hovered (lighter) or chosen (a ring)."""
    fill, rim = MARKER_FILLS[kind]
    if look == "Hover":
        fill = tuple(min(255, c + 24) for c in fill)

    def draw(d, s):
        size = MARKER * s
        if look == "Pressed":
            d.ellipse((0, 0, size - 1, size - 1), fill=(255, 250, 220, 255))
            d.ellipse((3 * s, 3 * s, size - 3 * s, size - 3 * s), fill=art.FOREST_DARK)
        inset = 6 * s
        d.ellipse((inset, inset, size - inset, size - inset), fill=rim + (255,))
        d.ellipse((inset + 3 * s, inset + 3 * s, size - inset - 3 * s, size - inset - 3 * s), fill=fill + (255,))
        if kind == "Gold":
            c = size / 2
            pts = []
            for k in range(10):
                r = (17 if k % 2 == 0 else 8) * s
                a = -math.pi / 2 + k * math.pi / 5
                pts.append((c + r * math.cos(a), c + r * math.sin(a)))
            d.polygon(pts, fill=(255, 232, 140, 255))
    return smooth(MARKER, MARKER, draw)


def marker_glow():
    """The ring that pulses round a level just opened."""
    def draw(d, s):
        size = 72 * s
        d.ellipse((0, 0, size - 1, size - 1), fill=(255, 236, 140, 120))
        d.ellipse((8 * s, 8 * s, size - 8 * s, size - 8 * s), fill=(255, 236, 140, 0))
    return smooth(72, 72, draw)


# The clouds of neighbouring bands overlap by twice this much, where one
# thins out as the other thickens.
FOG_FEATHER = 12


def fog(top=False):
    """The clouds over a setting the player has not reached. Over the overlap
    with the band above or below, the opacity of each layer thins out so
    that where both lie the two together are exactly as thick as either
    alone: no seam between two bands under cloud, and a soft edge over a
    band that is clear. The top band's picture ends at the frame instead."""
    f = FOG_FEATHER
    w, h = W - 80, BAND_HEIGHT + 2 * f
    img = art.canvas(w, h, (232, 236, 240, 214))
    d = ImageDraw.Draw(img)
    rng = random.Random(7)
    for _ in range(40):
        x, y = rng.randrange(-20, w), rng.randrange(-10, h)
        r = rng.randrange(20, 50)
        d.ellipse((x - r, y - r // 2, x + r, y + r // 2), fill=(250, 250, 252, 230))
    img = img.filter(ImageFilter.GaussianBlur(2))
    # Layer opacities a1 and a2 give 1 - (1 - a1)(1 - a2) together; a layer
    # of opacity a shown at 1 - (1 - a)^t with t running up over the
    # overlap in one band and down in the other multiplies back to a.
    #
    # Where one setting's land meets the next, its colours change at a
    # straight line that would show through thin cloud: the clouds thicken
    # towards that line, the same way in both bands.
    alpha = img.getchannel("A")
    px = alpha.load()
    reach = 3 * f
    for row in range(h):
        d = min(abs(row - f), abs(row - (h - f)))
        if d >= reach:
            continue
        k = 1 - d / reach
        thick = 1 + 1.5 * k * k * (3 - 2 * k)
        for x in range(w):
            px[x, row] = round(255 * (1 - (1 - px[x, row] / 255) ** thick))
    for i in range(2 * f):
        t = (i + 0.5) / (2 * f)
        for row, share in ((i, t), (h - 2 * f + i, 1 - t)):
            if top and row < 2 * f:
                continue
            for x in range(w):
                px[x, row] = round(255 * (1 - (1 - px[x, row] / 255) ** share))
    img.putalpha(alpha)
    if top:
        # Inside the frame's top line.
        img = img.crop((0, f + 1, w, h))
    return img


def lock():
    def draw(d, s):
        d.arc((8 * s, 0, 24 * s, 20 * s), 180, 360, fill=art.GREY_DARK, width=4 * s)
        d.rounded_rectangle((4 * s, 10 * s, 28 * s, 30 * s), 4 * s, fill=art.BRASS_DARK)
        d.ellipse((14 * s, 16 * s, 18 * s, 20 * s), fill=art.INK)
    return smooth(32, 32, draw)


def checkpoint(colour):
    """A mark on the result window's time bar."""
    def draw(d, s):
        d.ellipse((0, 0, 32 * s - 1, 32 * s - 1), fill=art.INK)
        d.ellipse((3 * s, 3 * s, 29 * s, 29 * s), fill=colour)
    return smooth(32, 32, draw)


def rank_ribbon():
    img = art.canvas(360, 64)
    d = ImageDraw.Draw(img)
    d.polygon([(0, 8), (40, 8), (40, 56), (0, 56), (16, 32)], fill=art.BRICK_DARK)
    d.polygon([(360, 8), (320, 8), (320, 56), (360, 56), (344, 32)], fill=art.BRICK_DARK)
    d.rounded_rectangle((24, 0, 336, 52), 10, fill=art.BRICK)
    d.line((36, 6, 324, 6), fill=(210, 110, 90, 255), width=2)
    return img


def draw_map(folder, save):
    for kind in MARKER_FILLS:
        for look in ("Normal", "Hover", "Pressed"):
            save(marker(kind, look), f"{folder}/Marker{kind}{look}.png")
    save(marker_glow(), f"{folder}/MarkerGlow.png")
    save(fog(), f"{folder}/Fog.png")
    save(fog(top=True), f"{folder}/FogTop.png")
    save(lock(), f"{folder}/Lock.png")
    for name, colour in (("Grey", art.GREY), ("Green", art.FOREST_LIGHT), ("Red", art.BRICK)):
        save(checkpoint(colour), f"{folder}/Checkpoint{name}.png")
    save(rank_ribbon(), f"{folder}/RankRibbon.png")


# ---------------------------------------------------------------------------
# The town hall screen: the building on its square, rendered large with
# POV-Ray from the level's own model (models/hq.pov, which takes the town
# hall from town.pov), over the comics' kind of sky and the first setting's
# ground.
# Each part the screen sells is a layer over that background: the pixels a
# render with the part differs in from the bare hall's, so a part lines up
# with the building, its shadows included, and shows as a ghost when drawn
# faint. The renders are kept in tools/assets/renders/hq with a manifest of
# their sources' hashes, as renders.py keeps the town's; a part is rendered
# only inside its box.

HQ_CACHE = os.path.join(renders.CACHE, "hq")
HQ_MANIFEST = os.path.join(HQ_CACHE, "manifest.txt")
HQ_HORIZON = 300
# The screen's picture reaches this far beyond the design picture at each
# side, as the menu's does.
WIDE_MARGIN = wideart.MARGIN
WIDE_W = W + 2 * WIDE_MARGIN
# The sunlit ground's brightness in the shadow pass (a part's box may show
# none of it).
HQ_GROUND_LIT = 255

# Each part: its number in hq.pov, the box its layer covers on the screen and
# the box where it is clicked. The layers are drawn in the order below, each
# over those before it where their boxes meet, so a part comes after every
# part it stands before: the boiler's platform goes behind the garden's
# bush, the bell behind the clock's roof, the garden's beds behind the
# porch's urns.
HQ_NUMBERS = {"Boiler": 1, "Porch": 2, "Clock": 3, "Bell": 4, "Flag": 5, "Garden": 6}
HQ_PARTS = {
    "Boiler": (651, 139, 181, 316),
    "Bell": (344, 164, 118, 190),
    "Garden": (213, 344, 582, 299),
    "Porch": (523, 302, 219, 307),
    "Clock": (420, 201, 245, 156),
    "Flag": (563, 18, 91, 211),
}
HQ_HITS = {
    "Boiler": (680, 180, 135, 260),
    "Porch": (530, 310, 160, 280),
    "Clock": (428, 225, 124, 75),
    "Bell": (352, 195, 73, 150),
    "Flag": (570, 25, 80, 185),
    "Garden": (219, 430, 300, 210),
}


def hq_jobs():
    """Render name -> (scene job, box rendered, mask only)."""
    out = {"Square": (("hq.pov", (W, H), {"Part": 0}), None, False),
           "SquareWide": (("hqwide.pov", (WIDE_W, H), {"Part": 0}), None, False)}
    for name, number in HQ_NUMBERS.items():
        for level in (1, 2):
            values = {"Part": number, "Level": level}
            out[f"{name}{level}"] = (("hq.pov", (W, H), values), HQ_PARTS[name], False)
            out[f"{name}{level}Mask"] = (("hq.pov", (W, H), {**values, "Mask": 1}), HQ_PARTS[name], True)
    return out


def hq_render(job, box, mask):
    if box is None:
        return renders.render(job)
    x, y, w, h = box
    # POV-Ray counts from 1 and renders the rest of the picture black.
    area = [f"+SC{x + 1}", f"+EC{x + w}", f"+SR{y + 1}", f"+ER{y + h}"]
    if mask:
        with tempfile.TemporaryDirectory() as work:
            picture = renders.povray(job, 0, os.path.join(work, "mask.png"), area + ["-A", "+Q3"])
    else:
        picture = renders.render(job, area, HQ_GROUND_LIT)
    picture = picture.crop((x, y, x + w, y + h))
    if not mask:
        return picture
    # How much of each pixel is the part's flat magenta.
    r, g, b, a = picture.split()
    magenta = ImageChops.subtract(ImageChops.darker(r, b), g)
    return ImageChops.multiply(magenta, a)


def hq_update(check=False):
    """Renders what is out of date with its sources (with `check`, nothing);
    answers the names that were (or are) out of date."""
    todo = hq_jobs()
    hashes = {name: renders.source_hash(f"hq/{name}{box}", job) for name, (job, box, _) in todo.items()}
    stale = renders.update_cache(HQ_CACHE, HQ_MANIFEST, hashes, lambda name: hq_render(*todo[name]), check)
    return ["hq/" + name for name in stale]


def hq_cached(name):
    return Image.open(os.path.join(HQ_CACHE, name + ".png"))


def hq_backdrop():
    return _hq_backdrop().copy()


@functools.lru_cache(maxsize=2)
def _hq_backdrop(margin=0):
    """Sky, clouds and far hills over the first setting's ground, as the
    comics paint them; `margin` carries them on at both sides."""
    w = W + 2 * margin
    img = art.gradient(w, H, (132, 186, 230), (226, 236, 226))
    rng = random.Random(52)
    clouds = art.canvas(w, H)
    cd = ImageDraw.Draw(clouds)
    spots = [(50, 195), (300, 125), (500, 55), (800, 238)]
    if margin:
        spots += [(-margin + 6, 90), (W + 10, 150)]
    for x, y in spots:
        for k in range(5):
            r = rng.randrange(22, 40)
            cx = margin + x + k * 28
            cd.ellipse((cx - r, y - r // 2, cx + r, y + r // 2 + 10), fill=(255, 255, 255, 190))
    img.alpha_composite(clouds.filter(ImageFilter.GaussianBlur(5)))
    for phase, base, amp, colour, period in ((2.1, HQ_HORIZON - 60, 22, (118, 168, 120, 255), 140),
                                             (4.0, HQ_HORIZON - 24, 14, (94, 146, 98, 255), 90)):
        hills = art.canvas(w, H)
        art.hills(hills, phase, base, amp, colour, period, x0=-margin)
        img.alpha_composite(hills)
    ground = levelart.ground(1).convert("RGBA")
    # Shown twice its size: the wide picture takes a patch wider by half its
    # margins, so its middle is the narrow one's.
    half = margin // 2
    patch = ground.crop((200 - half, 100, 200 + W // 2 + half, 100 + (H - HQ_HORIZON) // 2 + 1))
    img.alpha_composite(patch.resize((w, H - HQ_HORIZON + 2), Image.LANCZOS), (0, HQ_HORIZON))
    d = ImageDraw.Draw(img)
    d.line((0, HQ_HORIZON, w, HQ_HORIZON), fill=(75, 117, 78, 255), width=2)
    return img


def hq_scene():
    """The backdrop with the bare town hall on its square."""
    img = hq_backdrop()
    img.alpha_composite(hq_cached("Square").convert("RGBA"))
    return img


def hq_background():
    """The screen's picture, wide enough for a 16:10 window (the screen
    puts it `WIDE_MARGIN` left of its design picture): the square and the
    landscape carry on at both sides."""
    img = _hq_backdrop(WIDE_MARGIN).copy()
    img.alpha_composite(hq_cached("SquareWide").convert("RGBA"))
    # The board the points stand on.
    d = ImageDraw.Draw(img)
    m = WIDE_MARGIN
    d.rounded_rectangle((m + 20, 20, m + 280, 150), 16, fill=art.BRASS_DARK)
    d.rounded_rectangle((m + 26, 26, m + 274, 144), 12, fill=art.CREAM)
    return img


def hq_part(name, level, scene=None):
    """A part of the town hall as a layer over its box; level 2 is its finer
    form."""
    x, y, w, h = HQ_PARTS[name]
    bare = (scene or hq_scene()).crop((x, y, x + w, y + h))
    dressed = hq_backdrop().crop((x, y, x + w, y + h))
    dressed.alpha_composite(hq_cached(f"{name}{level}").convert("RGBA"))
    changed = ImageChops.difference(bare.convert("RGB"), dressed.convert("RGB")).convert("L")
    changed = changed.point(lambda v: 255 if v > 2 else 0)
    # The edge of a box rendered alone is smoothed against black: what
    # differs there is no part.
    inside = Image.new("L", (w, h), 0)
    ImageDraw.Draw(inside).rectangle((3, 3, w - 4, h - 4), fill=255)
    changed = ImageChops.multiply(changed, inside).filter(ImageFilter.MaxFilter(3))
    changed = ImageChops.lighter(changed, hq_cached(f"{name}{level}Mask").convert("L"))
    dressed.putalpha(changed)
    return dressed


def hq_ghost(name, scene=None):
    """The plain part as a ghost: colourless, pale and half there."""
    part = hq_part(name, 1, scene)
    grey = ImageOps.grayscale(part.convert("RGB")).convert("RGB")
    pale = Image.blend(grey, Image.new("RGB", part.size, (236, 240, 244)), 0.45).convert("RGBA")
    # Only the part's own shape: its shadows stay out of the ghost.
    shape = hq_cached(f"{name}1Mask").convert("L").filter(ImageFilter.GaussianBlur(0.6))
    pale.putalpha(ImageChops.multiply(part.getchannel("A"), shape).point(lambda v: v * 150 // 255))
    return pale


def hq_glow(name):
    """A warm halo round the part's own shape (either level's), not its
    shadows."""
    x, y, w, h = HQ_PARTS[name]
    shape = ImageChops.lighter(hq_cached(f"{name}1Mask").convert("L"), hq_cached(f"{name}2Mask").convert("L"))
    halo = Image.new("L", (w + 40, h + 40), 0)
    halo.paste(shape, (20, 20))
    halo = halo.point(lambda v: 255 if v > 40 else 0).filter(ImageFilter.MaxFilter(9)).filter(ImageFilter.GaussianBlur(6))
    img = Image.new("RGBA", halo.size, (255, 226, 120, 0))
    img.putalpha(halo.point(lambda v: v * 220 // 255))
    return img


def rays():
    def draw(d, s):
        c = 80 * s
        for k in range(16):
            a = k * math.pi / 8
            b = a + math.pi / 20
            d.polygon([(c, c), (c + 78 * s * math.cos(a), c + 78 * s * math.sin(a)),
                       (c + 78 * s * math.cos(b), c + 78 * s * math.sin(b))], fill=(255, 232, 140, 200))
        d.ellipse((c - 20 * s, c - 20 * s, c + 20 * s, c + 20 * s), fill=(255, 250, 220, 255))
    return smooth(160, 160, draw)


def draw_hq(folder, save):
    scene = hq_scene()
    for name in HQ_PARTS:
        save(hq_part(name, 1, scene), f"{folder}/{name}1.png")
        save(hq_part(name, 2, scene), f"{folder}/{name}2.png")
        save(hq_ghost(name, scene), f"{folder}/{name}Ghost.png")
        save(hq_glow(name), f"{folder}/{name}Glow.png")
    save(rays(), f"{folder}/Rays.png")
