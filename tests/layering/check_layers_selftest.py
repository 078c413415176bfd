#!/usr/bin/env python3
"""Feeds the layering check a small tree with one offending include per rule, and one
allowed include per rule, so a rule that stops catching anything fails here."""
import pathlib
import subprocess
import sys
import tempfile

checker = pathlib.Path(__file__).with_name("check_layers.py")

bad = {
    "core/A.h": '#include "engine/base/Ref.h"',
    "core/A2.cpp": "#include <png.h>",
    "core/png/A3.h": "#include <png.h>",
    "game/B.cpp": "#include <SDL.h>",
    "game/C.h": "#include <json/json.h>",
    "game/D.cpp": '#include "host/desktop/DesktopHost.h"',
    "engine/E.cpp": '#include "game/app/AppDelegate.h"',
    "engine/scene/F.h": "#include <curl/curl.h>",
    "engine/audio/F2.cpp": "#include <SDL_mixer.h>",
    "platform/G.cpp": '#include "game/app/AppDelegate.h"',
    "platform/H.cpp": "#include <json/json.h>",
    "host/desktop/I.cpp": "#include <jni.h>",
    # the order inside game/: upwards, side by side, a folder with no place, and the
    # bottom sub-folder of a folder that stands high
    "game/persist/J.cpp": '#include "game/bridge/Adapter.h"',
    "game/match/K.h": '#include "game/more/MoreScene.h"',
    "game/newfolder/L.cpp": '#include "game/text/StringUtil.h"',
    "game/format/M.cpp": '#include "game/puzzle/GameScene.h"',
    "game/ui/N.cpp": '#include "game/nowhere/Thing.h"',
    "game/popups/O.cpp": '#include "game/menus/MainLayer.h"',
}
good = {
    "core/a.cpp": "#include <string>",
    "core/png/a2.cpp": "#include <png.h>",
    "game/persist/b.cpp": "#include <json/json.h>",
    "game/puzzle/b2.cpp": '#include "game/format/GameMode.h"',
    "game/app/b3.cpp": '#include "game/menus/MainLayer.h"',
    "game/ui/popup/b4.h": '#include "game/ui/Dimmer.h"',
    "game/popups/b5.cpp": '#include "game/more/MoreScene.h"',
    "game/menus/b6.cpp": '#include "game/popups/SettingPopup.h"',
    "engine/audio/sdl/c.cpp": "#include <SDL.h>",
    "engine/net/c2.cpp": "#include <curl/curl.h>",
    "platform/d.cpp": '#include "engine/scene/Director.h"',
    "host/jni/e.cpp": "#include <jni.h>",
}

failures = 0
with tempfile.TemporaryDirectory() as root:
    for files, expect_bad in ((good, False), (bad, True)):
        for name, line in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(line + "\n")
        run = subprocess.run([sys.executable, str(checker), root], capture_output=True, text=True)
        if not expect_bad:
            if run.returncode != 0:
                print("allowed includes were refused:\n" + run.stdout)
                failures += 1
            continue
        for name in bad:
            if f"{name}:1:" not in run.stdout:
                print(f"not caught: {name}: {bad[name]}")
                failures += 1
        for name in good:
            if f"{name}:1:" in run.stdout:
                print(f"wrongly refused: {name}: {good[name]}")
                failures += 1
print("layering self-test:", "FAILED" if failures else "ok")
sys.exit(1 if failures else 0)
