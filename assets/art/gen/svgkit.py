"""Drawing helpers shared by the art generators: the palette, colour arithmetic, text with an
outline, the candy-style buttons and the white line icons every screen uses.

Everything returns SVG markup as strings; the generators assemble whole files with `document`.
"""

import math
import os

ART_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Where the SVGs go: the committed folders, unless a check asks for a scratch folder.
OUT_DIR = [ART_DIR]

# One palette for every screen: a deep night-blue stage, warm gold for what matters most,
# and bright candy colours for buttons and tiles.
NIGHT = "#121a36"
NAVY = "#1c2a58"
NAVY_LIGHT = "#2c4283"
STEEL = "#86b4c9"  # the board outline colour the puzzle screen draws with
INK = "#0e1430"
GOLD = "#ffc93c"
CORAL = "#ff6454"
MINT = "#2fcf8f"
SKY = "#3fa9f5"
VIOLET = "#8f6cf0"
PINK = "#ff6fae"
ORANGE = "#ff9a2e"
CREAM = "#fff7e3"
SLATE = "#8193b8"

LATIN = "Noto Sans"
FONT_FOR = {"en": "Noto Sans", "kr": "Noto Sans CJK KR", "jp": "Noto Sans CJK JP"}


def hex_rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def rgb_hex(r, g, b):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v)))) for v in (r, g, b))


def shade(c, f):
    """f > 0 mixes toward white, f < 0 toward black."""
    r, g, b = hex_rgb(c)
    if f >= 0:
        return rgb_hex(r + (255 - r) * f, g + (255 - g) * f, b + (255 - b) * f)
    return rgb_hex(r * (1 + f), g * (1 + f), b * (1 + f))


def document(w, h, body, defs=""):
    head = f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
    if defs:
        head += f"<defs>\n{defs}\n</defs>\n"
    return head + body + "\n</svg>\n"


_written = []


def save(kind, name, content):
    """kind 'frame' or 'file'; name as the game asks for it (its extension becomes .svg)."""
    base = os.path.splitext(name)[0] + ".svg"
    path = os.path.join(OUT_DIR[0], "frames" if kind == "frame" else "files", base)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)
    _written.append((kind, name))


def written():
    return list(_written)


_ids = [0]


def uid(prefix):
    _ids[0] += 1
    return f"{prefix}{_ids[0]}"


def vgrad(gid, top, bottom, x1=0, y1=0, x2=0, y2=1):
    return (f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')


def rgrad(gid, inner, outer, inner_opacity=1, outer_opacity=0, r=0.5):
    return (f'<radialGradient id="{gid}" cx="0.5" cy="0.5" r="{r}">'
            f'<stop offset="0" stop-color="{inner}" stop-opacity="{inner_opacity}"/>'
            f'<stop offset="1" stop-color="{outer}" stop-opacity="{outer_opacity}"/>'
            f'</radialGradient>')


def text(x, y, s, size, fill="#ffffff", stroke=INK, sw=0, family=LATIN, weight=900,
         anchor="middle", extra=""):
    """Text whose outline sits under the fill, so thick outlines keep the letters readable."""
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    outline = (f' stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round" '
               f'paint-order="stroke"') if sw else ""
    return (f'<text x="{x}" y="{y}" font-family="{family}" font-weight="{weight}" '
            f'font-size="{size}" text-anchor="{anchor}" fill="{fill}"{outline} {extra}>{s}</text>')


def fit_size(s, size, max_width, per_char=0.62, spacing=0.0):
    """A font size at which s stays within max_width (a close estimate of the glyph widths);
    spacing is the letter spacing in ems added between the characters."""
    width = 0.0
    for ch in s:
        if ord(ch) > 0x2e80:
            width += 1.0
        elif ch in "il.!:'| ":
            width += 0.32
        elif ch in "MWmw":
            width += 0.9
        elif ch.isupper():
            width += 0.7
        else:
            width += per_char
    width += spacing * max(0, len(s) - 1)
    width *= size
    if width <= max_width:
        return size
    return max(8, int(size * max_width / width))


# ---------------------------------------------------------------------------------------------
# Buttons


def candy_rect(x, y, w, h, color, radius=None, lip=4, gloss=True):
    """A rounded slab with a darker lip below, a light top and a soft gloss: the look of every
    button and card of the game."""
    r = radius if radius is not None else min(h / 2, 18)
    g = uid("cg")
    defs = vgrad(g, shade(color, 0.28), shade(color, -0.08))
    out = [f'<defs>{defs}</defs>']
    out.append(f'<rect x="{x}" y="{y + lip}" width="{w}" height="{h - lip}" rx="{r}" '
               f'fill="{shade(color, -0.45)}"/>')
    out.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h - lip}" rx="{r}" fill="url(#{g})" '
               f'stroke="{shade(color, -0.35)}" stroke-width="1.5"/>')
    if gloss:
        gh = (h - lip) * 0.42
        out.append(f'<rect x="{x + r * 0.45}" y="{y + 3}" width="{w - r * 0.9}" height="{gh}" '
                   f'rx="{min(r, gh / 2)}" fill="#ffffff" opacity="0.22"/>')
    return "\n".join(out)


def pill_button(w, h, color, label, icon=None, family=LATIN, size=None, pad=6, icon_frac=0.62,
                icon_margin=12):
    """A full button picture: slab, optional icon at the left, a bold outlined label.
    icon_frac is the icon's share of the face height; small buttons shrink it (and its margin)
    to leave their label room to stay readable."""
    body = [candy_rect(pad / 2, pad / 2, w - pad, h - pad, color)]
    face_h = h - pad - 4
    cy = pad / 2 + face_h / 2
    tx = w / 2
    avail = w - pad - 24
    cjk = family != LATIN
    # Korean and Japanese glyphs fill their em square, so they look right a little smaller,
    # with a thinner outline and a little air between them, or neighbours run together.
    base = face_h * (0.44 if cjk else 0.52)
    stroke_frac = 0.14 if cjk else 0.16
    spacing = 0.08 if cjk else 0.0
    if icon and not label:
        body.append(place_icon(icon, w / 2, cy, face_h * 0.72, "#ffffff", shade(color, -0.5)))
        return document(w, h, "\n".join(body))
    if icon:
        isz = face_h * icon_frac
        ix = pad / 2 + icon_margin + isz / 2
        body.append(place_icon(icon, ix, cy, isz, "#ffffff", shade(color, -0.5)))
        # The label is centred between the icon and the face's right end, keeping clear of
        # both by its outline and a margin.
        left, right = ix + isz / 2 + 4, w - pad / 2 - 8
        tx = (left + right) / 2
        avail = right - left - 2 * max(2.5, base * stroke_frac)
    fs = size or fit_size(label, base, avail, spacing=spacing)
    extra = ""
    if spacing:
        # The spacing also follows the last glyph; shift by half of it to stay centred.
        tx += fs * spacing / 2
        extra = f'letter-spacing="{fs * spacing:.2f}"'
    body.append(text(tx, cy + fs * 0.36, label, fs, "#ffffff", shade(color, -0.55),
                     max(2.5, fs * stroke_frac), family, extra=extra))
    return document(w, h, "\n".join(body))


# Where the game lays each word-free picture's words, by the name it asks with: (x, y, w, h)
# from the picture's top left, in pixels. The screens' caption table uses the same boxes.
CAPTION_BOXES = {}


def caption_box(name, x, y, w, h):
    CAPTION_BOXES.setdefault(name, []).append(tuple(round(v, 1) for v in (x, y, w, h)))


def blank_pill(name, w, h, color, icon, pad=6, icon_frac=0.62, icon_margin=12):
    """A button picture without words: the slab and its icon at the left, with the room
    right of the icon recorded as the caption box the game writes its label in."""
    body = [candy_rect(pad / 2, pad / 2, w - pad, h - pad, color)]
    face_h = h - pad - 4
    cy = pad / 2 + face_h / 2
    left, right = pad / 2 + 10, w - pad / 2 - 10
    if icon:
        isz = face_h * icon_frac
        ix = pad / 2 + icon_margin + isz / 2
        body.append(place_icon(icon, ix, cy, isz, "#ffffff", shade(color, -0.5)))
        left = ix + isz / 2 + 4
        right = w - pad / 2 - 8
    box_h = face_h * 0.8
    caption_box(name, left, cy - box_h / 2, right - left, box_h)
    return document(w, h, "\n".join(body))


def round_button(size, color, icon, icon_scale=0.5):
    pad = 3
    d = size - 2 * pad
    g = uid("rg")
    defs = vgrad(g, shade(color, 0.3), shade(color, -0.1))
    cx = size / 2
    cy = pad + (d - 4) / 2
    r = (d - 4) / 2
    body = [
        f'<circle cx="{cx}" cy="{cy + 4}" r="{r}" fill="{shade(color, -0.48)}"/>',
        f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#{g})" stroke="{shade(color, -0.35)}" stroke-width="1.5"/>',
        f'<ellipse cx="{cx}" cy="{cy - r * 0.45}" rx="{r * 0.62}" ry="{r * 0.32}" fill="#fff" opacity="0.22"/>',
        place_icon(icon, cx, cy, d * icon_scale, "#ffffff", shade(color, -0.5)),
    ]
    return document(size, size, "\n".join(body), defs)


# ---------------------------------------------------------------------------------------------
# Icons: white shapes on a 24 x 24 grid, with a soft dark edge so they read on any colour.

ICONS = {}


def icon(name):
    def register(fn):
        ICONS[name] = fn
        return fn
    return register


def stroke_path(d, w=3.2):
    return (f'<path d="{d}" fill="none" stroke="{{c}}" stroke-width="{w}" '
            f'stroke-linecap="round" stroke-linejoin="round"/>')


@icon("left")
def _left():
    return stroke_path("M14.5 5 L7.5 12 L14.5 19 M8 12 H19", 3.4)


@icon("right")
def _right():
    return stroke_path("M9.5 5 L16.5 12 L9.5 19 M16 12 H5", 3.4)


@icon("play")
def _play():
    return '<path d="M8 4.5 L19.5 12 L8 19.5 Z" fill="{c}" stroke="{c}" stroke-width="2" stroke-linejoin="round"/>'


@icon("gear")
def _gear():
    pts = []
    for i in range(16):
        a = math.pi * 2 * i / 16 - math.pi / 16
        r = 10.5 if i % 2 == 0 else 7.8
        pts.append(f"{12 + r * math.cos(a):.2f},{12 + r * math.sin(a):.2f}")
    return (f'<path d="M{" L".join(pts)} Z M12 8.2 A3.8 3.8 0 1 0 12 15.8 A3.8 3.8 0 1 0 12 8.2 Z" '
            f'fill="{{c}}" fill-rule="evenodd" stroke="{{c}}" stroke-width="1.2" stroke-linejoin="round"/>')


@icon("refresh")
def _refresh():
    return (stroke_path("M19 12 A7 7 0 1 1 16.9 7", 3.2) +
            '<path d="M14.2 3.6 L20.4 5.2 L18.2 11 Z" fill="{c}" stroke="{c}" stroke-width="1.4" stroke-linejoin="round"/>')


@icon("bulb")
def _bulb():
    return ('<path d="M12 2.5 A7 7 0 0 1 16.2 15.1 L15.4 17 H8.6 L7.8 15.1 A7 7 0 0 1 12 2.5 Z" fill="{c}"/>'
            '<rect x="8.6" y="18" width="6.8" height="1.8" rx="0.9" fill="{c}"/>'
            '<rect x="9.6" y="20.6" width="4.8" height="1.8" rx="0.9" fill="{c}"/>')


@icon("info")
def _info():
    return ('<circle cx="12" cy="5.6" r="2.3" fill="{c}"/>'
            '<path d="M9 10 H13.4 V18.4 H15.2 V20.4 H8.8 V18.4 H10.6 V12 H9 Z" fill="{c}" stroke="{c}" stroke-width="0.8" stroke-linejoin="round"/>')


@icon("close")
def _close():
    return stroke_path("M6 6 L18 18 M18 6 L6 18", 3.8)


@icon("share")
def _share():
    return ('<circle cx="17.5" cy="5.5" r="3.2" fill="{c}"/><circle cx="6.5" cy="12" r="3.2" fill="{c}"/>'
            '<circle cx="17.5" cy="18.5" r="3.2" fill="{c}"/>' + stroke_path("M17.5 5.5 L6.5 12 L17.5 18.5", 2.2))


@icon("home")
def _home():
    return ('<path d="M12 3 L21.5 11.2 H18.8 V20.5 H14.4 V15 H9.6 V20.5 H5.2 V11.2 H2.5 Z" fill="{c}" '
            'stroke="{c}" stroke-width="1" stroke-linejoin="round"/>')


@icon("retry")
def _retry():
    return _refresh()


@icon("speaker")
def _speaker():
    return ('<path d="M3.5 9 H7.5 L12.5 4.5 V19.5 L7.5 15 H3.5 Z" fill="{c}" stroke="{c}" stroke-width="1.2" stroke-linejoin="round"/>' +
            stroke_path("M15.5 8.6 A4.6 4.6 0 0 1 15.5 15.4 M18 6 A8.2 8.2 0 0 1 18 18", 2.2))


@icon("mute")
def _mute():
    return ('<path d="M3.5 9 H7.5 L12.5 4.5 V19.5 L7.5 15 H3.5 Z" fill="{c}" stroke="{c}" stroke-width="1.2" stroke-linejoin="round"/>' +
            stroke_path("M15.5 9 L21 15 M21 9 L15.5 15", 2.6))


def star_points(cx, cy, ro, ri, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + 180 * i / n)
        r = ro if i % 2 == 0 else ri
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return " ".join(pts)


@icon("star")
def _star():
    return f'<polygon points="{star_points(12, 12.6, 10.5, 4.6)}" fill="{{c}}" stroke="{{c}}" stroke-width="1.4" stroke-linejoin="round"/>'


@icon("thumb")
def _thumb():
    return ('<rect x="2.5" y="10" width="4.6" height="11" rx="1.2" fill="{c}"/>'
            '<path d="M8.6 10.4 L12.4 3.4 C14.6 3.2 15.4 4.8 14.8 6.8 L14 9.6 H19.4 C21 9.6 21.8 11 21.4 12.4 '
            'L19.4 19.6 C19 20.6 18.2 21 17.2 21 H8.6 Z" fill="{c}"/>')


@icon("trophy")
def _trophy():
    return ('<path d="M6.5 3 H17.5 V9 A5.5 5.5 0 0 1 6.5 9 Z" fill="{c}"/>' +
            stroke_path("M6.6 5 H3.4 V7 A3.4 3.4 0 0 0 7 10.4 M17.4 5 H20.6 V7 A3.4 3.4 0 0 1 17 10.4", 1.8) +
            '<rect x="10.6" y="13.6" width="2.8" height="4" fill="{c}"/>'
            '<rect x="7" y="17.6" width="10" height="3.4" rx="1" fill="{c}"/>')


@icon("podium")
def _podium():
    return ('<rect x="8.6" y="6" width="6.8" height="15" rx="1" fill="{c}"/>'
            '<rect x="2" y="11" width="6" height="10" rx="1" fill="{c}"/>'
            '<rect x="16" y="13.5" width="6" height="7.5" rx="1" fill="{c}"/>'
            f'<polygon points="{star_points(12, 2.6, 2.4, 1.05)}" fill="{{c}}"/>')


@icon("controller")
def _controller():
    return ('<path d="M6.5 6.5 H17.5 C21 6.5 22.6 11 23 15.5 C23.3 18.6 20.6 19.8 18.8 17.8 L16.6 15.4 H7.4 '
            'L5.2 17.8 C3.4 19.8 0.7 18.6 1 15.5 C1.4 11 3 6.5 6.5 6.5 Z" fill="{c}"/>'
            '<path d="M6.6 9 V13.4 M4.4 11.2 H8.8" stroke="{k}" stroke-width="1.8" stroke-linecap="round"/>'
            '<circle cx="16.6" cy="9.8" r="1.3" fill="{k}"/><circle cx="18.8" cy="12.2" r="1.3" fill="{k}"/>')


@icon("apps")
def _apps():
    return "".join(f'<rect x="{x}" y="{y}" width="8.4" height="8.4" rx="2.2" fill="{{c}}"/>'
                   for x in (3, 12.6) for y in (3, 12.6))


@icon("shield")
def _shield():
    return ('<path d="M12 2.5 L20 5.5 V11.5 C20 16.4 16.6 19.8 12 21.5 C7.4 19.8 4 16.4 4 11.5 V5.5 Z" fill="{c}"/>'
            '<path d="M8.4 11.8 L11 14.4 L15.8 9.2" fill="none" stroke="{k}" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>')


@icon("calendar")
def _calendar():
    return ('<rect x="3" y="5" width="18" height="16" rx="2.4" fill="{c}"/>'
            '<rect x="3" y="5" width="18" height="4.6" rx="2" fill="{k}" opacity="0.35"/>'
            '<rect x="7" y="2.6" width="2.4" height="5" rx="1.2" fill="{c}"/><rect x="14.6" y="2.6" width="2.4" height="5" rx="1.2" fill="{c}"/>'
            + "".join(f'<rect x="{x}" y="{y}" width="2.6" height="2.6" rx="0.6" fill="{{k}}"/>'
                      for x in (6.2, 10.7, 15.2) for y in (12, 16.2)))


@icon("clock")
def _clock():
    return ('<circle cx="12" cy="12" r="9.5" fill="{c}"/>'
            '<path d="M12 6.5 V12 L15.8 14.2" fill="none" stroke="{k}" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>')


@icon("flag")
def _flag():
    return ('<rect x="4.4" y="2.6" width="2.2" height="19" rx="1.1" fill="{c}"/>'
            '<path d="M6.6 3.6 C10 1.8 13 5.6 19.6 3.6 V12.6 C13 14.6 10 10.8 6.6 12.6 Z" fill="{c}"/>')


@icon("lock")
def _lock():
    return (stroke_path("M7.6 10.5 V7.8 A4.4 4.4 0 0 1 16.4 7.8 V10.5", 2.8) +
            '<rect x="4.6" y="10" width="14.8" height="11" rx="2.4" fill="{c}"/>'
            '<circle cx="12" cy="14.6" r="1.7" fill="{k}"/><rect x="11.1" y="15" width="1.8" height="3.2" rx="0.9" fill="{k}"/>')


@icon("check")
def _check():
    return stroke_path("M4.5 12.5 L10 18 L19.5 6.5", 4)


@icon("video")
def _video():
    return ('<rect x="1.8" y="4.5" width="20.4" height="15" rx="4.4" fill="{c}"/>'
            '<path d="M10 8.6 L15.6 12 L10 15.4 Z" fill="{k}"/>')


@icon("gift")
def _gift():
    return ('<rect x="3" y="9" width="18" height="12" rx="1.6" fill="{c}"/>'
            '<rect x="2" y="6.6" width="20" height="4.4" rx="1.2" fill="{c}"/>'
            '<rect x="10.8" y="6.6" width="2.4" height="14.4" fill="{k}" opacity="0.45"/>' +
            stroke_path("M12 6.6 C9 1.6 5 4 8 6.6 M12 6.6 C15 1.6 19 4 16 6.6", 1.8))


def place_icon(name, cx, cy, size, color="#ffffff", edge=INK):
    """The icon centred at (cx, cy), size units across, with a faint dark edge under it."""
    raw = ICONS[name]()
    s = size / 24.0
    shadow = raw.replace("{c}", edge).replace("{k}", edge)
    face = raw.replace("{c}", color).replace("{k}", edge)
    tx, ty = cx - 12 * s, cy - 12 * s
    return (f'<g transform="translate({tx:.2f},{ty + 1.4 * s:.2f}) scale({s:.4f})" opacity="0.45">{shadow}</g>'
            f'<g transform="translate({tx:.2f},{ty:.2f}) scale({s:.4f})">{face}</g>')
