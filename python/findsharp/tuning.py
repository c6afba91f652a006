# SPDX-License-Identifier: Apache-2.0
"""The tuning file as the library reads it, and the entry that a camera gets."""

import os

import numpy as np

from . import _findsharp
from .records import CALIBRATION, IMAGE_INFO, calibration_dict, from_bytes


def entries(path):
    """Every calibration entry param0 to param26 of the tuning file, in the library's
    scan order, and its lamda: a dict with ``lamda``, ``lamdaFromFile`` and ``entries``,
    a list of dicts (index, line, found, complete, neverChosen: why no camera can get it,
    "" when one can; calibration: what it gives a matching camera). Raises BurstError
    when the library cannot load the file."""
    table = _findsharp.tuning_entries(os.fspath(path))
    for entry in table["entries"]:
        entry["calibration"] = calibration_dict(from_bytes(entry["calibration"], CALIBRATION)[0])
    return table


def lookup(path, frame=None, device_name=None, **camera):
    """The entry that a camera gets from the tuning file: (entry index or None for the
    defaults, calibration dict). The camera is a burst's Frame, or keywords deviceType,
    frontFlag, cameraID (numbers) with ``device_name``."""
    info = np.zeros((), dtype=IMAGE_INFO)
    if frame is not None:
        info = np.array(frame.info, dtype=IMAGE_INFO)
        device_name = frame.device_name if device_name is None else device_name
    for name in ("deviceType", "frontFlag", "cameraID"):
        if name in camera:
            info[name] = camera.pop(name)
    if camera:
        raise TypeError(f"unknown camera fields: {', '.join(sorted(camera))}")
    entry, calibration = _findsharp.tuning_lookup(os.fspath(path), info.tobytes(), device_name)
    return entry, calibration_dict(from_bytes(calibration, CALIBRATION)[0])
