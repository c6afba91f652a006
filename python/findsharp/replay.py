# SPDX-License-Identifier: Apache-2.0
"""The library's passes over a burst, run by the findsharp tool's replay code
through the shared library's exported functions."""

import json

import numpy as np

from . import _findsharp
from .records import CALIBRATION, SAMPLE, calibration_dict, from_bytes

#: Scores at or below this never count in the ranking (px).
SCORE_FLOOR = float(np.float32(_findsharp.SCORE_FLOOR))
#: Scores below this are always eligible (px).
SHARP_ENOUGH = float(np.float32(_findsharp.SHARP_ENOUGH))


class Selection:
    """What ``findsharp select --json`` reports for a burst.

    Attributes:
        report: the report as a dict, exactly as ``findsharp select --json`` prints it.
        pass_name: "first" or "eye-open".
        chosen_frame: the frameNo that the library chose, or None.
        result: what the call that completed the burst returned.
        lamda: the tuning file's lamda.
        threshold: lamda x the best ranked score (px): scores at or below it are eligible;
            None when no ranked frame has a score.
        handle_created, detector_ready: as in the report (detector_ready None in the
            first pass).

    Per-frame arrays, shape (F,) for F frames in capture order:
        frame_no (int32), shutter_lag_ms (int64: mSensorTimesTamp / 1e6 - mApkCaptureTime
        / 1e6 as the library ranks by), motion_px (float32; NaN where the second pass
        failed), ranked (bool), eligible (bool), open_eyes (int32; -1 where not recorded
        and in the first pass),
        tuning_entry (int32; -1 for the defaults), pass_result and second_pass_result
        (int32), calibration (``records.CALIBRATION``; zeros where not scored).
    """

    def __init__(self, report, threshold):
        self.report = report
        self.pass_name = report["pass"]
        self.chosen_frame = report["chosenFrame"]
        self.result = report["result"]
        self.lamda = report["lamda"]
        self.threshold = threshold
        self.handle_created = report["handleCreated"]
        self.detector_ready = report.get("detectorReady")
        frames = report["frames"]

        def column(name, dtype, missing=None):
            return np.array([missing if f[name] is None else f[name] for f in frames],
                            dtype=dtype)

        self.frame_no = column("frameNo", np.int32)
        self.shutter_lag_ms = column("shutterLag", np.int64)
        self.motion_px = column("motion", np.float32, np.nan)
        self.ranked = column("ranked", bool)
        self.eligible = column("eligible", bool)
        self.open_eyes = column("openEyes", np.int32, -1)
        self.tuning_entry = column("tuningEntry", np.int32, -1)
        self.pass_result = column("passResult", np.int32)
        self.second_pass_result = column("secondPassResult", np.int32)
        self.calibration = np.zeros(len(frames), dtype=CALIBRATION)
        for i, frame in enumerate(frames):
            if frame["calibration"] is not None:
                for name, value in frame["calibration"].items():
                    self.calibration[i][name] = value

    @property
    def chosen_index(self):
        """The index of the chosen frame in the burst, or None."""
        if self.chosen_frame is None:
            return None
        hits = np.flatnonzero(self.frame_no == self.chosen_frame)
        return int(hits[0]) if hits.size else None

    def __repr__(self):
        return (f"Selection({self.pass_name} pass, {len(self.frame_no)} frames, chosen frame "
                f"{self.chosen_frame})")


def select(burst, first_pass=False, log=False):
    """The burst through the first pass (or the eye-open pass when its frames carry RAW
    data and faces, unless ``first_pass``), then the second pass per frame, on one
    handle, as ``findsharp select`` does. ``log`` passes the library's log lines on to
    stderr. Raises BurstError for a burst of fewer than 2 frames or a tuning file that
    the library cannot load."""
    text, threshold = _findsharp.select(burst._native, bool(first_pass), bool(log))
    return Selection(json.loads(text), None if threshold is None else float(threshold))


class FrameScore:
    """The second pass of one frame, on a handle of its own, as ``findsharp score`` runs it.

    Attributes:
        result: what FindsharpframeProcessSencond returned.
        scored: the frame got a score, as findsharp score tells it: a handle was created,
            the call returned 0 and logged no ERROR line (some failures show only there).
        failure: why it was not scored (the library's ERROR lines), or None.
        score_px: the frame's motion score (float32, px); NaN when not scored.
        calibration: the calibration in effect, a dict of the ``FindSharpAlgoInfo`` fields
            (None when not scored).
        gyro_angles: the gyro samples as the library conditioned them, an array of
            ``records.SAMPLE``, shape (N,): x, y, z integrated angles in rad.
        ois_shifts: the OIS samples as conditioned, shape (M,): x, y (and z in mode 1)
            scaled by the calibration's gains to px; unchanged in mode 0.
        errors: the library's ERROR log lines of the call (why a frame failed).
    """

    def __init__(self, result, scored, calibration, score, gyro, ois, errors, failure):
        self.result = result
        self.errors = list(errors)
        self.failure = failure
        self.scored = scored
        self.score_px = np.float32(score) if self.scored else np.float32(np.nan)
        self.calibration = calibration_dict(from_bytes(calibration, CALIBRATION)[0]) \
            if self.scored else None
        self.gyro_angles = from_bytes(gyro, SAMPLE)
        self.ois_shifts = from_bytes(ois, SAMPLE)

    def __repr__(self):
        return f"FrameScore(result {self.result}, score {self.score_px} px)"


def score(burst, index, log=False):
    """The second pass for the frame at ``index`` (0-based) of the burst."""
    return FrameScore(*_findsharp.score(burst._native, burst.index_of(index), bool(log)))
