// run_program.mjs against stand-in programs that print GoogleTest's progress lines and end as
// a wasm test program can: a skip ends the process mid-case, a crash ends it with another
// status, a failure is counted by the program itself. What must hold: every case runs once,
// the cases after a skip or a crash still run, and a failure or a crash is never a pass.
//
//   node tests/web/node/run_program.test.mjs      (scripts/web.sh test runs it)
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, test } from "node:test";

const runner = path.join(path.dirname(fileURLToPath(import.meta.url)), "run_program.mjs");
const scratch = mkdtempSync(path.join(tmpdir(), "tilecrafter-run-program-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

// A program of the given cases, each "ok", "fail", "skip" (ends the process with 77), a number
// (ends the process with that status) or "outside" (ends with 3 before its first case). It
// keeps the cases it began in a file, so a test sees what ran how often.
function standIn(name, cases) {
  const file = path.join(scratch, `${name}.js`);
  writeFileSync(file, `
const fs = require("fs");
const cases = ${JSON.stringify(cases)};
const filter = (process.argv.find((a) => a.startsWith("--gtest_filter=")) || "").slice(15);
const left = filter.includes("-") ? filter.slice(filter.indexOf("-") + 1).split(":") : [];
const leftOut = (c) => left.some((p) => p === c || (p.endsWith("*") && c.startsWith(p.slice(0, -1))));
let failed = 0;
for (const [c, how] of Object.entries(cases)) {
  if (leftOut(c)) continue;
  if (how === "outside") process.exit(3);
  fs.appendFileSync(${JSON.stringify(file + ".ran")}, c + "\\n");
  console.log("[ RUN      ] " + c);
  if (how === "skip") process.exit(77);
  if (typeof how === "number") process.exit(how);
  if (how === "fail") { failed++; console.log("[  FAILED  ] " + c + ", where GetParam() = 2 (3 ms)"); continue; }
  console.log("[       OK ] " + c + " (1 ms)");
}
if (failed) console.log("[  FAILED  ] " + Object.keys(cases)[0] + ", where GetParam() = 2");
process.exit(failed ? 1 : 0);
`);
  return file;
}

function run(name, cases, leftOut = "") {
  const program = standIn(name, cases);
  const result = spawnSync(process.execPath, [runner, "77", program, leftOut], { encoding: "utf8" });
  const log = program + ".ran";
  const ran = existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : [];
  return { status: result.status, ran, said: result.stderr };
}

const kCases = [
  { name: "all pass", cases: { "A.a": "ok", "A.b": "ok" }, status: 0, ran: ["A.a", "A.b"] },
  { name: "skips go on with the rest",
    cases: { "A.a": "skip", "A.b": "ok", "A.c": "skip", "A.d": "ok" }, status: 0,
    ran: ["A.a", "A.b", "A.c", "A.d"], said: /4 cases begun, 2 skipped, 0 failed/ },
  { name: "a failure before a skip still fails",
    cases: { "A.a": "fail", "A.b": "skip", "A.c": "ok" }, status: 1,
    ran: ["A.a", "A.b", "A.c"], said: /1 failed: A\.a$/m },
  { name: "a crash fails and the rest still run",
    cases: { "A.a": "ok", "A.b": 7, "A.c": "ok" }, status: 1,
    ran: ["A.a", "A.b", "A.c"], said: /A\.b ended its process with 7: failed/ },
  { name: "a parameterised failure is one failure",
    cases: { "P/A.a/0": "fail", "P/A.a/1": "ok" }, status: 1,
    ran: ["P/A.a/0", "P/A.a/1"], said: /1 failed: P\/A\.a\/0$/m },
  { name: "an end outside any case fails", cases: { "A.a": "outside" }, status: 1, ran: [],
    said: /ended with 3 outside a case/ },
  { name: "left-out cases do not run", cases: { "A.a": "ok", "K.a": 7, "K.b": 7 }, leftOut: "K.*",
    status: 0, ran: ["A.a"] },
];

test("run_program: every case once, and only passes and skips pass", () => {
  for (const c of kCases) {
    const got = run(c.name.replace(/\W+/g, "-"), c.cases, c.leftOut);
    assert.equal(got.status, c.status, `${c.name}: status; it said: ${got.said}`);
    assert.deepEqual(got.ran, c.ran, `${c.name}: the cases begun`);
    if (c.said) assert.match(got.said, c.said, c.name);
  }
});
