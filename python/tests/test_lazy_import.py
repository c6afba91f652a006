# SPDX-License-Identifier: Apache-2.0
"""import findsharp is cheap: numpy and the modules built on it load on first use, and
the package's names are the same whichever of them is reached first."""

import os
import subprocess
import sys

import pytest


def run_python(code):
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
    completed = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                               env=environment, check=False)
    assert completed.returncode == 0, completed.stderr
    return completed.stdout.split()


def test_import_leaves_numpy_and_the_array_modules_unloaded():
    loaded = run_python("import sys, findsharp; print(findsharp.__version__); "
                        "print(findsharp.library_path is not None); "
                        "print(*([m for m in ('numpy', 'findsharp.burst', 'findsharp.replay') "
                        "if m in sys.modules] or ['none']))")
    assert loaded[1:] == ["True", "none"]


@pytest.mark.parametrize("first", [
    "import findsharp.plots",       # plots imports the bands module itself
    "import findsharp._bands",
    "from findsharp import bands",
    "import findsharp",
])
def test_names_are_the_same_whichever_module_loads_first(first):
    kinds = run_python(first + "\nimport findsharp\n"
                       "print(callable(findsharp.bands), findsharp.BAND.itemsize, "
                       "findsharp.SHARP_ENOUGH, type(findsharp.tuning).__name__, "
                       "'make_burst' in dir(findsharp))")
    assert kinds == ["True", "100", "3.0", "module", "True"]


def test_an_unknown_name_is_an_attribute_error():
    import findsharp
    with pytest.raises(AttributeError, match="no attribute 'nothing_here'"):
        findsharp.nothing_here
