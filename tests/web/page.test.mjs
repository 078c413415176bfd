// The page in a real headless Chromium: the built-in player clears a stage of every mode
// from the address's parameters, progress survives a reload (read back by the game itself),
// the browser's own mouse opens a stage from the menu and places a piece, the pictures match
// the desktop's goldens, and no page logs an error.
//
//   node tests/web/page.test.mjs SITE_DIR      (scripts/web.sh test builds and runs it)
import assert from "node:assert/strict";
import { tmpdir } from "node:os";
import path from "node:path";
import { test, after, before } from "node:test";
import { root, startServer, startBrowser, openPage, storageSettled } from "./browser.mjs";
import { colours, compareWithGolden, isGreen, isYellow, toPage } from "./pixels.mjs";
import { makeAuthority, startContentHost } from "./contenthost.mjs";

const site = process.argv[2] || path.join(root, "build/web/site");
const modes = ["classic", "double", "shape", "spin", "trick", "fusion"];
let server;
let chromium;
const pages = [];

before(async () => {
  server = await startServer(site);
  chromium = await startBrowser();
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) server.stop();
});

// A page in a browser context of its own: its own IndexedDB, as a first visit has.
async function freshPage(viewport) {
  const context = await chromium.browser.createBrowserContext();
  const page = await openPage(context, viewport);
  pages.push(page);
  return page;
}

async function runToEnd(page) {
  const end = await page.waitForLine(/^tilecrafter: finished \(-?\d+\)$/, 240000);
  assert.equal(end, "tilecrafter: finished (0)", page.lines.join("\n"));
}

test("the built-in player clears a stage of every mode", async () => {
  const page = await freshPage();
  for (const mode of modes) {
    await page.goto(`${server.url}?mode=${mode}&stage=1&autoplay=1&stages=1`);
    await runToEnd(page);
    assert.ok(page.lines.includes(`cleared ${mode} 1`), `no "cleared ${mode} 1"`);
    await storageSettled(page);
    page.lines.length = 0;
  }
});

test("progress survives a reload: the player's road goes on from the next stage", async () => {
  const page = await freshPage();
  // From the menu: logo, menu, the classic stage list, the next unlocked stage.
  await page.goto(`${server.url}?mode=classic&autoplay=1&stages=1`);
  await runToEnd(page);
  assert.ok(page.lines.includes("cleared classic 1"), page.lines.join("\n"));
  await storageSettled(page);
  page.lines.length = 0;
  await page.reload();
  await runToEnd(page);
  // Only a stage list that read stage 1 back as cleared leads the player to stage 2.
  assert.ok(page.lines.includes("cleared classic 2"), page.lines.join("\n"));
});

// Polls the picture until `ready` holds for the colours at `points`.
async function waitForPicture(page, points, ready, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const seen = await colours(page, points);
    if (ready(seen)) return seen;
    if (Date.now() > deadline) {
      const shot = path.join(tmpdir(), `tilecrafter-web-${what.replace(/\W+/g, "-")}.png`);
      await page.screenshot({ path: shot });
      throw new Error(`${what} did not show: ${JSON.stringify(seen)} (picture: ${shot})`);
    }
    await new Promise((r) => setTimeout(r, 250));
  }
}

// The browser's own mouse, through the page's real event path, at design coordinates.
async function click(page, x, y) {
  const p = await toPage(page, x, y);
  await page.mouse.click(p.x, p.y);
}

async function drag(page, from, to) {
  const a = await toPage(page, ...from);
  const b = await toPage(page, ...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 20 });
  await page.mouse.up();
}

// Compares the page's picture with a golden (`options` as compareWithGolden's); a picture
// that differs is kept for a look. `meanLimit`: the mean difference allowed per channel.
async function assertLike(page, name, options, what, meanLimit = 4) {
  const result = await compareWithGolden(page, golden(name), options);
  // The floating squares behind every screen drift with time: a few per cent of pixels may
  // differ, the rest must match.
  if (result.offShare < 0.03 && result.meanDiff < meanLimit) return;
  const shot = path.join(tmpdir(), `tilecrafter-web-${what.replace(/\W+/g, "-")}.png`);
  await page.screenshot({ path: shot });
  assert.fail(`${what} differs from the desktop's golden: ${JSON.stringify(result)} (picture: ${shot})`);
}

const golden = (name) => path.join(root, "tests/golden", name);

test("the mouse opens classic stage 1 from the menu and plays it to the result", async () => {
  // A window of another shape and a sharper screen: the picture keeps its shape and the
  // mouse still lands on the same design points.
  const page = await freshPage({ width: 700, height: 900, deviceScaleFactor: 2 });
  await page.goto(server.url);
  // The first visit of the day: the daily card, then the menu.
  await waitForPicture(page, [[318, 640]], ([get]) => isGreen(get), "the daily card");
  const box = await page.$eval("#canvas", (c) => [c.clientWidth, c.clientHeight, c.width, c.height]);
  assert.ok(Math.abs(box[0] / box[1] - 480 / 800) < 0.01, `canvas box ${box}`);
  assert.equal(box[1], 900, "the picture is not as tall as the window");
  assert.deepEqual([box[2], box[3]], [box[0] * 2, box[1] * 2], "canvas not at the pixel ratio");
  await click(page, 240, 622);
  await waitForPicture(page, [[318, 640]], ([get]) => !isGreen(get), "the menu without the card");
  await new Promise((r) => setTimeout(r, 1000));  // the card's closing animation
  // The links along the bottom (the other games, the page) and the banner for the other
  // games follow the host's deployment settings, which the golden's test host has and this
  // build is not given; the games-service button keeps its end of the bar.
  await assertLike(page, "menus_main_menu.png",
                   { areas: [[0, 0, 480, 620], [398, 738, 480, 800]] }, "the menu");

  await click(page, 135, 190);
  await waitForPicture(page, [[105, 760]], ([one]) => isYellow(one), "the stage list's stage 1");
  await click(page, 105, 760);
  // Stage 1: a board of two rows (four cells over two) and three pieces of two cells below.
  // Each piece is taken at its middle; its colour is read at its first cell.
  const tray = [[50, 667], [126, 667], [202, 667]];
  const greenCell = [96, 660];  // beside the cell's mark
  await waitForPicture(page, [greenCell], ([piece]) => isGreen(piece), "the puzzle screen");

  await drag(page, tray[1], [240, 402]);
  const [cellA, cellB, left] = await waitForPicture(
    page, [[209, 392], [247, 392], greenCell],
    ([a, b, gone]) => isGreen(a) && isGreen(b) && !isGreen(gone), "the piece on the board");
  assert.ok(isGreen(cellA) && isGreen(cellB) && !isGreen(left));

  await drag(page, tray[0], [201, 363]);
  // The last piece covers the board and the result popup opens in the frame that takes the
  // mouse's release. Its letters have all landed at 1.1 s of the game's clock and its banner
  // fades from 1.6 s: the picture is held at 1.3 s by that clock, as the golden is. (The
  // page's own timers run late while frames are long, so a wall-clock moment lands anywhere
  // in the fade.)
  await page.evaluate(() => {
    window.tcHeldAt = 0;
    window.addEventListener("mouseup", () => {
      const opened = Module.tcLoop.gameSeconds;
      const watch = setInterval(() => {
        const age = Module.tcLoop.gameSeconds - opened;
        if (age < 1.3) return;
        clearInterval(watch);
        Module.tcHold(true);
        window.tcHeldAt = age;
      }, 2);
    }, { once: true, capture: true });
  });
  await drag(page, tray[2], [278, 363]);
  await page.waitForFunction(() => window.tcHeldAt > 0, { timeout: 30000 });
  const heldAt = await page.evaluate(() => window.tcHeldAt);
  assert.ok(heldAt < 1.6, `the picture was held at ${heldAt} s, in the banner's fade`);
  // The golden is a trick stage's popup over a plain screen: what lies under the veil and
  // the hint ribbon of a stage ending in 8 are its own; the banner with its letters, the
  // buttons and Share are the same.
  const popupParts = [[0, 352, 480, 448], [52, 622, 230, 688], [250, 622, 430, 688],
                      [404, 106, 456, 160]];
  // Those parts are mostly the edges of letters and buttons, which the page's GL filters
  // where the desktop's picture lies on whole pixels: each edge differs a little, none much.
  await assertLike(page, "extras_result_clear.png", { areas: popupParts }, "the result popup", 6);
  await page.evaluate(() => Module.tcHold(false));
  // The banner goes; the popup's menu and next buttons stay.
  await waitForPicture(page, [[320, 676], [150, 676]],
                       ([next, menu]) => isGreen(next) && menu[2] > 180 && menu[0] < 120,
                       "the result popup after its banner");
});

test("an idle menu asks for no animation frames and draws only the title's shine", async () => {
  const page = await freshPage();
  await page.goto(server.url);
  await waitForPicture(page, [[318, 640]], ([get]) => isGreen(get), "the daily card");
  await click(page, 240, 622);
  await waitForPicture(page, [[318, 640]], ([get]) => !isGreen(get), "the menu without the card");
  // The card's closing animation runs at the display's rate; then the menu rests.
  await page.waitForFunction(() => {
    const c = Module.tcLoop;
    const seen = window.tcSeen || (window.tcSeen = { frames: -1, since: performance.now() });
    if (c.animationFrames !== seen.frames) {
      seen.frames = c.animationFrames;
      seen.since = performance.now();
    }
    return performance.now() - seen.since > 1000;
  }, { timeout: 30000, polling: 100 });
  const before = await page.evaluate(() => ({ ...Module.tcLoop }));
  await new Promise((r) => setTimeout(r, 3000));
  const after = await page.evaluate(() => ({ ...Module.tcLoop }));
  const ran = Object.fromEntries(Object.keys(after).map((k) => [k, after[k] - before[k]]));
  // The title shines six pictures every 2.7 s: a few drawn frames, each from a timer.
  assert.equal(ran.animationFrames, 0, JSON.stringify(ran));
  assert.ok(ran.drawn >= 2 && ran.drawn <= 14, `frames drawn in 3 s: ${JSON.stringify(ran)}`);
  // The steps that still run are the game's own polls and timers, far from the display's
  // rate (180 in 3 s).
  assert.ok(ran.timerSteps <= 90, `steps in 3 s: ${JSON.stringify(ran)}`);
  // The menu's music goes on in the browser's own player while the mixer of the sound
  // effects sleeps.
  const sound = await page.evaluate(() => Module.tcSound.state());
  assert.equal(sound.musicPath, "/assets/sound/ogg/bgm_title.ogg", JSON.stringify(sound));
  assert.equal(sound.music, "running", JSON.stringify(sound));
  assert.equal(sound.mixer, "suspended", JSON.stringify(sound));
  await page.waitForFunction((t) => Module.tcSound.state().musicTime > t + 0.5,
                             { timeout: 10000 }, sound.musicTime);

  // A touch brings the display's rate back at once: the stage list opens and draws, and
  // the mixer wakes for the button's sound.
  await click(page, 135, 190);
  await waitForPicture(page, [[105, 760]], ([one]) => isYellow(one), "the stage list");
  const woken = await page.evaluate(() => ({ ...Module.tcLoop }));
  assert.ok(woken.animationFrames > after.animationFrames, JSON.stringify(woken));
  await page.waitForFunction((wakes) => Module.tcSound.state().mixerWakes > wakes &&
                                        Module.tcSound.state().mixer === "running",
                             { timeout: 10000 }, sound.mixerWakes);
  // The sound ended, the mixer sleeps again; the music never stopped.
  await page.waitForFunction((sleeps) => Module.tcSound.state().mixerSleeps > sleeps &&
                                         Module.tcSound.state().mixer === "suspended",
                             { timeout: 10000 }, sound.mixerSleeps);
  assert.equal((await page.evaluate(() => Module.tcSound.state())).music, "running");
});

test("the settings' sound switch stops the browser's music and starts it again; a hidden tab pauses it", async () => {
  const page = await freshPage();
  await page.goto(server.url);
  await waitForPicture(page, [[318, 640]], ([get]) => isGreen(get), "the daily card");
  await click(page, 240, 622);
  await waitForPicture(page, [[318, 640]], ([get]) => !isGreen(get), "the menu without the card");
  const music = (path, state) => page.waitForFunction((p, s) => {
    const now = Module.tcSound.state();
    return now.musicPath === p && now.music === s;
  }, { timeout: 10000 }, path, state);
  await music("/assets/sound/ogg/bgm_title.ogg", "running");
  await click(page, 450, 107);
  await waitForPicture(page, [[200, 325]], ([on]) => isGreen(on), "the settings' sound switch");
  await click(page, 200, 325);
  await music("", "suspended");
  await click(page, 200, 325);
  await music("/assets/sound/ogg/bgm_title.ogg", "running");
  // The tab hidden and shown again, as the browser says it.
  const visibility = (state) => page.evaluate((v) => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => v });
    document.dispatchEvent(new Event("visibilitychange"));
  }, state);
  await visibility("hidden");
  await music("/assets/sound/ogg/bgm_title.ogg", "suspended");
  await visibility("visible");
  await music("/assets/sound/ogg/bgm_title.ogg", "running");
});

test("Escape and the browser's back button are the phone's back key", async () => {
  const page = await freshPage();
  await page.goto(server.url);
  await waitForPicture(page, [[318, 640]], ([get]) => isGreen(get), "the daily card");
  await click(page, 240, 622);
  await waitForPicture(page, [[318, 640]], ([get]) => !isGreen(get), "the menu without the card");
  await click(page, 135, 190);
  await waitForPicture(page, [[105, 760]], ([one]) => isYellow(one), "the stage list");
  await page.keyboard.press("Escape");
  const menu = [[60, 170], [105, 760]];
  await waitForPicture(page, menu, ([classic, one]) => classic[2] > 200 && !isYellow(one),
                       "the menu after Escape");
  await page.evaluate(() => history.back());
  await waitForPicture(page, [[330, 735]], ([yes]) => isGreen(yes), "the quit dialog");
  await new Promise((r) => setTimeout(r, 800));
  await assertLike(page, "menus_quit_dialog.png", {}, "the quit dialog");
  // The back entry is put back each time: the page is still the game's.
  assert.equal(new URL(page.url()).pathname, "/");
});

test("Share puts the game's line on the browser's clipboard", async () => {
  const context = await chromium.browser.createBrowserContext();
  await context.overridePermissions(server.url, ["clipboard-read", "clipboard-write",
                                                 "clipboard-sanitized-write"]);
  const page = await openPage(context);
  pages.push(page);
  await page.goto(server.url);
  await waitForPicture(page, [[318, 640]], ([get]) => isGreen(get), "the daily card");
  await click(page, 240, 622);
  await waitForPicture(page, [[318, 640]], ([get]) => !isGreen(get), "the menu without the card");
  await page.evaluate(() => navigator.clipboard.writeText("before"));
  // Share stands at the bar's left end when the more-games button is left out.
  await click(page, 58, 770);
  await page.waitForFunction(async () => (await navigator.clipboard.readText()) !== "before",
                             { timeout: 15000, polling: 250 });
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, /Tilecrafter|\(Classic \d+\)/, copied);
});

test("without IndexedDB (a private window) the page says progress is not kept", async () => {
  const page = await freshPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, "indexedDB", { get() { throw new Error("denied"); } });
  });
  await page.goto(`${server.url}?mode=classic&stage=1&autoplay=1&stages=1`);
  await runToEnd(page);  // the game itself plays on, in memory
  assert.ok(page.lines.includes("cleared classic 1"));
  const note = await page.$eval("#note", (n) => (n.hidden ? "" : n.textContent));
  assert.match(note, /progress is not kept/);
});

test("a stage opened from the address looks as on the desktop", async () => {
  const page = await freshPage();
  await page.goto(`${server.url}?mode=classic&stage=25`);
  await waitForPicture(page, [[68, 630]], ([piece]) => piece[1] > 150, "classic stage 25");
  await new Promise((r) => setTimeout(r, 1000));
  await assertLike(page, "puzzle_classic_25.png", {}, "classic stage 25");
});

// A file of the data folder as stored in IndexedDB (not as the page holds it in memory).
async function storedFile(page, name) {
  return page.evaluate((file) => new Promise((resolve, reject) => {
    const open = indexedDB.open("/data");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").get(file);
      get.onsuccess = () => resolve(get.result ? new TextDecoder().decode(get.result.contents) : null);
      get.onerror = () => reject(get.error);
    };
  }), `/data/${name}`);
}

test("a Korean first start: the terms from an HTTPS content host, agreed once", async () => {
  const authority = makeAuthority();
  const host = await startContentHost(authority, {
    "/policy_ver_check/policy.json": JSON.stringify({ version: 20261224, chkday: 7 }),
  });
  const own = await startBrowser({ home: authority.home });
  try {
    const page = await openPage(own.browser);
    pages.push(page);
    await page.goto(`${server.url}?lang=ko&content-host=${encodeURIComponent(host.url)}`);
    // The terms screen; its title bar is light blue, its boxes white.
    await waitForPicture(page, [[240, 50], [60, 325]],
                         ([title, box]) => title[2] > 200 && title[0] < 150 && box[0] > 200,
                         "the terms screen");
    // The page's build gives no policy site: no view buttons, and a message without them,
    // as the desktop's screen of such a build before a box is ticked.
    await new Promise((r) => setTimeout(r, 500));
    await assertLike(page, "agree_screen_no_view.png", {}, "the terms screen");
    await click(page, 60, 325);
    await new Promise((r) => setTimeout(r, 300));
    await click(page, 60, 414);
    await new Promise((r) => setTimeout(r, 300));
    await click(page, 240, 750);
    await waitForPicture(page, [[318, 640]], ([get]) => isGreen(get), "the menu after the terms");
    await storageSettled(page);
    // The page asked the host across origins, over the authority's certificate.
    assert.deepEqual(host.requests.map((r) => [r.path, r.origin]),
                     [["/policy_ver_check/policy.json", server.url.replace(/\/$/, "")]]);
    const settings = await storedFile(page, "UserDefault.txt");
    assert.match(settings || "", /POLICY_VER\D+20261224/, `stored settings: ${settings}`);

    // Once agreed, the next start goes straight to the menu (its card already seen today):
    // the classic button's blue, and the dark sky where the terms' title bar would be.
    await page.reload();
    await waitForPicture(page, [[60, 170], [240, 50]],
                         ([classic, sky]) => classic[2] > 200 && classic[2] > classic[0] + 60 && sky[2] < 150,
                         "the menu on the next start");
  } finally {
    await own.close();
    host.stop();
  }
});

test("no page logged an error", () => {
  const errors = pages.flatMap((p) => p.errors);
  assert.deepEqual(errors, []);
});
