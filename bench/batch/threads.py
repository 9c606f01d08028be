#!/usr/bin/env python3
"""`terrain height --batch` and `terrain query --batch` over the demo theater, timed on one core
with one thread and on more cores with as many threads, in one run (the whole command's wall time,
the answers written to a file in the work directory; with a peer, the builds take turns run by
run). An empty batch is timed too: the start of the module and the load of the theater, which no
thread count shortens. Each time comes with the processor time of the command (all its threads).

Usage: bench/batch/threads.py BUILD_DIR [--runs N] [--cores 1,2,15] [--peer BUILD_DIR] [--scale K]
  --peer: a second build (e.g. one before a change) timed the same way in the same run.
  --scale: K times the lines (K million points, K * 300 000 segments), so that the fixed start
           and load weigh less against the answers.
"""
import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def make_inputs(work, scale):
    rng = random.Random(25)
    points = os.path.join(work, "points.csv")
    with open(points, "w") as out:
        for _ in range(1_000_000 * scale):
            out.write(f"{rng.uniform(0, 10240):.3f},{rng.uniform(0, 10240):.3f}\n")
    segments = os.path.join(work, "segments.csv")
    with open(segments, "w") as out:
        for k in range(300_000 * scale):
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
    """The command's wall time; its processor time (user and system, all threads) is kept in
    run.processor."""
    argv = ["taskset", "-c", f"0-{cores - 1}", terrain, command, "--batch", batch, "--threads", str(threads)] + theater
    with open(answers, "wb") as out:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(argv, stdout=out, stderr=subprocess.DEVNULL, check=False)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        run.processor = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        return wall


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    builds = [args[0]]
    runs, cores, scale = 3, [1, 2, 15], 1
    i = 1
    while i < len(args):
        if args[i] == "--runs":
            runs = int(args[i + 1])
        elif args[i] == "--cores":
            cores = [int(c) for c in args[i + 1].split(",")]
        elif args[i] == "--peer":
            builds.append(args[i + 1])
        elif args[i] == "--scale":
            scale = int(args[i + 1])
        i += 2
    with tempfile.TemporaryDirectory(prefix="batch-threads-") as work:
        terrain = os.path.join(builds[0], "terrain")
        subprocess.run([terrain, "make-demo", os.path.join(work, "demo")], check=True, stdout=subprocess.DEVNULL)
        theater = ["--theater", "Demo", "--catalogue", os.path.join(work, "demo", "catalogue"),
                   "--theaters", os.path.join(work, "demo", "theaters")]
        points, segments, empty = make_inputs(work, scale)
        answers = os.path.join(work, "answers.txt")
        print(f"load average at the start: {os.getloadavg()}")
        # The builds take turns run by run, so that the machine's other work weighs on each alike.
        processor = {}
        def timed(command, batch, n):
            times = {build: [] for build in builds}
            for build in builds:
                processor[build] = []
            for _ in range(runs):
                for build in builds:
                    times[build].append(run(os.path.join(build, "terrain"), theater, command, batch, n, n, answers))
                    processor[build].append(run.processor)
            return times
        load = timed("height", empty, 1)
        for build in builds:
            print(f"{build}: start and load alone: {' '.join(f'{t:.3f}' for t in load[build])} s")
        for name, command, batch in ((f"height, {scale * 1_000_000:,} points", "height", points),
                                     (f"query, {scale * 300_000:,} short segments", "query", segments)):
            medians = {build: {} for build in builds}
            for n in cores:
                times = timed(command, batch, n)
                for build in builds:
                    medians[build][n] = statistics.median(times[build])
                    cpu = statistics.median(processor[build])
                    print(f"{build}: {name}: {n} threads on {n} cores: {' '.join(f'{t:.3f}' for t in times[build])} s"
                          f" (processor time {cpu:.3f} s, {cpu / medians[build][n]:.1f} processors busy)")
            if 1 not in cores:
                continue
            for build in builds:
                base = statistics.median(load[build])
                for n in cores:
                    if n == 1:
                        continue
                    ratio = medians[build][1] / medians[build][n]
                    net = (medians[build][1] - base) / max(medians[build][n] - base, 1e-3)
                    print(f"{build}: {name}: {n} / 1: {ratio:.1f} ({net:.1f} without the start and load)")
        print(f"load average at the end: {os.getloadavg()}")


if __name__ == "__main__":
    main()
