#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Draws docs/figures/ois_sign.png: the OIS sign rule as a sketch, and the
library's score against the rendered blur as the lens compensation grows,
read with the right and with the wrong sign of the gains.

    /usr/bin/python3 docs/figures/ois_sign.py [path/to/findsharp]

Renders small bursts with findsharp synth --render (the built-in chart) in a
temporary folder and reads their scores with findsharp evaluate --json.
"""
import json
import pathlib
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
TOOL = sys.argv[1] if len(sys.argv) > 1 else str(ROOT / "build/default/tools/findsharp/findsharp")

TUNING = """<?xml version="1.0" encoding="UTF-8"?>
<Config><Full_of_view_Params>
<param0>0 0 4  0.3 -0.4  -1320 -161  800  40  2  icm426 right_sign</param0>
<param1>0 0 5  -0.3 0.4  -1320 -161  800  40  2  icm426 wrong_sign</param1>
</Full_of_view_Params>
<QP_XML_BestFrame_PARAMS><lamda>1.25</lamda></QP_XML_BestFrame_PARAMS></Config>
"""


def measure(folder):
    """Score and truth of frame 0 for each compensation, both signs."""
    (folder / "tuning.xml").write_text(TUNING)
    rows = []
    for step in range(11):
        compensation = step / 10
        scores = {}
        for camera in (4, 5):
            burst = folder / f"c{step}_{camera}"
            subprocess.run(
                [TOOL, "synth", str(burst), "--tuning", "../tuning.xml", "--frames", "2",
                 "--size", "320x240", "--focal-px", "800", "--camera", f"0,0,{camera},icm42688",
                 "--ois-hz", "1000", "--ois-compensation", str(compensation), "--tremor-rad-s",
                 "0.6", "--seed", "3", "--render", "chart"],
                check=True, capture_output=True)
            report = json.loads(subprocess.run(
                [TOOL, "evaluate", str(burst), "--json"], check=True, capture_output=True,
                text=True).stdout)
            frame = report["bursts"][0]["frames"][0]
            scores[camera] = frame["motion"]
            truth = frame["truthPx"]
        rows.append((compensation, truth, scores[4], scores[5]))
    return rows


def sketch(axis, title, image_move, lens_move, label_image, label_lens, image_at, lens_at):
    axis.set_xlim(-1.6, 1.6)
    axis.set_ylim(1.6, -1.6)  # image axes: +y down
    axis.set_aspect("equal")
    axis.add_patch(plt.Rectangle((-1.4, -1.05), 2.8, 2.1, fill=False, lw=1.5))
    axis.annotate("", xy=image_move, xytext=(0, 0),
                  arrowprops=dict(arrowstyle="->", color="tab:red", lw=2.5))
    axis.annotate("", xy=lens_move, xytext=(0, 0),
                  arrowprops=dict(arrowstyle="->", color="tab:green", lw=2.5))
    axis.plot([0], [0], "ko")
    axis.text(*image_at, label_image, color="tab:red", ha="center", fontsize=9)
    axis.text(*lens_at, label_lens, color="tab:green", ha="center", fontsize=9)
    axis.annotate("+x", xy=(1.35, 1.45), xytext=(0.85, 1.45),
                  arrowprops=dict(arrowstyle="->"), va="center", fontsize=8)
    axis.annotate("+y", xy=(-1.45, 1.5), xytext=(-1.45, 0.95),
                  arrowprops=dict(arrowstyle="->"), ha="center", fontsize=8)
    axis.set_title(title, fontsize=10)
    axis.set_xticks([])
    axis.set_yticks([])


def main():
    with tempfile.TemporaryDirectory() as scratch:
        rows = measure(pathlib.Path(scratch))
    figure, axes = plt.subplots(1, 3, figsize=(13, 4.2),
                                gridspec_kw={"width_ratios": [1, 1, 1.5]})
    sketch(axes[0], "gyro X angle a > 0", (-1.0, 0), (1.0, 0),
           "image: -f tan a", "lens: ox = +f a", (-0.6, 0.35), (0.6, -0.2))
    sketch(axes[1], "gyro Y angle b > 0", (0, 0.8), (0, -0.8),
           "image: +f tan b", "lens: oy = -f b", (0.75, 0.6), (0.75, -0.5))
    compensation = [r[0] for r in rows]
    axes[2].plot(compensation, [r[1] for r in rows], "k-", label="rendered blur (truth)")
    axes[2].plot(compensation, [r[2] for r in rows], "o-", color="tab:green",
                 label="score, gains with the right sign")
    axes[2].plot(compensation, [r[3] for r in rows], "s--", color="tab:red",
                 label="score, gains with the wrong sign")
    axes[2].set_xlabel("share of the image motion the lens takes out")
    axes[2].set_ylabel("px")
    axes[2].set_title("oisflag 2: shifts after the gains, in image pixels", fontsize=10)
    axes[2].legend(fontsize=8)
    axes[2].grid(alpha=0.3)
    figure.tight_layout()
    figure.savefig(HERE / "ois_sign.png", dpi=90)
    for row in rows:
        print("compensation %.1f: truth %.3f px, score %.3f (right sign), %.3f (wrong sign)" % row)


if __name__ == "__main__":
    main()
