# SPDX-License-Identifier: Apache-2.0
"""findsharp: the frame selection library for tuning engineers.

Load a burst (``load``) or make one from numpy arrays (``make_burst``), run the
library's passes on it (``select``, ``score``) through libfindsharpframe.so exactly as
the findsharp tool does, look up tuning entries (``tuning``), and draw it
(``findsharp.plots``; ``python3 -m findsharp plot BURST -o FILE``). See docs/python.md.
"""

import importlib
import importlib.util
import sys

from ._version import BUILT_FOR, __version__

# numpy is looked for, not imported: importing it costs several times what the
# rest of "import findsharp" does, and a script that only asks for the version
# or the library's path should not pay it. The modules that hand out numpy
# arrays import it when they are first used (see __getattr__ below).
if importlib.util.find_spec("numpy") is None:
    raise ImportError(
        f"findsharp needs numpy, which {sys.executable} cannot import (No module named "
        f"'numpy'). This findsharp was built for {BUILT_FOR}, which has it: run that "
        "interpreter (or a virtual environment made from it with --system-site-packages), or "
        "give this one numpy.", name="numpy")
try:
    from ._findsharp import library_path
except ImportError as _error:
    raise ImportError(
        f"findsharp's extension _findsharp cannot be loaded into {sys.executable} "
        f"({_error}). This findsharp was built for {BUILT_FOR}: run that interpreter.",
        name="findsharp._findsharp") from None

# Where each name of the package lives; its module is imported on first use.
_EXPORTS = {
    "BAND": "_bands", "FrameBands": "_bands", "bands": "_bands",
    "Burst": "burst", "Frame": "burst", "load": "burst", "make_burst": "burst",
    "CROP_SIDE": "crops", "FaceCrops": "crops", "face_crops": "crops",
    "BurstError": "errors",
    "SCORE_FLOOR": "replay", "SHARP_ENOUGH": "replay", "FrameScore": "replay",
    "Selection": "replay", "score": "replay", "select": "replay",
}
_SUBMODULES = ("records", "tuning")

__all__ = sorted([*_EXPORTS, *_SUBMODULES, "__version__", "library_path"])


def __getattr__(name):
    if name in _SUBMODULES:
        return importlib.import_module(f".{name}", __name__)
    where = _EXPORTS.get(name)
    if where is None:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    value = getattr(importlib.import_module(f".{where}", __name__), name)
    globals()[name] = value
    return value


def __dir__():
    return sorted(set(globals()) | set(__all__))
