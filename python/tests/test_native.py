# SPDX-License-Identifier: Apache-2.0
"""The native module's own guard: wrong arguments raise TypeError, limits are checked
before anything is built, a failed allocation raises MemoryError, and nothing is left
in the temporary folder."""

import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import findsharp
from findsharp import BurstError, _findsharp
from test_burst import frame_fields

SHAKY = "examples/shaky"


def a_burst():
    return findsharp.load(SHAKY)._native


# (function, arguments): each must raise TypeError, never crash the interpreter.
BAD_ARGUMENTS = [
    ("select", (None, False, False)),
    ("select", (1, False, False)),
    ("select", ("examples/shaky", False, False)),
    ("score", (None, 0, False)),
    ("score", ("burst", 0, False)),
    ("score", (a_burst, -1, False)),
    ("bands", (None, 0, False)),
    ("bands", (a_burst, None, False)),
    ("face_crops", (None, 0)),
    ("face_crops", (a_burst, "0")),
    ("write_burst", (None, "/nonexistent/x", "tuning.xml", False)),
    ("write_burst", (a_burst, None, "tuning.xml", False)),
    ("make_burst", (None, None, None, None)),
    ("make_burst", ("", "t.xml", None, [None])),
    ("make_burst", ("", "t.xml", (10,), [])),
    ("make_burst", ("", "t.xml", None, [(b"", None, b"")])),
    ("load_burst", (None,)),
    ("tuning_entries", (None,)),
    ("tuning_lookup", ("examples/tuning.xml", None, None)),
    ("pack_raw", (None, 4, 1, 10)),
    ("pack_raw", (b"\0" * 8, 2**40, 1, 10)),
]


@pytest.mark.parametrize("name,arguments", BAD_ARGUMENTS,
                         ids=[f"{n}-{i}" for i, (n, _) in enumerate(BAD_ARGUMENTS)])
def test_a_wrong_argument_raises_type_error(name, arguments):
    arguments = tuple(a() if callable(a) else a for a in arguments)
    with pytest.raises(TypeError):
        getattr(_findsharp, name)(*arguments)


def test_the_index_of_a_frame_outside_the_burst_raises_index_error():
    for call in (lambda b: _findsharp.score(b, 99, False), lambda b: _findsharp.bands(b, 99, False),
                 lambda b: _findsharp.face_crops(b, 99)):
        with pytest.raises(IndexError):
            call(a_burst())


def test_a_stream_past_the_readers_limit_is_refused_before_anything_is_written(tmp_path,
                                                                                monkeypatch):
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    # One sample more than a CSV file may hold.
    gyro = np.zeros((1_000_001, 4))
    with pytest.raises(BurstError) as raised:
        findsharp.make_burst([frame_fields(0, gyro=gyro), frame_fields(1)], "examples/tuning.xml")
    assert raised.value.field == "frames[0].gyro"
    assert "1000001 samples" in str(raised.value)
    assert list(tmp_path.iterdir()) == []


def test_a_burst_with_streams_past_the_inline_limit_round_trips_through_to_dict(tmp_path):
    count = 25_000  # past the manifest's 10000 inline samples
    gyro = np.zeros((count, 4))
    gyro[:, 0] = 999_000_000 + 10 * np.arange(count)
    gyro[:, 1] = np.linspace(-0.5, 0.5, count).astype(np.float32)
    ois = gyro.copy()
    frames = [frame_fields(0, gyro=gyro, ois=ois), frame_fields(1)]
    made = findsharp.make_burst(frames, "examples/tuning.xml")
    assert len(made[0].gyro) == count
    again = findsharp.make_burst([frame.to_dict() for frame in made], "examples/tuning.xml")
    for first, second in zip(made, again):
        assert first.gyro.tobytes() == second.gyro.tobytes()
        assert (first.ois is None) == (second.ois is None)
    # Written inline, the long streams go to CSV files and load back the same.
    manifest = made.write(tmp_path / "burst", inline_samples=True)
    assert (tmp_path / "burst" / "gyro_0.csv").exists()
    assert not (tmp_path / "burst" / "gyro_1.csv").exists()
    assert findsharp.load(manifest)[0].gyro.tobytes() == made[0].gyro.tobytes()


# Run in a child: the address space is limited to what the interpreter already
# uses plus a margin, so that some allocation of make_burst fails: while it copies
# the records, while it writes the burst into its temporary folder or while it
# reads it back. The child prints what make_burst gave.
MEMORY_CHILD = textwrap.dedent("""
    import os, resource, sys
    import numpy as np
    sys.path.insert(0, sys.argv[1])
    import findsharp
    from findsharp import _findsharp
    from findsharp.burst import _frame_parts
    from test_burst import frame_fields
    count = 1_000_000
    gyro = np.zeros((count, 4))
    gyro[:, 0] = np.arange(count)
    parts = [_frame_parts(frame_fields(i, gyro=gyro), f"frames[{i}]", None) for i in range(2)]
    del gyro
    with open("/proc/self/status") as status:
        size = next(int(l.split()[1]) * 1024 for l in status if l.startswith("VmSize:"))
    margin = int(sys.argv[2]) << 20
    resource.setrlimit(resource.RLIMIT_AS, (size + margin, resource.RLIM_INFINITY))
    try:
        _findsharp.make_burst("", os.path.abspath("examples/tuning.xml"), None, parts)
        print("made")
    except MemoryError:
        print("MemoryError")
""")


def test_a_failed_allocation_raises_memory_error_and_leaves_no_temporary(tmp_path):
    environment = dict(os.environ, TMPDIR=str(tmp_path))
    tests = os.path.dirname(os.path.abspath(__file__))
    outcomes = set()
    for margin_mib in (8, 40, 56, 72, 88, 1024):
        completed = subprocess.run([sys.executable, "-c", MEMORY_CHILD, tests, str(margin_mib)],
                                   env=environment, capture_output=True, text=True, timeout=120,
                                   check=False)
        assert completed.returncode == 0, (margin_mib, completed.stderr)
        assert completed.stdout.strip() in ("MemoryError", "made"), completed.stderr
        outcomes.add(completed.stdout.strip())
        assert [p.name for p in tmp_path.iterdir()] == [], margin_mib
    assert outcomes == {"MemoryError", "made"}


def test_a_burst_that_cannot_be_written_raises_os_error_and_leaves_nothing(tmp_path):
    (tmp_path / "plain").write_text("a file, not a folder\n")
    burst = findsharp.load(SHAKY)
    with pytest.raises(OSError) as raised:
        burst.write(tmp_path / "plain" / "burst")
    assert "Not a directory" in str(raised.value)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["plain"]
