#!/usr/bin/env python3
"""`terrain height --batch` and `terrain query --batch` over the demo theater, timed on one core
with one thread and on more cores with as many threads, in one run (the whole command's wall time,
the answers written to a file in the work directory). An empty batch is timed too: the start of
the module and the load of the theater, which no thread count shortens.

Usage: bench/batch/threads.py BUILD_DIR [--runs N] [--cores 1,2,15] [--peer BUILD_DIR]
  --peer: a second build (e.g. one before a change) timed the same way in the same run.
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def make_inputs(work):
    rng = random.Random(25)
    points = os.path.join(work, "points.csv")
    with open(points, "w") as out:
        for _ in range(1_000_000):
            out.write(f"{rng.uniform(0, 10240):.3f},{rng.uniform(0, 10240):.3f}\n")
    segments = os.path.join(work, "segments.csv")
    with open(segments, "w") as out:
        for k in range(300_000):
            x, y = rng.uniform(200, 10000), rng.uniform(200, 10000)
            length = rng.uniform(10, 200)
            dx, dy = rng.uniform(-1, 1), rng.uniform(-1, 1)
            norm = max((dx * dx + dy * dy) ** 0.5, 1e-6)
            bx, by = x + dx / norm * length, y + dy / norm * length
            kind = "los" if k % 2 == 0 else "intersect"
            out.write(f"{kind},{x:.2f},{y:.2f},{rng.uniform(0, 300):.1f},{bx:.2f},{by:.2f},{rng.uniform(-50, 300):.1f}\n")
    empty = os.path.join(work, "empty.csv")
    open(empty, "w").close()
    return points, segments, empty


def run(terrain, theater, command, batch, threads, cores, answers):
    argv = ["taskset", "-c", f"0-{cores - 1}", terrain, command, "--batch", batch, "--threads", str(threads)] + theater
    with open(answers, "wb") as out:
        start = time.perf_counter()
        subprocess.run(argv, stdout=out, stderr=subprocess.DEVNULL, check=False)
        return time.perf_counter() - start


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    builds = [args[0]]
    runs, cores = 3, [1, 2, 15]
    i = 1
    while i < len(args):
        if args[i] == "--runs":
            runs = int(args[i + 1])
        elif args[i] == "--cores":
            cores = [int(c) for c in args[i + 1].split(",")]
        elif args[i] == "--peer":
            builds.append(args[i + 1])
        i += 2
    with tempfile.TemporaryDirectory(prefix="batch-threads-") as work:
        terrain = os.path.join(builds[0], "terrain")
        subprocess.run([terrain, "make-demo", os.path.join(work, "demo")], check=True, stdout=subprocess.DEVNULL)
        theater = ["--theater", "Demo", "--catalogue", os.path.join(work, "demo", "catalogue"),
                   "--theaters", os.path.join(work, "demo", "theaters")]
        points, segments, empty = make_inputs(work)
        answers = os.path.join(work, "answers.txt")
        print(f"load average at the start: {os.getloadavg()}")
        for build in builds:
            terrain = os.path.join(build, "terrain")
            load = [run(terrain, theater, "height", empty, 1, 1, answers) for _ in range(runs)]
            print(f"{build}: start and load alone: {' '.join(f'{t:.3f}' for t in load)} s")
            for name, command, batch in (("height, 1 000 000 points", "height", points),
                                         ("query, 300 000 short segments", "query", segments)):
                medians = {}
                for n in cores:
                    times = [run(terrain, theater, command, batch, n, n, answers) for _ in range(runs)]
                    medians[n] = statistics.median(times)
                    print(f"{build}: {name}: {n} threads on {n} cores: {' '.join(f'{t:.3f}' for t in times)} s")
                if 1 in medians:
                    base = statistics.median(load)
                    for n in cores:
                        if n == 1:
                            continue
                        ratio = medians[1] / medians[n]
                        net = (medians[1] - base) / max(medians[n] - base, 1e-3)
                        print(f"{build}: {name}: {n} / 1: {ratio:.1f} ({net:.1f} without the load)")
        print(f"load average at the end: {os.getloadavg()}")


if __name__ == "__main__":
    main()
