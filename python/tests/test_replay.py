# SPDX-License-Identifier: Apache-2.0
"""select and score through the package give what the findsharp tool gives."""

import numpy as np
import pytest

import findsharp
from conftest import EXAMPLES, run_tool

CASES = [(example, False) for example in EXAMPLES] + [("examples/faces", True)]


@pytest.mark.parametrize("example,first_pass", CASES)
def test_select_equals_the_tools_json(example, first_pass):
    expected = run_tool("select", example, *(["--first-pass"] if first_pass else []))
    selection = findsharp.load(example).select(first_pass=first_pass)

    assert selection.report == expected
    frames = expected["frames"]
    assert selection.chosen_frame == expected["chosenFrame"]
    assert selection.frame_no.tolist() == [f["frameNo"] for f in frames]
    assert selection.shutter_lag_ms.tolist() == [f["shutterLag"] for f in frames]
    assert selection.eligible.tolist() == [f["eligible"] for f in frames]
    # The scores are the library's float32 values, bit for bit.
    motion = np.array([np.nan if f["motion"] is None else f["motion"] for f in frames],
                      dtype=np.float32)
    assert selection.motion_px.dtype == np.float32
    np.testing.assert_array_equal(selection.motion_px.view(np.uint32), motion.view(np.uint32))
    for i, frame in enumerate(frames):
        if frame["calibration"] is not None:
            assert findsharp.records.calibration_dict(selection.calibration[i]) == \
                frame["calibration"]


def test_shaky_burst_chooses_the_first_sharp_frame_after_the_request():
    selection = findsharp.select(findsharp.load("examples/shaky"))
    assert selection.pass_name == "first"
    assert selection.chosen_frame == 4
    assert selection.chosen_index == 4
    assert selection.motion_px[0] > 10 * findsharp.SHARP_ENOUGH
    # Eligible frames are those at or below the threshold or below 3 px.
    below = (selection.motion_px <= selection.threshold) | (selection.motion_px < 3.0)
    assert selection.eligible.tolist() == below.tolist()
    assert selection.threshold == pytest.approx(selection.lamda * np.nanmin(selection.motion_px))


def test_faces_burst_runs_the_eye_open_pass():
    selection = findsharp.load("examples/faces").select()
    assert selection.pass_name == "eye-open"
    if selection.detector_ready:
        # The eyes are open in frame 0 only, which the ranking puts first.
        assert selection.open_eyes.tolist() == [1, 0, 0]
        assert selection.chosen_frame == 0
    else:
        assert selection.open_eyes.tolist() == [0, 0, 0]
    first = findsharp.load("examples/faces").select(first_pass=True)
    # The first pass counts no eyes: the report has none (-1).
    assert first.pass_name == "first" and first.open_eyes.tolist() == [-1, -1, -1]


@pytest.mark.parametrize("example", EXAMPLES)
def test_score_equals_the_tools_json(example):
    expected = run_tool("score", example)["frames"]
    burst = findsharp.load(example)
    for index, frame in enumerate(expected):
        scored = burst.score(index)
        assert scored.result == frame["secondPassResult"]
        assert scored.calibration == frame["calibration"]
        assert scored.score_px == np.float32(frame["motion"])
        assert scored.errors == []


def test_conditioned_gyro_samples_are_the_integrated_angles():
    burst = findsharp.load("examples/shaky")
    rates = burst[2].gyro
    angles = burst.score(2).gyro_angles
    assert angles.dtype == findsharp.records.SAMPLE and angles.shape == rates.shape
    np.testing.assert_array_equal(angles["timestampUs"], rates["timestampUs"])
    # angle[0] is the first rate as it is; angle[i] = angle[i-1] + rate[i-1] x dt (s).
    dt = np.diff(rates["timestampUs"].astype(np.float64)) * 1e-6
    for axis in "xyz":
        expected = np.empty(len(rates))
        expected[0] = rates[axis][0]
        expected[1:] = rates[axis][0] + np.cumsum(rates[axis][:-1].astype(np.float64) * dt)
        np.testing.assert_allclose(angles[axis], expected, rtol=1e-5, atol=1e-7)
    # The burst itself keeps its rates: every call gets fresh copies.
    np.testing.assert_array_equal(burst[2].gyro["x"], rates["x"])


def test_conditioned_ois_samples_are_scaled_by_the_gains():
    burst = findsharp.load("examples/steady")
    scored = burst.score(0)
    positions = burst[0].ois
    assert scored.calibration["oisflag"] == 2
    np.testing.assert_array_equal(scored.ois_shifts["x"],
                                  positions["x"] * np.float32(scored.calibration["mGainX"]))
    np.testing.assert_array_equal(scored.ois_shifts["y"],
                                  positions["y"] * np.float32(scored.calibration["mGainY"]))


def test_tuning_lookup_matches_the_calibration_in_effect():
    burst = findsharp.load("examples/shaky")
    entry, calibration = findsharp.tuning.lookup(burst.tuning_path, burst[0])
    assert entry == 1
    assert calibration == burst.score(0).calibration
    # A camera that no entry names gets the defaults.
    entry, _ = findsharp.tuning.lookup(burst.tuning_path, deviceType=97, frontFlag=5, cameraID=42)
    assert entry is None
    table = findsharp.tuning.entries(burst.tuning_path)
    assert [e["index"] for e in table["entries"]] == list(range(27))
    assert table["entries"][1]["calibration"] == calibration
    assert table["lamda"] == selection_lamda(burst)


def selection_lamda(burst):
    return burst.select().lamda
