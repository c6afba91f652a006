# SPDX-License-Identifier: Apache-2.0
"""Bad bursts and bad arrays raise BurstError naming the file, the line and the field;
nothing that the package is given brings the interpreter down."""

import shutil

import numpy as np
import pytest

import findsharp
from findsharp import BurstError
from test_burst import frame_fields

SHAKY = "examples/shaky"


def copy_of_shaky(tmp_path):
    folder = tmp_path / "shaky"
    shutil.copytree(SHAKY, folder)
    shutil.copy("examples/tuning.xml", tmp_path / "tuning.xml")
    return folder


def replace_in(path, old, new):
    text = path.read_text()
    assert old in text
    path.write_text(text.replace(old, new, 1))


# (what is changed: file, old text, new text), the file, line and field named.
BAD_FILES = [
    ("burst.json", '"imageW": 4000', '"imageW": "4000"', "burst.json", 11, "frames[0].imageW"),
    ("burst.json", '"imageW": 4000', '"imageW": 4000.5', "burst.json", 11, "frames[0].imageW"),
    ("burst.json", '"version": 1', '"version": 2', "burst.json", 2, "version"),
    ("burst.json", '"frameNo": 1,', '"frameNo": 255,', "burst.json", 24, "frames[1].frameNo"),
    ("gyro_3.csv", "\n1000070000", "\nabc", "gyro_3.csv", 2, "timestamp_us"),
    ("burst.json", '"csv": "gyro_2.csv"', '"csv": "gyro_9.csv"', "burst.json", 54,
     "frames[2].gyro.csv"),
]


@pytest.mark.parametrize("changed,old,new,file,line,field", BAD_FILES)
def test_bad_burst_files_name_the_file_line_and_field(tmp_path, changed, old, new, file, line,
                                                      field):
    folder = copy_of_shaky(tmp_path)
    replace_in(folder / changed, old, new)
    with pytest.raises(BurstError) as caught:
        findsharp.load(folder)
    error = caught.value
    assert error.file == str(folder / file)
    assert (error.line, error.field) == (line, field)
    assert str(error).startswith(f"{folder / file}:{line}: {field}: ")


def test_a_missing_burst_names_its_file(tmp_path):
    with pytest.raises(BurstError) as caught:
        findsharp.load(tmp_path / "nowhere.json")
    assert caught.value.file == str(tmp_path / "nowhere.json")
    assert caught.value.line is None


def test_a_frame_the_library_refuses_reports_its_reason():
    # The second pass returns 0 for a frame without gyro samples and says why in its log.
    burst = findsharp.make_burst(frames_with(0, gyro=np.zeros((0, 4))), "examples/tuning.xml")
    scored = burst.score(0)
    assert scored.result == 0 and not scored.scored
    assert "pGyroInfo->data is null" in scored.failure
    assert np.isnan(scored.score_px) and scored.calibration is None
    selection = burst.select()
    assert np.isnan(selection.motion_px[0]) and not selection.eligible[0]
    assert selection.report["frames"][0]["failure"]["reason"] == scored.failure


def test_a_tuning_file_the_library_cannot_load_is_refused(tmp_path):
    folder = copy_of_shaky(tmp_path)
    (tmp_path / "tuning.xml").write_text("<Config><unclosed></Config>")
    burst = findsharp.load(folder)
    with pytest.raises(BurstError) as caught:
        burst.select()
    assert caught.value.file == burst.tuning_path


def good_frames():
    return [frame_fields(0), frame_fields(1)]


def frames_with(index, **changes):
    frames = good_frames()
    frames[index].update(changes)
    return frames


# Arrays and values of the wrong shape, type or size: the field named, and a word of
# the message.
BAD_ARRAYS = [
    (frames_with(0, gyro=np.zeros((5, 3))), "frames[0].gyro", "shape (N, 4)"),
    (frames_with(0, gyro=np.zeros(8)), "frames[0].gyro", "shape (N, 4)"),
    (frames_with(1, gyro=np.array([["a", "b", "c", "d"]])), "frames[1].gyro", "numbers"),
    (frames_with(1, ois=np.array([[1.0, np.nan, 0, 0]])), "frames[1].ois[0].x", "finite"),
    (frames_with(0, gyro=np.array([[1.5, 0, 0, 0]])), "frames[0].gyro[0].timestampUs",
     "whole number"),
    (frames_with(0, gyro=np.array([[-1, 0, 0, 0]])), "frames[0].gyro[0].timestampUs",
     "0 or more"),
    (frames_with(0, gyro=np.array([[1, 1e39, 0, 0]])), "frames[0].gyro[0].x", "32-bit"),
    (frames_with(0, gyro=np.array([(2.5, 0, 0, 0)], dtype=[("timestampUs", "f8"), ("x", "f8"),
                                                            ("y", "f8"), ("z", "f8")])),
     "frames[0].gyro[0].timestampUs", "whole number"),
    (frames_with(0, gyro=np.zeros(3, dtype=[("t", "u8"), ("x", "f4")])), "frames[0].gyro",
     "fields"),
    (frames_with(0, imageW=4000.0), "frames[0].imageW", "integer"),
    (frames_with(0, imageW=True), "frames[0].imageW", "integer"),
    (frames_with(0, imageW=2**40), "frames[0].imageW", "int32"),
    (frames_with(1, cameraID="0"), "frames[1].cameraID", "number"),
    (frames_with(0, reserved=[1, 2, 3]), "frames[0].reserved", "4 integers"),
    (frames_with(0, reserved=[1, 2, 3, 256]), "frames[0].reserved[3]", "uint8"),
    (frames_with(0, exposure=5), "frames[0].exposure", "unknown"),
    (frames_with(0, deviceName=7), "frames[0].gyro.deviceName", "text"),
    (frames_with(0, raw=np.zeros(10, dtype=np.float32)), "frames[0].raw", "packed frame"),
    ([{"frameNo": 0}], "frames[0].frameTimeUs", "missing"),
    ("frames", "frames", "sequence"),
    (["frame"], "frames[0]", "dict"),
]
# Values that the types allow but the burst format does not: the reader's own rules.
BAD_VALUES = [
    (frames_with(0, imageW=0), "frames[0].imageW", "out of range"),
    (frames_with(1, frameNo=0), "frames[1].frameNo", "same frameNo"),
    (frames_with(0, frameTimeUs=-1), "frames[0].frameTimeUs", "out of range"),
    ([frame_fields(i) for i in range(11)], "frames", "1 to 10"),
    ([], "frames", "1 to 10"),
    (frames_with(0, raw=np.zeros(10, dtype=np.uint8)), "frames[0].raw", "raw and faces"),
]


@pytest.mark.parametrize("frames,field,words", BAD_ARRAYS + BAD_VALUES)
def test_bad_arrays_name_the_field(frames, field, words):
    with pytest.raises(BurstError) as caught:
        findsharp.make_burst(frames, "examples/tuning.xml")
    assert caught.value.field == field
    assert caught.value.file is None and caught.value.line is None
    assert words in caught.value.message


def test_raw_frames_of_the_wrong_size_or_shape_are_refused():
    face = [{"left": 0, "top": 0, "right": 100, "bottom": 100}]
    cases = [
        (np.zeros(99, dtype=np.uint8), (10, 1), "frames[0].raw", "needs 96000"),
        (np.zeros((240, 321), dtype=np.uint16), (10, 1), "frames[0].raw", "shape"),
        (np.full((240, 320), 1024, dtype=np.uint16), (10, 1), "frames[0].raw", "below 2**10"),
        (np.zeros((240, 320), dtype=np.uint16), None, "frames[0].raw", "rawFormat"),
        (np.zeros((240, 320), dtype=np.uint16), (11, 1), "rawFormat.rawBit", "10 or 12"),
    ]
    for raw, raw_format, field, words in cases:
        frames = [frame_fields(i, raw=raw, faces=face) for i in range(2)]
        with pytest.raises(BurstError) as caught:
            findsharp.make_burst(frames, "examples/tuning.xml", raw_format=raw_format)
        assert (caught.value.field, words in caught.value.message) == (field, True), raw.shape


def test_a_made_burst_with_a_missing_tuning_file_is_refused(tmp_path):
    with pytest.raises(BurstError) as caught:
        findsharp.make_burst(good_frames(), tmp_path / "none.xml")
    assert caught.value.field == "tuning"
    assert str(tmp_path / "none.xml") in caught.value.message


def test_calls_outside_the_burst_raise_instead_of_crashing(tmp_path):
    burst = findsharp.make_burst(good_frames()[:1], "examples/tuning.xml")
    with pytest.raises(BurstError) as caught:
        burst.select()
    assert caught.value.field == "frames"
    with pytest.raises(IndexError):
        burst.score(5)
    with pytest.raises(IndexError):
        burst._native.gyro(2**40)
    with pytest.raises(TypeError):
        burst.score("first")
    # A burst loaded without holding its RAW data still reads it where it is needed.
    light = findsharp.load("examples/faces", load_raw=False)
    assert light[0].raw is None
    assert light.select().report["frames"] == findsharp.load("examples/faces").select().report[
        "frames"]
    copy = findsharp.load(light.write(tmp_path / "light"))
    assert copy[0].raw.tobytes() == findsharp.load("examples/faces")[0].raw.tobytes()


def test_burst_errors_survive_pickling():
    import pickle
    error = BurstError("bad", "burst.json", 3, "frames[0].imageW")
    copy = pickle.loads(pickle.dumps(error))
    assert (copy.file, copy.line, copy.field, str(copy)) == (
        "burst.json", 3, "frames[0].imageW", "burst.json:3: frames[0].imageW: bad")


def test_legal_extremes_run_through_every_call_without_harm():
    """Values at the edges of what the burst format allows reach the library and its
    cores; every call returns (a score, a failure result or a BurstError)."""
    pixels = np.zeros((224, 224), dtype=np.uint16)
    faces = [{"left": -2**31, "top": -2**31, "right": 2**31 - 1, "bottom": 2**31 - 1,
              "roll": 3, "pitch": 180.0, "yaw": -180.0},
             {"left": 0, "top": 0, "right": 223, "bottom": 223, "roll": 2}]
    gyro = np.array([[0, 3.4e38, -3.4e38, 0.0], [2**64 - 1, -1e-45, 1e-45, 0.0],
                     [5, 1.0, 1.0, 1.0]], dtype=np.float64)
    gyro[1, 0] = 0  # a float64 cannot hold 2**64 - 1; the uint64 path below does
    samples = findsharp.records.SAMPLE
    ois = np.zeros(3, dtype=samples)
    ois["timestampUs"] = [2**64 - 1, 0, 2**63]
    ois["x"] = [1e38, -1e38, 0.0]
    frames = [frame_fields(i, imageW=224, imageH=224, exposureTimeUs=2**31 - 1,
                           readoutTimeUs=3.4e38, frameTimeUs=2**63 - 1, mSensorTimesTamp=2**64 - 1,
                           mApkCaptureTime=0, gyro=gyro, ois=ois, raw=pixels, faces=faces)
              for i in range(2)]
    burst = findsharp.make_burst(frames, "examples/tuning.xml", raw_format=(12, 8))
    selection = burst.select()
    assert selection.pass_name == "eye-open"
    first = burst.select(first_pass=True)
    assert len(first.frame_no) == 2
    for index in range(2):
        burst.score(index)
        try:
            findsharp.bands(burst, index)
        except BurstError as error:
            assert error.field == f"frames[{index}]"
        crops = findsharp.face_crops(burst, index)
        assert crops.images.shape[1:] == (224, 224)
