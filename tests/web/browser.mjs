// Shared by the page tests and the measurements: the page's server on a free loopback port,
// Debian's Chromium started headless on a fresh profile, and a page that keeps its console.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");

// TC_CHROMIUM, else the first of the usual names on PATH.
export function findChromium() {
  if (process.env.TC_CHROMIUM) return process.env.TC_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome", "chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("no Chromium found on PATH (Debian: apt-get install chromium) or in TC_CHROMIUM");
}

// The page's own server (platform/web/serve.py) on a port the system picks.
export async function startServer(site) {
  const server = spawn("python3", [path.join(root, "platform/web/serve.py"), "--port", "0", site],
                       { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let seen = "";
    server.stdout.on("data", (chunk) => {
      seen += chunk;
      const m = seen.match(/(http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) resolve(m[1]);
    });
    server.on("exit", (code) => reject(new Error(`the server ended (${code}) before serving`)));
  });
  return { url, stop: () => server.kill("SIGTERM") };
}

// `home`: the HOME Chromium runs with (its certificate store lives there).
export async function startBrowser({ home } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), "tilecrafter-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${profile}`, "--autoplay-policy=no-user-gesture-required"];
  // Chromium refuses to start as root with its sandbox; users are not root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: false, args, ignoreDefaultArgs: true,
    env: home ? { ...process.env, HOME: home } : process.env,
    defaultViewport: { width: 480, height: 800, deviceScaleFactor: 1 },
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page whose console lines and errors are kept, in order.
export async function openPage(context, viewport) {
  const page = await context.newPage();
  if (viewport) await page.setViewport(viewport);
  const lines = [];
  const errors = [];
  page.on("console", (msg) => {
    lines.push(msg.text());
    if (msg.type() === "error") errors.push(msg.text());
  });
  page.on("pageerror", (err) => errors.push(String(err)));
  page.on("requestfailed", (rq) => errors.push(`request failed: ${rq.url()}`));
  page.lines = lines;
  page.errors = errors;
  // Resolves with the first console line matching `pattern` (from the start of the page).
  page.waitForLine = async (pattern, timeoutMs = 120000) => {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const hit = lines.find((l) => pattern.test(l));
      if (hit) return hit;
      if (Date.now() > deadline) {
        throw new Error(`no console line matching ${pattern} within ${timeoutMs} ms; ` +
                        `the last lines: ${lines.slice(-8).join(" | ")}`);
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  return page;
}

// The page's saves have reached IndexedDB (platform/web/pre.js counts its syncs).
export async function storageSettled(page) {
  await page.waitForFunction(() => Module.tcStorageKept && Module.tcSyncsDone > 0 &&
                                   !Module.tcStoragePending(), { timeout: 30000 });
}
