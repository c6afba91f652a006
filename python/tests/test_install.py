# SPDX-License-Identifier: Apache-2.0
"""The package imports from the build tree and from an install prefix, and each copy
drives the libfindsharpframe.so beside it."""

import json
import os
import subprocess
import sys

from conftest import BUILD_DIR, SOURCE_DIR

PROBE = ("import json, findsharp; burst = findsharp.load('examples/shaky'); "
         "print(json.dumps([findsharp.__file__, findsharp.library_path, "
         "burst.select().chosen_frame]))")


def probe(python_path):
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    environment["PYTHONPATH"] = str(python_path)
    completed = subprocess.run([sys.executable, "-c", PROBE], cwd=SOURCE_DIR, env=environment,
                               capture_output=True, text=True, check=False)
    assert completed.returncode == 0, completed.stderr
    return json.loads(completed.stdout)


def test_imports_from_the_build_tree():
    package, library, chosen = probe(BUILD_DIR / "python")
    assert package.startswith(str(BUILD_DIR / "python" / "findsharp"))
    assert os.path.realpath(library).startswith(str(BUILD_DIR))
    assert chosen == 4


def test_imports_from_an_install_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(prefix)], check=True,
                   capture_output=True)
    package, library, chosen = probe(prefix / "lib" / "python3" / "dist-packages")
    assert package.startswith(str(prefix))
    assert os.path.realpath(library).startswith(str(prefix))
    assert chosen == 4
