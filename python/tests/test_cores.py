# SPDX-License-Identifier: Apache-2.0
"""The per-band numbers and the face crops from the library's cores."""

import math

import numpy as np
import pytest

import findsharp
from conftest import EXAMPLES
from test_burst import frame_fields


@pytest.mark.parametrize("example", EXAMPLES)
def test_bands_give_the_second_pass_score(example):
    burst = findsharp.load(example)
    for index in range(len(burst)):
        scored = burst.score(index)
        bands = findsharp.bands(burst, index)
        assert bands.result == 0
        assert bands.calibration == scored.calibration
        assert np.float32(bands.score_px) == scored.score_px
        # The score is the mean of the band extents, summed in band order.
        total = 0.0
        for extent in bands.extent_px:
            total += float(extent)
        assert total / len(bands.extent_px) == bands.score_px


def test_band_shapes_rows_and_windows_follow_the_frame_and_calibration():
    burst = findsharp.load("examples/shaky")
    frame = burst[0]
    bands = findsharp.bands(burst, 0)
    calibration = bands.calibration
    height, width = int(frame.info["imageH"]), int(frame.info["imageW"])
    rows, cols = height // calibration["offsetH"], width // calibration["offsetW"]
    assert (bands.rows, bands.cols) == (rows, cols) == (18, 25)
    count = rows + 1
    assert bands.band.tolist() == list(range(count))
    for name, shape in [("extent_px", (count,)), ("gyro_covered", (count,)),
                        ("gyro_window_us", (count, 2)), ("ois_window_us", (count, 2)),
                        ("start", (count, 2)), ("box", (count, 4))]:
        assert getattr(bands, name).shape == shape, name
    assert bands.gyro_window_us.dtype == np.int64
    assert bands.first_row.tolist() == [b * height // rows for b in range(count)]
    assert bands.last_row.tolist() == [(b + 1) * height // rows - 1 for b in range(count)]
    # Band b is read out readout x b / rows after the frame time; its cells reach back one
    # exposure before that and one slice after it, on the gyro clock (offset applied).
    base = int(frame.info["frameTimeUs"]) + calibration["gyroOffsetUs"]
    exposure, readout = int(frame.info["exposureTimeUs"]), float(frame.info["readoutTimeUs"])
    for b in range(count):
        row_time = base + readout * b / rows
        expected = [math.floor(row_time - exposure), math.floor(row_time + exposure / cols)]
        assert np.abs(bands.gyro_window_us[b] - expected).max() <= 1, b
    # Every cell of examples/shaky lies inside its gyro log; without OIS there is no OIS
    # coverage.
    assert (bands.gyro_covered == cols + 1).all() and (bands.gyro_uncovered == 0).all()
    assert (bands.ois_covered == 0).all() and (bands.ois_uncovered == 0).all()


def test_ois_coverage_counts_the_gyro_covered_cells_with_ois_samples():
    burst = findsharp.load("examples/steady")
    bands = findsharp.bands(burst, 0)
    assert bands.calibration["oisflag"] == 2
    assert (bands.ois_covered + bands.ois_uncovered == bands.gyro_covered).all()
    assert bands.ois_covered.sum() > 0
    offset = bands.calibration["oisOffsetUs"] - bands.calibration["gyroOffsetUs"]
    shift = bands.ois_window_us - bands.gyro_window_us
    assert np.abs(shift - offset).max() <= 1


def cut_gyro_burst():
    """examples/shaky with the gyro log of frame 0 stopping in the middle of its exposure."""
    burst = findsharp.load("examples/shaky")
    frames = [frame.to_dict() for frame in burst]
    windows = findsharp.bands(burst, 0).gyro_window_us
    cut = int((windows[0, 1] + windows[-1, 1]) // 2)
    gyro = frames[0]["gyro"]
    frames[0]["gyro"] = gyro[gyro["timestampUs"] <= cut]
    return findsharp.make_burst(frames, burst.tuning_path), int(frames[0]["gyro"][-1][0])


def test_bands_past_the_end_of_the_gyro_log_have_uncovered_cells():
    burst, last_sample = cut_gyro_burst()
    bands = findsharp.bands(burst, 0)
    # A cell is covered when both its ends lie before the last sample (a pair covers
    # t[k] <= t < t[k+1]).
    past_the_log = bands.gyro_window_us[:, 1] >= last_sample
    assert past_the_log.any() and not past_the_log.all()
    assert ((bands.gyro_uncovered > 0) == past_the_log).all()
    assert (bands.gyro_covered + bands.gyro_uncovered == bands.cols + 1).all()


def face_burst(pixels, faces, raw_bit=10):
    frames = [frame_fields(i, imageW=pixels.shape[1], imageH=pixels.shape[0], raw=pixels,
                           faces=faces) for i in range(2)]
    return findsharp.make_burst(frames, "examples/tuning.xml", raw_format=(raw_bit, 0))


def test_crops_are_224_square_grey_images_of_the_screened_faces():
    burst = findsharp.load("examples/faces")
    crops = findsharp.face_crops(burst, 0)
    assert crops.images.shape == (1, 224, 224) and crops.images.dtype == np.uint8
    # The box starts on even and ends on odd columns and rows: whole colour cells.
    face = burst[0].faces[0]
    assert (face["left"], face["top"], face["right"], face["bottom"]) == (66, 18, 317, 269)
    assert crops.boxes.tolist() == [[66, 18, 317, 269]]
    # A box off the colour cells is moved onto them: left and top up to even, right and
    # bottom down to odd, and clipped to the frame.
    frames = [frame.to_dict() for frame in burst]
    frames[0]["faces"] = [{"left": -5, "top": 17, "right": 10_000, "bottom": 268}]
    moved = findsharp.make_burst(frames, burst.tuning_path, raw_format=burst.raw_format)
    width = int(burst[0].info["imageW"])
    assert findsharp.face_crops(moved, 0).boxes.tolist() == [[0, 18, width - 1, 267]]

    # A bright top half and a dark bottom half stay where they are (roll 0); a face
    # smaller than the crop or turned too far makes none, and the crops keep face order.
    pixels = np.full((448, 448), 64, dtype=np.uint16)
    pixels[:224] = 900
    faces = [{"left": 0, "top": 0, "right": 99, "bottom": 99},
             {"left": 0, "top": 0, "right": 447, "bottom": 447},
             {"left": 0, "top": 0, "right": 447, "bottom": 447, "yaw": 50.0},
             {"left": 0, "top": 0, "right": 447, "bottom": 447, "pitch": -20.0}]
    crops = findsharp.face_crops(face_burst(pixels, faces), 1)
    assert crops.faces.tolist() == [1, 3]
    assert crops.images.shape == (2, 224, 224)
    for image in crops.images:
        top, bottom = image[:100].astype(int), image[124:].astype(int)
        assert top.min() > bottom.max()
        assert top.max() - top.min() <= 1 and bottom.max() - bottom.min() <= 1


def test_crops_of_a_frame_without_faces_are_refused():
    with pytest.raises(findsharp.BurstError) as caught:
        findsharp.face_crops(findsharp.load("examples/shaky"), 0)
    assert caught.value.field == "frames[0].faces"
    with pytest.raises(IndexError):
        findsharp.face_crops(findsharp.load("examples/faces"), 3)
    faces = findsharp.load("examples/faces")
    with pytest.raises(IndexError):
        findsharp.bands(faces, -4)
    # Negative indices count from the end, as in a list.
    assert findsharp.face_crops(faces, -1).boxes.tolist() == \
        findsharp.face_crops(faces, 2).boxes.tolist()
