// The race in the browser through a real tilecrafter-matchd on 127.0.0.1: two pages paired by
// quick match and by room code, a page against a desktop program over ENet on the same
// instance, each with the built-in player and the referee's one result on both sides; and a
// service that does not answer, which the page says on screen before its player gives up.
// Against a fake service driven by the test (fakeservice.mjs): a verdict that comes a moment
// after both sides finished is what the page shows, prints and keeps, and a service that
// misbehaves (garbage, oversized and text messages, messages out of order, a frame no browser
// takes, a close mid-match) leaves the page saying so, with no result and no win kept.
//
//   node tests/web/match.test.mjs SITE_DIR MATCHD TILECRAFTER   (scripts/web.sh test runs it)
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { randomBytes } from "node:crypto";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { test, after, before } from "node:test";
import { root, startServer, startBrowser, openPage, storageSettled } from "./browser.mjs";
import { Outcome, Role, T, packet, readCard, startFakeService } from "./fakeservice.mjs";
import { colours, toPage } from "./pixels.mjs";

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

// A page in a browser context of its own (its own storage, as another player's browser),
// on a touch screen; its uncaught errors are kept apart from what it logs.
async function playerPage(query) {
  const context = await chromium.browser.createBrowserContext();
  const page = await openPage(context, { width: 480, height: 800, deviceScaleFactor: 1,
                                         hasTouch: true });
  page.uncaught = [];
  page.on("pageerror", (err) => page.uncaught.push(String(err)));
  await page.goto(`${server.url}?${query}`);
  return page;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs the cases side by side, each to its end, and fails with every case that failed.
async function allCases(cases, run) {
  const settled = await Promise.allSettled(cases.map(run));
  const failed = settled.filter((s) => s.status === "rejected").map((s) => s.reason);
  if (failed.length === 1) throw failed[0];
  if (failed.length) throw new AggregateError(failed, failed.map(String).join("\n"));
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

// The notice's Cancel button, under its line at design (240, 712), in page points.
const kCancelButton = [240, 800 - 712];

test("C or a tap on Cancel gives up waiting for an opponent, as on the desktop", async () => {
  const ways = {
    "the C key": (page) => page.keyboard.press("c"),
    "a finger on Cancel": async (page) => {
      const at = await toPage(page, ...kCancelButton);
      await page.screenshot({ path: path.join(tmpdir(), "tilecrafter-webmatch-waiting.png") });
      await page.touchscreen.tap(at.x, at.y);
    },
  };
  for (const [way, cancel] of Object.entries(ways)) {
    const { ws } = await startService();
    const page = await playerPage(`match-service=127.0.0.1:${ws}&quick=1&name=Ann`);
    await page.waitForLine(/^waiting for an opponent$/, 60000);
    // The button is up with the notice, over the game's first screen.
    await waitForNotice(page);
    await cancel(page);
    await page.waitForLine(/^cancelled$/, 20000);
    // Nobody is left in the queue: the next player is told to wait (the service pairs a
    // newcomer with a waiting player at once) instead of being paired with the page.
    const bob = await playerPage(`match-service=127.0.0.1:${ws}&quick=1&name=Bob`);
    await bob.waitForLine(/^(waiting for an opponent|opponent found)$/, 60000);
    assert.ok(!bob.lines.includes("opponent found"), `${way}: ${bob.lines.join("\n")}`);
    assert.ok(!page.lines.includes("opponent found"), `${way}: ${page.lines.join("\n")}`);
  }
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

// The number of notice-coloured pixels in the line across the top of the picture, once there
// are enough of them to be a line of text (or 20 s have passed).
async function waitForNotice(page) {
  const points = [];
  for (let x = 20; x <= 460; x += 1) for (let y = 10; y <= 60; y += 1) points.push([x, y]);
  let yellow = 0;
  for (const deadline = Date.now() + 20000; yellow <= 100 && Date.now() < deadline;) {
    yellow = (await colours(page, points)).filter(isNotice).length;
  }
  return yellow;
}

test("a service that does not answer: the page says so and the player ends", async () => {
  const port = await deadPort();
  const page = await playerPage(`match-service=127.0.0.1:${port}&quick=1&autoplay=1`);
  const said = `match service unreachable at 127.0.0.1:${port}`;
  await page.waitForLine(new RegExp(`^${said.replace(/\./g, "\\.")}$`), 60000);
  // The line across the top of the game's picture says it too, while the player still gives
  // the service its retries.
  const yellow = await waitForNotice(page);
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

// The fake service's own player, as the page's opponent.
const rival = { name: "Rival", country: "KR", wins: 3, losses: 4 };

// The next client that says hello; one that gave up on its connection first (a page that
// reconnects) is passed over.
async function greeted(fake) {
  for (;;) {
    const conn = await fake.accepted();
    conn.keepAlive();
    try {
      await conn.waitForType(T.hello);
      return conn;
    } catch (err) {
      if (conn.open) throw err;
    }
  }
}

// Pairs the page, as the inviting side, with the rival, and plays the versus screens out:
// both ready, the race on.
async function raceTheRival(fake) {
  const conn = await greeted(fake);
  conn.send(packet.paired(Role.inviter));
  await conn.waitForType(T.invite);
  conn.send(packet.card(T.accept, rival));
  await conn.waitForType(T.ready);
  conn.send(packet.ready());
  return conn;
}

// The record the page keeps, read back through the game after a reload: the fake service
// invites it, and the built-in player's yes carries the player's card.
async function recordAfterReload(page, fake) {
  await storageSettled(page);
  await page.reload();
  const conn = await greeted(fake);
  conn.send(packet.paired(Role.invited));
  conn.send(packet.card(T.invite, rival));
  const { wins, losses } = readCard(await conn.waitForType(T.accept, 60000));
  return { wins, losses };
}

test("both finish within a network trip: the page shows, prints and keeps only the verdict",
     async () => {
  // The rival's third round reached the service first (lost) or just after the page's (won);
  // either way the verdict comes 0.7 s after the page's own third round, many frames later.
  // A service that is there but says nothing for longer leaves the game's own word standing.
  const cases = [
    { outcome: Outcome.lost, said: "match lost", record: { wins: 0, losses: 1 } },
    { outcome: Outcome.won, said: "match won", record: { wins: 1, losses: 0 } },
    { outcome: null, said: "match won", record: { wins: 1, losses: 0 } },
  ];
  await allCases(cases, async ({ outcome, said, record }) => {
    const fake = await startFakeService();
    try {
      const page = await playerPage(`match-service=127.0.0.1:${fake.port}&quick=1&autoplay=1`);
      const conn = await raceTheRival(fake);
      for (const n of [1, 2]) {  // the rival keeps pace
        await conn.waitForRounds(n, kMatchMillis);
        conn.send(packet.rounds(n));
      }
      await conn.waitForRounds(3, kMatchMillis);
      await conn.waitForType(T.allCleared);
      if (outcome === Outcome.lost) conn.send(packet.rounds(3));
      await sleep(700);
      if (outcome) conn.send(packet.verdict(outcome));
      else assert.ok(!page.lines.includes(said), "the page did not wait for the service");
      await page.waitForLine(new RegExp(`^${said}$`), 30000);
      await page.screenshot({
        path: path.join(tmpdir(), `tilecrafter-webmatch-${outcome || "silent"}.png`) });
      assert.equal(await finished(page), "tilecrafter: finished (0)", page.lines.join("\n"));
      const other = said === "match won" ? "match lost" : "match won";
      assert.ok(!page.lines.includes(other), page.lines.join("\n"));
      assert.deepEqual(await recordAfterReload(page, fake), record);
      assert.deepEqual(page.uncaught, []);
    } finally {
      fake.stop();
    }
  });
});

test("a service that misbehaves mid-match: the page says it failed, no result, no win kept",
     async () => {
  const cases = [
    {
      what: "garbage, a text message and an oversized one, then a close",
      misbehave(conn) {
        conn.send(Buffer.concat([Buffer.from([0xee]), randomBytes(40)]));
        conn.send(Buffer.from([T.verdict, 1, Outcome.won, 0]));  // one byte too many
        conn.send(Buffer.from([T.verdict, 2, Outcome.won]));  // another protocol version
        conn.sendText(String.fromCharCode(T.verdict, 1, Outcome.won));  // a verdict, as text
        conn.send(Buffer.concat([packet.verdict(Outcome.won), Buffer.alloc(1 << 20)]));
      },
      end: (conn) => conn.close(1011),
    },
    {
      what: "messages out of order, then the connection drops",
      misbehave(conn) {
        conn.send(packet.waiting());
        conn.send(packet.roomCode("ABCDEFGH"));
        conn.send(packet.paired(Role.invited));
        conn.send(packet.rounds(3));  // before the first
        conn.send(packet.allCleared());
      },
      end: (conn) => conn.drop(),
    },
    {
      what: "a frame no browser takes (a reserved opcode)",
      misbehave: (conn) => conn.sendRaw(Buffer.from([0x83, 0x00])),
      fatal: true,
    },
  ];
  await allCases(cases, async ({ what, misbehave, end, fatal }) => {
    const fake = await startFakeService();
    try {
      const page = await playerPage(`match-service=127.0.0.1:${fake.port}&quick=1&autoplay=1`);
      const conn = await raceTheRival(fake);
      await page.waitForLine(/^the race is on$/, 30000);
      misbehave(conn);
      if (!fatal) {
        // What does not decode or does not fit is dropped; the link stays up.
        await sleep(1500);
        assert.ok(conn.open && !page.lines.includes("match service lost"),
                  `${what}: ${page.lines.join("\n")}`);
        end(conn);
      }
      assert.equal(await finished(page), "tilecrafter: finished (1)", `${what}: ${page.lines.join("\n")}`);
      for (const line of ["match service lost", "tilecrafter: autoplay: match service lost"])
        assert.ok(page.lines.includes(line), `${what}: ${page.lines.join("\n")}`);
      for (const line of ["match won", "match lost", "waiting for an opponent", "room code ABCDEFGH"])
        assert.ok(!page.lines.includes(line), `${what}: ${page.lines.join("\n")}`);
      assert.equal((await recordAfterReload(page, fake)).wins, 0, what);
      assert.deepEqual(page.uncaught, [], what);
    } finally {
      fake.stop();
    }
  });
});
