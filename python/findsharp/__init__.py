"""findsharp: the frame selection library for tuning engineers.

Load a burst (``load``) or make one from numpy arrays (``make_burst``), run the
library's passes on it (``select``, ``score``) through libfindsharpframe.so exactly as
the findsharp tool does, look up tuning entries (``tuning``), and draw it
(``findsharp.plots``; ``python3 -m findsharp plot BURST -o FILE``). See docs/python.md.
"""

import sys

from ._version import BUILT_FOR, __version__


try:
    import numpy  # noqa: F401  (records, bursts and plots hand out numpy arrays)
except ImportError as _error:
    raise ImportError(
        f"findsharp needs numpy, which {sys.executable} cannot import ({_error}). This "
        f"findsharp was built for {BUILT_FOR}, which has it: run that interpreter (or a "
        "virtual environment made from it with --system-site-packages), or give this one "
        "numpy.", name="numpy") from None
try:
    from ._findsharp import library_path
except ImportError as _error:
    raise ImportError(
        f"findsharp's extension _findsharp cannot be loaded into {sys.executable} "
        f"({_error}). This findsharp was built for {BUILT_FOR}: run that interpreter.",
        name="findsharp._findsharp") from None

from . import records, tuning  # noqa: E402
from .bands import BAND, FrameBands, bands
from .burst import Burst, Frame, load, make_burst
from .crops import CROP_SIDE, FaceCrops, face_crops
from .errors import BurstError
from .replay import SCORE_FLOOR, SHARP_ENOUGH, FrameScore, Selection, score, select

__all__ = [
    "BAND", "Burst", "BurstError", "CROP_SIDE", "FaceCrops", "Frame", "FrameBands", "FrameScore", "SCORE_FLOOR", "SHARP_ENOUGH", "Selection",
    "__version__", "bands", "face_crops", "library_path", "load", "make_burst", "records", "score", "select", "tuning",
]
