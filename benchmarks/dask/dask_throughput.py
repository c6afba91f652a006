#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Bursts per second of findsharp.dask on a LocalCluster of 1, 2 and 4 worker processes
(one thread each) against `findsharp select --jsonl -j 1/2/4` on the same bursts on disk:
10-frame gyro-only bursts (about 1000 gyro samples a frame, CSV files) and 3-frame bursts
with RAW frames and faces (the eye-open pass with the reference blink detector), of
320 x 240 and of 4000 x 3000 pixels.

    PYTHONPATH=build/default/python benchmarks/dask/dask_throughput.py \\
        [--tool build/default/tools/findsharp/findsharp] [--gyro 4000] [--raw 400] \\
        [--raw-large 64] \\
        [--workers 1,2,4] [--repeats 3] [--json results.json]

Both sides are timed from the command (or call) to its last line: finding the manifests,
reading them, replaying, the JSON lines and the summary; the cluster is started before (a
cluster outlives many runs) and warmed up with one run. Each figure is the best of
--repeats runs. The bursts are made once with `findsharp synth` (16 seeds, linked to the
count asked for) in a temporary folder ($TMPDIR) that is removed at the end.
"""

import argparse
import json
import logging
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
DISTINCT = 16


def make_bursts(tool, root, kind, count):
    """count bursts of the kind under root/kind: DISTINCT seeds, copied."""
    folder = root / kind
    seeds = folder / "seeds"
    seeds.mkdir(parents=True)
    options = {
        # The ultra-wide camera (no OIS), a hand's tremor; 10 frames, about 1000 gyro
        # samples in each frame's window.
        "gyro": ["--preset", "default", "--frames", "10", "--camera", "0,0,2,icm42688",
                 "--gyro-hz", "18000"],
        # RAW frames with faces (synth's faces preset: 3 frames of 320 x 240): the
        # eye-open pass.
        "raw": ["--preset", "faces"],
        # The same with 12-bit frames of 4000 x 3000 (18 MB each), as a phone's.
        "raw-large": ["--preset", "faces", "--size", "4000x3000", "--raw-bit", "12"],
    }[kind]
    for seed in range(DISTINCT):
        subprocess.run([str(tool), "synth", str(seeds / f"s{seed}"), "--tuning",
                        str(SOURCE_DIR / "examples" / "tuning.xml"), "--seed", str(seed + 1),
                        *options], check=True, stdout=subprocess.DEVNULL)
    bursts = folder / "bursts"
    for i in range(count):
        # Linked, not copied: the bursts take the disk space of the distinct ones.
        shutil.copytree(seeds / f"s{i % DISTINCT}", bursts / f"{i // 100:04d}" / f"b{i:06d}",
                        copy_function=os.link)
    return bursts


def time_tool(tool, bursts, workers):
    started = time.monotonic()
    completed = subprocess.run([str(tool), "select", str(bursts), "--jsonl", "-j",
                                str(workers)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               check=False)
    wall = time.monotonic() - started
    assert completed.returncode in (0, 1)
    return wall, completed.stdout.count(b"\n")


def time_dask(client, bursts):
    import findsharp.dask

    started = time.monotonic()
    run = findsharp.dask.select(client, str(bursts))
    wall = time.monotonic() - started
    return wall, len(run.lines), run


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", default=str(SOURCE_DIR / "build/default/tools/findsharp/findsharp"))
    parser.add_argument("--gyro", type=int, default=4000, help="gyro-only bursts")
    parser.add_argument("--raw", type=int, default=400, help="bursts with RAW frames")
    parser.add_argument("--raw-large", type=int, default=64,
                        help="bursts with 4000 x 3000 RAW frames (16 distinct: 860 MB)")
    parser.add_argument("--workers", default="1,2,4")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--json", help="also write the figures to this file")
    arguments = parser.parse_args()
    tool = pathlib.Path(arguments.tool).resolve()
    counts = [int(w) for w in arguments.workers.split(",")]

    from distributed import Client, LocalCluster

    results = []
    with tempfile.TemporaryDirectory(prefix="findsharp-dask-bench-") as scratch:
        root = pathlib.Path(scratch)
        sets = {kind: make_bursts(tool, root, kind, count)
                for kind, count in (("gyro", arguments.gyro), ("raw", arguments.raw),
                                    ("raw-large", arguments.raw_large))
                if count > 0}
        for workers in counts:
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              dashboard_address=None, local_directory=str(root / "dask"),
                              silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
                for kind, bursts in sets.items():
                    time_tool(tool, bursts, workers)  # warm: the page cache
                    time_dask(client, bursts)  # warm: the workers' imports
                    tool_walls, dask_walls = [], []
                    for _ in range(arguments.repeats):
                        wall, lines = time_tool(tool, bursts, workers)
                        tool_walls.append(wall)
                        wall, dask_lines, run = time_dask(client, bursts)
                        dask_walls.append(wall)
                        assert lines == dask_lines, (lines, dask_lines)
                    count = lines
                    row = {
                        "kind": kind, "bursts": count, "workers": workers,
                        "batchSize": run.batch_size,
                        "toolBurstsPerSecond": count / min(tool_walls),
                        "daskBurstsPerSecond": count / min(dask_walls),
                        "toolMedianSeconds": statistics.median(tool_walls),
                        "daskMedianSeconds": statistics.median(dask_walls),
                        "meanUsPerBurstOnWorker": run.summary["runs"][0]["time"]["meanUs"],
                    }
                    row["daskVsTool"] = row["daskBurstsPerSecond"] / row["toolBurstsPerSecond"]
                    results.append(row)
                    print(f"{kind:9} {count:6d} bursts  {workers} workers  -j: "
                          f"{row['toolBurstsPerSecond']:8.1f}/s  dask: "
                          f"{row['daskBurstsPerSecond']:8.1f}/s  dask/-j {row['daskVsTool']:.2f}"
                          f"  ({row['meanUsPerBurstOnWorker'] / 1000:.2f} ms a burst on its "
                          f"worker, {run.batch_size} a task)", flush=True)
    if arguments.json:
        pathlib.Path(arguments.json).write_text(json.dumps(results, indent=2) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
