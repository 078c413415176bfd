#!/usr/bin/env python3
"""Writes every SVG source of the game's art into assets/art/frames (atlas frames) and
assets/art/files (image files of their own). Run it after changing a drawing and commit
what it writes:

    python3 assets/art/gen/make_art.py [--out DIR]

With --out the files go under DIR instead (the tests use that to check that the committed
SVGs are exactly what this script draws).
Sizes follow the screens' layouts (design units = pixels): a 38-unit cell, 480 x 800
backgrounds, buttons sized to the places they sit in.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from svgkit import *  # noqa: E402,F403
import flags  # noqa: E402

# ---------------------------------------------------------------------------------------------
# Piece tiles. Eleven colours spread around the wheel and in lightness, and each carries its
# own mark, so the pieces stay apart for players who confuse red and green or blue and yellow.

TILE_COLOURS = [
    ("#ef4b4b", "dot"),        # 00 red
    ("#ff9326", "bar"),        # 01 orange
    ("#f7d23a", "ring"),       # 02 yellow
    ("#7ccf3c", "triangle"),   # 03 green
    ("#22c4a6", "diamond"),    # 04 teal
    ("#3aa0f0", "plus"),       # 05 blue
    ("#5a62e0", "stripes"),    # 06 indigo
    ("#a55ee0", "star"),       # 07 purple
    ("#ff78b9", "heart"),      # 08 pink
    ("#b07846", "square"),     # 09 brown
    ("#c9d3dc", "cross"),      # 10 silver
]


def tile_mark(kind, cx, cy, col):
    if kind == "dot":
        return f'<circle cx="{cx}" cy="{cy}" r="6.2" fill="{col}"/>'
    if kind == "bar":
        return f'<rect x="{cx - 10}" y="{cy - 2.8}" width="20" height="5.6" rx="2.8" fill="{col}"/>'
    if kind == "ring":
        return f'<circle cx="{cx}" cy="{cy}" r="6.6" fill="none" stroke="{col}" stroke-width="3.2"/>'
    if kind == "triangle":
        return (f'<path d="M{cx} {cy - 7.4} L{cx + 7.6} {cy + 5.6} L{cx - 7.6} {cy + 5.6} Z" '
                f'fill="{col}" stroke="{col}" stroke-width="1.6" stroke-linejoin="round"/>')
    if kind == "diamond":
        return (f'<path d="M{cx} {cy - 8} L{cx + 7} {cy} L{cx} {cy + 8} L{cx - 7} {cy} Z" '
                f'fill="{col}" stroke="{col}" stroke-width="1.2" stroke-linejoin="round"/>')
    if kind == "plus":
        return (f'<path d="M{cx - 7.5} {cy} H{cx + 7.5} M{cx} {cy - 7.5} V{cy + 7.5}" '
                f'stroke="{col}" stroke-width="4.2" stroke-linecap="round"/>')
    if kind == "stripes":
        return "".join(f'<rect x="{cx + dx - 1.7}" y="{cy - 8}" width="3.4" height="16" rx="1.7" fill="{col}"/>'
                       for dx in (-6, 0, 6))
    if kind == "star":
        return (f'<polygon points="{star_points(cx, cy + 0.6, 8.6, 3.7)}" fill="{col}" '
                f'stroke="{col}" stroke-width="1" stroke-linejoin="round"/>')
    if kind == "heart":
        return (f'<path d="M{cx} {cy + 7} C{cx - 11} {cy - 1} {cx - 5} {cy - 10} {cx} {cy - 3.6} '
                f'C{cx + 5} {cy - 10} {cx + 11} {cy - 1} {cx} {cy + 7} Z" fill="{col}"/>')
    if kind == "square":
        return (f'<rect x="{cx - 6}" y="{cy - 6}" width="12" height="12" rx="1.6" fill="none" '
                f'stroke="{col}" stroke-width="3.2"/>')
    if kind == "cross":
        return (f'<path d="M{cx - 6} {cy - 6} L{cx + 6} {cy + 6} M{cx + 6} {cy - 6} L{cx - 6} {cy + 6}" '
                f'stroke="{col}" stroke-width="3.6" stroke-linecap="round"/>')
    raise ValueError(kind)


def tile(size, colour, mark, mark_scale=1.0):
    g = uid("tg")
    defs = vgrad(g, shade(colour, 0.32), shade(colour, -0.12))
    m = 1.0
    s = size - 2 * m
    r = size * 0.2
    # Marks are drawn dark on light tiles and light on dark ones, always at strong contrast.
    rr, gg, bb = hex_rgb(colour)
    light = (0.299 * rr + 0.587 * gg + 0.114 * bb) > 150
    mark_col = shade(colour, -0.62) if light else shade(colour, 0.88)
    c = size / 2
    body = [
        f'<rect x="{m}" y="{m}" width="{s}" height="{s}" rx="{r}" fill="{shade(colour, -0.42)}"/>',
        f'<rect x="{m + 1.2}" y="{m + 0.8}" width="{s - 2.4}" height="{s - 3.6}" rx="{r * 0.85}" fill="url(#{g})"/>',
        f'<rect x="{m + 4}" y="{m + 2.6}" width="{s - 8}" height="{s * 0.3}" rx="{s * 0.14}" fill="#ffffff" opacity="0.28"/>',
        f'<g transform="translate({c},{c - 1}) scale({mark_scale * size / 38:.4f}) translate({-19},{-19})">'
        + tile_mark(mark, 19, 19, mark_col) + "</g>",
    ]
    return document(size, size, "\n".join(body), defs)


def make_tiles():
    for i, (colour, mark) in enumerate(TILE_COLOURS):
        save("frame", f"block{i:02d}.png", tile(38, colour, mark))
    # A board cell: a soft inset well that the tiles drop into.
    g = uid("cell")
    body = (f'<rect x="1" y="1" width="36" height="36" rx="6" fill="#0b1128" opacity="0.55"/>'
            f'<rect x="1.5" y="2" width="35" height="34.5" rx="5.6" fill="url(#{g})"/>'
            f'<rect x="1" y="1" width="36" height="36" rx="6" fill="none" stroke="#9fc3e6" stroke-opacity="0.28" stroke-width="1"/>')
    save("frame", "grid.png", document(38, 38, body, vgrad(g, "#2a3c74", "#34498a")))
    # The match strip's mini cell.
    save("frame", "multi_block.png",
         document(10, 10, f'<rect x="0.5" y="0.5" width="9" height="9" rx="2" fill="{GOLD}" stroke="{shade(GOLD, -0.4)}" stroke-width="1"/>'
                          f'<rect x="2" y="1.6" width="6" height="2.4" rx="1.2" fill="#fff" opacity="0.5"/>'))


# ---------------------------------------------------------------------------------------------
# Backgrounds


def scatter_tiles(seed, count, w, h, avoid=None, opacity=0.08, size=(18, 34)):
    """Faint tilted tiles drifting over a background."""
    import random
    rnd = random.Random(seed)
    out = []
    cols = [c for c, _ in TILE_COLOURS]
    for _ in range(count):
        s = rnd.uniform(*size)
        x = rnd.uniform(-10, w + 10)
        y = rnd.uniform(-10, h + 10)
        if avoid and avoid(x, y):
            continue
        a = rnd.uniform(-30, 30)
        col = rnd.choice(cols)
        out.append(f'<rect x="{-s / 2:.1f}" y="{-s / 2:.1f}" width="{s:.1f}" height="{s:.1f}" rx="{s * 0.22:.1f}" '
                   f'fill="{col}" opacity="{opacity}" transform="translate({x:.1f},{y:.1f}) rotate({a:.1f})"/>')
    return "\n".join(out)


# Strength of the backdrop's dithering noise (a share of full scale).
GRAIN = 0.06


def make_backgrounds():
    g, glow, band = uid("bg"), uid("glow"), uid("band")
    defs = (vgrad(g, "#1d2c5e", "#0f1733") + rgrad(glow, "#3a5bb0", "#3a5bb0", 0.55, 0, 0.6) +
            vgrad(band, "#263a78", "#1a2856"))
    # An 8-bit picture of these slow, dark gradients shows every one-level step as a ring; fine
    # noise of about one level, centred on zero, dithers the steps away. The sums run in sRGB,
    # as the steps to hide are sRGB steps.
    grain = "grain"  # ids need only be unique within their own file
    defs += (f'<filter id="{grain}" filterUnits="userSpaceOnUse" x="0" y="0" width="480" height="800" '
             'color-interpolation-filters="sRGB">'
             '<feTurbulence type="fractalNoise" baseFrequency="0.9" numOctaves="2" seed="5" result="n"/>'
             '<feColorMatrix in="n" type="matrix" values="1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0 0 0 0 1" result="grey"/>'
             f'<feComposite in="SourceGraphic" in2="grey" operator="arithmetic" k1="0" k2="1" k3="{GRAIN}" '
             f'k4="{-GRAIN / 2}"/></filter>')
    body = [
        f'<g filter="url(#{grain})">',
        f'<rect width="480" height="800" fill="url(#{g})"/>',
        f'<ellipse cx="240" cy="430" rx="330" ry="360" fill="url(#{glow})"/>',
        # Faint diagonal weave over the whole stage.
        '<g opacity="0.05" stroke="#ffffff" stroke-width="1">' +
        "".join(f'<path d="M{x} 0 L{x - 800} 800"/>' for x in range(0, 1300, 26)) + "</g>",
        scatter_tiles(7, 46, 480, 800, opacity=0.06),
        # The header (buttons, mode title) and the footer (refresh, hint) sit on bands.
        f'<rect x="0" y="0" width="480" height="150" fill="url(#{band})" opacity="0.85"/>',
        '<rect x="0" y="150" width="480" height="3" fill="#86b4c9" opacity="0.35"/>',
        f'<rect x="0" y="720" width="480" height="80" fill="url(#{band})" opacity="0.6"/>',
        '<rect x="0" y="718" width="480" height="2" fill="#86b4c9" opacity="0.25"/>',
        '</g>',
    ]
    save("frame", "bg_ingame.png", document(480, 800, "\n".join(body), defs))

    # Main-menu overlay: a soft glow behind the title and the mode cards, and big tiles in the
    # corners. Mostly transparent, so the packer trims little of it but it stays light.
    g2, g3 = uid("m"), uid("m")
    defs = rgrad(g2, "#5b86ff", "#5b86ff", 0.35, 0, 0.5) + rgrad(g3, GOLD, GOLD, 0.18, 0, 0.5)
    body = [
        f'<ellipse cx="240" cy="300" rx="300" ry="260" fill="url(#{g2})"/>',
        f'<ellipse cx="240" cy="105" rx="220" ry="80" fill="url(#{g3})"/>',
        scatter_tiles(11, 20, 480, 800, avoid=lambda x, y: 60 < x < 420 and 40 < y < 760,
                      opacity=0.22, size=(26, 46)),
    ]
    save("frame", "bg1.png", document(480, 800, "\n".join(body), defs))


# ---------------------------------------------------------------------------------------------
# Puzzle screen controls


def make_puzzle_controls():
    save("frame", "back_btn.png", round_button(52, SKY, "left", 0.52))
    save("frame", "btn_option.png", round_button(52, SLATE, "gear", 0.56))
    save("frame", "next_btn.png", round_button(46, MINT, "right", 0.54))
    save("frame", "info_btn.png", round_button(52, VIOLET, "info", 0.5))
    save("frame", "refresh_btn.png", round_button(66, ORANGE, "refresh", 0.5))
    save("frame", "tip_icon.png", round_button(66, GOLD, "bulb", 0.52))
    save("frame", "close_btn.png", round_button(52, CORAL, "close", 0.46))
    save("frame", "share.png", round_button(56, SKY, "share", 0.5))

    # Hint badge: a pill under the hint button with the count.
    for n in range(5):
        col = CORAL if n == 0 else SKY
        body = (f'<rect x="1" y="1" width="38" height="22" rx="11" fill="{shade(col, -0.45)}"/>'
                f'<rect x="1" y="0" width="38" height="21" rx="10.5" fill="{col}" stroke="#ffffff" stroke-width="2"/>'
                + text(20, 16.5, str(n), 16, "#ffffff", shade(col, -0.5), 2.5))
        save("frame", f"tip_{n}.png", document(40, 24, body))
    body = (f'<rect x="1" y="1" width="46" height="22" rx="11" fill="{shade(GOLD, -0.45)}"/>'
            f'<rect x="1" y="0" width="46" height="21" rx="10.5" fill="{GOLD}" stroke="#ffffff" stroke-width="2"/>')
    caption_box("tip_full.png", 4, 2, 40, 17)
    save("frame", "tip_full.png", document(48, 24, body))

    # Mode titles: a plate in the mode's own colour; the game writes the mode's name on it in
    # the player's language.
    for i, (name, col) in enumerate(MODES):
        g = uid("mt")
        body = (f'<rect x="3" y="5" width="194" height="38" rx="19" fill="{INK}" opacity="0.55"/>'
                f'<rect x="3" y="3" width="194" height="38" rx="19" fill="url(#{g})" opacity="0.9" '
                f'stroke="{col}" stroke-width="2.5"/>'
                + "".join(f'<rect x="{x}" y="16" width="12" height="12" rx="3" fill="{col}"/>'
                          for x in (13, 175)))
        caption_box(f"mode{i}.png", 30, 4, 140, 36)
        save("frame", f"mode{i}.png",
             document(200, 46, body, vgrad(g, shade(col, -0.55), shade(col, -0.75))))

    # Grid-top warning: a red glow hanging below the top edge of the grid.
    g = uid("wall")
    body = (f'<rect x="0" y="0" width="456" height="22" fill="url(#{g})"/>'
            '<rect x="0" y="0" width="456" height="3" fill="#ff5a4a"/>')
    save("frame", "wall.png", document(456, 22, body,
                                       vgrad(g, "#ff4a3a", "#ff4a3a").replace(
                                           '<stop offset="1" stop-color="#ff4a3a"/>',
                                           '<stop offset="1" stop-color="#ff4a3a" stop-opacity="0"/>')))

    # Rotation ring: a translucent band with arrowheads; touches within 55 of the centre pass
    # through to the piece, so the band lies outside that radius.
    c = 80
    r = 66
    arcs = []
    for start in (20, 200):
        a0, a1 = math.radians(start), math.radians(start + 140)
        x0, y0 = c + r * math.cos(a0), c + r * math.sin(a0)
        x1, y1 = c + r * math.cos(a1), c + r * math.sin(a1)
        arcs.append(f'M{x0:.1f} {y0:.1f} A{r} {r} 0 0 1 {x1:.1f} {y1:.1f}')
        # arrow head at the end, pointing along the turn
        t = a1
        hx, hy = c + r * math.cos(t), c + r * math.sin(t)
        dx, dy = -math.sin(t), math.cos(t)
        nx, ny = math.cos(t), math.sin(t)
        pts = [(hx + dx * 12, hy + dy * 12), (hx + nx * 10, hy + ny * 10), (hx - nx * 10, hy - ny * 10)]
        arcs.append("M" + " L".join(f"{px:.1f} {py:.1f}" for px, py in pts) + " Z")
    body = (f'<circle cx="{c}" cy="{c}" r="{r}" fill="none" stroke="#ffffff" stroke-opacity="0.18" stroke-width="16"/>'
            f'<path d="{arcs[0]} M{arcs[2][1:]}" fill="none" stroke="{INK}" stroke-opacity="0.5" stroke-width="9" stroke-linecap="round"/>'
            f'<path d="{arcs[0]}" fill="none" stroke="{GOLD}" stroke-width="6" stroke-linecap="round"/>'
            f'<path d="{arcs[2]}" fill="none" stroke="{GOLD}" stroke-width="6" stroke-linecap="round"/>'
            f'<path d="{arcs[1]}" fill="{GOLD}" stroke="{INK}" stroke-opacity="0.5" stroke-width="1.5" stroke-linejoin="round"/>'
            f'<path d="{arcs[3]}" fill="{GOLD}" stroke="{INK}" stroke-opacity="0.5" stroke-width="1.5" stroke-linejoin="round"/>')
    save("frame", "spin.png", document(160, 160, body))


MODES = [("CLASSIC", SKY), ("DOUBLE", MINT), ("SHAPE", PINK), ("SPIN", GOLD), ("TRICK", VIOLET),
         ("FUSION", CORAL)]


# ---------------------------------------------------------------------------------------------
# Digits


def digit_family(prefix, w, h, size, fill, stroke, sw, baseline):
    for d in range(10):
        save("frame", f"{prefix}{d}.png",
             document(w, h, text(w / 2, baseline, str(d), size, fill, stroke, sw)))


def make_digits():
    digit_family("num_", 22, 32, 29, "#ffffff", INK, 5, 26)
    digit_family("time_", 12, 16, 15, "#ffffff", INK, 3.4, 13.5)
    save("frame", "time_colon.png",
         document(6, 16, f'<circle cx="3" cy="5" r="1.9" fill="#fff" stroke="{INK}" stroke-width="1.2"/>'
                         f'<circle cx="3" cy="11.5" r="1.9" fill="#fff" stroke="{INK}" stroke-width="1.2"/>'))


# ---------------------------------------------------------------------------------------------
# Result popup


def big_letter(ch, w, h, size, col, baseline):
    g = uid("lt")
    return document(w, h, text(w / 2, baseline, ch, size, f"url(#{g})", INK, 7),
                    vgrad(g, "#fff6c8", col))


def make_result():
    g = uid("bar")
    body = (f'<rect x="0" y="14" width="480" height="92" fill="url(#{g})"/>'
            f'<rect x="0" y="10" width="480" height="5" fill="{GOLD}"/>'
            f'<rect x="0" y="105" width="480" height="5" fill="{GOLD}"/>'
            '<g opacity="0.12" fill="#ffffff">' +
            "".join(f'<rect x="{x}" y="14" width="12" height="92" transform="skewX(-20)"/>' for x in range(20, 560, 44)) + "</g>")
    save("frame", "clear_bar.png", document(480, 120, body, vgrad(g, "#3350a8", "#1c2b62")))
    for ch in "clear":
        w = 36 if ch != "l" else 26
        save("frame", f"clear_{ch}.png", big_letter(ch.upper(), w, 56, 50, GOLD, 46))
    save("frame", "clear_0.png", big_letter("!", 22, 56, 50, GOLD, 46))
    for ch in "win":
        w = {"w": 46, "i": 22, "n": 36}[ch]
        save("frame", f"win_{ch}.png", big_letter(ch.upper(), w, 60, 54, "#7cf0b8", 50))
    g = uid("lose")
    save("frame", "lose.png", document(190, 64, text(95, 52, "LOSE", 54, f"url(#{g})", INK, 7),
                                       vgrad(g, "#ffd0cc", CORAL)))
    save("frame", "clear_menu.png", blank_pill("clear_menu.png", 180, 66, SKY, "home"))
    save("frame", "clear_next.png", blank_pill("clear_next.png", 180, 66, MINT, "play"))
    save("frame", "multi_retry.png", blank_pill("multi_retry.png", 180, 66, ORANGE, "retry"))

    # Gift notice: a ribbon with the hint bulb, and a blinking glow for the same place.
    g = uid("rib")
    body = (f'<path d="M10 12 H290 L278 36 L290 60 H10 L22 36 Z" fill="{shade(GOLD, -0.45)}"/>'
            f'<path d="M14 8 H286 L274 32 L286 56 H14 L26 32 Z" fill="url(#{g})" stroke="{shade(GOLD, -0.4)}" stroke-width="2"/>'
            + place_icon("bulb", 60, 32, 32, "#ffffff", shade(GOLD, -0.6)))
    caption_box("clear_tip000.png", 82, 12, 190, 40)
    save("frame", "clear_tip000.png", document(300, 66, body, vgrad(g, "#ffe07a", GOLD)))
    g = uid("tipglow")
    body = (f'<ellipse cx="160" cy="44" rx="158" ry="42" fill="url(#{g})"/>'
            + "".join(f'<polygon points="{star_points(x, y, s, s * 0.38, 4, 0)}" fill="#ffffff"/>'
                      for x, y, s in ((28, 18, 9), (296, 24, 8), (60, 74, 6), (268, 72, 7), (160, 8, 6))))
    save("frame", "clear_tip001.png", document(320, 88, body, rgrad(g, "#fff3b0", GOLD, 0.85, 0, 0.5)))


# ---------------------------------------------------------------------------------------------
# Match


def make_match():
    g = uid("mb")
    body = (f'<rect x="2" y="2" width="472" height="172" rx="18" fill="url(#{g})" stroke="#86b4c9" stroke-opacity="0.45" stroke-width="2"/>'
            '<rect x="236" y="26" width="4" height="132" rx="2" fill="#ffffff" opacity="0.12"/>')
    save("frame", "multi_box.png", document(476, 176, body, vgrad(g, "#213372", "#16214b")))
    cells = "".join(f'<rect x="{3 + 10 * c + 0.8}" y="{3 + 10 * r + 0.8}" width="8.4" height="8.4" rx="1.6" fill="#ffffff" opacity="0.09"/>'
                    for c in range(6) for r in range(5))
    body = (f'<rect x="0.5" y="0.5" width="65" height="55" rx="7" fill="#0c1330" stroke="#86b4c9" stroke-opacity="0.6" stroke-width="1"/>'
            + cells)
    # The live cells sit at 10-unit steps around the background's centre.
    save("frame", "multi_mini_bg.png", document(66, 56, body.replace('x="3', 'x="3').replace(
        f'y="{3}', 'y="3'), ""))
    for n in (1, 2, 3):
        save("frame", f"multi_{n}.png",
             document(30, 40, text(15, 33, str(n), 36, "#ffffff", INK, 0, extra='opacity="0.28"')))
    # Centred on the mini board it marks: a gold frame with a soft glow around it.
    body = (f'<rect x="3" y="3" width="70" height="60" rx="10" fill="none" stroke="{GOLD}" stroke-opacity="0.35" stroke-width="6"/>'
            f'<rect x="4" y="4" width="68" height="58" rx="9" fill="none" stroke="{GOLD}" stroke-width="3"/>')
    save("frame", "multi_cursor.png", document(76, 66, body))
    body = (f'<circle cx="30" cy="31" r="26" fill="{shade(MINT, -0.45)}"/>'
            f'<circle cx="30" cy="29" r="26" fill="{MINT}" stroke="#ffffff" stroke-width="3"/>'
            + place_icon("check", 30, 29, 34, "#ffffff", shade(MINT, -0.6)))
    save("frame", "multi_clear.png", document(60, 60, body))
    g = uid("vs")
    body = (f'<polygon points="{star_points(60, 42, 44, 26, 10, -90)}" fill="{CORAL}" opacity="0.9"/>'
            + text(60, 57, "VS", 44, f"url(#{g})", INK, 7))
    save("frame", "multi_vs.png", document(120, 84, body, vgrad(g, "#ffffff", GOLD)))
    for name, ch, col in (("multi_w.png", "W", MINT), ("multi_l.png", "L", CORAL)):
        body = (f'<rect x="1" y="1" width="24" height="24" rx="6" fill="{col}" stroke="#ffffff" stroke-width="1.6"/>'
                + text(13, 19.5, ch, 16, "#ffffff", shade(col, -0.5), 2.4))
        save("frame", name, document(26, 26, body))
    save("frame", "multi_cancel.png", blank_pill("multi_cancel.png", 200, 66, CORAL, "close"))


# ---------------------------------------------------------------------------------------------
# Main menu


def make_title():
    # Six frames: the still title and a shine sweeping across it.
    for f in range(6):
        g, sh = uid("tt"), uid("sh")
        defs = vgrad(g, "#fff2b8", GOLD)
        pos = 0.1 + (f - 1) * 0.22
        defs += (f'<linearGradient id="{sh}" x1="0" y1="0" x2="1" y2="0.3">'
                 f'<stop offset="{max(0, pos - 0.12):.2f}" stop-color="#ffffff" stop-opacity="0"/>'
                 f'<stop offset="{max(0, min(1, pos)):.2f}" stop-color="#ffffff" stop-opacity="0.95"/>'
                 f'<stop offset="{min(1, pos + 0.12):.2f}" stop-color="#ffffff" stop-opacity="0"/>'
                 '</linearGradient>')
        tiles = []
        for i, (cx, cy, col) in enumerate(((14, 14, TILE_COLOURS[0][0]), (36, 14, TILE_COLOURS[2][0]),
                                           (14, 36, TILE_COLOURS[5][0]), (338, 14, TILE_COLOURS[3][0]),
                                           (316, 14, TILE_COLOURS[7][0]), (338, 36, TILE_COLOURS[1][0]))):
            tiles.append(f'<rect x="{cx - 10}" y="{cy - 10}" width="20" height="20" rx="4.5" fill="{col}" '
                         f'stroke="{shade(col, -0.45)}" stroke-width="1.5"/>'
                         f'<rect x="{cx - 7}" y="{cy - 8}" width="14" height="5" rx="2.5" fill="#fff" opacity="0.35"/>')
        word = text(176, 62, "Tilecrafter", 52, f"url(#{g})", INK, 9)
        shine = ("" if f == 0 else
                 text(176, 62, "Tilecrafter", 52, f"url(#{sh})", INK, 0))
        save("frame", f"gametitle{f:03d}.png",
             document(352, 84, "\n".join(tiles) + word + shine, defs))


MODE_ICONS = {
    # Cells of a little piece picture per mode, (column, row) from the top left.
    "CLASSIC": [(0, 0), (1, 0), (2, 0), (1, 1)],
    "DOUBLE": [(0, 0), (1, 0), (0, 1), (3, 0), (3, 1), (4, 1)],
    "SHAPE": [(1, 0), (3, 0), (0, 1), (1, 1), (2, 1), (3, 1), (4, 1), (1, 2), (2, 2), (3, 2), (2, 3)],
    "SPIN": [(0, 0), (0, 1), (1, 1), (2, 1)],
    "TRICK": [(0, 0), (1, 0), (1, 1), (3, 1)],
    "FUSION": [(0, 0), (1, 0), (1, 1), (2, 1)],
}


def mode_card(name, col, idx):
    w, h = 200, 106
    body = [candy_rect(3, 3, w - 6, h - 6, col, radius=20, lip=6)]
    cells = MODE_ICONS[name]
    cw = 13 if name == "SHAPE" else 16
    maxc = max(c for c, _ in cells) + 1
    maxr = max(r for _, r in cells) + 1
    ox = w / 2 - maxc * cw / 2
    oy = 42 - maxr * cw / 2
    pal = [TILE_COLOURS[(idx * 2 + k) % 11][0] for k in range(3)]
    for k, (c, r) in enumerate(cells):
        tc = "#ffffff"
        if name == "TRICK" and (c, r) == (3, 1):
            tc = "#ffffff"
        body.append(f'<rect x="{ox + c * cw + 1}" y="{oy + r * cw + 1}" width="{cw - 2}" height="{cw - 2}" '
                    f'rx="{cw * 0.22}" fill="{tc}" opacity="0.95" stroke="{shade(col, -0.5)}" stroke-width="1.2"/>')
    if name == "TRICK":
        x, y = ox + 3 * cw + cw / 2, oy + 1 * cw + cw / 2
        body.append(f'<text x="{x + 12}" y="{y - 6}" font-family="{LATIN}" font-weight="900" font-size="16" fill="#fff" '
                    f'stroke="{shade(col, -0.5)}" stroke-width="3" paint-order="stroke">?</text>')
    if name in ("SPIN", "FUSION"):
        cx, cy = ox + maxc * cw / 2, oy + maxr * cw / 2
        body.append(f'<path d="M{cx + 30} {cy - 8} A24 24 0 0 1 {cx + 26} {cy + 14}" fill="none" stroke="#fff" '
                    'stroke-width="3.2" stroke-linecap="round"/>'
                    f'<path d="M{cx + 20} {cy + 14} L{cx + 28} {cy + 20} L{cx + 30} {cy + 10} Z" fill="#fff"/>')
    # The mode's name goes under the picture, written by the game.
    caption_box(f"btn_{name.lower()}.png", 12, 64, w - 24, 30)
    return document(w, h, "\n".join(body))


def make_menu():
    make_title()
    for i, (name, col) in enumerate(MODES):
        save("frame", f"btn_{name.lower()}.png", mode_card(name, col, i))
    save("frame", "btn_achieve.png", blank_pill("btn_achieve.png", 176, 70, VIOLET, "trophy"))
    save("frame", "btn_leader.png", blank_pill("btn_leader.png", 176, 70, SKY, "podium"))
    g = uid("bb")
    body = (f'<rect x="0" y="4" width="480" height="60" fill="url(#{g})"/>'
            '<rect x="0" y="2" width="480" height="3" fill="#86b4c9" opacity="0.5"/>')
    save("frame", "bottom_bar.png", document(480, 64, body, vgrad(g, "#24377a", "#141f48")))
    # The bottom bar's buttons are small: a smaller icon leaves their words more room.
    small = dict(pad=4, icon_frac=0.44, icon_margin=8)
    save("frame", "btn_share.png", blank_pill("btn_share.png", 112, 50, SKY, "share", **small))
    save("frame", "btn_face.png", blank_pill("btn_face.png", 112, 50, "#4a6fd8", "thumb", **small))
    save("frame", "btn_control.png", pill_button(76, 50, MINT, "", "controller", pad=4))
    save("file", "more/more_480.png", blank_pill("more/more_480.png", 92, 50, ORANGE, "apps", pad=4,
                                                 icon_frac=0.44, icon_margin=8))
    save("file", "res/etc/youtube_480x800.webp",
         blank_pill("res/etc/youtube_480x800.webp", 112, 50, CORAL, "video", **small))

    # Cross-promotion banner.
    g = uid("cb")
    # The tiles fill the inner panel's two ends, clipped to it, so none reaches past the frame;
    # the heading is centred on the frame.
    clip = "tileclip"
    tiles = scatter_tiles(3, 40, 460, 104, avoid=lambda x, y: not (16 < x < 58 or 402 < x < 444),
                          opacity=0.7, size=(14, 22))
    body = [candy_rect(4, 4, 452, 96, "#5a48c8", radius=20, lip=6),
            f'<rect x="16" y="14" width="428" height="74" rx="14" fill="url(#{g})" opacity="0.5"/>',
            f'<clipPath id="{clip}"><rect x="16" y="14" width="428" height="74" rx="14"/></clipPath>'
            f'<g clip-path="url(#{clip})">{tiles}</g>']
    caption_box("more/callhome.png", 62, 22, 336, 36)
    caption_box("more/callhome.png", 62, 62, 336, 22)
    save("file", "more/callhome.png", document(460, 104, "\n".join(body), vgrad(g, "#8a78ff", "#3a2c98")))
    save("file", "more/more.png", blank_pill("more/more.png", 124, 60, ORANGE, "apps"))


# ---------------------------------------------------------------------------------------------
# Popups


def make_popups():
    # Nine-slice card: all the shaping lives in the outer 30 pixels, the middle is flat, so it
    # stretches cleanly when cut in thirds. The body is a blue of luminance 0.18, on which the
    # dialogs' white text and the settings card's black version text both reach 4.5:1.
    g = uid("pp")
    body = (f'<rect x="2" y="6" width="92" height="88" rx="26" fill="#060a1c" opacity="0.45"/>'
            f'<rect x="2" y="2" width="92" height="88" rx="26" fill="#e1e9f8" />'
            f'<rect x="7" y="7" width="82" height="78" rx="21" fill="#5876b0"/>'
            f'<rect x="7" y="7" width="82" height="78" rx="21" fill="none" stroke="#9bb7e8" stroke-width="2"/>')
    save("frame", "popup.png", document(96, 96, body))

    for name, col, ic in (("option_sound_on.png", MINT, "speaker"), ("option_sound_off.png", SLATE, "mute"),
                          ("option_review.png", GOLD, "star"), ("option_facebook.png", "#4a6fd8", "thumb")):
        save("frame", name, blank_pill(name, 300, 78, col, ic))
    save("file", "res/gdpr/bt_option_gdpr.png",
         blank_pill("res/gdpr/bt_option_gdpr.png", 300, 78, VIOLET, "shield"))

    # Games-service panel.
    g = uid("sb")
    body = (f'<rect x="0" y="0" width="356" height="760" rx="30" fill="#060a1c" opacity="0.4"/>'
            f'<rect x="6" y="4" width="350" height="752" rx="28" fill="url(#{g})" stroke="#86b4c9" stroke-width="3"/>'
            + place_icon("controller", 180, 90, 70, "#ffffff", INK)
            + '<rect x="40" y="184" width="280" height="3" rx="1.5" fill="#ffffff" opacity="0.2"/>')
    caption_box("slidemenu_bar.png", 30, 136, 300, 34)
    save("frame", "slidemenu_bar.png", document(356, 760, body, vgrad(g, "#2a3f86", "#141e48")))
    save("frame", "mainmenu_side_signin.png",
         blank_pill("mainmenu_side_signin.png", 260, 70, MINT, "controller"))
    save("frame", "mainmenu_side_signout.png",
         blank_pill("mainmenu_side_signout.png", 260, 70, SLATE, "controller"))

    # Daily attendance.
    # The title ribbon; the game writes the card's title on it.
    g = uid("dt")
    body = (f'<path d="M8 16 H332 L318 40 L332 64 H8 L22 40 Z" fill="{shade(GOLD, -0.5)}"/>'
            f'<path d="M12 10 H328 L314 34 L328 58 H12 L26 34 Z" fill="url(#{g})" stroke="{shade(GOLD, -0.4)}" stroke-width="2"/>')
    caption_box("everyday_txt.png", 34, 12, 272, 44)
    save("frame", "everyday_txt.png", document(340, 70, body, vgrad(g, "#ffd15a", "#e89a1c")))
    g2 = uid("dc")
    body = [candy_rect(6, 6, 208, 188, "#3d5bb8", radius=26, lip=8),
            f'<circle cx="110" cy="86" r="52" fill="url(#{g2})"/>',
            place_icon("bulb", 110, 84, 84, GOLD, shade(GOLD, -0.6))]
    caption_box("everyday000.png", 18, 146, 184, 36)
    save("frame", "everyday000.png", document(220, 200, "\n".join(body), rgrad(g2, "#ffffff", "#ffffff", 0.45, 0, 0.5)))
    g3, fade = uid("rays"), "rayfade"
    rays = "".join(
        f'<path d="M150 140 L{150 + 170 * math.cos(math.radians(a - 6)):.1f} {140 + 170 * math.sin(math.radians(a - 6)):.1f} '
        f'L{150 + 170 * math.cos(math.radians(a + 6)):.1f} {140 + 170 * math.sin(math.radians(a + 6)):.1f} Z"/>'
        for a in range(0, 360, 30))
    # The rays fade out toward all four edges (two masks, across and down, multiply), so they
    # reach well past the card and still end inside the picture.
    masks = ""
    for axis, (x2, y2, length) in (("x", (1, 0, 300)), ("y", (0, 1, 280))):
        edge = 3 / length
        masks += (f'<linearGradient id="{fade}{axis}g" x1="0" y1="0" x2="{x2}" y2="{y2}">'
                  f'<stop offset="{edge:.4f}" stop-color="#000"/><stop offset="0.16" stop-color="#fff"/>'
                  f'<stop offset="0.84" stop-color="#fff"/><stop offset="{1 - edge:.4f}" stop-color="#000"/>'
                  f'</linearGradient><mask id="{fade}{axis}" maskUnits="userSpaceOnUse" x="0" y="0" '
                  f'width="300" height="280"><rect width="300" height="280" fill="url(#{fade}{axis}g)"/></mask>')
    body = (f'<g mask="url(#{fade}x)"><g mask="url(#{fade}y)"><g fill="{GOLD}" opacity="0.35">{rays}</g></g></g>'
            f'<circle cx="150" cy="140" r="130" fill="url(#{g3})"/>')
    save("frame", "everyday001.png", document(300, 280, body, rgrad(g3, "#fff3b0", GOLD, 0.9, 0, 0.5) + masks))
    save("frame", "everyday_get.png", blank_pill("everyday_get.png", 200, 72, MINT, "gift"))


def sheet(name, w, h, col, inner, title_room=None):
    """A rule sheet: a light card with a coloured title band; the game writes the title and
    the rules in the player's language."""
    g = uid("sh")
    body = [f'<rect x="4" y="10" width="{w - 8}" height="{h - 12}" rx="26" fill="#060a1c" opacity="0.45"/>',
            f'<rect x="4" y="4" width="{w - 8}" height="{h - 12}" rx="26" fill="#eef3fc" stroke="{shade(col, -0.35)}" stroke-width="3"/>',
            f'<path d="M4 30 A26 26 0 0 1 30 4 H{w - 30} A26 26 0 0 1 {w - 4} 30 V74 H4 Z" fill="url(#{g})"/>']
    # The title keeps clear of a close button on the card's corner when there is one.
    room = title_room or (26, w - 52)
    caption_box(name, room[0], 20, room[1], 44)
    body.append(inner)
    return document(w, h, "\n".join(body), vgrad(g, shade(col, 0.2), shade(col, -0.1)))


def mini_piece(cells, x, y, cw, colour, mark, rotate=0, cx=None, cy=None, opacity=1):
    out = []
    for c, r in cells:
        out.append(f'<g transform="translate({x + c * cw},{y + r * cw}) scale({cw / 38:.4f})">'
                   + tile(38, colour, mark).split("\n", 1)[1].rsplit("</svg>", 1)[0].replace('id="', 'id="p')
                   .replace("url(#", "url(#p") + "</g>")
    g = "".join(out)
    if rotate:
        g = f'<g transform="rotate({rotate},{cx},{cy})">{g}</g>'
    return f'<g opacity="{opacity}">{g}</g>'


def board_cells(cells, x, y, cw):
    return "".join(f'<rect x="{x + c * cw + 1}" y="{y + r * cw + 1}" width="{cw - 2}" height="{cw - 2}" rx="{cw * 0.18}" '
                   f'fill="#2f4688"/>' for c, r in cells)


def make_sheets():
    w, h = 400, 440
    # Spin: a piece inside the ring, with the turn arrow.
    ring = (f'<circle cx="200" cy="180" r="72" fill="none" stroke="{GOLD}" stroke-width="7" stroke-dasharray="150 76" stroke-linecap="round"/>'
            f'<path d="M258 222 L276 214 L268 236 Z" fill="{GOLD}"/>')
    inner = (mini_piece([(0, 0), (0, 1), (1, 1), (2, 1)], 150, 140, 34, TILE_COLOURS[5][0], TILE_COLOURS[5][1],
                        rotate=-20, cx=200, cy=180) + ring)
    caption_box("tip_spin.png", 28, 266, w - 56, 88)
    save("frame", "tip_spin.png", sheet("tip_spin.png", w, h, GOLD, inner))
    # Trick: the board, the pieces that fill it, and one extra piece crossed out.
    bcells = [(c, r) for c in range(3) for r in range(2)]
    inner = (board_cells(bcells, 70, 110, 34)
             + f'<rect x="68" y="108" width="106" height="72" rx="6" fill="none" stroke="{STEEL}" stroke-width="3"/>'
             + mini_piece([(0, 0), (1, 0), (0, 1)], 70, 110, 34, TILE_COLOURS[0][0], TILE_COLOURS[0][1])
             + mini_piece([(1, 1), (2, 1), (2, 0)], 70, 110, 34, TILE_COLOURS[3][0], TILE_COLOURS[3][1])
             + mini_piece([(0, 0), (1, 0)], 250, 130, 34, TILE_COLOURS[7][0], TILE_COLOURS[7][1])
             + f'<path d="M244 120 L326 180 M326 120 L244 180" stroke="{CORAL}" stroke-width="8" stroke-linecap="round"/>')
    caption_box("tip_trick.png", 28, 204, w - 56, 150)
    save("frame", "tip_trick.png", sheet("tip_trick.png", w, h, VIOLET, inner))
    inner = (mini_piece([(0, 0), (1, 0), (1, 1)], 60, 120, 32, TILE_COLOURS[5][0], TILE_COLOURS[5][1], rotate=25, cx=100, cy=150)
             + f'<path d="M136 116 A40 40 0 0 1 150 160" fill="none" stroke="{GOLD}" stroke-width="5" stroke-linecap="round"/>'
             + mini_piece([(0, 0), (1, 0)], 240, 130, 34, TILE_COLOURS[7][0], TILE_COLOURS[7][1])
             + f'<path d="M234 120 L316 180 M316 120 L234 180" stroke="{CORAL}" stroke-width="8" stroke-linecap="round"/>'
             + text(200, 166, "+", 40, INK, "#fff", 0))
    caption_box("tip_fusion.png", 28, 204, w - 56, 150)
    save("frame", "tip_fusion.png", sheet("tip_fusion.png", w, h, CORAL, inner))

    # Three ways to a free hint, an icon each; the game writes a headline and a line under it.
    inner = []
    # The OK button covers the card's bottom from y 360.
    for i, ic in enumerate(("calendar", "flag", "clock")):
        y = 104 + i * 72
        inner.append(f'<circle cx="62" cy="{y + 24}" r="26" fill="{SKY}"/>' + place_icon(ic, 62, y + 24, 30, "#ffffff", shade(SKY, -0.6)))
        caption_box("getfree.png", 98, y + 1, 284, 26)
        caption_box("getfree.png", 98, y + 27, 284, 24)
    save("frame", "getfree.png", sheet("getfree.png", w, h, SKY, "\n".join(inner)))

    w2, h2 = 380, 420
    inner = (f'<circle cx="190" cy="136" r="50" fill="#4a6fd8"/>' + place_icon("thumb", 190, 134, 58, "#ffffff", INK)
             + place_icon("bulb", 152, 282, 34, GOLD, shade(GOLD, -0.6))
             + text(212, 296, "x5", 34, ORANGE, INK, 0, weight=900))
    caption_box("getitem.png", 28, 194, w2 - 56, 34)
    caption_box("getitem.png", 28, 230, w2 - 56, 26)
    save("frame", "getitem.png", sheet("getitem.png", w2, h2, "#4a6fd8", inner, (52, w2 - 104)))


# ---------------------------------------------------------------------------------------------
# Stage list


def make_stage_nodes():
    def node(col, extra=""):
        g = uid("sn")
        body = (f'<rect x="3" y="6" width="86" height="84" rx="22" fill="{shade(col, -0.5)}"/>'
                f'<rect x="3" y="2" width="86" height="84" rx="22" fill="url(#{g})" stroke="{shade(col, -0.35)}" stroke-width="2"/>'
                f'<rect x="12" y="7" width="68" height="26" rx="13" fill="#ffffff" opacity="0.22"/>' + extra)
        return document(92, 92, body, vgrad(g, shade(col, 0.3), shade(col, -0.08)))
    save("frame", "stage_play.png", node(GOLD, f'<rect x="3" y="2" width="86" height="84" rx="22" fill="none" stroke="#ffffff" stroke-width="3"/>'))
    save("frame", "stage_clear.png", node(MINT, f'<circle cx="72" cy="72" r="12" fill="#ffffff"/>'
                                               + place_icon("check", 72, 72, 16, MINT, "#ffffff")))
    save("frame", "stage_lock.png", node("#56618a", place_icon("lock", 46, 44, 40, "#aab4d4", INK)))
    body = (f'<circle cx="17" cy="18" r="15" fill="{shade(CORAL, -0.4)}"/>'
            f'<circle cx="17" cy="16" r="15" fill="{CORAL}" stroke="#ffffff" stroke-width="2"/>'
            + place_icon("bulb", 17, 16, 20, "#ffffff", shade(CORAL, -0.6)))
    save("frame", "stage_tip.png", document(34, 34, body))


# ---------------------------------------------------------------------------------------------
# Localized buttons


# The games-service buttons of the panel carry the same names as the main menu's captions in
# English, short enough for the menu's small buttons.
ACHIEVE_NAME, LEADER_NAME = "Awards", "Ranking"

LOCALIZED = {
    "en": {"yes": "YES", "no": "NO", "ok": "OK", "achieve": ACHIEVE_NAME, "leader": LEADER_NAME},
    "kr": {"yes": "예", "no": "아니오", "ok": "확인", "achieve": "업적", "leader": "순위"},
    "jp": {"yes": "はい", "no": "いいえ", "ok": "確認", "achieve": "実績", "leader": "ランキング"},
}


def make_localized():
    for folder, words in LOCALIZED.items():
        fam = FONT_FOR[folder]
        save("frame", f"{folder}/yes_btn.png", pill_button(140, 62, MINT, words["yes"], family=fam))
        save("frame", f"{folder}/no_btn.png", pill_button(140, 62, CORAL, words["no"], family=fam))
        save("frame", f"{folder}/ok_btn.png", pill_button(180, 66, SKY, words["ok"], family=fam))
        save("frame", f"{folder}/achieve_btn.png", pill_button(270, 90, VIOLET, words["achieve"], "trophy", family=fam))
        save("frame", f"{folder}/leader_btn.png", pill_button(270, 90, SKY, words["leader"], "podium", family=fam))


# ---------------------------------------------------------------------------------------------
# Image files


def make_files():
    save("file", "white.png", document(1, 1, '<rect width="1" height="1" fill="#ffffff"/>'))
    # The top cover behind the banner advertisement.
    g = uid("ad")
    body = (f'<rect width="480" height="80" fill="url(#{g})"/>'
            '<rect y="77" width="480" height="3" fill="#86b4c9" opacity="0.55"/>'
            + scatter_tiles(5, 12, 480, 80, opacity=0.12, size=(12, 20)))
    save("file", "etc/ad_cover.png", document(480, 80, body, vgrad(g, "#16224c", "#22346e")))
    # Studio logo screen, shown over white.
    tiles = "".join(
        f'<rect x="{156 + c * 34}" y="{296 + r * 34}" width="30" height="30" rx="7" fill="{col}"/>'
        for (c, r), col in zip(((0, 0), (4, 0), (1, 1), (3, 1), (2, 2), (2, 1)),
                               ("#ef4b4b", "#f7d23a", "#3aa0f0", "#7ccf3c", "#a55ee0", "#ff9326")))
    body = ('<rect width="480" height="800" fill="#ffffff"/>' + tiles
            + text(240, 470, "vantoro", 58, "#1c2a58", INK, 0, weight=900, extra='letter-spacing="2"')
            + text(240, 504, "GAMES", 16, "#8193b8", INK, 0, weight=700, extra='letter-spacing="8"'))
    save("file", "etc/CI_vantoro480x800.png", document(480, 800, body))
    make_agree()
    flags.make_all(save)
    make_icon()


def make_icon():
    # The desktop window's icon: four tiles of the game's colours on the night backdrop.
    bg, hi = uid("ic"), uid("ic")
    tiles = "".join(
        f'<rect x="{9 + c * 24}" y="{9 + r * 24}" width="22" height="22" rx="5" fill="{col}"/>'
        f'<rect x="{12 + c * 24}" y="{11 + r * 24}" width="16" height="6" rx="3" '
        f'fill="url(#{hi})" opacity="0.35"/>'
        for (c, r), col in zip(((0, 0), (1, 0), (0, 1), (1, 1)),
                               ("#ef4b4b", "#3aa0f0", "#7ccf3c", "#f7d23a")))
    body = f'<rect x="1" y="1" width="62" height="62" rx="13" fill="url(#{bg})"/>' + tiles
    save("file", "etc/icon.png", document(64, 64, body, vgrad(bg, "#2b3f86", "#16224c")
                                          + vgrad(hi, "#ffffff", "#ffffff")))


def make_agree():
    kr = FONT_FOR["kr"]
    g = uid("ab")
    body = (f'<rect width="480" height="800" fill="url(#{g})"/>'
            + scatter_tiles(21, 30, 480, 800, opacity=0.07)
            + text(240, 500, "두 항목에 모두 동의하시면", 18, "#cfe0ff", INK, 0, family=kr, weight=700)
            + text(240, 526, "게임을 시작할 수 있어요.", 18, "#cfe0ff", INK, 0, family=kr, weight=700))
    save("file", "agree/Board.png", document(480, 800, body, vgrad(g, "#1d2c5e", "#0f1733")))
    # The message names the view buttons; a build whose pages cannot be opened shows none,
    # so its picture says nothing of them (the lines stay centred in the same space).
    for name, lines in (("agree/InBoard.png",
                         ["Tilecrafter를 이용하시려면", "서비스 이용약관과 개인정보 처리방침에",
                          "동의해 주세요. 각 항목의 '보기'를 누르면", "전체 내용을 확인할 수 있습니다.",
                          "필수 항목에 동의해야 시작할 수 있습니다."]),
                        ("agree/InBoard_NoView.png",
                         ["Tilecrafter를 이용하시려면", "서비스 이용약관과 개인정보 처리방침에",
                          "동의해 주세요.", "필수 항목에 동의해야 시작할 수 있습니다."])):
        top = 104 + (5 - len(lines)) * 15
        body = (f'<rect x="2" y="2" width="436" height="256" rx="22" fill="#eef3fc" stroke="#86b4c9" stroke-width="3"/>'
                + f'<path d="M2 24 A22 22 0 0 1 24 2 H416 A22 22 0 0 1 438 24 V66 H2 Z" fill="{SKY}"/>'
                + text(220, 46, "약관 동의", 28, "#ffffff", shade(SKY, -0.55), 5, family=kr)
                + "".join(text(220, top + i * 30, s, 17, INK, "#fff", 0, family=kr, weight=500)
                          for i, s in enumerate(lines)))
        save("file", name, document(440, 260, body))
    for name, label in (("CheckButton_Service", "서비스 이용약관 동의 (필수)"),
                        ("CheckButton_Privacy", "개인정보 처리방침 동의 (필수)")):
        body = ('<rect x="2" y="2" width="416" height="66" rx="16" fill="#ffffff" stroke="#86b4c9" stroke-width="2"/>'
                '<rect x="14" y="19" width="32" height="32" rx="7" fill="#eef3fc" stroke="#56618a" stroke-width="2.5"/>'
                + text(60, 43, label, 18, INK, "#fff", 0, family=kr, weight=700, anchor="start"))
        save("file", f"agree/{name}.png", document(420, 70, body))
    save("file", "agree/LinkButton.png", pill_button(72, 44, SKY, "보기", family=kr, pad=4))
    save("file", "agree/OkButton.png", pill_button(300, 72, MINT, "동의하고 시작", family=kr))
    save("file", "agree/Check.png", document(36, 36, place_icon("check", 18, 18, 32, MINT, "#1a6b4a")))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--out":
        OUT_DIR[0] = sys.argv[2]
    elif len(sys.argv) != 1:
        sys.exit("usage: make_art.py [--out DIR]")
    make_tiles()
    make_backgrounds()
    make_puzzle_controls()
    make_digits()
    make_result()
    make_match()
    make_menu()
    make_popups()
    make_sheets()
    make_stage_nodes()
    make_localized()
    make_files()
    check_against_manifest()
    if os.environ.get("TC_PRINT_CAPTION_BOXES"):
        for name, boxes in sorted(CAPTION_BOXES.items()):
            print(name, boxes)


def check_against_manifest():
    wanted = set()
    with open(os.path.join(ART_DIR, "manifest.txt"), encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2 and parts[0] in ("frame", "file"):
                wanted.add((parts[0], parts[1]))
    made = set(written())
    missing = sorted(wanted - made)
    extra = sorted(made - wanted)
    for kind, name in missing:
        print(f"not drawn: {kind} {name}")
    for kind, name in extra:
        print(f"drawn but not in the manifest: {kind} {name}")
    print(f"{len(made)} pictures written")
    if missing or extra:
        sys.exit(1)


if __name__ == "__main__":
    main()
