"""findsharp: the frame selection library for tuning engineers.

Load a burst (``load``) or make one from numpy arrays (``make_burst``), run the
library's passes on it (``select``, ``score``) through libfindsharpframe.so exactly as
the findsharp tool does, look up tuning entries (``tuning``), and draw it
(``findsharp.plots``; ``python3 -m findsharp plot BURST -o FILE``). See docs/python.md.
"""

from . import records, tuning
from ._findsharp import library_path
from .bands import BAND, FrameBands, bands
from .burst import Burst, Frame, load, make_burst
from .crops import CROP_SIDE, FaceCrops, face_crops
from .errors import BurstError
from .replay import SCORE_FLOOR, SHARP_ENOUGH, FrameScore, Selection, score, select

__all__ = [
    "BAND", "Burst", "BurstError", "CROP_SIDE", "FaceCrops", "Frame", "FrameBands", "FrameScore", "SCORE_FLOOR", "SHARP_ENOUGH", "Selection",
    "bands", "face_crops", "library_path", "load", "make_burst", "records", "score", "select", "tuning",
]
