# SPDX-License-Identifier: Apache-2.0
"""Per-band numbers of a frame's motion score, from the library's scoring core."""

import numpy as np

from . import _findsharp

#: One band of the row grid, as the scoring core reports it.
BAND = np.dtype([
    ("band", "<i4"), ("firstRow", "<i8"), ("lastRow", "<i8"), ("startX", "<f4"),
    ("startY", "<f4"), ("extent", "<f8"), ("xMin", "<f4"), ("xMax", "<f4"), ("yMin", "<f4"),
    ("yMax", "<f4"), ("gyroCovered", "<i4"), ("gyroUncovered", "<i4"), ("oisCovered", "<i4"),
    ("oisUncovered", "<i4"), ("gyroStartUs", "<i8"), ("gyroEndUs", "<i8"),
    ("oisStartUs", "<i8"), ("oisEndUs", "<i8"),
])


class FrameBands:
    """The bands of one frame's score. The frame is scored with the calibration that the
    library's second pass reports for it (FindsharpframeProcessSencond), by the same
    scoring core as every pass; ``score_px`` equals the second pass's score.

    Attributes:
        result: the scoring core's result: 0, or 255 when the frame cannot be scored (then
            there are no bands).
        rows, cols: the grid's band and slice counts (imageH / offsetH, imageW / offsetW);
            the grid has rows + 1 bands of cols + 1 cells, both ends included.
        score_px: the frame's score, the mean of the band extents (float64, px).
        calibration: the calibration used (dict of the FindSharpAlgoInfo fields).
        records: every band, an array of ``BAND`` of shape (B,).

    Arrays of shape (B,) for the B bands scored:
        band (int32), first_row and last_row (int64: the image rows the band stands for),
        extent_px (float64: the diagonal of the box that the band's point covers, px),
        gyro_covered and gyro_uncovered (int32: cells whose slice start and end both lie
        between gyro samples, and the others), ois_covered and ois_uncovered (int32: of
        the gyro-covered cells, those with and without OIS samples at both ends; both 0
        without OIS, mode 0, and single-axis data covers none).
    Arrays of shape (B, 2): gyro_window_us and ois_window_us (int64: start of the band's
        earliest cell and end of its latest, us on the sample clock, the calibration's
        offsets applied), start (float32: the track's start point x, y, px), and of shape
        (B, 4): box (float32: xMin, xMax, yMin, yMax, px).
    """

    def __init__(self, rows, cols, score, calibration, records, result=0):
        self.result = result
        self.rows = rows
        self.cols = cols
        self.score_px = score
        self.calibration = calibration
        self.records = records
        self.band = records["band"]
        self.first_row = records["firstRow"]
        self.last_row = records["lastRow"]
        self.extent_px = records["extent"]
        self.gyro_covered = records["gyroCovered"]
        self.gyro_uncovered = records["gyroUncovered"]
        self.ois_covered = records["oisCovered"]
        self.ois_uncovered = records["oisUncovered"]
        self.gyro_window_us = np.stack([records["gyroStartUs"], records["gyroEndUs"]], axis=1)
        self.ois_window_us = np.stack([records["oisStartUs"], records["oisEndUs"]], axis=1)
        self.start = np.stack([records["startX"], records["startY"]], axis=1)
        self.box = np.stack([records[n] for n in ("xMin", "xMax", "yMin", "yMax")], axis=1)

    def __repr__(self):
        return f"FrameBands({len(self.band)} bands, score {self.score_px:.6g} px)"


def bands(burst, index, log=False):
    """The per-band numbers of the frame at ``index`` of the burst."""
    from .records import CALIBRATION, calibration_dict, from_bytes
    result = _findsharp.bands(burst._native, burst.index_of(index), bool(log))
    rows, cols, score, calibration, records, code = result
    return FrameBands(rows, cols, score, calibration_dict(from_bytes(calibration, CALIBRATION)[0]),
                      from_bytes(records, BAND), code)
