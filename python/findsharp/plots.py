# SPDX-License-Identifier: Apache-2.0
"""Pictures of a burst with matplotlib, for notebooks and ``python3 -m findsharp plot``.

Every function draws into a new figure (or the axes given) and returns the figure.
The artists that carry data have a gid, so that a figure can be checked by its data:
"exposure" (a band's exposure window, a Rectangle spanning the axes' height),
"uncovered" (a band window with cells that no sample pair covers), "chosen" (the
chosen frame), "eligible", "threshold", "sharp-enough".
"""

import numpy as np

from .replay import SHARP_ENOUGH, select

_AXIS_COLOURS = {"x": "tab:red", "y": "tab:green", "z": "tab:blue"}


def _figure(ax, rows=1, **kwargs):
    import matplotlib.pyplot as plt
    if ax is not None:
        return ax.figure, [ax]
    figure, axes = plt.subplots(rows, 1, squeeze=False, **kwargs)
    return figure, list(axes[:, 0])


def _time_origin(burst):
    return min(int(frame.info["frameTimeUs"]) for frame in burst)


def _ms(times_us, origin_us):
    return (np.asarray(times_us, dtype=np.float64) - origin_us) / 1000.0


def scores(burst, selection=None, ax=None):
    """The burst: each frame's score against its shutter lag, with the eligibility
    threshold (lamda x the best score), the 3.0 px limit, the eligible frames and the
    chosen one. Each point is labelled with its frame number and score, and in the
    eye-open pass with its open-eye count (gid "open-eyes"), which the ranking puts
    before the score: it shows why a frame with more open eyes beats a sharper one."""
    from matplotlib.ticker import FuncFormatter, LogLocator, MaxNLocator

    selection = selection or select(burst)
    figure, (axes,) = _figure(ax, figsize=(7, 4))
    lag = selection.shutter_lag_ms
    motion = selection.motion_px
    axes.plot(lag, motion, color="0.6", linewidth=1, zorder=1)
    ineligible = ~selection.eligible
    axes.scatter(lag[ineligible], motion[ineligible], marker="o", facecolors="none",
                 edgecolors="tab:gray", label="not eligible", gid="not-eligible", zorder=2)
    axes.scatter(lag[selection.eligible], motion[selection.eligible], marker="o",
                 color="tab:green", label="eligible", gid="eligible", zorder=3)
    chosen = selection.chosen_index
    if chosen is not None:
        axes.scatter([lag[chosen]], [motion[chosen]], marker="*", s=250, color="tab:orange",
                     edgecolors="black", label=f"chosen: frame {selection.chosen_frame}",
                     gid="chosen", zorder=4)
    eye_open = bool((selection.open_eyes >= 0).any())
    for i, frame_no in enumerate(selection.frame_no):
        if not np.isfinite(motion[i]):
            continue
        text = f"{frame_no}: {motion[i]:.3g} px"
        if eye_open:
            eyes = int(selection.open_eyes[i])
            text += f", {eyes} open" if eyes >= 0 else ", eyes -"
        axes.annotate(text, (lag[i], motion[i]), textcoords="offset points", xytext=(5, 5),
                      fontsize=8, gid="open-eyes" if eye_open else "frame-label")
    right = axes.get_yaxis_transform()
    if selection.threshold is not None:
        axes.axhline(selection.threshold, color="tab:green", linestyle="--",
                     label=f"threshold {selection.threshold:.3g} px (lamda {selection.lamda:g})",
                     gid="threshold")
        axes.text(1.0, selection.threshold, f"threshold {selection.threshold:.3g} px ",
                  transform=right, ha="right", va="bottom", fontsize=7, color="tab:green")
    axes.axhline(SHARP_ENOUGH, color="tab:purple", linestyle=":",
                 label=f"{SHARP_ENOUGH:g} px: always eligible", gid="sharp-enough")
    axes.text(1.0, SHARP_ENOUGH, f"{SHARP_ENOUGH:g} px limit ", transform=right, ha="right",
              va="top", fontsize=7, color="tab:purple")
    axes.set_xlabel("shutter lag (ms)")
    axes.set_ylabel("motion score (px)")
    # Scores span decades: a log scale labelled at 1, 2 and 5 of every decade so that
    # values can be read off it, linear near 0 when a frame scored 0.
    positive = motion[np.isfinite(motion) & (motion > 0)]
    plain = FuncFormatter(lambda value, _: f"{value:g}")
    if len(positive) == np.isfinite(motion).sum():
        axes.set_yscale("log")
        axes.yaxis.set_major_locator(LogLocator(base=10, subs=(1.0, 2.0, 5.0)))
        axes.yaxis.set_major_formatter(plain)
        axes.yaxis.set_minor_formatter(FuncFormatter(lambda value, _: ""))
    elif len(positive):
        axes.set_yscale("symlog", linthresh=float(positive.min()))
        axes.yaxis.set_major_formatter(plain)
    axes.xaxis.set_major_locator(MaxNLocator(integer=True))
    axes.margins(x=0.12)  # room for the labels of the first and last frame
    title = f"{len(lag)} frames, {selection.pass_name} pass"
    if eye_open:
        title += ": more open eyes rank first, then the lag, then the score"
    axes.set_title(title, fontsize=9 if eye_open else None)
    axes.legend(fontsize=8)
    return figure


_FRAME_COLOURS = ("tab:blue", "tab:cyan")
_CHOSEN_COLOUR = "tab:orange"
_UNCOVERED_COLOUR = "tab:red"


def _frame_colour(index, chosen):
    return _CHOSEN_COLOUR if index == chosen else _FRAME_COLOURS[index % 2]


def _has_ois(burst):
    return any(frame.ois is not None and len(frame.ois) for frame in burst)


def timeline_rows(burst):
    """How many axes ``timeline`` draws into: gyro rates, rotation, OIS (when the burst has
    OIS samples) and the band exposure windows."""
    return 4 if _has_ois(burst) else 3


def timeline(burst, selection=None, axes=None):
    """The burst against time (ms from the first frame's frameTimeUs): gyro rates (rad/s),
    the rotation integrated by the library since each frame's first gyro sample (mrad),
    the OIS shifts as the library scaled them (px, when the burst has OIS samples), and
    each frame's band exposure windows, one row per band (band 0 at the top). Every frame's
    windows are also shaded behind the signals. The chosen frame is orange; bands with
    cells that no pair of gyro samples covers are red."""
    from matplotlib.patches import Rectangle

    from ._bands import bands as frame_bands
    from .replay import score

    selection = selection or select(burst)
    has_ois = _has_ois(burst)
    rows = timeline_rows(burst)
    if axes is None:
        figure, axes = _figure(None, rows, figsize=(11, 2.4 * rows + 0.6), sharex=True)
    else:
        figure = axes[0].figure
    origin = _time_origin(burst)
    chosen = selection.chosen_index
    rate_axes, rotation_axes = axes[0], axes[1]
    ois_axes = axes[2] if has_ois else None
    band_axes = axes[rows - 1]
    signal_axes = axes[:rows - 1]
    most_bands = 1

    for index, frame in enumerate(burst):
        scored = score(burst, index)
        first = index == 0
        colour = _frame_colour(index, chosen)
        for axis in "xyz":
            line_colour = _AXIS_COLOURS[axis]
            rate_axes.plot(_ms(frame.gyro["timestampUs"], origin), frame.gyro[axis],
                           color=line_colour, linewidth=0.8, label=f"gyro {axis}" if first else None,
                           gid="gyro")
            angles = scored.gyro_angles
            if len(angles):
                rotation = (angles[axis].astype(np.float64) - float(angles[axis][0])) * 1000.0
                rotation_axes.plot(_ms(angles["timestampUs"], origin), rotation,
                                   color=line_colour, linewidth=0.8,
                                   label=f"rotation {axis}" if first else None, gid="rotation")
        if ois_axes is not None and frame.ois is not None and len(frame.ois):
            for axis in "xy":
                ois_axes.plot(_ms(scored.ois_shifts["timestampUs"], origin),
                              scored.ois_shifts[axis], color=_AXIS_COLOURS[axis], linewidth=0.8,
                              label=f"OIS {axis}" if first else None, gid="ois")

        diagnostics = frame_bands(burst, index)
        if not len(diagnostics.band):
            continue
        most_bands = max(most_bands, len(diagnostics.band))
        windows = diagnostics.gyro_window_us
        start, end = int(windows[:, 0].min()), int(windows[:, 1].max())
        for row_axes in signal_axes:
            span = Rectangle((_ms(start, origin), 0.0), (end - start) / 1000.0, 1.0,
                             transform=row_axes.get_xaxis_transform(), linewidth=0,
                             facecolor=colour, alpha=0.12, gid="frame-window", zorder=0)
            span.frame_index = index
            row_axes.add_patch(span)
        for band, (band_start, band_end) in zip(diagnostics.band, windows):
            uncovered = diagnostics.gyro_uncovered[band] > 0
            bar = Rectangle((_ms(band_start, origin), band - 0.4), (band_end - band_start) / 1000.0,
                            0.8, linewidth=0, alpha=0.8 if uncovered else 0.5,
                            facecolor=_UNCOVERED_COLOUR if uncovered else colour,
                            gid="uncovered" if uncovered else "exposure")
            bar.frame_index = index
            bar.band = int(band)
            band_axes.add_patch(bar)
            if uncovered:
                for row_axes in signal_axes:
                    mark = Rectangle((_ms(band_start, origin), 0.0),
                                     (band_end - band_start) / 1000.0, 1.0,
                                     transform=row_axes.get_xaxis_transform(), linewidth=0,
                                     facecolor=_UNCOVERED_COLOUR, alpha=0.04,
                                     gid="uncovered-span", zorder=0)
                    mark.frame_index = index
                    row_axes.add_patch(mark)
        label = f"frame {frame.frame_no}" + (" (chosen)" if index == chosen else "")
        band_axes.annotate(label, (_ms(start, origin), -0.6), fontsize=7, color=colour,
                           annotation_clip=False)

    rate_axes.set_ylabel("gyro rate (rad/s)")
    rotation_axes.set_ylabel("rotation (mrad)")
    if ois_axes is not None:
        ois_axes.set_ylabel("OIS shift (px)")
    band_axes.set_ylabel("band")
    band_axes.set_ylim(most_bands - 0.5, -1.5)
    band_axes.set_xlabel("time from the first frame (ms)")
    band_axes.autoscale_view(scaley=False)
    for row_axes in signal_axes:
        row_axes.legend(fontsize=7, loc="upper right")
    rate_axes.set_title(f"{burst.manifest_path or 'burst'}: each band's exposure window "
                        f"(chosen frame orange, bands with uncovered cells red)", fontsize=10)
    return figure


def band_profile(burst, index, ax=None):
    """One frame's bands: the extent of each band's track (px), the frame's score (their
    mean) and each band's coverage (covered gyro cells of all its cells)."""
    from ._bands import bands as frame_bands

    diagnostics = frame_bands(burst, index)
    figure, (axes,) = _figure(ax, figsize=(7, 4))
    axes.bar(diagnostics.band, diagnostics.extent_px, color="tab:blue", label="band extent",
             gid="extent")
    axes.axhline(diagnostics.score_px, color="tab:orange", linestyle="--",
                 label=f"score {diagnostics.score_px:.4g} px", gid="score")
    from matplotlib.ticker import MaxNLocator, PercentFormatter

    axes.set_xlabel("band")
    axes.set_ylabel("extent (px)")
    axes.xaxis.set_major_locator(MaxNLocator(integer=True))
    coverage_axes = axes.twinx()
    cells = diagnostics.gyro_covered + diagnostics.gyro_uncovered
    coverage = np.divide(diagnostics.gyro_covered, cells, out=np.zeros(len(cells)),
                         where=cells > 0)
    coverage_axes.plot(diagnostics.band, coverage, color="tab:green", marker=".",
                       label="gyro coverage", gid="coverage")
    coverage_axes.set_ylim(0, 1.05)
    coverage_axes.yaxis.set_major_formatter(PercentFormatter(1.0))
    coverage_axes.set_ylabel("gyro cells covered")
    frame = burst[index]
    axes.set_title(f"frame {frame.frame_no}: {len(diagnostics.band)} bands of "
                   f"{diagnostics.cols + 1} cells")
    handles = axes.get_legend_handles_labels()
    more = coverage_axes.get_legend_handles_labels()
    axes.legend(handles[0] + more[0], handles[1] + more[1], fontsize=8)
    return figure


def crops(burst, index, selection=None, ax=None):
    """The grey 224 x 224 crops that the library hands the blink detector for one frame,
    titled with the face box and the detector's answer for the frame."""
    from .crops import face_crops

    frame_crops = face_crops(burst, index)
    selection = selection or select(burst)
    count = max(1, len(frame_crops.images))
    import matplotlib.pyplot as plt
    figure, axes = plt.subplots(1, count, squeeze=False, figsize=(3 * count, 3.4))
    axes = list(axes[0])
    if selection.detector_ready:
        answer = f"open eyes: {selection.open_eyes[index]}"
    else:
        answer = "no blink detector: counted 0 open eyes"
    for k, image in enumerate(frame_crops.images):
        axes[k].imshow(image, cmap="gray", vmin=0, vmax=255, gid="crop")
        box = frame_crops.boxes[k]
        axes[k].set_title(f"face {k}: {box[0]},{box[1]}-{box[2]},{box[3]}", fontsize=8)
        axes[k].set_xticks([])
        axes[k].set_yticks([])
    if not frame_crops.images.shape[0]:
        axes[0].text(0.5, 0.5, "no face passed the screening", ha="center", va="center")
        axes[0].set_axis_off()
    figure.suptitle(f"frame {burst[index].frame_no}: {answer}")
    return figure


def overview(burst, selection=None):
    """The timeline, the burst's scores and the chosen (or first) frame's band profile in
    one figure: what ``python3 -m findsharp plot`` draws."""
    import matplotlib.pyplot as plt

    selection = selection or select(burst)
    rows = timeline_rows(burst)
    figure = plt.figure(figsize=(12, 2.4 * rows + 4.5), layout="constrained")
    grid = figure.add_gridspec(rows + 1, 2, height_ratios=[1] * rows + [1.5])
    first = figure.add_subplot(grid[0, :])
    timeline_axes = [first] + [figure.add_subplot(grid[r, :], sharex=first)
                               for r in range(1, rows)]
    timeline(burst, selection, axes=timeline_axes)
    scores(burst, selection, ax=figure.add_subplot(grid[rows, 0]))
    index = selection.chosen_index if selection.chosen_index is not None else 0
    band_profile(burst, index, ax=figure.add_subplot(grid[rows, 1]))
    return figure
