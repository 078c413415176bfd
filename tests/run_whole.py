#!/usr/bin/env python3
"""Runs every GoogleTest executable of a build whole, shuffled and repeated.

CTest starts one process per test case, which hides state one case leaves behind for the
next. This runs each test binary as a person would (all its cases in one process, in a
random order, three times over) and fails when any run fails.

    python3 tests/run_whole.py build/ci [--repeat 3] [--jobs N]

The executables start longest first, by their cases' times in the build's last CTest run.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import time


def gtest_binaries(build_dir):
    """Each GoogleTest executable: its working folder and the CTest names of its cases."""
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True).stdout
    binaries = {}
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or []
        if len(command) < 2 or not command[1].startswith("--gtest_filter="):
            continue
        folder = next((p["value"] for p in test.get("properties", [])
                       if p["name"] == "WORKING_DIRECTORY"), os.path.dirname(command[0]))
        binaries.setdefault(command[0], (folder, []))[1].append(test["name"])
    return binaries


def expected_seconds(build_dir, binaries):
    """Each executable's time in the build's last CTest run (its cases' costs added up), 0
    where CTest has not timed it."""
    costs = {}
    try:
        with open(os.path.join(build_dir, "Testing", "Temporary", "CTestCostData.txt")) as f:
            for line in f:
                fields = line.split()
                if fields == ["---"]:
                    break
                if len(fields) == 3:
                    costs[fields[0]] = float(fields[2])
    except (OSError, ValueError):
        pass
    return {b: sum(costs.get(n, 0.0) for n in names) for b, (_, names) in binaries.items()}


def usable_cores():
    """The cores this process may run on (taskset, a container's CPU set), not all the
    machine has."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return os.cpu_count() or 2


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
    # Three executables per core: the longest ones spend most of their time waiting on child
    # processes and timers, so one per core would leave the cores idle, while one per core of
    # a large machine on two cores ran 15 at once and starved the tests that keep time.
    parser.add_argument("--jobs", type=int, default=3 * usable_cores())
    args = parser.parse_args()
    binaries = gtest_binaries(args.build_dir)
    if not binaries:
        print("run_whole: no GoogleTest executables found", file=sys.stderr)
        return 1
    env_seed = int(os.environ.get("TC_SHUFFLE_SEED", "0")) or int(time.time()) % 99999 + 1
    os.environ.setdefault("SDL_VIDEODRIVER", "offscreen")
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    failed = []
    # The longest first, so that the run is not left waiting on one that started last.
    expected = expected_seconds(args.build_dir, binaries)
    order = sorted(binaries, key=lambda b: (-expected[b], b))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        runs = [pool.submit(run, b, binaries[b][0], args.repeat, env_seed) for b in order]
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
