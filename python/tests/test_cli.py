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
