# SPDX-License-Identifier: Apache-2.0
"""Bursts made from numpy arrays, written and loaded again."""

import json

import numpy as np

import findsharp
from findsharp.records import FACE, IMAGE_INFO, SAMPLE


def frame_fields(frame_no, **changes):
    fields = {
        "frameNo": frame_no, "frameTimeUs": 1_000_000_000 + 33_333 * frame_no,
        "exposureTimeUs": 20_000, "readoutTimeUs": 16_000.5, "imageW": 320, "imageH": 240,
        "cameraID": 0.0, "deviceType": 0.0, "frontFlag": 0.0,
        "mSensorTimesTamp": 1_000_000_000_000 + 33_333_000 * frame_no,
        "mApkCaptureTime": 1_000_050_000_000,
        "gyro": gyro_samples(frame_no),
    }
    fields.update(changes)
    return fields


def gyro_samples(seed, count=40):
    """(N, 4): timestamps around the frame, rates that are awkward as decimal text."""
    rng = np.random.default_rng(seed)
    samples = np.empty((count, 4))
    samples[:, 0] = 999_960_000 + 33_333 * seed + 2_500 * np.arange(count)
    samples[:, 1:] = rng.normal(0.0, 0.3, (count, 3)).astype(np.float32)
    samples[0, 1:] = [0.1, -0.0, 1e-40]  # a float that 0.1 is not, a signed zero, a subnormal
    return samples


def frame_reports(burst):
    """select's frame reports, without where each frame stands in its manifest."""
    frames = burst.select().report["frames"]
    return [{k: v for k, v in frame.items() if k != "manifestLine"} for frame in frames]


def test_a_burst_made_from_arrays_round_trips_through_write_and_load(tmp_path):
    ois = np.zeros(5, dtype=SAMPLE)
    ois["timestampUs"] = 999_970_000 + 5_000 * np.arange(5, dtype=np.uint64)
    ois["x"] = [100.5, 100.25, 99.75, 3.4028235e38, -1.5]
    pixels = (np.arange(240 * 320, dtype=np.uint32) % 1024).astype(np.uint16).reshape(240, 320)
    faces = [{"left": 48, "top": 8, "right": 271, "bottom": 231, "pitch": -3.5, "yaw": 12.25}]
    frames = [
        frame_fields(0, deviceName="icm42688", ois=ois, reserved=[1, 2, 3, 255], raw=pixels,
                     faces=faces),
        frame_fields(1, deviceName=None, ois=np.zeros((0, 4)), raw=pixels[::-1].copy(),
                     faces=faces * 2),
        frame_fields(2, gyro=np.zeros((0, 4)), raw=pixels, faces=faces),
    ]
    made = findsharp.make_burst(frames, "examples/tuning.xml", raw_format=(10, 1),
                                description="made in a test")
    manifest = made.write(tmp_path / "burst")
    loaded = findsharp.load(manifest)

    assert loaded.description == "made in a test"
    assert loaded.raw_format == (10, 1)
    assert len(loaded) == 3
    for mine, theirs in zip(made, loaded):
        assert mine.info.tobytes() == theirs.info.tobytes()
        assert mine.device_name == theirs.device_name
        assert mine.gyro.tobytes() == theirs.gyro.tobytes()
        assert (mine.ois is None) == (theirs.ois is None)
        if mine.ois is not None:
            assert mine.ois.tobytes() == theirs.ois.tobytes()
        assert mine.raw.tobytes() == theirs.raw.tobytes()
        assert mine.faces.tobytes() == theirs.faces.tobytes()
    assert loaded[0].info["reserved"].tolist() == [1, 2, 3, 255]
    assert loaded[0].gyro["x"][0] == np.float32(0.1)
    assert np.signbit(loaded[0].gyro["y"][0])
    assert loaded[0].gyro["z"][0] == np.float32(1e-40)
    assert loaded[2].ois is None and len(loaded[2].gyro) == 0
    assert loaded[1].ois is not None and len(loaded[1].ois) == 0
    # Written and read back, the burst gives the library the same records.
    assert frame_reports(made) == frame_reports(loaded)


def test_pixels_are_packed_as_the_library_reads_them():
    # 10 bits: the high 8 bits of four pixels, then their low 2 bits, pixel k in bits 7-2k.
    pixels = np.array([[0x3FF, 0x000, 0x155, 0x2AA] * 56] * 224, dtype=np.uint16)
    faces = [{"left": 0, "top": 0, "right": 223, "bottom": 223}]
    frames = [frame_fields(i, imageW=224, imageH=224, raw=pixels, faces=faces) for i in range(2)]
    burst = findsharp.make_burst(frames, "examples/tuning.xml", raw_format=(10, 0))
    assert burst[0].raw[:5].tolist() == [0xFF, 0x00, 0x55, 0xAA, 0xC6]
    assert burst[0].raw.shape == (224 * 224 * 10 // 8,)
    # 12 bits: per pair of pixels the two high bytes, then the low nibbles.
    pixels = np.array([[0xABC, 0x123] * 112] * 224, dtype=np.uint16)
    frames = [frame_fields(i, imageW=224, imageH=224, raw=pixels, faces=faces) for i in range(2)]
    burst = findsharp.make_burst(frames, "examples/tuning.xml", raw_format=(12, 0))
    assert burst[0].raw[:3].tolist() == [0xAB, 0x12, 0xC3]


def test_a_loaded_example_written_elsewhere_selects_the_same(tmp_path):
    burst = findsharp.load("examples/faces")
    manifest = burst.write(tmp_path / "copy", inline_samples=True)
    text = json.loads(open(manifest).read())
    assert "samples" in text["frames"][0]["gyro"]
    copy = findsharp.load(manifest)
    assert frame_reports(copy) == frame_reports(burst)
    # Frames edited as dicts make a new burst.
    frames = [frame.to_dict() for frame in burst]
    frames[0]["exposureTimeUs"] = 1
    edited = findsharp.make_burst(frames, burst.tuning_path, raw_format=burst.raw_format)
    assert edited[0].info["exposureTimeUs"] == 1
    assert edited[1].raw.tobytes() == burst[1].raw.tobytes()


def test_record_dtypes_have_the_librarys_layouts():
    assert (IMAGE_INFO.itemsize, SAMPLE.itemsize, FACE.itemsize) == (72, 20, 28)
    assert IMAGE_INFO.fields["frameTimeUs"][1] == 4
    assert IMAGE_INFO.fields["mSensorTimesTamp"][1] == 56
    assert findsharp.records.CALIBRATION.itemsize == 32
