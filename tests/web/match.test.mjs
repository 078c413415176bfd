// The race in the browser through a real tilecrafter-matchd on 127.0.0.1: two pages paired by
// quick match and by room code, a page against a desktop program over ENet on the same
// instance, each with the built-in player and the referee's one result on both sides; and a
// service that does not answer, which the page says on screen before its player gives up.
//
//   node tests/web/match.test.mjs SITE_DIR MATCHD TILECRAFTER   (scripts/web.sh test runs it)
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { test, after, before } from "node:test";
import { root, startServer, startBrowser, openPage } from "./browser.mjs";
import { colours } from "./pixels.mjs";

const site = process.argv[2] || path.join(root, "build/web/site");
const matchdBin = process.argv[3] || path.join(root, "build/ci/server/tilecrafter-matchd");
const desktopBin = process.argv[4] || path.join(root, "build/ci/apps/tilecrafter/tilecrafter");
// A match takes the built-in player about a minute; a loaded machine may need more.
const kMatchMillis = 240000;

let server;
let chromium;
const processes = [];
const scratch = mkdtempSync(path.join(tmpdir(), "tilecrafter-webmatch-"));

// A program whose output lines are kept, with a wait for a line.
function run(binary, args, env = process.env) {
  const child = spawn(binary, args, { stdio: ["ignore", "pipe", "pipe"], env });
  const lines = [];
  let partial = "";
  const take = (chunk) => {
    partial += chunk;
    const parts = partial.split("\n");
    partial = parts.pop();
    lines.push(...parts);
  };
  child.stdout.on("data", take);
  child.stderr.on("data", take);
  const ended = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  const proc = {
    child, lines, ended,
    async waitForLine(pattern, timeoutMs) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const hit = lines.find((l) => pattern.test(l));
        if (hit) return hit;
        if (Date.now() > deadline) {
          throw new Error(`${path.basename(binary)} printed no line matching ${pattern}; ` +
                          `it printed: ${lines.join(" | ")}`);
        }
        await new Promise((r) => setTimeout(r, 100));
      }
    },
  };
  processes.push(proc);
  return proc;
}

// One service instance on ports the system picks, read back from what it prints.
async function startService() {
  const matchd = run(matchdBin, ["--listen", "0", "--ws-listen", "0"]);
  const enet = Number((await matchd.waitForLine(/: enet port \d+$/, 20000)).match(/(\d+)$/)[1]);
  const ws = Number((await matchd.waitForLine(/: websocket port \d+$/, 20000)).match(/(\d+)$/)[1]);
  matchd.results = () => matchd.lines.filter((l) => l.startsWith("result "));
  return { matchd, enet, ws };
}

before(async () => {
  server = await startServer(site);
  chromium = await startBrowser();
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) server.stop();
  for (const p of processes) if (p.child.exitCode === null) p.child.kill("SIGTERM");
  rmSync(scratch, { recursive: true, force: true });
});

// A page in a browser context of its own (its own storage, as another player's browser).
async function playerPage(query) {
  const context = await chromium.browser.createBrowserContext();
  const page = await openPage(context);
  await page.goto(`${server.url}?${query}`);
  return page;
}

async function finished(page) {
  return page.waitForLine(/^tilecrafter: finished \(-?\d+\)$/, kMatchMillis);
}

// Exactly one of the two printed "match won" and the other "match lost".
function expectOneWinner(a, b) {
  const said = (lines) => ({ won: lines.includes("match won"), lost: lines.includes("match lost") });
  const x = said(a);
  const y = said(b);
  assert.ok((x.won && !x.lost && y.lost && !y.won) || (y.won && !y.lost && x.lost && !x.won),
            `first:\n${a.join("\n")}\nsecond:\n${b.join("\n")}`);
}

test("two pages race a quick match; the referee's one result shows on both", async () => {
  const { matchd, ws } = await startService();
  const ann = await playerPage(`match-service=127.0.0.1:${ws}&quick=1&autoplay=1&name=Ann`);
  await ann.waitForLine(/^waiting for an opponent$/, 60000);
  const bob = await playerPage(`match-service=127.0.0.1:${ws}&quick=1&autoplay=1&name=Bob`);
  const [annEnd, bobEnd] = await Promise.all([finished(ann), finished(bob)]);
  assert.equal(annEnd, "tilecrafter: finished (0)", ann.lines.join("\n"));
  assert.equal(bobEnd, "tilecrafter: finished (0)", bob.lines.join("\n"));
  for (const page of [ann, bob]) assert.ok(page.lines.includes("opponent found"), page.lines.join("\n"));
  expectOneWinner(ann.lines, bob.lines);
  assert.equal(matchd.results().filter((l) => / winner side[01] /.test(l)).length, 1,
               matchd.lines.join("\n"));
  assert.deepEqual(ann.errors.concat(bob.errors), []);
});

test("a room: one page opens it and shows the code, the other joins by the code", async () => {
  const { matchd, ws } = await startService();
  const ann = await playerPage(`match-service=127.0.0.1:${ws}&room=new&autoplay=1&name=Ann`);
  const line = await ann.waitForLine(/^room code /, 60000);
  const code = line.slice("room code ".length);
  assert.match(code, /^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{8}$/);
  // Typed by a person, in lower case with a dash.
  const typed = `${code.slice(0, 4)}-${code.slice(4)}`.toLowerCase();
  const bob = await playerPage(`match-service=127.0.0.1:${ws}&room=${typed}&autoplay=1&name=Bob`);
  const [annEnd, bobEnd] = await Promise.all([finished(ann), finished(bob)]);
  assert.equal(annEnd, "tilecrafter: finished (0)", ann.lines.join("\n"));
  assert.equal(bobEnd, "tilecrafter: finished (0)", bob.lines.join("\n"));
  expectOneWinner(ann.lines, bob.lines);
  assert.equal(matchd.results().filter((l) => / winner side[01] /.test(l)).length, 1,
               matchd.lines.join("\n"));
});

test("a page races a desktop program that reaches the same service over ENet", async () => {
  const { matchd, enet, ws } = await startService();
  const desk = run(desktopBin, ["--headless", "--autoplay", "--match-service", `127.0.0.1:${enet}`,
                                "--quick", "--name", "Desk", "--data", path.join(scratch, "desk")],
                   { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" });
  await desk.waitForLine(/^waiting for an opponent$/, 60000);
  const page = await playerPage(`match-service=127.0.0.1:${ws}&quick=1&autoplay=1&name=Web`);
  const [pageEnd, deskCode] = await Promise.all([finished(page), desk.ended]);
  assert.equal(pageEnd, "tilecrafter: finished (0)", page.lines.join("\n"));
  assert.equal(deskCode, 0, desk.lines.join("\n"));
  expectOneWinner(page.lines, desk.lines);
  assert.equal(matchd.results().filter((l) => / winner side[01] /.test(l)).length, 1,
               matchd.lines.join("\n"));
});

test("the service killed mid-match: both pages say it is lost and their players end", async () => {
  const { matchd, ws } = await startService();
  const ann = await playerPage(`match-service=127.0.0.1:${ws}&quick=1&autoplay=1&name=Ann`);
  await ann.waitForLine(/^waiting for an opponent$/, 60000);
  const bob = await playerPage(`match-service=127.0.0.1:${ws}&quick=1&autoplay=1&name=Bob`);
  await Promise.all([ann.waitForLine(/^opponent found$/, 60000),
                     bob.waitForLine(/^opponent found$/, 60000)]);
  matchd.child.kill("SIGKILL");
  await matchd.ended;
  for (const page of [ann, bob]) {
    assert.equal(await finished(page), "tilecrafter: finished (1)", page.lines.join("\n"));
    assert.ok(page.lines.includes("tilecrafter: autoplay: match service lost"), page.lines.join("\n"));
    assert.ok(!page.lines.includes("match won") && !page.lines.includes("match lost"),
              page.lines.join("\n"));
  }
});

test("C gives up waiting for an opponent, as on the desktop", async () => {
  const { ws } = await startService();
  const page = await playerPage(`match-service=127.0.0.1:${ws}&quick=1&name=Ann`);
  await page.waitForLine(/^waiting for an opponent$/, 60000);
  await page.keyboard.press("c");
  await page.waitForLine(/^cancelled$/, 20000);
  // Nobody is left in the queue: the next player is told to wait (the service pairs a
  // newcomer with a waiting player at once) instead of being paired with the page.
  const bob = await playerPage(`match-service=127.0.0.1:${ws}&quick=1&name=Bob`);
  await bob.waitForLine(/^(waiting for an opponent|opponent found)$/, 60000);
  assert.ok(!bob.lines.includes("opponent found"), bob.lines.join("\n"));
  assert.ok(!page.lines.includes("opponent found"), page.lines.join("\n"));
});

// A loopback port where nothing listens: one the system handed out and took back.
async function deadPort() {
  const probe = createServer();
  await new Promise((resolve) => probe.listen(0, "127.0.0.1", resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

// The match notice's warm yellow (255, 230, 120), drawn across the top of the picture, or its
// glyphs' smoothed edges over the screen behind.
const isNotice = ([r, g, b]) => r > 200 && r - b > 50 && g - b > 30;

test("a service that does not answer: the page says so and the player ends", async () => {
  const port = await deadPort();
  const page = await playerPage(`match-service=127.0.0.1:${port}&quick=1&autoplay=1`);
  const said = `match service unreachable at 127.0.0.1:${port}`;
  await page.waitForLine(new RegExp(`^${said.replace(/\./g, "\\.")}$`), 60000);
  // The line across the top of the game's picture says it too, while the player still gives
  // the service its retries.
  const points = [];
  for (let x = 20; x <= 460; x += 1) for (let y = 10; y <= 60; y += 1) points.push([x, y]);
  let yellow = 0;
  for (const deadline = Date.now() + 20000; yellow <= 100 && Date.now() < deadline;) {
    yellow = (await colours(page, points)).filter(isNotice).length;
  }
  await page.screenshot({ path: path.join(tmpdir(), "tilecrafter-webmatch-unreachable.png") });
  assert.ok(yellow > 100, `no notice line at the top of the picture (${yellow} yellow pixels)`);
  assert.equal(await finished(page), "tilecrafter: finished (1)", page.lines.join("\n"));
  assert.ok(page.lines.includes(`tilecrafter: autoplay: ${said}`), page.lines.join("\n"));
  assert.ok(!page.lines.includes("waiting for an opponent"), page.lines.join("\n"));
});

test("the direct match is refused in a page with a reason on the page", async () => {
  const page = await playerPage("match-listen=7350&autoplay=1");
  await page.waitForFunction(() => !document.getElementById("note").hidden, { timeout: 60000 });
  const note = await page.$eval("#note", (n) => n.textContent);
  assert.match(note, /cannot wait for an opponent on a port/);
  assert.match(note, /match-service=HOST:PORT/);
});
