# SPDX-License-Identifier: Apache-2.0
"""Bursts: loaded with the findsharp tool's reader, made from numpy arrays, written
in the burst format (docs/burst-format.md)."""

import math
import operator
import os

import numpy as np

from . import _findsharp
from .errors import BurstError
from .records import (FACE, IMAGE_INFO, IMAGE_INFO_FLOAT_FIELDS, IMAGE_INFO_INT_FIELDS, SAMPLE,
                      from_bytes)

_FLOAT32_MAX = float(np.finfo(np.float32).max)


class Frame:
    """One frame of a burst, as the library is handed it.

    Attributes:
        info: the frame's ``ImageInfo`` record (a 0-d array of ``records.IMAGE_INFO``);
            ``frame.info["exposureTimeUs"]`` and so on.
        device_name: the gyro's device name, or None (the library gets a null name).
        gyro: the gyro samples, an array of ``records.SAMPLE`` (timestampUs in us,
            x, y, z in rad/s), shape (N,).
        ois: the OIS samples (lens positions), shape (M,), or None when the frame has no
            OIS record at all.
        raw: the packed RAW frame, uint8 of shape (imageH * imageW * rawBit / 8,), or None.
        faces: the face boxes, an array of ``records.FACE``, shape (K,) (K = 0 without faces).
        manifest_line: the line of the manifest where the frame starts (0: made from arrays).
    """

    def __init__(self, info, device_name, gyro, ois, raw, faces, manifest_line=0, raw_path=""):
        self.info = info
        self.device_name = device_name
        self.gyro = gyro
        self.ois = ois
        self.raw = raw
        self.faces = faces
        self.manifest_line = manifest_line
        self.raw_path = raw_path

    @property
    def frame_no(self):
        return int(self.info["frameNo"])

    def to_dict(self):
        """The frame as ``make_burst`` takes it (manifest names), for edited copies."""
        fields = {name: self.info[name].item() for name in IMAGE_INFO.names
                  if name not in ("reserved", "unused")}
        fields["reserved"] = [int(v) for v in self.info["reserved"]]
        fields["deviceName"] = self.device_name
        fields["gyro"] = self.gyro.copy()
        fields["ois"] = None if self.ois is None else self.ois.copy()
        fields["raw"] = None if self.raw is None else self.raw.copy()
        fields["faces"] = self.faces.copy() if len(self.faces) else None
        return fields

    def __repr__(self):
        return (f"Frame(frameNo={self.frame_no}, {len(self.gyro)} gyro samples, "
                f"{'no OIS' if self.ois is None else f'{len(self.ois)} OIS samples'}, "
                f"{len(self.faces)} faces)")


class Burst:
    """A burst of 1 to 10 frames and the tuning file the library is given.

    Attributes:
        manifest_path: the manifest it was read from ("" when made from arrays).
        description: the manifest's free text.
        tuning_path: the tuning file's path as the library is given it.
        raw_format: (rawBit, bayerPattern), or None when the frames have no RAW data.
        frames: the frames in capture order.
    """

    def __init__(self, native, load_raw=True):
        self._native = native
        self.frames = [_frame_of(native, i, load_raw) for i in range(native.frame_count)]

    manifest_path = property(lambda self: self._native.manifest_path)
    description = property(lambda self: self._native.description)
    tuning_path = property(lambda self: self._native.tuning_path)
    raw_format = property(lambda self: self._native.raw_format)

    @property
    def carries_faces(self):
        """Every frame has RAW data and faces: select runs the eye-open pass."""
        return bool(self.frames) and len(self.frames[0].faces) > 0

    def __len__(self):
        return len(self.frames)

    def __iter__(self):
        return iter(self.frames)

    def __getitem__(self, index):
        return self.frames[index]

    def index_of(self, index):
        """A frame index (negative ones count from the end) checked against the burst."""
        position = operator.index(index)
        count = len(self.frames)
        if not -count <= position < count:
            raise IndexError(f"frame index {position} is outside the burst's {count} frames")
        return position % count

    def frame_index(self, frame_no):
        """The index of the frame with this frameNo; KeyError when there is none."""
        for index, frame in enumerate(self.frames):
            if frame.frame_no == frame_no:
                return index
        raise KeyError(f"the burst has no frame with frameNo {frame_no}")

    def write(self, folder, inline_samples=False, tuning=None):
        """Writes the burst into ``folder`` (created if needed): burst.json and, beside it,
        the sample CSV files (unless ``inline_samples``) and RAW files. The manifest names
        the tuning file by ``tuning`` if given, else by the path from ``folder`` to this
        burst's tuning file. Returns the manifest's path."""
        if tuning is None:
            tuning = os.path.relpath(os.path.abspath(self.tuning_path), os.path.abspath(folder))
        return _findsharp.write_burst(self._native, os.fspath(folder), os.fspath(tuning),
                                      bool(inline_samples))

    def select(self, first_pass=False, log=False):
        from .replay import select
        return select(self, first_pass=first_pass, log=log)

    def score(self, index, log=False):
        from .replay import score
        return score(self, index, log=log)

    def __repr__(self):
        where = self.manifest_path or "made from arrays"
        return f"Burst({where}: {len(self.frames)} frames, tuning {self.tuning_path})"


def _frame_of(native, index, load_raw=True):
    info = from_bytes(native.image_info(index), IMAGE_INFO)[0]
    ois = from_bytes(native.ois(index), SAMPLE) if native.has_ois(index) else None
    faces = from_bytes(native.faces(index), FACE)
    raw = native.raw(index) if len(faces) and load_raw else None
    return Frame(
        info=np.array(info, dtype=IMAGE_INFO),
        device_name=native.device_name(index),
        gyro=from_bytes(native.gyro(index), SAMPLE),
        ois=ois,
        raw=None if raw is None else np.frombuffer(raw, dtype=np.uint8).copy(),
        faces=faces,
        manifest_line=native.manifest_line(index),
        raw_path=native.raw_path(index),
    )


def load(path, load_raw=True):
    """Reads a burst: its manifest (or its folder, when the manifest in it is burst.json)
    and every file that the manifest names. The RAW files are checked for their size; the
    library's calls read them one at a time, and ``Frame.raw`` holds them unless
    ``load_raw=False``. Raises BurstError naming the file, the line and the field of any
    fault."""
    return Burst(_findsharp.load_burst(os.fspath(path)), bool(load_raw))


def make_burst(frames, tuning, raw_format=None, description=""):
    """A burst made from numpy arrays, checked by the same rules as a manifest.

    ``frames``: a sequence of dicts (or Frames) with the manifest's frame members:
    frameNo, frameTimeUs, exposureTimeUs, readoutTimeUs, imageW, imageH, cameraID,
    deviceType, frontFlag, mSensorTimesTamp, mApkCaptureTime (numbers), reserved
    (optional, 4 integers), deviceName (optional text), gyro (samples), ois (optional
    samples), raw and faces (optional, together). Samples are an array of
    ``records.SAMPLE`` or a numeric array of shape (N, 4): timestamp_us, x, y, z.
    ``raw`` is the packed frame (uint8, 1-D) or the pixels (uint16, shape (imageH,
    imageW), below 2**rawBit), packed here. ``faces`` is an array of ``records.FACE`` or
    a list of dicts with left, top, right, bottom and optional roll, pitch, yaw.
    ``tuning``: the tuning file; ``raw_format``: (rawBit, bayerPattern) with RAW frames.

    Raises BurstError naming the field (``frames[1].gyro``) for any fault.
    """
    if isinstance(frames, (str, bytes)) or not hasattr(frames, "__len__"):
        raise BurstError(f"expected a sequence of frames, got {type(frames).__name__}",
                         field="frames")
    if raw_format is not None:
        raw_format = _raw_format(raw_format)
    parts = []
    for index, frame in enumerate(frames):
        if isinstance(frame, Frame):
            frame = frame.to_dict()
        parts.append(_frame_parts(frame, f"frames[{index}]", raw_format))
    tuning = os.path.abspath(os.fspath(tuning))
    return Burst(_findsharp.make_burst(str(description), tuning, raw_format, parts))


def _raw_format(value):
    try:
        raw_bit, bayer = value
    except (TypeError, ValueError):
        raise BurstError("expected (rawBit, bayerPattern)", field="rawFormat") from None
    return (_integer(raw_bit, "rawFormat.rawBit", np.int32),
            _integer(bayer, "rawFormat.bayerPattern", np.int32))


def _is_integer(value):
    return isinstance(value, (int, np.integer)) and not isinstance(value, (bool, np.bool_))


def _integer(value, field, dtype):
    if not _is_integer(value):
        raise BurstError(f"expected an integer, got {value!r}", field=field)
    limits = np.iinfo(dtype)
    if not limits.min <= int(value) <= limits.max:
        raise BurstError(f"{int(value)} does not fit {np.dtype(dtype).name}", field=field)
    return int(value)


def _float32(value, field):
    if not (_is_integer(value) or isinstance(value, (float, np.floating))) or isinstance(
            value, (bool, np.bool_)):
        raise BurstError(f"expected a number, got {value!r}", field=field)
    number = float(value)
    if not math.isfinite(number) or abs(number) > _FLOAT32_MAX:
        raise BurstError(f"expected a finite number that fits a 32-bit float, got {number!r}",
                         field=field)
    return number


def _frame_parts(frame, field, raw_format):
    if not isinstance(frame, dict):
        raise BurstError(f"expected a dict of the frame's members, got {type(frame).__name__}",
                         field=field)
    known = set(IMAGE_INFO_INT_FIELDS) | set(IMAGE_INFO_FLOAT_FIELDS) | {
        "reserved", "deviceName", "gyro", "ois", "raw", "faces"}
    for name in frame:
        if name not in known:
            raise BurstError("unknown member", field=f"{field}.{name}")
    info = np.zeros((), dtype=IMAGE_INFO)
    for name, dtype in IMAGE_INFO_INT_FIELDS.items():
        if name not in frame:
            raise BurstError("missing", field=f"{field}.{name}")
        info[name] = _integer(frame[name], f"{field}.{name}", dtype)
    for name in IMAGE_INFO_FLOAT_FIELDS:
        if name not in frame:
            raise BurstError("missing", field=f"{field}.{name}")
        info[name] = _float32(frame[name], f"{field}.{name}")
    reserved = frame.get("reserved")
    if reserved is not None:
        values = list(reserved) if hasattr(reserved, "__len__") else None
        if values is None or len(values) != 4:
            raise BurstError("expected 4 integers 0 to 255", field=f"{field}.reserved")
        info["reserved"] = [_integer(v, f"{field}.reserved[{i}]", np.uint8)
                            for i, v in enumerate(values)]
    device = frame.get("deviceName")
    if device is not None and not isinstance(device, str):
        raise BurstError(f"expected text, got {type(device).__name__}",
                         field=f"{field}.gyro.deviceName")
    if "gyro" not in frame:
        raise BurstError("missing", field=f"{field}.gyro")
    gyro = samples_array(frame["gyro"], f"{field}.gyro")
    ois = frame.get("ois")
    ois = None if ois is None else samples_array(ois, f"{field}.ois").tobytes()
    raw = frame.get("raw")
    faces = frame.get("faces")
    if raw is not None:
        raw = _raw_bytes(raw, f"{field}.raw", info, raw_format)
    if faces is not None:
        faces = faces_array(faces, f"{field}.faces").tobytes()
    return (info.tobytes(), device, gyro.tobytes(), ois, raw, faces)


def samples_array(value, field):
    """Samples as an array of ``records.SAMPLE``: from one (or another 1-D array with the
    fields timestampUs, x, y, z), or from a numeric array of shape (N, 4) (timestamp_us,
    x, y, z). BurstError names the field at fault."""
    array = value if isinstance(value, np.ndarray) else np.asarray(value)
    if array.dtype.names is not None:
        if set(array.dtype.names) != set(SAMPLE.names) or array.ndim != 1:
            raise BurstError(
                f"expected a 1-D array with fields {', '.join(SAMPLE.names)}, got "
                f"fields {array.dtype.names} of shape {array.shape}", field=field)
        times = array["timestampUs"]
        columns = [array[name] for name in ("x", "y", "z")]
    else:
        if array.ndim != 2 or array.shape[1] != 4:
            raise BurstError("expected an array of shape (N, 4): timestamp_us, x, y, z; got "
                             f"shape {array.shape}", field=field)
        times = array[:, 0]
        columns = [array[:, k] for k in (1, 2, 3)]
    for column in [times] + columns:
        if column.dtype.kind not in "iuf":
            raise BurstError(f"expected numbers, got an array of {column.dtype}", field=field)
    converted = np.empty(len(times), dtype=SAMPLE)
    if times.dtype.kind == "f":
        bad = ~np.isfinite(times) | (times != np.floor(times)) | (times < 0) | (times >= 2.0**64)
        _first_bad(bad, times, field, "timestampUs",
                   "expected a whole number of microseconds, 0 to 2**64 - 1")
    elif times.dtype.kind == "i":
        _first_bad(times < 0, times, field, "timestampUs", "expected 0 or more")
    converted["timestampUs"] = times.astype(np.uint64)
    for name, column in zip(("x", "y", "z"), columns):
        values = column.astype(np.float64)
        bad = ~np.isfinite(values) | (np.abs(values) > _FLOAT32_MAX)
        _first_bad(bad, values, field, name, "expected a finite number that fits a 32-bit float")
        converted[name] = values.astype(np.float32)
    return converted


def _first_bad(bad, values, field, name, message):
    where = np.flatnonzero(bad)
    if where.size:
        row = int(where[0])
        raise BurstError(f"{message}, got {values[row]!r}", field=f"{field}[{row}].{name}")


def faces_array(value, field):
    """Faces as an array of ``records.FACE``, from one or from a list of dicts."""
    if isinstance(value, np.ndarray) and value.dtype.names is not None:
        if value.ndim != 1 or set(value.dtype.names) != set(FACE.names):
            raise BurstError(f"expected a 1-D array with fields {', '.join(FACE.names)}",
                             field=field)
        converted = np.empty(value.shape, dtype=FACE)
        for name in FACE.names:
            converted[name] = value[name]
        return converted
    if isinstance(value, (str, bytes, dict)) or not hasattr(value, "__len__"):
        raise BurstError("expected a list of face boxes", field=field)
    converted = np.zeros(len(value), dtype=FACE)
    for i, face in enumerate(value):
        where = f"{field}[{i}]"
        if not isinstance(face, dict):
            raise BurstError("expected a dict with left, top, right, bottom", field=where)
        for name in face:
            if name not in FACE.names:
                raise BurstError("unknown member", field=f"{where}.{name}")
        for name in ("left", "top", "right", "bottom"):
            if name not in face:
                raise BurstError("missing", field=f"{where}.{name}")
            converted[i][name] = _integer(face[name], f"{where}.{name}", np.int32)
        converted[i]["roll"] = _integer(face.get("roll", 0), f"{where}.roll", np.int32)
        converted[i]["pitch"] = _float32(face.get("pitch", 0.0), f"{where}.pitch")
        converted[i]["yaw"] = _float32(face.get("yaw", 0.0), f"{where}.yaw")
    return converted


def _raw_bytes(value, field, info, raw_format):
    array = np.asarray(value)
    if array.dtype == np.uint8 and array.ndim == 1:
        return array.tobytes()
    if array.dtype == np.uint16 and array.ndim == 2:
        if raw_format is None:
            raise BurstError("pixels need rawFormat to be packed", field=field)
        height, width = int(info["imageH"]), int(info["imageW"])
        if array.shape != (height, width):
            raise BurstError(f"expected pixels of shape (imageH, imageW) = {(height, width)}, "
                             f"got {array.shape}", field=field)
        if width % 4 != 0:
            raise BurstError(f"RAW pixels are packed in groups of four: imageW {width} is not "
                             "a multiple of 4", field=field)
        raw_bit = raw_format[0]
        if raw_bit not in (10, 12):
            raise BurstError(f"expected 10 or 12, got {raw_bit}", field="rawFormat.rawBit")
        if array.size and int(array.max()) >= 1 << raw_bit:
            raise BurstError(f"pixel values must be below 2**{raw_bit}, got {int(array.max())}",
                             field=field)
        pixels = np.ascontiguousarray(array, dtype="<u2")
        return _findsharp.pack_raw(pixels.tobytes(), width, height, raw_bit)
    raise BurstError("expected the packed frame (uint8, 1-D) or the pixels (uint16, shape "
                     f"(imageH, imageW)), got {array.dtype} of shape {array.shape}", field=field)
