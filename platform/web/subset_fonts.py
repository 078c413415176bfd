#!/usr/bin/env python3
"""Cuts the Noto faces down to the characters the game's text tables use, for the web page.

    subset_fonts.py TXT_DIR OUT_DIR [--fonts DIR ...]

The full CJK collection alone is 19 MB; a page downloads only what the tables can show.
Layout tables are kept whole for the kept glyphs, so HarfBuzz shapes every script as on the
desktop. The CJK collection stays a collection of its regional faces (JP, KR, SC, TC), so
the engine picks the same face per language as from the system's file; each regional face
keeps the characters of its own language's table and of every table not in a CJK language
(whose texts the engine sets in a face guessed from their characters). Printable ASCII is
always kept (numbers, names typed by a player).
"""
import argparse
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

FACES = [
    # (output name, candidate source names)
    ("NotoSans-Regular.ttf", ["NotoSans-Regular.ttf"]),
    ("NotoSansThai-Regular.ttf", ["NotoSansThai-Regular.ttf", "NotoLoopedThai-Regular.ttf"]),
    ("NotoSansDevanagari-Regular.ttf", ["NotoSansDevanagari-Regular.ttf"]),
]
CJK_SOURCE = "NotoSansCJK-Regular.ttc"
CJK_REGIONS = ("JP", "KR", "SC", "TC")
CJK_TABLES = {"JP": "ja.txt", "KR": "ko.txt", "SC": "zhs.txt", "TC": "zht.txt"}
DEFAULT_FONT_DIRS = ["/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto",
                     "/usr/share/fonts/noto", "/usr/share/fonts/noto-cjk",
                     "/usr/share/fonts/truetype/noto-cjk"]


def table_characters(txt_dir: pathlib.Path, only: str = "*.txt") -> set[int]:
    chars = set(range(0x20, 0x7F))
    chars.update((0xA0, 0x2026, 0x2019, 0x201C, 0x201D, 0x00B7, 0xFF01, 0xFF1F))
    tables = sorted(txt_dir.glob(only))
    if not tables:
        raise SystemExit(f"subset_fonts: no text table {only} in {txt_dir}")
    for table in tables:
        chars.update(ord(c) for c in table.read_text(encoding="utf-8") if c >= " ")
    return chars


def find(dirs: list[pathlib.Path], names: list[str]) -> pathlib.Path | None:
    for name in names:
        for d in dirs:
            if (d / name).is_file():
                return d / name
    return None


def options() -> subset.Options:
    o = subset.Options()
    o.layout_features = ["*"]
    o.name_IDs = ["*"]
    o.name_languages = ["*"]
    o.notdef_outline = True
    o.glyph_names = False
    o.hinting = False  # drawn at the page's own pixel density; hints only cost bytes
    return o


def cut(font: TTFont, chars: set[int]) -> None:
    s = subset.Subsetter(options())
    s.populate(unicodes=chars & set(font.getBestCmap().keys()))
    s.subset(font)


def family(font: TTFont) -> str:
    return font["name"].getDebugName(1) or ""


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("txt_dir", type=pathlib.Path)
    ap.add_argument("out_dir", type=pathlib.Path)
    ap.add_argument("--fonts", action="append", type=pathlib.Path, default=[])
    args = ap.parse_args()
    dirs = args.fonts + [pathlib.Path(d) for d in DEFAULT_FONT_DIRS]
    chars = table_characters(args.txt_dir)
    args.out_dir.mkdir(parents=True, exist_ok=True)

    for out_name, names in FACES:
        src = find(dirs, names)
        if not src:
            raise SystemExit(f"subset_fonts: none of {names} found (Debian: fonts-noto-core)")
        font = TTFont(src)
        cut(font, chars)
        font.save(args.out_dir / out_name)

    src = find(dirs, [CJK_SOURCE])
    if not src:
        raise SystemExit(f"subset_fonts: {CJK_SOURCE} not found (Debian: fonts-noto-cjk)")
    others = set()
    for table in sorted(args.txt_dir.glob("*.txt")):
        if table.name not in CJK_TABLES.values():
            others |= table_characters(args.txt_dir, table.name)
    collection = TTCollection(src)
    kept = []
    for font in collection.fonts:
        name = family(font)
        if "Mono" in name or not name.endswith(CJK_REGIONS):
            continue
        cut(font, table_characters(args.txt_dir, CJK_TABLES[name[-2:]]) | others)
        kept.append(font)
    if len(kept) != len(CJK_REGIONS):
        raise SystemExit(f"subset_fonts: expected the {CJK_REGIONS} faces in {src}")
    out = TTCollection()
    out.fonts = kept
    out.save(args.out_dir / CJK_SOURCE, shareTables=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
