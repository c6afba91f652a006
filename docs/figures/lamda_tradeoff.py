#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Draws docs/figures/lamda_tradeoff.png: what the ranking's tolerance lamda
buys and costs, for the motion score (rankMode 0), the blur spread
(rankMode 1) and the RAW frames' image measure (rankMode 2), on the rendered bursts of scripts/rankmode-rendered: the mean
and the worst sharpness loss of the library's choice (the capture request at
frame 0) and the mean lag of the chosen frame, in frames from the request.

    /usr/bin/python3 docs/figures/lamda_tradeoff.py [FOLDER]

FOLDER is the output folder of scripts/rankmode-rendered (default
build/rankmode), whose figures.json holds the figures per set.
"""
import json
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
FOLDER = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/rankmode")
LAMDAS = (1.0, 1.02, 1.05, 1.1, 1.15, 1.25)
SETS = ("tuning", "validation")


def main():
    figures = json.loads((FOLDER / "figures.json").read_text())
    fig, axes = plt.subplots(2, 3, figsize=(12, 6.4), sharex=True)
    for row, kind in enumerate(("shake", "press")):
        for label in SETS:
            table = figures.get("%s/%s" % (kind, label))
            if table is None:
                continue
            for measure, colour, title in (("score", "tab:blue", "rankMode 0 (score)"),
                                           ("spread", "tab:red", "rankMode 1 (spread)"),
                                           ("image", "tab:green", "rankMode 2 (RAW image measure)")):
                if "%s_lag@1.25" % measure not in table:
                    continue
                style = "-" if label == "tuning" else "--"
                name = "%s, %s" % (title, label)
                picks = [table["%s_lag@%g" % (measure, lamda)] for lamda in LAMDAS]
                for column, key, scale in ((0, "meanLoss", 100), (1, "worstLoss", 100), (2, "meanLagFrames", 1)):
                    axes[row][column].plot(LAMDAS, [p[key] * scale for p in picks], style, color=colour,
                                           marker="o", markersize=3, label=name)
        axes[row][0].set_ylabel("%s\nmean loss (%%)" % ("continuous shake" if kind == "shake" else "press"))
        axes[row][1].set_ylabel("worst loss (%)")
        axes[row][2].set_ylabel("mean lag of the choice (frames)")
        for column in range(3):
            axes[row][column].grid(True, alpha=0.3)
    for column in range(3):
        axes[1][column].set_xlabel("lamda")
    axes[0][2].legend(fontsize=7, loc="upper right")
    fig.suptitle("The lag rule's trade-off: sharpness lost against the sharpest frame, and the lag it buys")
    fig.tight_layout()
    fig.savefig(HERE / "lamda_tradeoff.png", dpi=90)


if __name__ == "__main__":
    main()
