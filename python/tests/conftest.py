# SPDX-License-Identifier: Apache-2.0
"""Paths shared by the tests: the source tree, the build tree and the findsharp tool.
CTest sets FINDSHARP_TOOL and FINDSHARP_BUILD_DIR; run by hand, they default to the
default preset's build."""

import json
import os
import pathlib
import subprocess

import matplotlib
import pytest

matplotlib.use("Agg")

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
BUILD_DIR = pathlib.Path(os.environ.get("FINDSHARP_BUILD_DIR", SOURCE_DIR / "build" / "default"))
TOOL = pathlib.Path(os.environ.get("FINDSHARP_TOOL", BUILD_DIR / "tools" / "findsharp" / "findsharp"))
EXAMPLES = ["examples/shaky", "examples/steady", "examples/faces"]


@pytest.fixture(autouse=True)
def in_source_dir(monkeypatch):
    """Every test runs in the source tree, so that bursts are named as in the README."""
    monkeypatch.chdir(SOURCE_DIR)


def run_tool(*arguments):
    """The findsharp tool's JSON for the arguments (exit status 0 or 1)."""
    completed = subprocess.run([str(TOOL), *arguments, "--json", "--quiet"], cwd=SOURCE_DIR,
                               capture_output=True, text=True, check=False)
    assert completed.returncode in (0, 1), completed.stderr
    return json.loads(completed.stdout)
