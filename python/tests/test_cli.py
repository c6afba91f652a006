# SPDX-License-Identifier: Apache-2.0
"""python3 -m findsharp: pictures by extension, the select report, errors with exit 2."""

import json
import os
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR, run_tool

MAGIC = {".png": b"\x89PNG", ".svg": b"<?xml", ".pdf": b"%PDF"}


def run(*arguments):
    return subprocess.run([sys.executable, "-m", "findsharp", *arguments], cwd=SOURCE_DIR,
                          capture_output=True, text=True, check=False,
                          env={**os.environ, "MPLBACKEND": "Agg"})


@pytest.mark.parametrize("burst,extension,kind", [
    ("examples/shaky", ".png", "overview"), ("examples/steady", ".svg", "timeline"),
    ("examples/shaky", ".pdf", "scores"), ("examples/shaky", ".PNG", "bands"),
    ("examples/faces", ".png", "crops")])
def test_plot_writes_the_format_of_the_extension(tmp_path, burst, extension, kind):
    output = tmp_path / f"picture{extension}"
    completed = run("plot", burst, "-o", str(output), "--kind", kind)
    assert completed.returncode == 0, completed.stderr
    assert output.read_bytes().startswith(MAGIC[extension.lower()])


def test_select_prints_the_tools_report():
    completed = run("select", "examples/steady")
    assert completed.returncode == 0, completed.stderr
    assert json.loads(completed.stdout) == run_tool("select", "examples/steady")


@pytest.mark.parametrize("arguments,words", [
    (["plot", "examples/shaky", "-o", "picture.jpg"], "expected a .png, .svg or .pdf"),
    (["plot", "examples/nowhere", "-o", "p.png"], "examples/nowhere"),
    (["plot", "examples/shaky", "-o", "p.png", "--frame", "77"], "no frame with frameNo 77"),
    (["plot", "examples/shaky", "-o", "p.png", "--kind", "crops"], "no faces"),
    (["plot", "examples/shaky"], "-o"),
    (["frobnicate"], "invalid choice"),
])
def test_bad_requests_exit_2_with_a_message(tmp_path, arguments, words):
    completed = run(*[str(tmp_path / a) if a.startswith("p") and a.endswith(("png", "jpg"))
                      else a for a in arguments])
    assert completed.returncode == 2
    assert words in completed.stderr
    assert not any(tmp_path.iterdir())


def test_help_names_every_command():
    completed = run("--help")
    assert completed.returncode == 0
    assert "plot" in completed.stdout and "select" in completed.stdout
    completed = run("plot", "--help")
    assert "--kind" in completed.stdout and "PNG, SVG or PDF" in completed.stdout


def _limit_file_size(limit):
    """For the child: files may not grow past limit bytes; a write past it fails with
    EFBIG instead of killing the process."""
    def set_limit():
        import resource
        import signal
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return set_limit


# (the output, how it fails, the cause named); nothing is left under the picture's name.
OUTPUT_FAILURES = [
    ("plain/picture.png", None, "Not a directory"),
    ("picture.png", 2000, "File too large"),
    ("picture.svg", 2000, "File too large"),
]


@pytest.mark.parametrize("output,limit,cause", OUTPUT_FAILURES)
def test_a_picture_that_cannot_be_written_exits_2_and_leaves_nothing(tmp_path, output, limit,
                                                                     cause):
    (tmp_path / "plain").write_text("a file, not a folder\n")
    path = tmp_path / output
    completed = subprocess.run(
        [sys.executable, "-m", "findsharp", "plot", "examples/shaky", "-o", str(path)],
        cwd=SOURCE_DIR, capture_output=True, text=True, check=False,
        env={**os.environ, "MPLBACKEND": "Agg"},
        preexec_fn=_limit_file_size(limit) if limit else None)
    assert completed.returncode == 2, completed.stderr
    assert f"findsharp: cannot write {path}: {cause}" in completed.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["plain"]


def test_select_on_a_full_stdout_exits_2_with_the_cause():
    with open("/dev/full", "w") as full:
        completed = subprocess.run([sys.executable, "-m", "findsharp", "select", "examples/shaky"],
                                   cwd=SOURCE_DIR, stdout=full, stderr=subprocess.PIPE,
                                   text=True, check=False)
    assert completed.returncode == 2, completed.stderr
    assert completed.stderr.strip() == (
        "findsharp: cannot write standard output: No space left on device")
