# SPDX-License-Identifier: Apache-2.0
"""findsharp.dask on a LocalCluster of two worker processes gives what the findsharp tool
gives over the same bursts, and --shard splits a run into parts that add up to it."""

import json
import logging
import os
import pathlib
import shutil
import subprocess

import pytest
from distributed import Client, LocalCluster, WorkerPlugin

import findsharp
import findsharp.dask
from conftest import SOURCE_DIR, TOOL

TESTS_DIR = pathlib.Path(__file__).resolve().parent


def tool(*arguments, check=True):
    completed = subprocess.run([str(TOOL), *arguments], capture_output=True, text=True,
                               check=False)
    if check:
        assert completed.returncode in (0, 1), completed.stderr
    return completed


def without_time(line):
    """A line without its time on the worker, which no two runs share."""
    document = json.loads(line) if isinstance(line, str) else dict(line)
    document.pop("elapsedUs")
    return document


def summary_without_times(summary):
    summary = dict(summary, measured=None)
    summary["runs"] = [{k: v for k, v in run.items() if k != "time"} for run in summary["runs"]]
    return summary


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    """Nine bursts in nested folders and four that fail in their own ways."""
    root = tmp_path_factory.mktemp("archive")
    shutil.copy(SOURCE_DIR / "examples" / "tuning.xml", root / "tuning.xml")

    def synth(name, *options):
        folder = root / name
        folder.parent.mkdir(parents=True, exist_ok=True)
        depth = len(pathlib.Path(name).parts)
        tool("synth", str(folder), "--tuning", "../" * depth + "tuning.xml", *options)
        return folder

    for seed in range(1, 5):
        synth(f"lab/shaky-{seed}", "--preset", "shaky", "--seed", str(seed))
    for seed in range(1, 4):
        synth(f"field/day-1/steady-{seed}", "--preset", "steady", "--seed", str(seed), "--inline")
    # RAW frames and faces: the eye-open pass.
    synth("field/faces", "--preset", "faces")
    # A camera that no entry matches: the library's defaults, and no entry value to change.
    synth("field/unmatched", "--preset", "shaky", "--camera", "0,0,9,icm42688")
    # Broken: a manifest that is no JSON, a missing sample file, a missing tuning file.
    synth("broken/not-json", "--preset", "shaky").joinpath("burst.json").write_text("{\n")
    (synth("broken/no-gyro", "--preset", "shaky") / "gyro_2.csv").unlink()
    manifest = synth("broken/no-tuning", "--preset", "steady") / "burst.json"
    manifest.write_text(manifest.read_text().replace("tuning.xml", "missing.xml"))
    # A burst of one frame, which the library refuses.
    synth("broken/one-frame", "--preset", "steady", "--frames", "1")
    return root


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    # The workers import this module's plugin (below) as the tests do, and keep their
    # scratch files (Dask's, the what-if copies) in a folder of the test's.
    scratch = tmp_path_factory.mktemp("dask")
    saved = {name: os.environ.get(name) for name in ("PYTHONPATH", "TMPDIR")}
    os.environ["PYTHONPATH"] = os.pathsep.join(
        p for p in (str(TESTS_DIR), saved["PYTHONPATH"]) if p)
    os.environ["TMPDIR"] = str(scratch)
    try:
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                          dashboard_address=None, local_directory=str(scratch),
                          silence_logs=logging.CRITICAL) as cluster, \
                Client(cluster) as connected:
            yield connected
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value


def tool_lines(command, archive, *options):
    completed = tool(command, str(archive), "--jsonl", "-j", "1", *options)
    return completed.stdout.splitlines(), completed.returncode


def assert_same_run(run, lines, returncode, summary_file=None):
    assert [without_time(line) for line in run.lines] == [without_time(line) for line in lines]
    assert run.accounted == {"jobs": len(lines), "lines": len(lines), "lost": 0, "repeated": 0,
                             "split": 0, "alone": 0, "died": 0}
    assert run.exit_code == returncode
    # The summary is the tool's merge of the same lines.
    merged = tool("summarize", "--json", str(summary_file)) if summary_file else None
    if merged is not None:
        assert summary_without_times(run.summary) == \
            summary_without_times(json.loads(merged.stdout))
    assert run.summary["measured"]["workers"] == 2


@pytest.mark.parametrize("command", ["select", "score"])
def test_lines_equal_the_tools_jsonl(client, archive, tmp_path, command):
    lines, returncode = tool_lines(command, archive)
    saved = tmp_path / "lines.jsonl"
    saved.write_text("\n".join(lines) + "\n")
    run = getattr(findsharp.dask, command)(client, str(archive), batch_size=3)
    assert_same_run(run, lines, returncode, saved)
    documents = run.documents
    assert len(documents) == 13 and run.manifests == sorted(run.manifests)
    # Each broken burst is a line with its error, the others are the burst's report.
    failed = {pathlib.Path(d["source"]).parent.name: d["error"] for d in documents
              if d["error"] is not None}
    # score takes a burst of one frame; select needs two.
    assert set(failed) == {"not-json", "no-gyro", "no-tuning"} | \
        ({"one-frame"} if command == "select" else set())
    assert all(error["kind"] in ("input", "usage") for error in failed.values())
    if command == "select":
        passes = {pathlib.Path(d["source"]).parent.name: d["pass"] for d in documents
                  if d["error"] is None}
        assert passes["faces"] == "eye-open" and passes["shaky-1"] == "first"
    run.write_jsonl(tmp_path / "again.jsonl")
    assert (tmp_path / "again.jsonl").read_text().splitlines() == run.lines


def test_a_sweep_runs_every_variant_in_the_tools_order(client, archive, tmp_path):
    options = ["--set", "gyroOffsetUs=-2161", "--sweep", "lamda=1:2:0.5"]
    lines, returncode = tool_lines("select", archive, *options)
    saved = tmp_path / "sweep.jsonl"
    saved.write_text("\n".join(lines) + "\n")
    run = findsharp.dask.select(client, [archive], sets="gyroOffsetUs=-2161",
                                sweeps=["lamda=1:2:0.5"])
    assert len(run.lines) == 3 * 13
    assert_same_run(run, lines, returncode, saved)
    assert [v[-1][:2] for v in run.variants] == [("lamda", "1"), ("lamda", "1.5"),
                                                 ("lamda", "2")]
    groups = run.summary["runs"]
    assert [g["whatIf"] for g in groups] == [{"gyroOffsetUs": -2161, "lamda": v}
                                             for v in (1, 1.5, 2)]
    # The unmatched camera has no entry whose gyroOffsetUs could change.
    unmatched = [d for d in run.documents if "/unmatched/" in d["source"]]
    assert len(unmatched) == 3 and all(d["error"]["kind"] == "input" for d in unmatched)


def test_what_if_warnings_name_the_bursts_tuning_file(archive):
    # The temporary copy is gone after the run, and its name changes from run to run.
    line = json.loads(tool("select", str(archive / "field/unmatched"), "--set", "lamda=1.5",
                           "--jsonl").stdout)
    assert line["tuning"] == str(archive / "tuning.xml")
    messages = [w["message"] for w in line["warnings"] if w["kind"] == "defaults"]
    assert messages and all(str(archive / "tuning.xml") in m and "whatif" not in m
                            for m in messages)


@pytest.mark.parametrize("sets,sweeps,message", [
    (["focus=1"], [], "focus"),
    (["lamda=x"], [], "not a number"),
    ([], ["lamda=2:1:0.5"], "STEP"),
    (["lamda=1"], ["lamda=1:2:1"], "lamda"),
])
def test_what_if_usage_errors_are_the_tools(client, archive, sets, sweeps, message):
    with pytest.raises(ValueError, match=message):
        findsharp.dask.select(client, archive, sets=sets, sweeps=sweeps)


def test_paths_are_found_as_select_finds_them(archive):
    found = findsharp.dask.manifests([archive / "lab", archive / "field/faces/burst.json",
                                      archive / "lab/shaky-1"])
    assert found == sorted({str(archive / f"lab/shaky-{i}/burst.json") for i in range(1, 5)} |
                           {str(archive / "field/faces/burst.json")})
    with pytest.raises(ValueError, match="no such file"):
        findsharp.dask.manifests([archive / "nowhere"])
    with pytest.raises(ValueError, match="batch_size"):
        findsharp.dask.select(None, archive, batch_size=0)


class DieOnce(WorkerPlugin):
    """Ends its worker's process the first time (across all workers) that a worker starts
    a task whose key ends in one of `ends` ("-FIRST-COUNT": the task of COUNT bursts from
    job FIRST on); with `always`, every time."""

    def __init__(self, marker, ends, always=False):
        self.marker = marker
        self.ends = tuple(ends)
        self.always = always

    def transition(self, key, start, finish, **kwargs):
        if finish != "executing" or not str(key).endswith(self.ends):
            return
        try:
            descriptor = os.open(self.marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY)
            os.write(descriptor, str(os.getpid()).encode())
            os.close(descriptor)
        except FileExistsError:
            if not self.always:
                return
        os._exit(1)


def test_a_worker_killed_mid_run_loses_no_burst_and_counts_none_twice(client, archive,
                                                                      tmp_path):
    lines, returncode = tool_lines("select", archive, "--sweep", "lamda=1:2:0.5")
    marker = tmp_path / "killed"
    pids = set(client.run(os.getpid).values())
    # One burst a task: the fifth of the run's 39 ends the worker that starts it.
    client.register_worker_plugin(DieOnce(str(marker), ["-5-1"]), name="die-once")
    try:
        run = findsharp.dask.select(client, archive, sweeps=["lamda=1:2:0.5"], batch_size=1)
    finally:
        client.unregister_worker_plugin("die-once")
    assert marker.exists() and int(marker.read_text()) in pids
    assert [without_time(line) for line in run.lines] == [without_time(line) for line in lines]
    assert run.accounted == {"jobs": 39, "lines": 39, "lost": 0, "repeated": 0, "split": 0,
                             "alone": 0, "died": 0}
    assert run.summary["bursts"] == 39 and run.exit_code == returncode


def test_a_burst_that_kills_every_worker_is_a_line_of_its_own(client, archive, tmp_path):
    lines, _ = tool_lines("select", archive)
    lines = [without_time(line) for line in lines]
    doomed = next(i for i, line in enumerate(lines) if "/field/faces/" in line["source"])
    # Dask gives up on a task after the first worker it kills: first the batch of all 13,
    # then the doomed burst alone.
    client.run_on_scheduler(lambda dask_scheduler: setattr(dask_scheduler, "allowed_failures", 0))
    client.register_worker_plugin(DieOnce(str(tmp_path / "killed"), ["-0-13", f"-{doomed}-1"], True),
                                  name="die-always")
    try:
        run = findsharp.dask.select(client, archive, batch_size=13)
    finally:
        client.unregister_worker_plugin("die-always")
        client.run_on_scheduler(
            lambda dask_scheduler: setattr(dask_scheduler, "allowed_failures", 3))
    documents = [without_time(line) for line in run.lines]
    # The batch of all 13 died with its worker and was split; the doomed burst (and any
    # other on its worker then) was tried again alone, and it died again.
    accounted = dict(run.accounted)
    assert accounted.pop("alone") >= 1
    assert accounted == {"jobs": 13, "lines": 13, "lost": 0, "repeated": 0, "split": 1,
                         "died": 1}
    assert documents[:doomed] + documents[doomed + 1:] == lines[:doomed] + lines[doomed + 1:]
    lost = documents[doomed]
    assert lost["source"] == lines[doomed]["source"] and lost["whatIf"] is None
    assert lost["error"]["kind"] == "internal" and lost["error"]["message"] == \
        "the worker process died each time it replayed the burst"
    assert run.summary["runs"][0]["failed"] == 1 + sum(line["error"] is not None
                                                       for line in lines)
    assert run.exit_code == 1


def test_shards_together_equal_one_run(archive, tmp_path):
    whole = tmp_path / "whole.json"
    lines = tool("select", str(archive), "--jsonl", "--summary", str(whole)).stdout.splitlines()
    shards = []
    for k in (1, 2, 3):
        shard = tmp_path / f"shard-{k}.jsonl"
        completed = tool("select", str(archive), "--jsonl", "--shard", f"{k}/3", "-j", "2")
        shard.write_text(completed.stdout)
        shards.append(shard)
        # The same part whatever else is asked: a path of its own, the same split.
        again = tool("select", str(archive / "lab"), str(archive / "field"), str(archive),
                     "--jsonl", "--shard", f"{k}/3").stdout
        assert [without_time(x) for x in again.splitlines()] == \
            [without_time(x) for x in completed.stdout.splitlines()]
        # score and compare split the same way.
        sources = [json.loads(x)["source"] for x in completed.stdout.splitlines()]
        for other in (["score"], ["compare", "--set", "lamda=1.5"]):
            output = tool(other[0], str(archive), *other[1:], "--jsonl", "--shard", f"{k}/3")
            assert [json.loads(x)["source"] for x in output.stdout.splitlines()] == sources
    parts = [[without_time(x) for x in shard.read_text().splitlines()] for shard in shards]
    sources = [d["source"] for part in parts for d in part]
    # Every burst in exactly one part, each part in the run's order.
    assert sorted(sources) == [without_time(x)["source"] for x in lines]
    assert all(part == sorted(part, key=lambda d: d["source"]) for part in parts)
    assert sum(1 for part in parts if part) >= 2
    merged = sorted((d for part in parts for d in part), key=lambda d: d["source"])
    assert merged == [without_time(x) for x in lines]
    summarized = tool("summarize", "--json", *map(str, shards))
    assert summary_without_times(json.loads(summarized.stdout)) == \
        summary_without_times(json.loads(whole.read_text()))


def test_a_burst_keeps_its_shard_when_the_archive_grows(archive, tmp_path):
    grown = tmp_path / "grown"
    shutil.copytree(archive, grown)
    before = {k: tool("select", str(grown), "--jsonl", "--shard", f"{k}/3").stdout
              for k in (1, 2, 3)}
    for seed in range(10, 14):
        tool("synth", str(grown / f"new-{seed}"), "--tuning", "../tuning.xml", "--seed", str(seed))
    for k in (1, 2, 3):
        after = tool("select", str(grown), "--jsonl", "--shard", f"{k}/3").stdout
        old = {json.loads(x)["source"] for x in before[k].splitlines()}
        new = {json.loads(x)["source"] for x in after.splitlines()}
        assert old <= new and all("/new-" in s for s in new - old)


@pytest.mark.parametrize("shard", ["0/3", "4/3", "1/0", "3", "a/3", "1/3/1", "-1/3", "1/", ""])
def test_a_bad_shard_is_a_usage_error(archive, shard):
    completed = tool("select", str(archive), "--shard", shard, check=False)
    assert completed.returncode == 2 and "--shard" in completed.stderr
    assert completed.stdout == ""


def test_an_empty_shard_is_no_failure(archive):
    one = archive / "lab" / "shaky-1"
    outputs = [tool("select", str(one), "--jsonl", "--shard", f"{k}/4") for k in (1, 2, 3, 4)]
    assert [o.returncode for o in outputs] == [0, 0, 0, 0]
    assert sorted(len(o.stdout.splitlines()) for o in outputs) == [0, 0, 0, 1]
