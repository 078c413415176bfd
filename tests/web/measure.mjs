// Figures of the page in headless Chromium, printed, never asserted: the bytes sent for the
// first stage (as served, compressed), the time from navigation to the first drawn frame and
// to the menu, the work per frame while a piece is dragged, and the browser's CPU while the
// menu stands idle (with how the page's loop ran meanwhile), beside two pages for reference
// measured in the same browser: one canvas drawn once, and one canvas redrawn as often as
// the menu's title shines while a tone plays through WebAudio as the music does.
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

async function freshPage() {
  const context = await chromium.browser.createBrowserContext();
  return openPage(context);
}

// CPU seconds of a process and all its descendants (utime + stime of /proc/PID/stat).
function treeCpuSeconds(pid) {
  const tick = 100;  // USER_HZ on Linux
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const parent = Number(fields[1]);
      const cpu = (Number(fields[11]) + Number(fields[12])) / tick;
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(name), cpu });
    } catch {
      // the process ended meanwhile
    }
  }
  let total = 0;
  const own = readFileSync(`/proc/${pid}/stat`, "utf8");
  const f = own.slice(own.lastIndexOf(")") + 2).split(" ");
  total += (Number(f[11]) + Number(f[12])) / tick;
  const stack = [pid];
  while (stack.length) {
    for (const c of children.get(stack.pop()) || []) {
      total += c.cpu;
      stack.push(c.pid);
    }
  }
  return total;
}

// The whole browser's CPU over `seconds`, in per cent of one core.
async function idleCpuPercent(seconds) {
  const pid = chromium.browser.process().pid;
  const before = treeCpuSeconds(pid);
  await sleep(seconds * 1000);
  return (100 * (treeCpuSeconds(pid) - before)) / seconds;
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
  await page.close();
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
  figures.idleMenuCpuPercentOfOneCore = await idleCpuPercent(10);
  figures.idleMenuFramesDrawn = await page.evaluate(() => Module.tcFrameTimes.length);
  const loopAfter = await page.evaluate(() => ({ ...Module.tcLoop }));
  figures.idleMenuAnimationFrames = loopAfter.animationFrames - loopBefore.animationFrames;
  figures.idleMenuTimerSteps = loopAfter.timerSteps - loopBefore.timerSteps;
  await page.close();
}

// The reference pages, each alone in the browser.
async function peerCpuPercent(html) {
  const page = await freshPage();
  await page.setContent(html);
  await sleep(2000);
  const percent = await idleCpuPercent(10);
  await page.close();
  return percent;
}
const canvas = `<canvas width="480" height="800"></canvas><script>
  const gl = document.querySelector("canvas").getContext("webgl");
  let n = 0;
  function draw() { gl.clearColor((++n % 7) / 7, 0.3, 0.5, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
  draw();`;
figures.peerStaticCanvasCpuPercent = await peerCpuPercent(`${canvas}</script>`);
figures.peerCanvasAndToneCpuPercent = await peerCpuPercent(`${canvas}
  setInterval(() => requestAnimationFrame(draw), 1000 / 2.4);
  const audio = new AudioContext();
  const tone = audio.createOscillator();
  const quiet = audio.createGain();
  quiet.gain.value = 0.05;
  tone.connect(quiet).connect(audio.destination);
  tone.start();</script>`);

await chromium.close();
server.stop();
for (const [k, v] of Object.entries(figures)) {
  console.log(`${k}: ${typeof v === "number" && !Number.isInteger(v) ? v.toFixed(2) : v}`);
}
