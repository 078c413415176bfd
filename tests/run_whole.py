#!/usr/bin/env python3
"""Runs every GoogleTest executable of a build whole, shuffled and repeated.

CTest starts one process per test case, which hides state one case leaves behind for the
next. This runs each test binary as a person would (all its cases in one process, in a
random order, three times over) and fails when any run fails.

    python3 tests/run_whole.py build/ci [--repeat 3] [--jobs N]
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import time


def gtest_binaries(build_dir):
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True).stdout
    binaries = {}
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or []
        if len(command) < 2 or not command[1].startswith("--gtest_filter="):
            continue
        folder = next((p["value"] for p in test.get("properties", [])
                       if p["name"] == "WORKING_DIRECTORY"), os.path.dirname(command[0]))
        binaries[command[0]] = folder
    return binaries


def run(binary, folder, repeat, seed):
    started = time.monotonic()
    result = subprocess.run([binary, "--gtest_shuffle", f"--gtest_repeat={repeat}",
                             f"--gtest_random_seed={seed}", "--gtest_brief=1"],
                            cwd=folder, capture_output=True, text=True)
    return binary, result.returncode, result.stdout + result.stderr, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    binaries = gtest_binaries(args.build_dir)
    if not binaries:
        print("run_whole: no GoogleTest executables found", file=sys.stderr)
        return 1
    env_seed = int(os.environ.get("TC_SHUFFLE_SEED", "0")) or int(time.time()) % 99999 + 1
    os.environ.setdefault("SDL_VIDEODRIVER", "offscreen")
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        runs = [pool.submit(run, b, f, args.repeat, env_seed) for b, f in sorted(binaries.items())]
        for future in concurrent.futures.as_completed(runs):
            binary, code, output, seconds = future.result()
            name = os.path.basename(binary)
            print(f"run_whole: {name}: {'passed' if code == 0 else 'FAILED'} ({seconds:.0f} s)")
            if code != 0:
                failed.append(name)
                print(output[-20000:])
    if failed:
        print(f"run_whole: failed whole (seed {env_seed}, rerun with TC_SHUFFLE_SEED={env_seed}):"
              f" {' '.join(sorted(failed))}", file=sys.stderr)
        return 1
    print(f"run_whole: {len(binaries)} executables passed whole, shuffled (seed {env_seed}),"
          f" {args.repeat} times")
    return 0


if __name__ == "__main__":
    sys.exit(main())
