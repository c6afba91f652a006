# SPDX-License-Identifier: Apache-2.0
"""python3 -m findsharp: pictures and reports of bursts from the command line.

  python3 -m findsharp plot BURST -o FILE [--kind overview|timeline|bands|scores|crops]
                                  [--frame N] [--first-pass]
  python3 -m findsharp select BURST [--first-pass]
  python3 -m findsharp --version

plot writes PNG, SVG or PDF, by FILE's extension. select prints the report of
``findsharp select --json``. Exit status: 0 done (select: a frame was chosen), 1 no
frame chosen, 2 usage or input error, or a file or stdout that could not be written (a
picture is written under a temporary name and renamed when complete: no short file is
left under its name).
"""

import argparse
import json
import os
import stat
import sys
import tempfile

FORMATS = {".png": "png", ".svg": "svg", ".pdf": "pdf"}
KINDS = ("overview", "timeline", "bands", "scores", "crops")


class _Version(argparse.Action):
    """--version: the package's version and the library it runs on, on two lines."""

    def __call__(self, parser, namespace, values, option_string=None):
        import findsharp
        print(f"findsharp {findsharp.__version__} (Python package)\n"
              f"libfindsharpframe loaded from {findsharp.library_path}")
        parser.exit()


def _parser():
    parser = argparse.ArgumentParser(prog="python3 -m findsharp",
                                     description="Pictures and reports of findsharp bursts.")
    parser.add_argument("--version", action=_Version, nargs=0,
                        help="print the package's version and the library it loads")
    commands = parser.add_subparsers(dest="command", required=True)
    plot = commands.add_parser("plot", help="draw a burst into a PNG, SVG or PDF file",
                               description="Draw a burst into a PNG, SVG or PDF file.")
    plot.add_argument("burst", help="the burst's manifest, or its folder")
    plot.add_argument("-o", "--output", required=True,
                      help="the picture to write: .png, .svg or .pdf")
    plot.add_argument("--kind", choices=KINDS, default="overview",
                      help="overview (default): timeline, scores and the chosen frame's bands; "
                      "timeline: gyro, angles, OIS and band exposure windows; bands: one "
                      "frame's band profile; scores: score against shutter lag; crops: one "
                      "frame's face crops")
    plot.add_argument("--frame", type=int, metavar="N",
                      help="frameNo of the frame for bands and crops (default: the chosen "
                      "frame, else the first)")
    plot.add_argument("--first-pass", action="store_true",
                      help="replay a burst with faces through the first pass")
    plot.add_argument("--dpi", type=int, default=120, help="resolution of a PNG (default 120)")
    report = commands.add_parser("select", help="print the report of findsharp select --json",
                                 description="Print the report of findsharp select --json.")
    report.add_argument("burst", help="the burst's manifest, or its folder")
    report.add_argument("--first-pass", action="store_true",
                        help="replay a burst with faces through the first pass")
    return parser


def _plot(arguments):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    import findsharp
    from findsharp import plots

    extension = os.path.splitext(arguments.output)[1].lower()
    if extension not in FORMATS:
        raise SystemExit(f"findsharp: {arguments.output}: expected a .png, .svg or .pdf file")
    burst = findsharp.load(arguments.burst)
    selection = burst.select(first_pass=arguments.first_pass)
    if arguments.frame is not None:
        try:
            index = burst.frame_index(arguments.frame)
        except KeyError as error:
            raise SystemExit(f"findsharp: {arguments.burst}: {error.args[0]}") from None
    else:
        index = selection.chosen_index if selection.chosen_index is not None else 0
    if arguments.kind == "overview":
        figure = plots.overview(burst, selection)
    elif arguments.kind == "timeline":
        figure = plots.timeline(burst, selection)
    elif arguments.kind == "bands":
        figure = plots.band_profile(burst, index)
    elif arguments.kind == "scores":
        figure = plots.scores(burst, selection)
    else:
        if not burst.carries_faces:
            raise SystemExit(f"findsharp: {arguments.burst}: the burst has no faces to crop")
        figure = plots.crops(burst, index, selection)
    _save_whole(arguments.output,
                lambda stream: figure.savefig(stream, format=FORMATS[extension],
                                              dpi=arguments.dpi))
    plt.close(figure)
    return 0


class _OutputError(Exception):
    """A file or stream that could not be written completely."""

    def __init__(self, path, error):
        super().__init__(f"cannot write {path}: {error.strerror or error}")


def _save_whole(path, write):
    """write(stream) into a temporary file beside path, renamed to path once it is
    complete; a path that is not a regular file (/dev/stdout) is written directly."""
    try:
        if os.path.exists(path) and not stat.S_ISREG(os.stat(path).st_mode):
            with open(path, "wb") as stream:
                write(stream)
            return
        folder = os.path.dirname(os.path.abspath(path))
        handle, temporary = tempfile.mkstemp(prefix=f".{os.path.basename(path)}.",
                                             suffix=".tmp", dir=folder)
    except OSError as error:
        raise _OutputError(path, error) from None
    try:
        with os.fdopen(handle, "wb") as stream:
            write(stream)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, path)
    except OSError as error:
        _remove(temporary)
        raise _OutputError(path, error) from None
    except BaseException:
        _remove(temporary)
        raise


def _remove(path):
    try:
        os.unlink(path)
    except OSError:
        pass


def _print_checked(text):
    """text on stdout, flushed; _OutputError when it did not all get there. stdout is then
    pointed at /dev/null, so that the interpreter's own flush at exit finds nothing lost."""
    try:
        sys.stdout.write(text)
        sys.stdout.flush()
    except OSError as error:
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, sys.stdout.fileno())
        os.close(null)
        raise _OutputError("standard output", error) from None


def _select(arguments):
    import findsharp
    selection = findsharp.load(arguments.burst).select(first_pass=arguments.first_pass)
    _print_checked(json.dumps(selection.report, indent=2) + "\n")
    return 0 if selection.chosen_frame is not None else 1


def main(argv=None):
    arguments = _parser().parse_args(argv)
    from findsharp.errors import BurstError
    try:
        if arguments.command == "plot":
            return _plot(arguments)
        return _select(arguments)
    except (BurstError, _OutputError) as error:
        print(f"findsharp: {error}", file=sys.stderr)
        return 2
    except SystemExit as exit_request:
        if isinstance(exit_request.code, str):
            print(exit_request.code, file=sys.stderr)
            return 2
        raise


if __name__ == "__main__":
    sys.exit(main())
