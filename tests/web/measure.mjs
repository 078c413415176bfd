// Figures of the page in headless Chromium, printed, never asserted: the bytes sent for the
// first stage (as served, compressed), the time from navigation to the first drawn frame and
// to the menu, the work per frame while a piece is dragged, the browser's CPU while the menu
// stands idle (with how the page's loop ran meanwhile and where its sound was), the time a
// sleeping mixer takes to sound a tap, beside pages for reference measured in the same
// browser (below).
//
//   node tests/web/measure.mjs [SITE_DIR]      (after bash scripts/web.sh build)
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { root, startServer, startBrowser, openPage } from "./browser.mjs";
import { colours, toPage, isGreen } from "./pixels.mjs";

const site = process.argv[2] || path.join(root, "build/web/site");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const server = await startServer(site);
const chromium = await startBrowser();

// Each page in a browser context of its own, closed with it: a closed page's renderer and
// its clean-up would otherwise be counted in the next page's CPU.
async function freshPage() {
  const context = await chromium.browser.createBrowserContext();
  return openPage(context);
}

// CPU seconds of a process and all its descendants (utime + stime of /proc/PID/stat), by
// the kind of Chromium process: its --type, or for a utility process the service it runs
// (audio, network, storage), "browser" for the main process.
function treeCpuSeconds(pid) {
  const tick = 100;  // USER_HZ on Linux
  const children = new Map();
  const read = (name) => {
    const stat = readFileSync(`/proc/${name}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const command = readFileSync(`/proc/${name}/cmdline`, "utf8");
    const service = command.match(/--utility-sub-type=(?:[a-z_]+\.mojom\.)?([A-Za-z]+)/);
    const type = command.match(/--type=([a-z-]+)/);
    return {
      pid: Number(name), parent: Number(fields[1]),
      cpu: (Number(fields[11]) + Number(fields[12])) / tick,
      kind: service ? service[1].replace(/Service$/, "").toLowerCase()
                    : type ? type[1] : "browser",
    };
  };
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const p = read(name);
      if (!children.has(p.parent)) children.set(p.parent, []);
      children.get(p.parent).push(p);
    } catch {
      // the process ended meanwhile
    }
  }
  const byKind = {};
  const add = (p) => { byKind[p.kind] = (byKind[p.kind] || 0) + p.cpu; };
  add(read(String(pid)));
  const stack = [pid];
  while (stack.length) {
    for (const c of children.get(stack.pop()) || []) {
      add(c);
      stack.push(c.pid);
    }
  }
  return byKind;
}

// The whole browser's CPU over `seconds`, in per cent of one core, and its parts by process
// kind (those of at least 0.05 %).
async function idleCpu(seconds) {
  const pid = chromium.browser.process().pid;
  const before = treeCpuSeconds(pid);
  await sleep(seconds * 1000);
  const after = treeCpuSeconds(pid);
  let total = 0;
  const parts = [];
  for (const [kind, cpu] of Object.entries(after)) {
    const percent = (100 * (cpu - (before[kind] || 0))) / seconds;
    total += percent;
    if (percent >= 0.05) parts.push([kind, percent]);
  }
  parts.sort((a, b) => b[1] - a[1]);
  return { total, parts: parts.map(([k, v]) => `${k} ${v.toFixed(1)}`).join(", ") };
}

const figures = {};

{
  // The first stage on a first visit: everything the page fetched, as the wire carried it.
  const page = await freshPage();
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  let bytes = 0;
  cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
  await page.goto(`${server.url}?mode=classic&stage=1`);
  await page.waitForFunction(() => Module.tcFirstFrameAt > 0, { timeout: 30000 });
  await sleep(2000);
  figures.firstStageBytes = bytes;
  figures.navigationToFirstFrameMs = await page.evaluate(() => Module.tcFirstFrameAt);

  // Dragging a piece: the engine's work per frame while the mouse moves it about.
  await page.evaluate(() => { Module.tcFrameTimes = []; });
  const a = await toPage(page, 126, 667);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  for (let i = 0; i < 4; ++i) {
    const b = await toPage(page, 240 + 80 * (i % 2 ? -1 : 1), 300 + 40 * i);
    await page.mouse.move(b.x, b.y, { steps: 40 });
  }
  const frames = await page.evaluate(() => Module.tcFrameTimes.slice());
  await page.mouse.up();
  frames.sort((x, y) => x - y);
  const at = (q) => frames[Math.min(frames.length - 1, Math.floor(q * frames.length))];
  figures.dragFrames = frames.length;
  figures.dragFrameMedianMs = at(0.5);
  figures.dragFrameP95Ms = at(0.95);
  figures.dragFrameMaxMs = frames[frames.length - 1];
  await page.browserContext().close();
}

{
  // To the menu (the daily card of a first visit is its first picture), then idle.
  const page = await freshPage();
  const started = Date.now();
  await page.goto(server.url);
  for (;;) {
    const [get] = await colours(page, [[318, 640]]);
    if (isGreen(get)) break;
    if (Date.now() - started > 30000) throw new Error("the menu did not show");
    await sleep(50);
  }
  figures.navigationToMenuMs = Date.now() - started;
  // The card turns its rays for as long as it is up: take the reward, then the menu rests.
  await sleep(1000);
  const get = await toPage(page, 240, 622);
  await page.mouse.click(get.x, get.y);
  await sleep(3000);
  await page.evaluate(() => { Module.tcFrameTimes = []; });
  const loopBefore = await page.evaluate(() => ({ ...Module.tcLoop }));
  const cpu = await idleCpu(10);
  figures.idleMenuCpuPercentOfOneCore = cpu.total;
  figures.idleMenuCpuByProcess = cpu.parts;
  figures.idleMenuFramesDrawn = await page.evaluate(() => Module.tcFrameTimes.length);
  const loopAfter = await page.evaluate(() => ({ ...Module.tcLoop }));
  figures.idleMenuAnimationFrames = loopAfter.animationFrames - loopBefore.animationFrames;
  figures.idleMenuTimerSteps = loopAfter.timerSteps - loopBefore.timerSteps;
  const sound = await page.evaluate(() => Module.tcSound.state());
  figures.idleMenuSound = `music ${sound.music}, mixer ${sound.mixer}`;
  // A tap's sound from the sleeping mixer: the time its audio context takes to run again.
  const classic = await toPage(page, 135, 190);
  await page.mouse.click(classic.x, classic.y);
  await page.waitForFunction((wakes) => Module.tcSound.state().mixerWakes > wakes &&
                                        Module.tcSound.state().lastWakeMs >= 0,
                             { timeout: 10000 }, sound.mixerWakes);
  figures.mixerWakeMs = await page.evaluate(() => Module.tcSound.state().lastWakeMs);
  await page.browserContext().close();
}

// The reference pages, each alone in the browser: a canvas drawn once (what a page that
// does nothing costs in this browser), that canvas with the menu's music played by an audio
// element and as the game plays it (decoded by the browser, looped at a long latency: the
// floor with music), the title's shine timing (seven pictures 0.1 s apart, then 2 s) drawn
// whole through WebGL and only in its area on a 2D canvas, and last session's reference: a
// canvas redrawn 2.4 times a second with a tone playing.
const music = readFileSync(path.join(site, "../web-content/sound/ogg/bgm_title.ogg"))
  .toString("base64");
async function peerCpu(html) {
  const page = await freshPage();
  await page.setContent(html);
  await page.evaluate((bytes) => window.start && window.start(bytes), music);
  await sleep(2000);
  const cpu = await idleCpu(10);
  await page.browserContext().close();
  return cpu;
}
const canvas = `<canvas width="480" height="800"></canvas><script>
  const gl = document.querySelector("canvas").getContext("webgl");
  let n = 0;
  function draw() { gl.clearColor((++n % 7) / 7, 0.3, 0.5, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
  draw();
  const track = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));`;
const shine = `let shone = 0;
  (function next() { draw(); setTimeout(next, ++shone % 7 ? 100 : 2000); })();`;
const peers = {
  StaticCanvas: `${canvas}</script>`,
  StaticCanvasAndMusicElement: `${canvas}
    window.start = (b64) => {
      const audio = new Audio(URL.createObjectURL(new Blob([track(b64)], { type: "audio/ogg" })));
      audio.loop = true;
      return audio.play();
    };</script>`,
  StaticCanvasAndMusicAsTheGame: `${canvas}
    window.start = async (b64) => {
      const audio = new AudioContext({ latencyHint: 0.3 });
      const source = audio.createBufferSource();
      source.buffer = await audio.decodeAudioData(track(b64).buffer);
      source.loop = true;
      source.connect(audio.destination);
      source.start();
    };</script>`,
  ShineWebgl: `${canvas}
    ${shine}</script>`,
  Shine2dCanvasItsAreaOnly: `<canvas width="480" height="800"></canvas><script>
    const c = document.querySelector("canvas").getContext("2d");
    c.fillStyle = "#345";
    c.fillRect(0, 0, 480, 800);
    const area = c.createImageData(348, 66);
    let n = 0;
    function draw() { area.data.fill((++n * 37) % 255); c.putImageData(area, 66, 134); }
    ${shine}</script>`,
  CanvasAndTone: `${canvas}
    setInterval(() => requestAnimationFrame(draw), 1000 / 2.4);
    const audio = new AudioContext();
    const tone = audio.createOscillator();
    const quiet = audio.createGain();
    quiet.gain.value = 0.05;
    tone.connect(quiet).connect(audio.destination);
    tone.start();</script>`,
};
// A page leaves the browser some clean-up after it closes (its storage, its processes): a
// few per cent of a core for seconds, which would land on the next page measured.
await sleep(10000);
for (const [name, html] of Object.entries(peers)) {
  const cpu = await peerCpu(html);
  figures[`peer${name}CpuPercent`] = cpu.total;
  figures[`peer${name}CpuByProcess`] = cpu.parts;
}

await chromium.close();
server.stop();
for (const [k, v] of Object.entries(figures)) {
  console.log(`${k}: ${typeof v === "number" && !Number.isInteger(v) ? v.toFixed(2) : v}`);
}
