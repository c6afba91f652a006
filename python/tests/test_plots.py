"""The pictures hold the burst's data: checked on the figures' artists, not on pixels."""

import matplotlib
import numpy as np
import pytest

import findsharp
from findsharp import plots

matplotlib.use("Agg")


@pytest.fixture(autouse=True)
def close_figures():
    yield
    import matplotlib.pyplot as plt
    plt.close("all")


def artists(axes, gid):
    found = [a for a in axes.get_children() if a.get_gid() == gid]
    return found


def test_scores_show_threshold_limit_eligible_and_chosen_frames():
    burst = findsharp.load("examples/shaky")
    selection = burst.select()
    figure = plots.scores(burst, selection)
    axes = figure.axes[0]
    assert axes.get_xlabel() == "shutter lag (ms)"
    assert axes.get_ylabel() == "motion score (px)"
    (chosen,) = artists(axes, "chosen")
    np.testing.assert_array_equal(chosen.get_offsets(),
                                  [[selection.shutter_lag_ms[4], selection.motion_px[4]]])
    (eligible,) = artists(axes, "eligible")
    # Frames 4 and 5 are the sharp ones of examples/shaky.
    assert eligible.get_offsets()[:, 0].tolist() == selection.shutter_lag_ms[4:].tolist()
    (threshold,) = artists(axes, "threshold")
    assert threshold.get_ydata()[0] == pytest.approx(1.25 * selection.motion_px[5])
    (limit,) = artists(axes, "sharp-enough")
    assert limit.get_ydata()[0] == 3.0
