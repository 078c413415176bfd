#!/usr/bin/env python3
"""Composes still mock-ups of the main screens from the rasterised art, laid out at the design
positions the screens use, so the look can be judged without running the game:

    python3 assets/art/gen/mock_screens.py build/art/art-work/frames build/art/assets OUT_DIR

Writes OUT_DIR/<screen>.svg and, when rsvg-convert is there, OUT_DIR/<screen>.png.
"""

import base64
import os
import random
import struct
import subprocess
import sys


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


class Screen:
    def __init__(self, frames, files):
        self.frames, self.files = frames, files
        self.parts = []

    def _path(self, name, is_file):
        return os.path.abspath(os.path.join(self.files if is_file else self.frames, name))

    _cache = {}

    @classmethod
    def _href(cls, path):
        # Embedded: rsvg-convert will not load pictures from folders outside the SVG's own.
        if path not in cls._cache:
            with open(path, "rb") as f:
                cls._cache[path] = "data:image/png;base64," + base64.b64encode(f.read()).decode()
        return cls._cache[path]

    def put(self, name, x, y, file=False, opacity=1.0, scale=1.0, anchor=(0.5, 0.5), rotate=0):
        """Places a picture with its anchor at design point (x, y); y is up from the bottom."""
        p = self._path(name, file)
        w, h = png_size(p)
        sw, sh = w * scale, h * scale
        left, top = x - sw * anchor[0], 800 - y - sh * (1 - anchor[1])
        rot = f' transform="rotate({rotate},{x},{800 - y})"' if rotate else ""
        self.parts.append(f'<image href="{self._href(p)}" x="{left}" y="{top}" width="{sw}" height="{sh}" '
                          f'opacity="{opacity}"{rot}/>')

    def bar(self, x, y, sx, sy, colour="#ffffff"):
        self.parts.append(f'<rect x="{x - sx / 2}" y="{800 - y - sy / 2}" width="{sx}" height="{sy}" fill="{colour}"/>')

    def dim(self, opacity=165 / 255):
        self.parts.append(f'<rect width="480" height="800" fill="#000" opacity="{opacity:.3f}"/>')

    def label(self, x, y, s, size, colour="#ffffff"):
        self.parts.append(f'<text x="{x}" y="{800 - y + size * 0.35}" font-family="Noto Sans" font-size="{size}" '
                          f'text-anchor="middle" fill="{colour}">{s}</text>')

    def nine(self, name, x, y, w, h, inset=32):
        """A stretched card the way a nine-slice sprite draws it."""
        p = self._path(name, False)
        iw, ih = png_size(p)
        left, top = x - w / 2, 800 - y - h / 2
        xs = [(0, inset, 0, inset), (inset, iw - 2 * inset, inset, w - 2 * inset), (iw - inset, inset, w - inset, inset)]
        ys = [(0, inset, 0, inset), (inset, ih - 2 * inset, inset, h - 2 * inset), (ih - inset, inset, h - inset, inset)]
        for sx, sw, dx, dw in xs:
            for sy, sh, dy, dh in ys:
                cid = f"c{len(self.parts)}"
                self.parts.append(
                    f'<clipPath id="{cid}"><rect x="{left + dx}" y="{top + dy}" width="{dw}" height="{dh}"/></clipPath>'
                    f'<image href="{self._href(p)}" clip-path="url(#{cid})" preserveAspectRatio="none" '
                    f'x="{left + dx - sx * dw / sw}" y="{top + dy - sy * dh / sh}" width="{iw * dw / sw}" height="{ih * dh / sh}"/>')

    def svg(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="480" height="800">\n'
                '<rect width="480" height="800" fill="#000"/>\n' + "\n".join(self.parts) + "\n</svg>\n")


def main_menu(s):
    s.put("bg_ingame.png", 240, 400)
    s.put("bg1.png", 240, 400)
    s.put("back_btn.png", 30, 691)
    s.put("gametitle002.png", 240, 691)
    s.put("btn_option.png", 450, 691)
    for i, m in enumerate(["classic", "double", "shape", "spin", "trick", "fusion"]):
        s.put(f"btn_{m}.png", 135 if i % 2 == 0 else 345, 610 - 125 * (i // 2))
    s.put("btn_achieve.png", 95, 235)
    s.put("btn_leader.png", 385, 235)
    s.put("more/callhome.png", 240, 120, file=True)
    s.put("bottom_bar.png", 240, 30)
    s.put("more/more_480.png", 50, 30, file=True)
    s.put("btn_share.png", 180, 30)
    s.put("btn_face.png", 310, 30)
    s.put("btn_control.png", 440, 30)


def puzzle(s):
    s.put("bg_ingame.png", 240, 400)
    rnd = random.Random(4)
    board = {(c, r) for c in range(2, 10) for r in range(5, 14) if not (c in (2, 9) and r in (5, 13))}
    for c, r in board:
        s.put("grid.png", 38 * c + 31, 38 * r + 19)
    for c in range(12):
        for r in range(17):
            here = (c, r) in board
            if r < 16 and here != ((c, r + 1) in board):
                s.bar(38 * c + 31, 38 * r + 38, 40, 3, "#86b4c9")
            if c < 11 and here != ((c + 1, r) in board):
                s.bar(38 * c + 50, 38 * r + 19, 3, 40, "#86b4c9")
    # Some pieces lying on the board, some waiting below it.
    pieces = [[(2, 6), (3, 6), (4, 6), (3, 7)], [(2, 7), (2, 8), (2, 9), (3, 8)], [(4, 7), (5, 7), (5, 6), (6, 6)],
              [(7, 6), (8, 6), (8, 7), (9, 7)], [(3, 9), (4, 9), (4, 8), (5, 8)]]
    for k, cells in enumerate(pieces):
        for c, r in cells:
            s.put(f"block{k:02d}.png", 38 * c + 31, 38 * r + 19)
    waiting = [[(0, 0), (1, 0), (2, 0)], [(0, 0), (0, 1), (1, 1)], [(0, 0), (1, 0), (0, 1), (1, 1)],
               [(0, 0), (1, 0), (2, 0), (2, 1)], [(0, 0), (1, 0), (1, 1)], [(0, 0), (0, 1)]]
    spots = [(1, 3), (5, 3), (8, 3), (1, 0), (5, 0), (9, 0)]
    for k, (cells, (ox, oy)) in enumerate(zip(waiting, spots)):
        for c, r in cells:
            s.put(f"block{k + 5:02d}.png", 38 * (ox + c) + 31, 38 * (oy + r) + 19)
    s.put("spin.png", 38 * 5 + 31, 38 * 3 + 19)
    s.put("etc/ad_cover.png", 240, 800 - 40, file=True)
    s.put("back_btn.png", 30, 691)
    s.put("mode3.png", 208, 687)
    for i, d in enumerate("128"):
        s.put(f"num_{d}.png", 337 - 18 + 18 * i, 687, opacity=225 / 255)
    s.put("next_btn.png", 456, 691)
    s.put("refresh_btn.png", 40, 40)
    s.put("tip_icon.png", 440, 40)
    s.put("tip_3.png", 440, 17)
    s.put("wall.png", 240, 646, anchor=(0.5, 1), opacity=0.8)


def hint_recharge(s):
    puzzle(s)
    s.put("tip_0.png", 440, 17)
    s.put("time_4.png", 427, 40)
    s.put("time_colon.png", 436, 40)
    s.put("time_5.png", 444.5, 40, opacity=225 / 255)
    s.put("time_9.png", 455.5, 40, opacity=225 / 255)


def stage_list(s):
    s.put("bg_ingame.png", 240, 400)
    clear = 10
    xs = [75, 185, 295, 405]
    # Rows of four from the bottom, snaking: row 0 left to right, row 1 right to left. The
    # path runs through every row and turns up at the end where a row ends; the list is
    # clipped at y = 658.
    rows = [56 + 112 * r for r in range(6) if 56 + 112 * r <= 658]
    for r, y in enumerate(rows):
        s.bar(240, y, 315, 4)
        if r + 1 < len(rows):
            s.bar(405 if r % 2 == 0 else 75, y + 56, 4, 112)
    for st in range(1, 4 * len(rows) + 1):
        r, p = (st - 1) // 4, (st - 1) % 4
        x = xs[p] if r % 2 == 0 else xs[3 - p]
        y = rows[r]
        frame = "stage_clear.png" if st <= clear else "stage_play.png" if st == clear + 1 else "stage_lock.png"
        s.put(frame, x, y)
        if st <= clear + 1:
            ds = str(st)
            for i, d in enumerate(ds):
                s.put(f"num_{d}.png", x - (len(ds) - 1) * 10.5 + 21 * i, y, opacity=225 / 255)
        if st % 10 == 8 and st > clear:
            s.put("stage_tip.png", x + 28, y + 29)
    s.put("back_btn.png", 30, 691)
    s.put("mode0.png", 240, 687)


def result(s):
    puzzle(s)
    s.dim()
    s.put("clear_bar.png", 240, 400)
    for name, x in (("c", 160), ("l", 192), ("e", 224), ("a", 256), ("r", 293), ("0", 320)):
        s.put(f"clear_{name}.png", x, 400 + (20 if name == "e" else 0))
    s.put("clear_tip000.png", 240, 525)
    s.put("share.png", 430, 665)
    s.put("clear_menu.png", 140, 145)
    s.put("clear_next.png", 340, 145)


def settings(s):
    main_menu(s)
    s.dim()
    s.nine("popup.png", 240, 345, 390, 410)
    s.put("close_btn.png", 438, 545)
    s.put("option_sound_on.png", 240, 493)
    s.put("option_review.png", 240, 401)
    s.put("option_facebook.png", 240, 309)
    s.put("res/gdpr/bt_option_gdpr.png", 240, 217, file=True)
    s.label(240, 167, "1.0.0", 17, "#000000")


def quit_dialog(s):
    main_menu(s)
    s.dim()
    s.nine("popup.png", 240, 180, 450, 310)
    s.label(240, 235, "Do you want to quit the game?", 24)
    s.put("more/more.png", 240, 80, file=True)
    s.put("kr/yes_btn.png", 380, 80)
    s.put("kr/no_btn.png", 100, 80)


def versus(s):
    s.put("bg_ingame.png", 240, 400)
    s.put("multi_box.png", 240, 700)
    for g in range(3):
        for x in (37 + 75 * g, 443 - 75 * g):
            s.put("multi_mini_bg.png", x, 644)
            s.put(f"multi_{g + 1}.png", x, 644)
    for c in range(6):
        for r in range(5):
            if (c + r) % 3:
                s.put("multi_block.png", 10 * c + 12, 624 + 10 * r)
            if c < 3:
                s.put("multi_block.png", 418 + 10 * c - 75, 624 + 10 * r)
    s.put("multi_clear.png", 368, 644)
    s.put("multi_cursor.png", 37, 644)
    s.put("multi_cursor.png", 368 - 75, 644)
    s.label(78, 692, "Me", 20)
    s.label(393, 692, "Player", 20)
    s.put("flag/KR.png", 196, 694, file=True)
    s.put("flag/US.png", 279, 694, file=True)
    s.put("etc/ad_cover.png", 240, 760, file=True)
    s.dim()
    s.put("flag_m/KR.png", 100, 400, file=True, scale=1.5)
    s.put("flag_m/BR.png", 380, 400, file=True, scale=1.5)
    s.put("multi_vs.png", 240, 400)
    s.label(100, 455, "Me", 18)
    s.label(380, 455, "Player", 18)
    for x, n in ((60, "multi_w.png"), (116, "multi_l.png"), (340, "multi_w.png"), (396, "multi_l.png")):
        s.put(n, x, 345)
    s.put("multi_cancel.png", 240, 270)


def flags_sheet(s, files):
    codes = sorted(f[:-4] for f in os.listdir(os.path.join(files, "flag_m")))
    s.parts.append('<rect width="480" height="800" fill="#1c2a58"/>')
    for i, code in enumerate(codes):
        x = 50 + (i % 5) * 95
        y = 770 - (i // 5) * 74
        s.put(f"flag_m/{code}.png", x, y, file=True)
        s.label(x, y - 34, code, 12)


def attendance(s):
    main_menu(s)
    s.dim()
    s.put("everyday_txt.png", 240, 510)
    s.put("everyday001.png", 240, 380)
    s.put("everyday000.png", 240, 380)
    s.put("everyday_get.png", 240, 175)


def spin_tip(s):
    puzzle(s)
    s.dim()
    s.put("tip_spin.png", 240, 400)
    s.put("jp/ok_btn.png", 240, 226)


def trick_tip(s):
    puzzle(s)
    s.dim()
    s.put("tip_trick.png", 240, 400)
    s.put("en/ok_btn.png", 240, 226)


def fusion_tip(s):
    puzzle(s)
    s.dim()
    s.put("tip_fusion.png", 240, 400)
    s.put("kr/ok_btn.png", 240, 226)


def item_guide(s):
    puzzle(s)
    s.dim()
    s.put("getfree.png", 240, 400)
    s.put("kr/ok_btn.png", 240, 225)


def page_prompt(s):
    puzzle(s)
    s.dim()
    s.put("getitem.png", 240, 364)
    s.put("en/ok_btn.png", 240, 205)
    s.put("close_btn.png", 407, 552)


def review(s):
    result(s)
    s.dim()
    s.nine("popup.png", 240, 175, 390, 310)
    s.put("close_btn.png", 438, 332)
    s.label(240, 240, "Enjoying the game?", 24)
    s.label(240, 205, "Please rate us in the store!", 24)
    s.put("en/ok_btn.png", 240, 90)


def games_panel(s):
    main_menu(s)
    s.dim()
    s.put("slidemenu_bar.png", 310, 460)
    s.put("jp/achieve_btn.png", 310, 563)
    s.put("jp/leader_btn.png", 310, 453)
    s.put("mainmenu_side_signin.png", 310, 123)


def agree(s):
    s.put("agree/Board.png", 240, 400, file=True)
    s.put("agree/InBoard.png", 240, 785, file=True, anchor=(0.5, 1))
    s.put("agree/CheckButton_Service.png", 240, 475, file=True)
    s.put("agree/CheckButton_Privacy.png", 240, 385, file=True)
    s.put("agree/LinkButton.png", 240 + 210 - 20, 475, file=True, anchor=(1, 0.5))
    s.put("agree/LinkButton.png", 240 + 210 - 20, 385, file=True, anchor=(1, 0.5))
    s.put("agree/Check.png", 240 - 210 + 30, 475, file=True)
    s.put("agree/OkButton.png", 240, 10, file=True, anchor=(0.5, 0))


def logo(s):
    s.parts.append('<rect width="480" height="800" fill="#fff"/>')
    s.put("etc/CI_vantoro480x800.png", 240, 400, file=True)


def main():
    frames, files, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    screens = {"main_menu": main_menu, "puzzle": puzzle, "hint_recharge": hint_recharge,
               "stage_list": stage_list, "result": result, "settings": settings, "quit_dialog": quit_dialog,
               "versus": versus, "attendance": attendance, "spin_tip": spin_tip, "trick_tip": trick_tip, "fusion_tip": fusion_tip,
               "item_guide": item_guide, "page_prompt": page_prompt, "review": review, "games_panel": games_panel,
               "agree": agree, "logo": logo, "flags": lambda s: flags_sheet(s, files)}
    for name, build in screens.items():
        s = Screen(frames, files)
        build(s)
        path = os.path.join(out, name + ".svg")
        with open(path, "w", encoding="utf-8") as f:
            f.write(s.svg())
        try:
            subprocess.run(["rsvg-convert", "-o", os.path.join(out, name + ".png"), path], check=True)
        except FileNotFoundError:
            pass
        print(path)


if __name__ == "__main__":
    main()
