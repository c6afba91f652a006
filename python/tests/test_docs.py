# SPDX-License-Identifier: Apache-2.0
"""The walk-through in docs/python.md runs as written."""

import re

from conftest import SOURCE_DIR


def test_the_walk_through_runs(tmp_path, monkeypatch):
    text = (SOURCE_DIR / "docs" / "python.md").read_text()
    blocks = re.findall(r"```python\n(.*?)```", text, re.S)
    assert len(blocks) >= 4
    (tmp_path / "examples").symlink_to(SOURCE_DIR / "examples")
    monkeypatch.chdir(tmp_path)
    namespace = {}
    for block in blocks:
        exec(compile(block.replace("/tmp/my-burst", str(tmp_path / "my-burst")), "python.md",
                     "exec"), namespace)
    assert (tmp_path / "shaky-timeline.png").stat().st_size > 0
    assert (tmp_path / "my-burst" / "burst.json").exists()
