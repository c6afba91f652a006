# SPDX-License-Identifier: Apache-2.0
"""The library's packed records as numpy structured dtypes.

Each dtype has the byte layout of the C record in ``findsharpframe.h``, so an
array of it is exactly what the library is handed.
"""

import numpy as np

#: ``ImageInfo``: 72 bytes, packed; the field names are the C names (and the manifest's).
IMAGE_INFO = np.dtype(
    {
        "names": [
            "frameNo", "frameTimeUs", "exposureTimeUs", "readoutTimeUs", "imageW", "imageH",
            "cameraID", "deviceType", "frontFlag", "reserved", "unused", "mSensorTimesTamp",
            "mApkCaptureTime",
        ],
        "formats": [
            "<i4", "<i8", "<i4", "<f4", "<i4", "<i4", "<f4", "<f4", "<f4", ("u1", (4,)),
            ("u1", (12,)), "<u8", "<u8",
        ],
        "offsets": [0, 4, 12, 16, 20, 24, 28, 32, 36, 40, 44, 56, 64],
        "itemsize": 72,
    }
)

#: ``SensorSample``: 20 bytes, packed. Gyro: rad/s (after conditioning: rad);
#: OIS: lens position in driver units (after conditioning: pixels).
SAMPLE = np.dtype(
    {
        "names": ["timestampUs", "x", "y", "z"],
        "formats": ["<u8", "<f4", "<f4", "<f4"],
        "offsets": [0, 8, 12, 16],
        "itemsize": 20,
    }
)

#: A face: ``FaceRect`` then ``FaceAngle``, 28 bytes; names as in the manifest.
FACE = np.dtype(
    {
        "names": ["left", "top", "right", "bottom", "roll", "pitch", "yaw"],
        "formats": ["<i4", "<i4", "<i4", "<i4", "<i4", "<f4", "<f4"],
        "offsets": [0, 4, 8, 12, 16, 20, 24],
        "itemsize": 28,
    }
)

#: ``FindSharpAlgoInfo``: the calibration in effect for a frame, 32 bytes.
CALIBRATION = np.dtype(
    {
        "names": [
            "mGainX", "mGainY", "oisOffsetUs", "gyroOffsetUs", "focalLength", "offsetH",
            "offsetW", "oisflag",
        ],
        "formats": ["<f4", "<f4", "<f4", "<f4", "<f4", "<i4", "<i4", "<i4"],
        "offsets": [0, 4, 8, 12, 16, 20, 24, 28],
        "itemsize": 32,
    }
)

IMAGE_INFO_INT_FIELDS = {
    "frameNo": np.int32, "frameTimeUs": np.int64, "exposureTimeUs": np.int32,
    "imageW": np.int32, "imageH": np.int32, "mSensorTimesTamp": np.uint64,
    "mApkCaptureTime": np.uint64,
}
IMAGE_INFO_FLOAT_FIELDS = ("readoutTimeUs", "cameraID", "deviceType", "frontFlag")


def from_bytes(data, dtype):
    """A writable array of ``dtype`` records copied from ``data``."""
    return np.frombuffer(bytes(data), dtype=dtype).copy()


def calibration_dict(record):
    """A ``CALIBRATION`` record as a dict of Python numbers (floats exact)."""
    return {name: record[name].item() for name in CALIBRATION.names}
