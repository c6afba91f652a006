# SPDX-License-Identifier: Apache-2.0
"""Many bursts on a Dask cluster: ``findsharp select`` and ``score`` over an archive, each
burst replayed in a worker process through libfindsharpframe.so in its own handle.

    from distributed import Client
    import findsharp.dask

    client = Client("tcp://scheduler:8786")          # or Client(LocalCluster(...))
    run = findsharp.dask.select(client, ["/archive"], sweeps=["lamda=1:2:0.25"])
    run.write_jsonl("sweep.jsonl")
    print(run.summary_text)

Each task replays a batch of bursts in the worker (``batch_size``) and returns their lines,
each exactly the line that ``findsharp select --jsonl`` (or ``score --jsonl``) prints for the
burst: a burst that cannot be read or replayed is a line with its ``error``, as there. The
lines come back in the tool's order (the manifests by path, each what-if variant in turn),
and the summary is the tool's own merge of them (``findsharp summarize``). A worker that
dies has its tasks run again by Dask; a task that Dask gives up on (each try ended with its
worker's death) is split into one task per burst, a burst given up on alone is tried once
more with nothing else on the cluster, and one that kills its worker even then is a line
with an "internal" error. ``Run`` checks that every burst of every variant has exactly one
line. The workers need the package
(``PYTHONPATH``) and the archive at the paths the client names. See docs/many-bursts.md.
"""

import json
import math
import os
import time
import uuid

from . import _findsharp

__all__ = ["BurstsUnaccounted", "Run", "manifests", "select", "score", "variants"]

# Tasks per worker thread when batch_size is not given: enough for the scheduler to even out
# slow and fast bursts and workers at the end of a run, few enough that a task's overhead
# (about a millisecond) stays small against its bursts.
_TASKS_PER_THREAD = 8
_LARGEST_BATCH = 128


class BurstsUnaccounted(RuntimeError):
    """A run whose lines do not account for each of its bursts exactly once."""


def manifests(paths):
    """The manifests under the paths, as ``findsharp select`` finds them: a file is a
    manifest, a folder holding burst.json is a burst, any other folder is searched. Sorted
    by path, without repeats. ValueError when a path does not exist or nothing is found."""
    if isinstance(paths, (str, os.PathLike)):
        paths = [paths]
    return _findsharp.find_manifests([str(p) for p in paths])


def variants(sets=(), sweeps=()):
    """The what-if variants of ``--set NAME=VALUE`` and ``--sweep NAME=FROM:TO:STEP`` texts,
    in the tool's order: a list of variants, each a list of (name, text, value). One empty
    variant when there is nothing to change. ValueError as the tool's usage errors."""
    sets = [sets] if isinstance(sets, str) else list(sets)
    sweeps = [sweeps] if isinstance(sweeps, str) else list(sweeps)
    return _findsharp.what_if_variants(sets, sweeps)


def _replay(command, jobs, first_pass, frame, tuning):
    """In the worker: the batch's lines, [(job, line)] in the order of the jobs."""
    lines = _findsharp.replay_lines(command, jobs, first_pass, frame, tuning)
    return [(job[0], line) for job, line in zip(jobs, lines)]


class Run:
    """The lines of a run over many bursts and their summary.

    Attributes:
        command: "select" or "score".
        lines: the JSON lines (str), one per burst per variant, in the tool's order; the
            same text as ``findsharp COMMAND --jsonl`` prints, ``elapsedUs`` aside.
        manifests: the manifests, sorted by path.
        variants: the what-if variants (see ``variants``).
        summary: the summary document (a dict), as ``--summary FILE`` writes it; its
            ``measured`` gives the wall-clock rate over the cluster's worker threads.
        summary_text: the summary as the tool prints it.
        accounted: {"jobs", "lines", "lost", "repeated", "split", "alone", "died"}: the
            bursts x variants asked for, the lines received, the jobs without a line and those
            with more than one (both 0, or the run raises BurstsUnaccounted); the tasks of
            several bursts that Dask gave up on (each of its tries ended with its worker's
            death: Dask's ``allowed-failures``), which were split into one task per burst;
            the bursts given up on alone, which were tried again one at a time with nothing
            else on the cluster; and of those the bursts that killed their worker even then,
            whose lines carry an "internal" error.
        workers: the worker threads the cluster had when the run started.
        batch_size: the bursts per task.
        wall_seconds: from the first task submitted to the last line received.
    """

    def __init__(self, command, manifests_, variants_, lines, summary, summary_text, accounted,
                 workers, batch_size, wall_seconds):
        self.command = command
        self.manifests = manifests_
        self.variants = variants_
        self.lines = lines
        self.summary = summary
        self.summary_text = summary_text
        self.accounted = accounted
        self.workers = workers
        self.batch_size = batch_size
        self.wall_seconds = wall_seconds

    @property
    def documents(self):
        """The lines as dicts."""
        return [json.loads(line) for line in self.lines]

    @property
    def exit_code(self):
        """As the tool's: 0 when every burst chose (select) or scored every frame (score)
        and none failed, else 1."""
        for run in self.summary["runs"]:
            if run["failed"] or (run["framesFailed"] and self.command == "score"):
                return 1
            if self.command == "select" and run["noChoice"]:
                return 1
        return 0

    def write_jsonl(self, path):
        """Writes the lines to a file, one per line, as ``--jsonl`` prints them."""
        with open(path, "w", encoding="utf-8") as out:
            for line in self.lines:
                out.write(line)
                out.write("\n")

    def __repr__(self):
        return (f"Run({self.command}, {len(self.manifests)} bursts x {len(self.variants)} "
                f"variants, {len(self.lines)} lines)")


def _threads(client):
    info = client.scheduler_info()
    return max(1, sum(w.get("nthreads", 1) for w in info.get("workers", {}).values()))


def _batch_size(jobs, threads, batch_size):
    if batch_size is not None:
        return batch_size
    return max(1, min(_LARGEST_BATCH, math.ceil(jobs / (threads * _TASKS_PER_THREAD))))


def _run(command, client, paths, first_pass, frame, tuning, sets, sweeps, batch_size):
    from distributed import as_completed
    from distributed.scheduler import KilledWorker

    if batch_size is not None and (int(batch_size) != batch_size or batch_size < 1):
        raise ValueError(f"batch_size must be a whole number of at least 1, got {batch_size}")
    found = manifests(paths)
    changes = variants(sets, sweeps)
    if tuning is not None:
        tuning = str(tuning)
    # The tool's order: every manifest of the first variant, then of the next.
    jobs = [(v * len(found) + m, manifest, variant)
            for v, variant in enumerate(changes) for m, manifest in enumerate(found)]
    threads = _threads(client)
    size = _batch_size(len(jobs), threads, batch_size)

    started = time.monotonic()
    token = uuid.uuid4().hex

    def submit(batch, alone=False):
        # A key of its own per try: a batch split up, or a burst tried alone, is a new task.
        key = f"findsharp-{command}-{token}{'-alone' if alone else ''}-{batch[0][0]}-{len(batch)}"
        future = client.submit(_replay, command, batch, bool(first_pass), frame, tuning,
                               pure=False, key=key)
        pending[future] = batch
        return future

    pending = {}
    for at in range(0, len(jobs), size):
        submit(jobs[at:at + size])
    # The lines are merged into the summary as they arrive (the merge does not depend on
    # the order), each checked to be the line of its job: its burst, its variant.
    summary = _findsharp.Summary()
    expected = [_findsharp.what_if_text(variant) for variant in changes]
    received = {}
    repeated = split = died = mismatched = 0
    # Bursts whose task Dask gave up on: Dask counts every task that was on a worker when it
    # died, so these are tried again one at a time, each alone on the cluster, at the end.
    suspects = []
    alone = set()
    completed = as_completed(list(pending), with_results=True, raise_errors=False)
    while True:
        for future, results in completed:
            batch = pending.pop(future)
            if future.status == "cancelled":
                raise results
            if future.status == "error":
                error = results[1]
                if not isinstance(error, KilledWorker):
                    raise error.with_traceback(results[2])
                if len(batch) > 1:
                    split += 1
                    for job in batch:
                        completed.add(submit([job]))
                    continue
                if future.key not in alone:
                    suspects.append(batch[0])
                    continue
                # It killed its worker even alone: a line that says so.
                died += 1
                index, manifest, variant = batch[0]
                # (Without Dask's text, which names the worker: one cause in the summary.)
                results = [(index, _findsharp.lost_line(
                    command, manifest, variant,
                    "the worker process died each time it replayed the burst"))]
            future.release()
            for index, line in results:
                if index in received:
                    repeated += 1
                    continue
                received[index] = line
                source, what_if = summary.add(line)
                mismatched += source != jobs[index][1] or \
                    what_if != expected[index // len(found)]
        if not suspects:
            break
        future = submit([suspects.pop(0)], alone=True)
        alone.add(future.key)
        completed = as_completed([future], with_results=True, raise_errors=False)
    wall = time.monotonic() - started

    lost = sum(1 for job in jobs if job[0] not in received)
    lines = [received[job[0]] for job in jobs if job[0] in received]
    summary.set_measured(threads, wall)
    accounted = {"jobs": len(jobs), "lines": len(lines), "lost": lost, "repeated": repeated,
                 "split": split, "alone": len(alone), "died": died}
    run = Run(command, found, changes, lines, json.loads(summary.document()), summary.text(),
              accounted, threads, size, wall)
    if lost or repeated or mismatched or run.summary["bursts"] != len(jobs):
        raise BurstsUnaccounted(
            f"{command}: {len(jobs)} bursts x variants, {len(lines)} lines: {lost} without a "
            f"line, {repeated} with more than one, {mismatched} not their burst's")
    return run


def select(client, paths, *, first_pass=False, tuning=None, sets=(), sweeps=(),
           batch_size=None):
    """``findsharp select PATHS... --jsonl`` on the cluster of ``client``.

    paths: manifests or folders (a str or path for one), found as ``manifests`` finds them.
    first_pass: ``--first-pass``. tuning: ``--tuning FILE`` for every burst.
    sets, sweeps: ``--set`` and ``--sweep`` texts (``"lamda=1.5"``, ``"lamda=1:2:0.25"``;
    a str for one).
    batch_size: bursts per task (default: about eight tasks per worker thread, at most 128).
    Returns a ``Run``. ValueError for the tool's usage errors (no such path, a bad --set).
    """
    return _run("select", client, paths, first_pass, None, tuning, sets, sweeps, batch_size)


def score(client, paths, *, frame=None, tuning=None, sets=(), sweeps=(), batch_size=None):
    """``findsharp score PATHS... --jsonl`` on the cluster of ``client``; ``frame``: only the
    frame with this frameNo (``--frame``). Otherwise as ``select``."""
    return _run("score", client, paths, False, None if frame is None else int(frame), tuning,
                sets, sweeps, batch_size)
