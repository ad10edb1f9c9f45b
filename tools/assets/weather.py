"""The weather over the town: the rain of the first season's levels and the
snow of the last, each a particle picture the level's weather node draws
many times and the file that tells the node how its particles are born,
fly, sway and fade. Drawn with PIL, without randomness.

The node lets particles be born between the top of the picture and EmitRectangleYSize's first
number, fly towards CenterPoint at a speed of ParticleVelRange (units a second), sway
across their path by ParticleNormalDeltaRange over ParticleNormalDeltaPeriodRange (ms), turn
by ParticleAngularVelocityRange (degrees a second), and live ParticleLifetimeRange (ms);
the timelines scale and fade each particle over its life (T from 0 at birth to 1).
"""

import math
import os

from PIL import Image

# Config file -> the picture its node draws, both under assets/.
EFFECTS = {"Rain": "particles/Rain.png", "Snow": "particles/Snow.png"}

# Each effect's values, by the names the node reads.
SETTINGS = {
    # Long light streaks falling fast and a little slanted, as if a wind
    # came from the left; they are born all over the town, so a shower
    # fills the picture at once, and show only briefly.
    "Rain": {
        "EmitRectangleXSize": "-160,1044",
        "EmitRectangleYSize": "560,0",
        "CenterPoint": "1900,8000",
        "ParticleVelRange": "760,940",
        "ParticleAccRange": "0,0",
        "ParticleAngularVelocityRange": "0,0",
        "ParticleNormalDeltaRange": "0,0",
        "ParticleNormalDeltaPeriodRange": "0,0",
        "ParticleLifetimeRange": "450,800",
        "PPS": "900",
        "ScaleX": [(0, 1), (1, 1)],
        "ScaleY": [(0, 0.6), (0.2, 1), (1, 1.1)],
        "ColorA": [(0, 0), (0.12, 1), (0.8, 0.9), (1, 0)],
    },
    # Flakes drifting down slowly, swaying and turning, fading in where
    # they are born and out before they land.
    "Snow": {
        "EmitRectangleXSize": "-40,1064",
        "EmitRectangleYSize": "560,0",
        "CenterPoint": "700,30000",
        "ParticleVelRange": "42,78",
        "ParticleAccRange": "0,0",
        "ParticleAngularVelocityRange": "-80,80",
        "ParticleNormalDeltaRange": "10,28",
        "ParticleNormalDeltaPeriodRange": "2400,4600",
        "ParticleLifetimeRange": "6500,10500",
        "PPS": "110",
        "ScaleX": [(0, 0.6), (0.12, 1), (1, 0.8)],
        "ScaleY": [(0, 0.6), (0.12, 1), (1, 0.8)],
        "ColorA": [(0, 0), (0.12, 1), (0.8, 0.9), (1, 0)],
    },
}

KEYS = ["EmitRectangleXSize", "EmitRectangleYSize", "CenterPoint", "ParticleVelRange", "ParticleAccRange",
        "ParticleAngularVelocityRange", "ParticleNormalDeltaRange", "ParticleNormalDeltaPeriodRange",
        "ParticleLifetimeRange", "PPS"]


def config_xml(name):
    values = SETTINGS[name]
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<WeatherParticle>"]
    for key in KEYS:
        lines.append(f'\t<{key} Value="{values[key]}" />')
    lines.append("\t<ParticleTimeline>")
    for timeline in ("ScaleX", "ScaleY", "ColorA"):
        keys = "".join(f'<k T="{t:g}" V="{v:g}" />' for t, v in values[timeline])
        lines.append(f"\t\t<{timeline}>{keys}</{timeline}>")
    lines.append("\t</ParticleTimeline>")
    lines.append("</WeatherParticle>")
    return "\n".join(lines) + "\n"


def files():
    """Path under assets/ -> text of each effect's file."""
    return {f"levels/common/Effects/{name}.xml": config_xml(name) for name in EFFECTS}


def rain_drop():
    """A streak of falling water: 6 wide, 56 tall, clear at its tail (the top;
    the node turns a particle's foot along its flight) and brightest near its
    head, a light core between darker blue-grey edges, so that it shows over
    grass, roofs and roads alike."""
    w, h = 6, 56
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    px = img.load()
    for y in range(h):
        t = y / (h - 1)
        # Rises along the tail, falls off over the last pixels of the head.
        along = t ** 1.3 * min(1.0, (h - 1 - y + 1.5) / 5.0)
        for x in range(w):
            across = (0.45, 0.9, 1.0, 1.0, 0.9, 0.45)[x]
            alpha = int(round(250 * along * across))
            core = x in (2, 3)
            colour = (236, 244, 255) if core else (120, 146, 186)
            px[x, y] = colour + (alpha,)
    return img


def snow_flake():
    """A round flake, 20 wide: a white core, a soft shoulder fading into a
    faint blue-grey rim, so that it shows over snow-covered ground as well as
    over roofs."""
    size = 20
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px = img.load()
    centre = (size - 1) / 2
    for y in range(size):
        for x in range(size):
            r = math.hypot(x - centre, y - centre)
            if r > 8.6:
                continue
            # The core, then a soft shoulder, then the cool rim.
            if r <= 4.2:
                alpha, colour = 255, (255, 255, 255)
            elif r <= 6.6:
                f = (r - 4.2) / 2.4
                alpha = int(round(255 - 70 * f))
                colour = tuple(int(round(255 - (255 - c) * f)) for c in (170, 188, 216))
            else:
                f = (r - 6.6) / 2.0
                alpha = int(round(150 * (1 - f) ** 1.5))
                colour = (140, 158, 190)
            px[x, y] = colour + (alpha,)
    return img


def draw(out, save):
    """Writes the particle pictures under `out` (the assets folder)."""
    save(rain_drop(), os.path.join(out, EFFECTS["Rain"]))
    save(snow_flake(), os.path.join(out, EFFECTS["Snow"]))
