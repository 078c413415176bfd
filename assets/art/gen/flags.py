"""Country flags for the match screens, drawn on a 60 x 40 field (every flag is shown at the
same 3:2 size, as players see them side by side) and written at the two sizes the screens
use: flag/<code>.png (the match strip) and flag_m/<code>.png (the versus screen, shown 1.5x).
Files are named by the country code exactly as the hosts report it: two upper-case letters
(ISO 3166, as the phone's locale and the desktop host give it), plus "none", the code the game
holds until the host has answered.
"""

import math

from svgkit import document, star_points, uid

W, H = 60, 40


def hstripes(*cols):
    h = H / len(cols)
    return "".join(f'<rect x="0" y="{i * h:.3f}" width="{W}" height="{h + 0.05:.3f}" fill="{c}"/>' for i, c in enumerate(cols))


def vstripes(*cols):
    w = W / len(cols)
    return "".join(f'<rect x="{i * w:.3f}" y="0" width="{w + 0.05:.3f}" height="{H}" fill="{c}"/>' for i, c in enumerate(cols))


def star(cx, cy, r, col, rot=-90):
    return f'<polygon points="{star_points(cx, cy, r, r * 0.382, 5, rot)}" fill="{col}"/>'


def nordic(field, cross, inner=None):
    out = f'<rect width="{W}" height="{H}" fill="{field}"/>'
    out += f'<rect x="16" y="0" width="10" height="{H}" fill="{cross}"/><rect x="0" y="15" width="{W}" height="10" fill="{cross}"/>'
    if inner:
        out += f'<rect x="18.5" y="0" width="5" height="{H}" fill="{inner}"/><rect x="0" y="17.5" width="{W}" height="5" fill="{inner}"/>'
    return out


def union_jack(w=W, h=H):
    """The Union Flag on a w x h field (used whole and as a canton)."""
    cid = uid("uj")
    return (f'<clipPath id="{cid}"><rect width="{w}" height="{h}"/></clipPath><g clip-path="url(#{cid})">'
            f'<rect width="{w}" height="{h}" fill="#012169"/>'
            f'<path d="M0 0 L{w} {h} M{w} 0 L0 {h}" stroke="#ffffff" stroke-width="{h * 0.2:.2f}"/>'
            f'<path d="M0 0 L{w} {h} M{w} 0 L0 {h}" stroke="#c8102e" stroke-width="{h * 0.067:.2f}"/>'
            f'<path d="M{w / 2} 0 V{h} M0 {h / 2} H{w}" stroke="#ffffff" stroke-width="{h / 3:.2f}"/>'
            f'<path d="M{w / 2} 0 V{h} M0 {h / 2} H{w}" stroke="#c8102e" stroke-width="{h / 5:.2f}"/></g>')


def crescent(cx, cy, r, col, bg, shift, rot=0):
    return (f'<g transform="rotate({rot},{cx},{cy})"><circle cx="{cx}" cy="{cy}" r="{r}" fill="{col}"/>'
            f'<circle cx="{cx + shift}" cy="{cy}" r="{r * 0.8}" fill="{bg}"/></g>')


def taegeuk(cx, cy, r):
    # Red above, blue below; red swells down into the blue on the left, blue up into the red
    # on the right, the dividing line running from the upper-left trigram to the lower-right.
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#0047a0"/>'
            f'<path d="M{cx - r} {cy} A{r} {r} 0 0 1 {cx + r} {cy} A{r / 2} {r / 2} 0 0 0 {cx} {cy} '
            f'A{r / 2} {r / 2} 0 0 1 {cx - r} {cy} Z" fill="#cd2e3a" transform="rotate(33.7,{cx},{cy})"/>')


def trigram(cx, cy, bars, rot):
    """bars: three entries, True for a whole bar, False for a broken one."""
    out = []
    for i, whole in enumerate(bars):
        y = cy - 3 + i * 3
        if whole:
            out.append(f'<rect x="{cx - 4.5}" y="{y - 0.9}" width="9" height="1.8" fill="#000"/>')
        else:
            out.append(f'<rect x="{cx - 4.5}" y="{y - 0.9}" width="3.9" height="1.8" fill="#000"/>'
                       f'<rect x="{cx + 0.6}" y="{y - 0.9}" width="3.9" height="1.8" fill="#000"/>')
    return f'<g transform="rotate({rot},{cx},{cy})">{"".join(out)}</g>'


def maple(cx, cy, s, col):
    pts = [(0, -10), (2, -6), (4.5, -7), (3.6, -2), (7.5, -4.6), (7, -2.5), (9.6, -1.6), (6.6, 1.6),
           (7.4, 3.2), (1, 2.4), (1, 8), (-1, 8), (-1, 2.4), (-7.4, 3.2), (-6.6, 1.6), (-9.6, -1.6),
           (-7, -2.5), (-7.5, -4.6), (-3.6, -2), (-4.5, -7), (-2, -6)]
    return '<polygon points="' + " ".join(f"{cx + x * s:.2f},{cy + y * s:.2f}" for x, y in pts) + f'" fill="{col}"/>'


def sun(cx, cy, r, col, rays=12, ray_len=None):
    ray_len = ray_len or r * 0.9
    out = [f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{col}"/>']
    for i in range(rays):
        a = 2 * math.pi * i / rays
        a1, a2 = a - math.pi / rays * 0.5, a + math.pi / rays * 0.5
        out.append(f'<polygon points="{cx + r * math.cos(a1):.2f},{cy + r * math.sin(a1):.2f} '
                   f'{cx + (r + ray_len) * math.cos(a):.2f},{cy + (r + ray_len) * math.sin(a):.2f} '
                   f'{cx + r * math.cos(a2):.2f},{cy + r * math.sin(a2):.2f}" fill="{col}"/>')
    return "".join(out)


def us(detailed=True):
    out = hstripes(*["#b22234" if i % 2 == 0 else "#ffffff" for i in range(13)])
    # A navy a little bluer than the printed one, which the gloss and the stars' white would
    # otherwise turn grey at these sizes.
    out += '<rect width="24" height="21.54" fill="#2b3388"/>'
    if detailed:
        # The 50 stars in their nine staggered rows.
        for r in range(9):
            n = 6 if r % 2 == 0 else 5
            for c in range(n):
                x = 2 + c * 4 + (2 if r % 2 else 0)
                out += f'<circle cx="{x}" cy="{1.6 + r * 2.25:.2f}" r="0.8" fill="#ffffff"/>'
    else:
        # At the strip's size 50 stars blur into a grey patch; a sparse staggered field keeps
        # the corner blue and still reads as stars.
        for r in range(4):
            for c in range(4 if r % 2 == 0 else 3):
                x = 3 + c * 6 + (3 if r % 2 else 0)
                out += f'<circle cx="{x}" cy="{3 + r * 5.2:.2f}" r="0.9" fill="#ffffff"/>'
    return out


def southern_cross(col, rim=None):
    out = ""
    for x, y, r in ((45, 31, 2.6), (38, 18, 2.3), (45, 8, 2.3), (51, 16, 2.3)):
        if rim:
            out += star(x, y, r + 0.9, rim)
        out += star(x, y, r, col)
    return out


def za():
    return ('<rect width="60" height="20" fill="#e03c31"/><rect y="20" width="60" height="20" fill="#001489"/>'
            '<path d="M0 0 L26 20 L0 40 Z" fill="#ffffff"/>'
            '<path d="M0 0 H8 L28 14.5 H60 V25.5 H28 L8 40 H0 Z" fill="#ffffff"/>'
            # The green Y, then the gold border of the black triangle on top of it.
            '<path d="M-2 0 H4.5 L26.5 16.8 H60 V23.2 H26.5 L4.5 40 H-2 Z" fill="#007749"/>'
            '<path d="M0 3 L24 20 L0 37 Z" fill="#ffb81c"/>'
            '<path d="M0 6.5 L19 20 L0 33.5 Z" fill="#000000"/>')


FLAGS = {
    "none": lambda: ('<rect width="60" height="40" fill="#56618a"/>'
                     '<text x="30" y="29" font-family="Noto Sans" font-weight="900" font-size="26" '
                     'text-anchor="middle" fill="#c9d3ec">?</text>'),
    "ae": lambda: hstripes("#00732f", "#ffffff", "#000000") + '<rect width="15" height="40" fill="#ff0000"/>',
    "ar": lambda: hstripes("#74acdf", "#ffffff", "#74acdf") + sun(30, 20, 3.4, "#f6b40e", 16, 2.6),
    "at": lambda: hstripes("#c8102e", "#ffffff", "#c8102e"),
    "au": lambda: ('<rect width="60" height="40" fill="#012169"/>' + union_jack(30, 20)
                   + star(15, 30, 4.6, "#ffffff", -90) + southern_cross("#ffffff")),
    "be": lambda: vstripes("#000000", "#fdda24", "#ef3340"),
    "br": lambda: ('<rect width="60" height="40" fill="#009c3b"/><polygon points="30,4 56,20 30,36 4,20" fill="#ffdf00"/>'
                   '<circle cx="30" cy="20" r="9" fill="#002776"/>'
                   '<path d="M21.4 18 Q30 15.6 38.6 22" stroke="#ffffff" stroke-width="1.6" fill="none"/>'),
    "ca": lambda: ('<rect width="60" height="40" fill="#ffffff"/><rect width="15" height="40" fill="#d52b1e"/>'
                   '<rect x="45" width="15" height="40" fill="#d52b1e"/>' + maple(30, 20, 1.3, "#d52b1e")),
    "ch": lambda: ('<rect width="60" height="40" fill="#da291c"/><rect x="26" y="8" width="8" height="24" fill="#fff"/>'
                   '<rect x="18" y="16" width="24" height="8" fill="#fff"/>'),
    "cl": lambda: ('<rect width="60" height="40" fill="#ffffff"/><rect y="20" width="60" height="20" fill="#d52b1e"/>'
                   '<rect width="20" height="20" fill="#0039a6"/>' + star(10, 10.6, 5, "#ffffff")),
    "cn": lambda: ('<rect width="60" height="40" fill="#de2910"/>' + star(10, 10, 6, "#ffde00")
                   + "".join(star(x, y, 2, "#ffde00", rot) for x, y, rot in ((20, 4, -50), (24, 8, -70), (24, 14, -90), (20, 18, -110)))),
    "co": lambda: ('<rect width="60" height="20" fill="#fcd116"/><rect y="20" width="60" height="10" fill="#003893"/>'
                   '<rect y="30" width="60" height="10" fill="#ce1126"/>'),
    "cz": lambda: ('<rect width="60" height="20" fill="#ffffff"/><rect y="20" width="60" height="20" fill="#d7141a"/>'
                   '<polygon points="0,0 30,20 0,40" fill="#11457e"/>'),
    "de": lambda: hstripes("#000000", "#dd0000", "#ffce00"),
    "dk": lambda: nordic("#c8102e", "#ffffff"),
    "eg": lambda: hstripes("#ce1126", "#ffffff", "#000000")
    + '<path d="M30 15 L33 18 L32.4 24 H27.6 L27 18 Z" fill="#c09300"/><circle cx="30" cy="15.4" r="1.6" fill="#c09300"/>',
    "es": lambda: ('<rect width="60" height="40" fill="#aa151b"/><rect y="10" width="60" height="20" fill="#f1bf00"/>'
                   '<rect x="14" y="15" width="7" height="9" rx="2" fill="#aa151b"/>'
                   '<rect x="13" y="13.6" width="9" height="2" fill="#c8b100"/>'),
    "fi": lambda: nordic("#ffffff", "#002f6c"),
    "fr": lambda: vstripes("#0055a4", "#ffffff", "#ef4135"),
    "gb": lambda: union_jack(),
    "gr": lambda: (hstripes(*["#0d5eaf" if i % 2 == 0 else "#ffffff" for i in range(9)])
                   + '<rect width="22.2" height="22.2" fill="#0d5eaf"/>'
                   '<rect x="8.9" width="4.4" height="22.2" fill="#fff"/><rect y="8.9" width="22.2" height="4.4" fill="#fff"/>'),
    "hk": lambda: ('<rect width="60" height="40" fill="#de2910"/>' + "".join(
        f'<path d="M30 20 C26 16 27 10 30 8.6 C31.6 11 32.4 15 30 20 Z" fill="#ffffff" transform="rotate({a},30,20)"/>'
        for a in range(0, 360, 72))),
    "hu": lambda: hstripes("#ce2939", "#ffffff", "#477050"),
    "id": lambda: hstripes("#ce1126", "#ffffff"),
    "ie": lambda: vstripes("#169b62", "#ffffff", "#ff883e"),
    "il": lambda: ('<rect width="60" height="40" fill="#ffffff"/><rect y="4" width="60" height="6" fill="#0038b8"/>'
                   '<rect y="30" width="60" height="6" fill="#0038b8"/>'
                   '<polygon points="30,12.5 36.5,23.8 23.5,23.8" fill="none" stroke="#0038b8" stroke-width="1.6"/>'
                   '<polygon points="30,27.5 36.5,16.2 23.5,16.2" fill="none" stroke="#0038b8" stroke-width="1.6"/>'),
    "in": lambda: (hstripes("#ff9933", "#ffffff", "#138808") + '<circle cx="30" cy="20" r="5.4" fill="none" stroke="#000080" stroke-width="1.1"/>'
                   + "".join(f'<path d="M30 20 L{30 + 5 * math.cos(math.radians(a)):.2f} {20 + 5 * math.sin(math.radians(a)):.2f}" stroke="#000080" stroke-width="0.5"/>'
                             for a in range(0, 360, 15)) + '<circle cx="30" cy="20" r="1.2" fill="#000080"/>'),
    "it": lambda: vstripes("#009246", "#ffffff", "#ce2b37"),
    "jp": lambda: '<rect width="60" height="40" fill="#ffffff"/><circle cx="30" cy="20" r="12" fill="#bc002d"/>',
    "kr": lambda: ('<rect width="60" height="40" fill="#ffffff"/>' + taegeuk(30, 20, 10)
                   + trigram(13.5, 9, (True, True, True), -56.3) + trigram(46.5, 31, (False, False, False), -56.3)
                   + trigram(46.5, 9, (False, True, False), 56.3) + trigram(13.5, 31, (True, False, True), 56.3)),
    "mx": lambda: (vstripes("#006847", "#ffffff", "#ce1126")
                   + '<ellipse cx="30" cy="21" rx="5" ry="5.6" fill="#8c5a2b"/><path d="M25 25 Q30 29 35 25" stroke="#006847" stroke-width="1.6" fill="none"/>'),
    "my": lambda: (hstripes(*["#cc0001" if i % 2 == 0 else "#ffffff" for i in range(14)])
                   + '<rect width="30" height="22.86" fill="#010066"/>' + crescent(11, 11.4, 7.4, "#ffcc00", "#010066", 2.2)
                   + f'<polygon points="{star_points(22, 11.4, 5.4, 2.4, 14, -90)}" fill="#ffcc00"/>'),
    "nl": lambda: hstripes("#ae1c28", "#ffffff", "#21468b"),
    "no": lambda: nordic("#ba0c2f", "#ffffff", "#00205b"),
    "nz": lambda: ('<rect width="60" height="40" fill="#012169"/>' + union_jack(30, 20) + southern_cross("#c8102e", "#ffffff")),
    "pe": lambda: vstripes("#d91023", "#ffffff", "#d91023"),
    "ph": lambda: ('<rect width="60" height="20" fill="#0038a8"/><rect y="20" width="60" height="20" fill="#ce1126"/>'
                   '<polygon points="0,0 34.6,20 0,40" fill="#ffffff"/>' + sun(11, 20, 3.2, "#fcd116", 8, 2.6)
                   + star(3.4, 5, 1.8, "#fcd116") + star(3.4, 35, 1.8, "#fcd116") + star(28, 20, 1.8, "#fcd116")),
    "pl": lambda: hstripes("#ffffff", "#dc143c"),
    "pt": lambda: ('<rect width="24" height="40" fill="#006600"/><rect x="24" width="36" height="40" fill="#ff0000"/>'
                   '<circle cx="24" cy="20" r="7.4" fill="#ffcc00"/><rect x="20.4" y="15.6" width="7.2" height="8.4" rx="2" fill="#ffffff" stroke="#ff0000" stroke-width="1.4"/>'),
    "ro": lambda: vstripes("#002b7f", "#fcd116", "#ce1126"),
    "ru": lambda: hstripes("#ffffff", "#0039a6", "#d52b1e"),
    "sa": lambda: ('<rect width="60" height="40" fill="#006c35"/>'
                   '<path d="M14 15 q4 -4 6 0 t6 0 t6 0 t6 0 t6 0" fill="none" stroke="#fff" stroke-width="1.8"/>'
                   '<path d="M16 19.5 q4 -3 7 0 q3 3 6 0 M32 19 q4 -3 8 0" fill="none" stroke="#fff" stroke-width="1.4"/>'
                   '<path d="M15 27 H44 L46 25.4" fill="none" stroke="#fff" stroke-width="1.6" stroke-linecap="round"/>'),
    "se": lambda: nordic("#006aa7", "#fecc00"),
    "sg": lambda: ('<rect width="60" height="20" fill="#ef3340"/><rect y="20" width="60" height="20" fill="#ffffff"/>'
                   + crescent(10, 10, 6.4, "#ffffff", "#ef3340", 2.2)
                   + "".join(star(16 + 3.4 * math.cos(math.radians(a)), 10 + 3.4 * math.sin(math.radians(a)), 1.1, "#ffffff")
                             for a in range(-90, 270, 72))),
    "th": lambda: ('<rect width="60" height="40" fill="#a51931"/><rect y="6.67" width="60" height="26.67" fill="#f4f5f8"/>'
                   '<rect y="13.33" width="60" height="13.33" fill="#2d2a4a"/>'),
    "tr": lambda: ('<rect width="60" height="40" fill="#e30a17"/>' + crescent(22, 20, 10, "#ffffff", "#e30a17", 2.6)
                   + star(34.5, 20, 4.4, "#ffffff", 180)),
    "tw": lambda: ('<rect width="60" height="40" fill="#fe0000"/><rect width="30" height="20" fill="#000095"/>'
                   + sun(15, 10, 4, "#ffffff", 12, 2.6) + '<circle cx="15" cy="10" r="3.2" fill="#000095"/><circle cx="15" cy="10" r="2.5" fill="#ffffff"/>'),
    "ua": lambda: hstripes("#0057b7", "#ffd700"),
    "us": us,
    "vn": lambda: '<rect width="60" height="40" fill="#da251d"/>' + star(30, 21, 11, "#ffcd00"),
    "za": za,
}


# Drawings with a simpler form for the small strip flag (under 60 pixels wide).
SIMPLER_WHEN_SMALL = {"us"}


def draw(code, w):
    return FLAGS[code](w >= W) if code in SIMPLER_WHEN_SMALL else FLAGS[code]()


def flag_svg(code, w, h):
    cid, gid = uid("fc"), uid("fg")
    rx = 3.2
    body = (f'<g transform="scale({w / W:.5f},{h / H:.5f})">'
            f'<clipPath id="{cid}"><rect x="0.6" y="0.6" width="{W - 1.2}" height="{H - 1.2}" rx="{rx}"/></clipPath>'
            f'<g clip-path="url(#{cid})">{draw(code, w)}'
            f'<rect width="{W}" height="{H}" fill="url(#{gid})"/></g>'
            f'<rect x="0.6" y="0.6" width="{W - 1.2}" height="{H - 1.2}" rx="{rx}" fill="none" stroke="#0e1430" stroke-opacity="0.55" stroke-width="1.2"/>'
            '</g>')
    defs = (f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff" stop-opacity="0.25"/>'
            f'<stop offset="0.5" stop-color="#ffffff" stop-opacity="0"/><stop offset="1" stop-color="#000000" stop-opacity="0.12"/></linearGradient>')
    return document(w, h, body, defs)


def make_all(save):
    for code in sorted(FLAGS):
        # The drawings are keyed in lower case; the file takes the host's spelling, and asset
        # lookups are case-sensitive on the phone.
        name = code if code == "none" else code.upper()
        save("file", f"flag/{name}.png", flag_svg(code, 42, 28))
        save("file", f"flag_m/{name}.png", flag_svg(code, 78, 52))
