# SPDX-License-Identifier: Apache-2.0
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


def test_scores_show_the_open_eye_counts_that_decide_in_the_eye_open_pass():
    # examples/faces: frame 0 has one open-eyed face and wins over the sharper frame 1.
    burst = findsharp.load("examples/faces")
    selection = burst.select()
    figure = plots.scores(burst, selection)
    axes = figure.axes[0]
    labels = [a.get_text() for a in artists(axes, "open-eyes")]
    assert len(labels) == len(burst)
    assert labels[0].startswith("0: ") and labels[0].endswith(", 1 open")
    assert labels[1].endswith(", 0 open")
    assert "more open eyes rank first" in axes.get_title()


def test_scores_axis_can_be_read_between_decades():
    burst = findsharp.load("examples/shaky")
    figure = plots.scores(burst)
    axes = figure.axes[0]
    figure.canvas.draw()
    shown = [t.get_text() for t in axes.get_yticklabels() if t.get_text()]
    # The shaky burst's scores run from 1.43 to 39.5 px: 2, 5, 10 and 20 are labelled.
    for value in ("2", "5", "10", "20"):
        assert value in shown
    # Each point says its score.
    labels = [a.get_text() for a in artists(axes, "frame-label")]
    assert "5: 1.43 px" in labels


def test_timeline_draws_every_band_window_and_highlights_the_chosen_frame():
    burst = findsharp.load("examples/shaky")
    selection = burst.select()
    figure = plots.timeline(burst, selection)
    rates, rotation, band_axes = figure.axes
    assert rates.get_ylabel() == "gyro rate (rad/s)"
    assert rotation.get_ylabel() == "rotation (mrad)"
    assert band_axes.get_xlabel() == "time from the first frame (ms)"
    origin = int(burst[0].info["frameTimeUs"])
    bars = artists(band_axes, "exposure")
    assert not artists(band_axes, "uncovered")
    for index in range(len(burst)):
        windows = findsharp.bands(burst, index).gyro_window_us
        mine = sorted((b for b in bars if b.frame_index == index), key=lambda b: b.band)
        assert len(mine) == len(windows)
        for bar, (start, end) in zip(mine, windows):
            assert bar.get_x() == pytest.approx((start - origin) / 1000.0)
            assert bar.get_width() == pytest.approx((end - start) / 1000.0)
            assert bar.get_y() == pytest.approx(bar.band - 0.4)
        # The frame's span behind the signals covers all of its band windows.
        (span,) = [s for s in artists(rates, "frame-window") if s.frame_index == index]
        assert span.get_x() == pytest.approx((windows[:, 0].min() - origin) / 1000.0)
        colour = matplotlib.colors.to_hex(mine[0].get_facecolor(), keep_alpha=False)
        chosen = index == selection.chosen_index
        assert (colour == matplotlib.colors.to_hex("tab:orange")) == chosen
    # The gyro rates are drawn as recorded.
    first = [line for line in rates.get_lines() if line.get_gid() == "gyro"][0]
    np.testing.assert_array_equal(first.get_ydata(), burst[0].gyro["x"])


def test_timeline_marks_the_bands_with_uncovered_cells():
    from test_cores import cut_gyro_burst
    burst, _ = cut_gyro_burst()
    figure = plots.timeline(burst)
    band_axes = figure.axes[-1]
    uncovered = {b.band for b in artists(band_axes, "uncovered") if b.frame_index == 0}
    expected = set(np.flatnonzero(findsharp.bands(burst, 0).gyro_uncovered > 0).tolist())
    assert uncovered == expected and expected
    assert not [b for b in artists(band_axes, "uncovered") if b.frame_index != 0]
    assert artists(figure.axes[0], "uncovered-span")


def test_timeline_has_an_ois_row_when_the_burst_has_ois_samples():
    burst = findsharp.load("examples/steady")
    figure = plots.timeline(burst)
    assert [a.get_ylabel() for a in figure.axes] == [
        "gyro rate (rad/s)", "rotation (mrad)", "OIS shift (px)", "band"]
    ois = [line for line in figure.axes[2].get_lines() if line.get_gid() == "ois"][0]
    np.testing.assert_array_equal(ois.get_ydata(), burst.score(0).ois_shifts["x"])


def test_band_profile_labels_whole_bands_and_coverage_in_percent():
    burst = findsharp.load("examples/shaky")
    figure = plots.band_profile(burst, 4)
    figure.canvas.draw()
    axes, coverage_axes = figure.axes
    bands = [t.get_text() for t in axes.get_xticklabels() if t.get_text()]
    assert bands and all(label.lstrip("−-").isdigit() for label in bands)
    assert coverage_axes.get_ylabel() == "gyro cells covered"
    assert any(t.get_text().endswith("%") for t in coverage_axes.get_yticklabels())


def test_band_profile_shows_extents_score_and_coverage():
    burst = findsharp.load("examples/shaky")
    bands = findsharp.bands(burst, 2)
    figure = plots.band_profile(burst, 2)
    axes, coverage_axes = figure.axes
    heights = [bar.get_height() for bar in artists(axes, "extent")]
    np.testing.assert_array_equal(heights, bands.extent_px)
    (score,) = artists(axes, "score")
    assert score.get_ydata()[0] == bands.score_px
    (coverage,) = artists(coverage_axes, "coverage")
    assert coverage.get_ydata().tolist() == [1.0] * len(bands.band)


def test_crops_show_the_frames_crops_and_the_detectors_answer():
    burst = findsharp.load("examples/faces")
    selection = burst.select()
    for index in range(len(burst)):
        figure = plots.crops(burst, index, selection)
        (image,) = [a for a in figure.axes[0].get_images() if a.get_gid() == "crop"]
        np.testing.assert_array_equal(image.get_array(),
                                      findsharp.face_crops(burst, index).images[0])
        answer = (f"open eyes: {selection.open_eyes[index]}" if selection.detector_ready
                  else "no blink detector")
        assert answer in figure._suptitle.get_text()


def test_overview_holds_the_timeline_the_scores_and_a_band_profile():
    burst = findsharp.load("examples/shaky")
    figure = plots.overview(burst)
    labels = [a.get_ylabel() for a in figure.axes]
    assert labels[:3] == ["gyro rate (rad/s)", "rotation (mrad)", "band"]
    assert "motion score (px)" in labels and "extent (px)" in labels
