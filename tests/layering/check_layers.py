#!/usr/bin/env python3
"""Checks the include lines of every layer against the layering rules of the project.

core/ sees nothing of the project (libpng only in the .cpp files of core/png/, the separate
tc_core_png); game/ sees only core/ and the engine (the host
interface is its own, in game/bridge/); engine/ never sees game/, host/ or platform/;
platform/ sees the engine, never the game or the hosts; SDL, curl and pugixml stay in
engine and platform .cpp files, and inside the engine SDL stays in its sdl/ back-end
folders; JsonCpp in game .cpp files; jni.h only in host/jni/. Inside game/ the folders
stand in the order of GAME_ORDER: a file includes only its own folder and those below it.
Prints each offending line and exits 1 if there is any.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
include = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')

third_party = ("SDL", "curl/", "pugixml", "jni.h", "png.h", "enet/", "json/")

# The game's folders from the bottom up; folders on one row stand side by side and do not
# include each other. A screen that leads to one above it names it through
# game/ui/ScreenFactory.h, which the app defines. A folder belongs to the longest entry
# that its path starts with.
GAME_ORDER = (
    ("format",),  # the stage file formats (plain C++, shared with the tools)
    ("rules",),  # the puzzle rules with no screen
    ("text",),  # the text tables
    ("persist",),  # the value store, the progress, the attendance
    ("state", "sound"),  # the process-wide game state; music and effects
    ("bridge",),  # the host interface: HostLink, the Adapter, the message codes
    ("ui",),  # the UI kit: buttons, touch objects, the popup kit, digits
    ("match", "more", "consent"),  # the match strip and snapshot; cross-promotion; terms
    ("popups",),  # every popup and dialog the screens open
    ("menus",),  # main menu, stage list and its overlay
    ("puzzle",),  # the puzzle screen and its keyboard play
    ("app",),  # the launch, the logo screen, the host's entry points, the screen factory
)
game_rank = {folder: rank for rank, row in enumerate(GAME_ORDER) for folder in row}


def game_folder(path: str) -> str | None:
    """The entry of GAME_ORDER that a path inside game/ belongs to, or None."""
    parts = path.split("/")[:-1]
    while parts:
        if "/".join(parts) in game_rank:
            return "/".join(parts)
        parts.pop()
    return None


def game_order(rel: pathlib.PurePosixPath, name: str) -> str | None:
    own = game_folder("/".join(rel.parts[1:]))
    if own is None:
        return f"{'/'.join(rel.parts[1:-1]) or 'game/'} has no place in the game's order: add it to GAME_ORDER"
    if not name.startswith("game/"):
        return None
    target = game_folder(name[len("game/"):])
    if target is None:
        return f"{name} is in no folder of the game's order"
    if target == own or game_rank[target] < game_rank[own]:
        return None
    if game_rank[target] == game_rank[own]:
        return f"game/{own}/ and game/{target}/ stand side by side and do not include each other"
    return f"game/{own}/ stands below game/{target}/ and may not include it"


def rules(rel: pathlib.PurePosixPath, name: str) -> str | None:
    top = rel.parts[0]
    header = rel.suffix in (".h", ".hpp")
    if top == "core":
        if name == "png.h" and not header and rel.parts[1:2] == ("png",):
            return None
        if name.startswith(("engine/", "game/", "host/", "platform/", "apps/", "tools/")) or \
                name.startswith(third_party):
            return "core is the bottom layer: plain C++ only"
    if top == "game":
        if name.startswith("json/"):
            if header:
                return "JsonCpp is private to the game: keep it out of its headers"
        elif name.startswith(third_party):
            return "game code must not include third-party platform headers"
        if name.startswith(("platform/", "host/", "apps/")):
            return "game code sees only the engine: hosts depend on the game, never the other way"
        if why := game_order(rel, name):
            return why
    if top == "engine":
        if name.startswith(("game/", "host/", "platform/", "apps/")):
            return "the engine knows nothing of the layers above it"
        if header and name.startswith(third_party) and "sdl" not in rel.parts:
            return "engine headers outside render/sdl stay free of third-party headers"
        if name.startswith("SDL") and "sdl" not in rel.parts:
            return "SDL stays in the engine's sdl/ back-end folders"
    if top == "server":
        if name.startswith(("game/", "engine/", "platform/", "apps/", "jni.h", "SDL")):
            return "the match service knows only core/ and the match wire it shares with host/"
        if name.startswith("host/") and name not in ("host/desktop/MatchWire.h",
                                                     "host/desktop/ServiceWire.h"):
            return "the match service shares only the match wire with host/"
    if top == "platform" and name.startswith(("game/", "host/", "apps/")):
        return "the platforms run any app: they know nothing of the game or its hosts"
    if top != "game" and name.startswith("json/") and top in ("engine", "platform", "core"):
        return "JsonCpp belongs to the game"
    if top == "host" and name.startswith("jni.h") and "jni" not in rel.parts:
        return "jni.h belongs to host/jni only"
    if top != "host" and name.startswith("jni.h"):
        return "jni.h belongs to host/jni only"
    return None


bad = []
for top in ("core", "engine", "game", "host", "platform", "server"):
    for path in sorted((root / top).rglob("*")):
        if path.suffix not in (".h", ".hpp", ".cpp", ".cc"):
            continue
        rel = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = include.match(line)
            if m and (why := rules(rel, m.group(1))):
                bad.append(f"{rel}:{number}: {line.strip()}  -- {why}")

for line in bad:
    print(line)
print(f"layering: {'FAILED' if bad else 'ok'} ({len(bad)} offending include lines)")
sys.exit(1 if bad else 0)
