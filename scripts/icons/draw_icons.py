#!/usr/bin/env python3
"""Writes the project's line icons into libs/vexil_icons/icons/.

The icons are drawn here from simple shapes: 256-unit documents in icons/phosphor/ and 24-unit
documents in icons/remix/ (the folder names are only the asset paths the program asks for). Every
stroke is 16 units wide (1.5 in the 24-unit set) with round caps and joins, in currentColor.
Run it from the repository root after changing a drawing; the build only reads the SVG files.
"""
import math
import os

S = 'fill="none" stroke="currentColor" stroke-width="16" stroke-linecap="round" stroke-linejoin="round"'
F = 'fill="currentColor"'


def p(d):
    return f'<path d="{d}"/>'


def line(x1, y1, x2, y2):
    return p(f"M{x1} {y1} L{x2} {y2}")


def circle(cx, cy, r, fill=False):
    extra = " " + F + ' stroke="none"' if fill else ""
    return f'<circle cx="{cx}" cy="{cy}" r="{r}"{extra}/>'


def rect(x, y, w, h, rx=0, fill=False):
    extra = " " + F + ' stroke="none"' if fill else ""
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}"{extra}/>'


def poly(points, close=True):
    d = "M" + " L".join(f"{x} {y}" for x, y in points) + (" Z" if close else "")
    return p(d)


def arc_path(cx, cy, r, a0, a1):
    """An arc from angle a0 to a1 (degrees, clockwise on screen)."""
    x0, y0 = cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))
    x1, y1 = cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1))
    large = 1 if (a1 - a0) % 360 > 180 else 0
    return f"M{x0:.1f} {y0:.1f} A{r} {r} 0 {large} 1 {x1:.1f} {y1:.1f}"


def star_points(cx, cy, outer, inner, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(rot + i * 180 / n)
        pts.append((round(cx + r * math.cos(a), 1), round(cy + r * math.sin(a), 1)))
    return pts


def slash():
    return line(48, 40, 208, 216)


CAMERA_BODY = rect(24, 72, 152, 112, 16) + poly([(176, 112), (232, 80), (232, 176), (176, 144)])
MIC = rect(96, 32, 64, 120, 32) + p("M56 120 A72 72 0 0 0 200 120") + line(128, 192, 128, 224)
SPEAKER = poly([(32, 96), (80, 96), (144, 40), (144, 216), (80, 160), (32, 160)])
NOTE = circle(84, 184, 32) + p("M116 184 V40 L208 64")
CURSOR_PTS = [(56, 40), (200, 112), (136, 136), (112, 200)]
HAND = ("M96 136 V56 A16 16 0 0 1 128 56 V120 M128 112 V40 A16 16 0 0 1 160 40 V120 "
        "M160 112 V56 A16 16 0 0 1 192 56 V152 A72 72 0 0 1 120 224 C88 224 72 208 48 176 "
        "L32 152 A16 16 0 0 1 60 136 L96 168 V136")

PHOSPHOR = {
    "x": line(56, 56, 200, 200) + line(200, 56, 56, 200),
    "eye": p("M16 128 C56 56 200 56 240 128 C200 200 56 200 16 128 Z") + circle(128, 128, 36),
    "eye-slash": p("M72 72 C48 88 28 108 16 128 C56 200 184 216 232 140")
    + p("M112 64 C168 56 216 88 240 128") + circle(128, 128, 36) + line(48, 40, 208, 216),
    "monitor": rect(24, 40, 208, 144, 16) + line(96, 224, 160, 224) + line(128, 184, 128, 224),
    "app-window": rect(24, 48, 208, 160, 16) + line(24, 96, 232, 96)
    + circle(60, 72, 4) + circle(88, 72, 4),
    "crop": p("M64 24 V192 H232") + p("M24 64 H192 V232"),
    "device-mobile": rect(64, 16, 128, 224, 24) + line(112, 52, 144, 52),
    "caret-down": poly([(48, 96), (128, 176), (208, 96)], False),
    "speaker-high": SPEAKER + p("M184 96 A40 40 0 0 1 184 160") + p("M208 64 A80 80 0 0 1 208 192"),
    "speaker-slash": SPEAKER + line(176, 96, 232, 160) + line(232, 96, 176, 160),
    "microphone": MIC,
    "microphone-slash": MIC + slash(),
    "video-camera": CAMERA_BODY,
    "video-camera-slash": CAMERA_BODY + slash(),
    "sliders-horizontal": line(32, 80, 224, 80) + line(32, 176, 224, 176)
    + circle(96, 80, 24) + circle(168, 176, 24),
    "record": circle(128, 128, 96) + circle(128, 128, 56, True),
    "pause": rect(56, 40, 48, 176, 12) + rect(152, 40, 48, 176, 12),
    "stop": rect(48, 48, 160, 160, 20),
    "play": poly([(72, 40), (216, 128), (72, 216)]),
    "warning": poly([(128, 32), (232, 216), (24, 216)]) + line(128, 104, 128, 152) + circle(128, 184, 6),
    "check": poly([(40, 136), (104, 200), (216, 72)], False),
    "circle": circle(128, 128, 96),
    "ellipse": '<ellipse cx="128" cy="128" rx="104" ry="68"/>',
    "pencil-simple": poly([(40, 216), (40, 176), (168, 48), (208, 88), (80, 216)]) + line(136, 80, 176, 120),
    "folder": p("M24 72 V200 A8 8 0 0 0 32 208 H224 A8 8 0 0 0 232 200 V96 A8 8 0 0 0 224 88 "
                "H128 L104 56 H32 A8 8 0 0 0 24 64 Z"),
    "chat-circle": p("M72 208 A96 96 0 1 0 40 176 L24 232 Z"),
    "house": poly([(40, 112), (128, 32), (216, 112), (216, 216), (40, 216)]) + p("M104 216 V152 H152 V216"),
    "trash": line(32, 64, 224, 64) + p("M96 64 V40 H160 V64") + p("M56 64 L72 216 H184 L200 64")
    + line(112, 104, 112, 176) + line(144, 104, 144, 176),
    "arrow-left": line(216, 128, 40, 128) + poly([(112, 56), (40, 128), (112, 200)], False),
    "arrow-u-up-left": p("M80 152 L32 104 L80 56") + p("M32 104 H168 A56 56 0 0 1 168 216 H88"),
    "arrow-u-up-right": p("M176 152 L224 104 L176 56") + p("M224 104 H88 A56 56 0 0 0 88 216 H168"),
    "skip-back": poly([(200, 48), (72, 128), (200, 208)]) + line(56, 40, 56, 216),
    "skip-forward": poly([(56, 48), (184, 128), (56, 208)]) + line(200, 40, 200, 216),
    "download-simple": line(128, 32, 128, 160) + poly([(72, 104), (128, 160), (184, 104)], False)
    + p("M40 168 V216 H216 V168"),
    "lock": rect(40, 104, 176, 120, 16) + p("M88 104 V72 A40 40 0 0 1 168 72 V104"),
    "lock-open": rect(40, 104, 176, 120, 16) + p("M88 104 V72 A40 40 0 0 1 164 56"),
    "arrows-clockwise": p(arc_path(128, 128, 80, 200, 340)) + poly([(206, 72), (203, 101), (176, 92)], False)
    + p(arc_path(128, 128, 80, 20, 160)) + poly([(50, 184), (53, 155), (80, 164)], False),
    "repeat": p("M32 128 V112 A40 40 0 0 1 72 72 H216") + poly([(184, 40), (216, 72), (184, 104)], False)
    + p("M224 128 V144 A40 40 0 0 1 184 184 H40") + poly([(72, 152), (40, 184), (72, 216)], False),
    "caret-left": poly([(160, 48), (80, 128), (160, 208)], False),
    "caret-right": poly([(96, 48), (176, 128), (96, 208)], False),
    "caret-up": poly([(48, 160), (128, 80), (208, 160)], False),
    "image": rect(24, 40, 208, 176, 16) + p("M24 176 L88 112 L160 184") + p("M136 160 L168 128 L232 192")
    + circle(168, 88, 16),
    "scan": p("M176 40 H216 V80") + p("M216 176 V216 H176") + p("M80 216 H40 V176") + p("M40 80 V40 H80")
    + line(72, 128, 184, 128),
    "cursor": poly(CURSOR_PTS) + line(136, 136, 196, 196),
    "closed-captioning": rect(24, 48, 208, 160, 16)
    + p("M112 104 A32 32 0 1 0 112 152") + p("M192 104 A32 32 0 1 0 192 152"),
    "keyboard": rect(16, 56, 224, 144, 16) + line(64, 160, 192, 160)
    + "".join(circle(x, y, 6, True) for y in (96, 128) for x in (56, 96, 136, 176, 208)),
    "cursor-fill": f'<path {F} stroke="none" d="M56 40 L200 112 L136 136 L112 200 Z"/>' + line(136, 136, 196, 196),
    "music-note": NOTE,
    "music-note-slash": NOTE + slash(),
    "magnet": p("M48 56 V128 A80 80 0 0 0 208 128 V56 H160 V128 A32 32 0 0 1 96 128 V56 Z")
    + line(48, 96, 96, 96) + line(160, 96, 208, 96),
    "scissors": circle(64, 72, 32) + circle(64, 184, 32) + line(92, 88, 224, 176) + line(92, 168, 224, 80),
    "circle-half": circle(128, 128, 96) + f'<path {F} stroke="none" d="M128 32 A96 96 0 0 1 128 224 Z"/>',
    "arrows-out-line-horizontal": line(24, 40, 24, 216) + line(232, 40, 232, 216) + line(64, 128, 192, 128)
    + poly([(96, 96), (64, 128), (96, 160)], False) + poly([(160, 96), (192, 128), (160, 160)], False),
    "film-strip": rect(32, 40, 192, 176, 16) + line(72, 40, 72, 216) + line(184, 40, 184, 216)
    + line(32, 88, 72, 88) + line(32, 168, 72, 168) + line(184, 88, 224, 88) + line(184, 168, 224, 168),
    "magnifying-glass": circle(112, 112, 72) + line(164, 164, 224, 224),
    "lightning": poly([(152, 24), (56, 144), (120, 144), (104, 232), (200, 112), (136, 112)]),
    "crosshair": circle(128, 128, 88) + line(128, 16, 128, 80) + line(128, 176, 128, 240)
    + line(16, 128, 80, 128) + line(176, 128, 240, 128),
    "hand": p(HAND),
    "plus": line(40, 128, 216, 128) + line(128, 40, 128, 216),
    "gear": circle(128, 128, 36) + poly(star_points(128, 128, 100, 78, 8, -90 + 11.25)),
    "compass": circle(128, 128, 96) + poly([(168, 88), (144, 144), (88, 168), (112, 112)]),
    "upload-simple": line(128, 160, 128, 32) + poly([(72, 88), (128, 32), (184, 88)], False)
    + p("M40 168 V216 H216 V168"),
    "dots-three": circle(56, 128, 14, True) + circle(128, 128, 14, True) + circle(200, 128, 14, True),
    "list": line(40, 64, 216, 64) + line(40, 128, 216, 128) + line(40, 192, 216, 192),
    "star": poly(star_points(128, 132, 104, 44)),
    "arrow-clockwise": p(arc_path(128, 128, 88, -150, 150)) + poly([(192, 40), (201, 84), (158, 92)], False),
    "corners-out": p("M160 40 H216 V96") + p("M216 160 V216 H160") + p("M96 216 H40 V160") + p("M40 96 V40 H96"),
    "arrows-out-line-vertical": line(40, 24, 216, 24) + line(40, 232, 216, 232) + line(128, 64, 128, 192)
    + poly([(96, 96), (128, 64), (160, 96)], False) + poly([(96, 160), (128, 192), (160, 160)], False),
    "gradient": rect(32, 32, 192, 192, 16) + line(96, 32, 96, 224) + line(144, 72, 144, 184)
    + line(184, 104, 184, 152),
    "stack": poly([(24, 88), (128, 32), (232, 88), (128, 144)]) + p("M24 136 L128 192 L232 136")
    + p("M24 184 L128 240 L232 184"),
    "sort-ascending": line(40, 64, 120, 64) + line(40, 128, 104, 128) + line(40, 192, 88, 192)
    + line(184, 208, 184, 48) + poly([(144, 88), (184, 48), (224, 88)], False),
    "sidebar": rect(24, 40, 208, 176, 16) + line(96, 40, 96, 216) + line(48, 80, 72, 80) + line(48, 112, 72, 112),
    "drop": p("M128 24 C96 72 56 112 56 152 A72 72 0 0 0 200 152 C200 112 160 72 128 24 Z"),
    "flag": line(48, 232, 48, 40) + p("M48 40 C96 8 144 72 208 40 V152 C144 184 96 120 48 152"),
    "arrow-up-right": line(56, 200, 200, 56) + poly([(88, 56), (200, 56), (200, 168)], False),
    "square": rect(40, 40, 176, 176, 12),
    "bounding-box": rect(48, 48, 160, 160) + rect(24, 24, 48, 48, 4) + rect(184, 24, 48, 48, 4)
    + rect(24, 184, 48, 48, 4) + rect(184, 184, 48, 48, 4),
    "hexagon": poly([(128, 24), (218, 76), (218, 180), (128, 232), (38, 180), (38, 76)]),
    "squares-four": rect(40, 40, 72, 72, 8) + rect(144, 40, 72, 72, 8) + rect(40, 144, 72, 72, 8)
    + rect(144, 144, 72, 72, 8),
    "text-t": line(48, 48, 208, 48) + line(128, 48, 128, 216) + line(96, 216, 160, 216),
    "highlighter": poly([(48, 216), (80, 184), (72, 152), (168, 56), (216, 104), (120, 200), (88, 192), (72, 216)])
    + line(104, 120, 152, 168),
    "number-circle-one": circle(128, 128, 96) + poly([(104, 96), (136, 80), (136, 184)], False),
    "smiley": circle(128, 128, 96) + circle(96, 108, 10, True) + circle(160, 108, 10, True)
    + p("M88 152 A48 48 0 0 0 168 152"),
    "users": circle(96, 96, 40) + p("M24 208 A72 72 0 0 1 168 208") + p("M160 60 A40 40 0 0 1 168 136")
    + p("M192 152 A72 72 0 0 1 232 208"),
    "sparkle": p("M128 24 C136 96 160 120 232 128 C160 136 136 160 128 232 C120 160 96 136 24 128 "
                 "C96 120 120 96 128 24 Z"),
    "waveform": line(32, 112, 32, 144) + line(72, 72, 72, 184) + line(112, 40, 112, 216)
    + line(152, 88, 152, 168) + line(192, 56, 192, 200) + line(232, 104, 232, 152),
    "cursor-text": p("M96 40 C112 40 128 48 128 64 V192 C128 208 112 216 96 216")
    + p("M160 40 C144 40 128 48 128 64 M128 192 C128 208 144 216 160 216") + line(104, 128, 152, 128),
    "hand-pointing": p("M104 128 V48 A16 16 0 0 1 136 48 V120 M136 104 A16 16 0 0 1 168 104 V128 "
                       "M168 112 A16 16 0 0 1 200 112 V160 A64 64 0 0 1 136 224 H120 "
                       "C88 224 72 200 56 176 L40 144 A16 16 0 0 1 68 128 L104 168"),
    "hand-grabbing": p("M72 104 A16 16 0 0 1 104 104 V88 A16 16 0 0 1 136 88 V96 A16 16 0 0 1 168 96 V104 "
                       "A16 16 0 0 1 200 104 V152 A72 72 0 0 1 128 224 C80 224 56 192 56 152 V120 "
                       "A16 16 0 0 1 72 104 Z") + line(104, 104, 104, 136) + line(136, 96, 136, 136)
    + line(168, 104, 168, 136),
    "copy": rect(88, 88, 136, 136, 12) + p("M168 88 V40 H40 V168 H88"),
    "magic-wand": line(40, 216, 160, 96) + line(144, 80, 176, 112)
    + p("M200 24 V72 M176 48 H224") + p("M88 40 V72 M72 56 H104") + p("M200 136 V168 M184 152 H216"),
    "camera": p("M40 80 H80 L96 56 H160 L176 80 H216 A16 16 0 0 1 232 96 V192 A16 16 0 0 1 216 208 "
                "H40 A16 16 0 0 1 24 192 V96 A16 16 0 0 1 40 80 Z") + circle(128, 140, 40),
    "cube": poly([(128, 24), (224, 76), (224, 180), (128, 232), (32, 180), (32, 76)])
    + p("M32 76 L128 128 L224 76 M128 128 V232"),
    "clock": circle(128, 128, 96) + p("M128 72 V128 H176"),
    "arrow-down": line(128, 40, 128, 216) + poly([(56, 144), (128, 216), (200, 144)], False),
    "push-pin": poly([(152, 24), (232, 104), (200, 120), (152, 168), (144, 208), (48, 112), (88, 104), (136, 56)])
    + line(96, 160, 32, 224),
    "flashlight": poly([(64, 24), (192, 24), (192, 72), (160, 120), (160, 232), (96, 232), (96, 120), (64, 72)])
    + line(64, 72, 192, 72) + line(128, 144, 128, 176),
    "share": p("M176 96 H200 A16 16 0 0 1 216 112 V208 A16 16 0 0 1 200 224 H56 A16 16 0 0 1 40 208 V112 "
               "A16 16 0 0 1 56 96 H80") + line(128, 152, 128, 24) + poly([(88, 64), (128, 24), (168, 64)], False),
    "align-left": line(40, 32, 40, 224) + rect(72, 56, 144, 48, 8) + rect(72, 152, 88, 48, 8),
    "align-center-horizontal": line(128, 24, 128, 232) + rect(48, 56, 160, 48, 8) + rect(80, 152, 96, 48, 8),
    "align-right": line(216, 32, 216, 224) + rect(40, 56, 144, 48, 8) + rect(96, 152, 88, 48, 8),
    "align-top": line(32, 40, 224, 40) + rect(56, 72, 48, 144, 8) + rect(152, 72, 48, 88, 8),
    "align-center-vertical": line(24, 128, 232, 128) + rect(56, 48, 48, 160, 8) + rect(152, 80, 48, 96, 8),
    "align-bottom": line(32, 216, 224, 216) + rect(56, 40, 48, 144, 8) + rect(152, 96, 48, 88, 8),
    "square-split-horizontal": rect(32, 40, 192, 176, 16) + line(128, 40, 128, 216),
    "square-split-vertical": rect(40, 32, 176, 192, 16) + line(40, 128, 216, 128),
    "globe": circle(128, 128, 96) + '<ellipse cx="128" cy="128" rx="40" ry="96"/>'
    + line(32, 128, 224, 128) + p("M48 80 H208 M48 176 H208"),
    "stamp": p("M104 136 L88 72 A40 40 0 1 1 168 72 L152 136 Z") + rect(40, 136, 176, 48, 8) + line(56, 216, 200, 216),
    "device-tablet": rect(40, 24, 176, 208, 20) + line(112, 200, 144, 200),
    "android-logo": p("M40 176 V152 A88 88 0 0 1 216 152 V176 Z") + line(76, 60, 100, 92) + line(180, 60, 156, 92)
    + circle(96, 136, 10, True) + circle(160, 136, 10, True),
    "laptop": rect(48, 56, 160, 112, 12) + p("M16 200 H240") + line(48, 168, 24, 200) + line(208, 168, 232, 200),
    "selection-plus": p("M104 40 H136 M40 104 V136 M40 184 V208 A8 8 0 0 0 48 216 H72 M104 216 H136 "
                        "M72 40 H48 A8 8 0 0 0 40 48 V72 M168 40 H208 A8 8 0 0 1 216 48 V96")
    + p("M184 152 V232 M144 192 H224"),
}

R = 'fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"'
REMIX = {
    "rounded-corner": '<path d="M4 20 V11 A7 7 0 0 1 11 4 H20"/><path d="M4 4 H6 M20 20 H18 M20 14 V16"/>',
    "shadow-line": '<rect x="3" y="3" width="14" height="14" rx="2"/><path d="M20 7 V19 A1 1 0 0 1 19 20 H7"/>',
}


def write(folder, name, view, style, body):
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {view} {view}" width="{view}" '
           f'height="{view}"><g {style}>{body}</g></svg>\n')
    with open(os.path.join(folder, name + ".svg"), "w") as out:
        out.write(svg)


def main():
    root = os.path.join("libs", "vexil_icons", "icons")
    for folder in ("phosphor", "remix"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    for name, body in PHOSPHOR.items():
        write(os.path.join(root, "phosphor"), name, 256, S, body)
    for name, body in REMIX.items():
        write(os.path.join(root, "remix"), name, 24, R, body)
    print(len(PHOSPHOR), "+", len(REMIX), "icons")


if __name__ == "__main__":
    main()
