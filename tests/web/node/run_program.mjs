// Runs one test program of the node build whole, in as few node processes as it can: starting
// node and compiling a test program's wasm costs more than most of its cases, and one process
// per case spent more than a third of the node tests' time on that.
//
// A case that needs what a page lacks ends its process with the skip status at that call
// (WithoutProcesses.h): nothing in the case unwinds, so the process cannot go on. The program
// is then started again on the cases it has not begun yet. A case that crashes its process is
// counted as failed and the rest run the same way, so one crash does not hide the others.
//
//   node run_program.mjs SKIP_STATUS PROGRAM.js [NEGATIVE_FILTER]
//
// Exits 0 when every case passed or was skipped, 1 otherwise, with a summary line.
import { spawn } from "node:child_process";
import process from "node:process";

const [skipStatusArg, program, leftOut = ""] = process.argv.slice(2);
const skipStatus = Number(skipStatusArg);
if (!program || !Number.isInteger(skipStatus)) {
  console.error("usage: node run_program.mjs SKIP_STATUS PROGRAM.js [NEGATIVE_FILTER]");
  process.exit(2);
}

// GoogleTest's own progress lines, which say where a process stopped. A case's end line
// closes with its time; the summary's lines, which repeat the names, do not.
const kStarted = /^\[ RUN {6}\] (\S+)$/;
const kEnded = /^\[ {2}(?: {5}OK|FAILED|SKIPPED) {1,2}\] ([^\s,]+).* \(\d+ ms\)$/;
const kFailed = /^\[ {2}FAILED {2}\] ([^\s,]+).* \(\d+ ms\)$/;

// One process on every case not yet begun; resolves with its status and the cases it began,
// ended and left running. Its output goes through as it comes, for CTest's log.
function runOnce(begun) {
  const excluded = [...(leftOut ? leftOut.split(":") : []), ...begun];
  // Plain lines: the program's stdout may look like a terminal to it.
  const args = [program, "--gtest_color=no"];
  if (excluded.length) args.push(`--gtest_filter=*-${excluded.join(":")}`);
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "pipe"] });
    const started = [];
    const ended = new Set();
    const failed = [];
    let partial = "";
    child.stdout.on("data", (chunk) => {
      process.stdout.write(chunk);
      partial += chunk;
      const lines = partial.split("\n");
      partial = lines.pop();
      for (const line of lines) {
        const run = line.match(kStarted);
        if (run) started.push(run[1]);
        const end = line.match(kEnded);
        if (end) ended.add(end[1]);
        const failure = line.match(kFailed);
        if (failure) failed.push(failure[1]);
      }
    });
    child.stderr.on("data", (chunk) => process.stderr.write(chunk));
    child.on("error", reject);
    child.on("close", (code, signal) => {
      const open = started.filter((name) => !ended.has(name));
      resolve({ code: code ?? 128, signal, started, open, failed });
    });
  });
}

const begun = [];
const skipped = [];
const failed = [];
let brokenRun = false;
for (;;) {
  const run = await runOnce(begun);
  begun.push(...run.started);
  failed.push(...run.failed);
  const how = run.signal ?? run.code;
  if (run.open.length === 0) {
    // GoogleTest ran to its end (its status counts the failures already listed), or the
    // program stopped outside any case, which no case's result explains.
    if (run.code !== 0 && run.failed.length === 0) {
      console.error(`node: ${program} ended with ${how} outside a case`);
      brokenRun = true;
    }
    break;
  }
  if (run.open.length > 1) {
    console.error(`node: ${program} ended with ${how} inside ${run.open.join(", ")}`);
    brokenRun = true;
    break;
  }
  if (run.code === skipStatus) {
    skipped.push(run.open[0]);
  } else {
    console.error(`node: ${run.open[0]} ended its process with ${how}: failed`);
    failed.push(run.open[0]);
  }
}

console.error(`node: ${begun.length} cases begun, ${skipped.length} skipped, ${failed.length} ` +
              `failed${failed.length ? ": " + failed.join(" ") : ""}`);
process.exit(failed.length || brokenRun ? 1 : 0);
