# SPDX-License-Identifier: Apache-2.0
"""pip builds and installs the package into a virtual environment that sees Debian's
numpy, pybind11 and CMake (pyproject.toml, setup.py), offline; the environment's copy
runs on the library inside it. The build reuses this build tree's objects
(FINDSHARP_CMAKE_BUILD_DIR) so that the test stays quick; setup.py's own configure
step is the same with a folder of its own."""

import json
import os
import subprocess
import venv

import pytest
from findsharp._version import BUILT_FOR

from conftest import BUILD_DIR, SOURCE_DIR


def project_version():
    for line in (SOURCE_DIR / "CMakeLists.txt").read_text().splitlines():
        if line.startswith("project(findsharpframe VERSION "):
            return line.split()[2]
    raise AssertionError("no project version")


def clean_environment(**extra):
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("PYTHONPATH", "LD_LIBRARY_PATH", "PYTHONHOME")}
    environment.update(extra)
    return environment


def make_venv(path, **options):
    try:
        venv.EnvBuilder(**options).create(path)
    except subprocess.CalledProcessError as error:
        pytest.skip(f"python3 -m venv cannot make an environment with pip here ({error}): "
                    "python3-venv is missing (scripts/install-deps)")
    return path / "bin" / "python"


def test_pip_installs_into_a_virtual_environment(tmp_path):
    python = make_venv(tmp_path / "env", system_site_packages=True, with_pip=True)
    environment = clean_environment(FINDSHARP_CMAKE_BUILD_DIR=str(BUILD_DIR),
                                    FINDSHARP_SETUP_BUILD_DIR=str(tmp_path / "setup"),
                                    PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    installed = subprocess.run([str(python), "-m", "pip", "install", "--no-build-isolation",
                                str(SOURCE_DIR)], cwd=tmp_path, env=environment,
                               capture_output=True, text=True, check=False)
    assert installed.returncode == 0, installed.stdout + installed.stderr

    probe = ("import json, importlib.metadata, findsharp; "
             "print(json.dumps([findsharp.__file__, findsharp.library_path, findsharp.__version__, "
             "importlib.metadata.version('findsharp'), "
             "findsharp.load(__import__('sys').argv[1]).select().chosen_frame]))")
    completed = subprocess.run([str(python), "-c", probe, str(SOURCE_DIR / "examples" / "shaky")],
                               cwd=tmp_path, env=clean_environment(), capture_output=True,
                               text=True, check=False)
    assert completed.returncode == 0, completed.stderr
    package, library, version, metadata_version, chosen = json.loads(completed.stdout)
    site = tmp_path / "env" / "lib"
    assert package.startswith(str(site)), package
    # The library the environment's extension runs on is its own copy.
    assert os.path.realpath(library).startswith(str(site)), library
    assert version == metadata_version == project_version()
    assert chosen == 4

    shown = subprocess.run([str(python), "-m", "findsharp", "--version"], cwd=tmp_path,
                           env=clean_environment(), capture_output=True, text=True, check=False)
    assert shown.returncode == 0, shown.stderr
    assert shown.stdout.splitlines()[0] == f"findsharp {project_version()} (Python package)"


def test_an_interpreter_without_numpy_is_told_which_has_it(tmp_path):
    python = make_venv(tmp_path / "bare", with_pip=False)
    completed = subprocess.run([str(python), "-c", "import findsharp"], cwd=tmp_path,
                               env=clean_environment(PYTHONPATH=str(BUILD_DIR / "python")),
                               capture_output=True, text=True, check=False)
    assert completed.returncode != 0
    error = completed.stderr.strip().splitlines()[-1]
    assert error.startswith("ImportError: findsharp needs numpy"), error
    assert str(python) in error  # the interpreter that lacks it
    assert f"built for {BUILT_FOR}," in error, error  # the interpreter that has it
