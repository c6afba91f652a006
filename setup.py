# SPDX-License-Identifier: Apache-2.0
"""Builds the Python package findsharp for pip (pyproject.toml): the extension
_findsharp, libfindsharpframe.so beside it and the package's modules, from the
project's CMake build, for the interpreter that runs pip.

The build is configured under pip's build folder, for installing under /usr
(the run-time paths compiled into the library: the blink detector of the
findsharpframe-blinkdetector package, the dump folder /var/cache/findsharpframe/),
without the tests, benchmarks and OpenCV. FINDSHARP_CMAKE_ARGS adds
arguments to the configure step; FINDSHARP_CMAKE_BUILD_DIR names an existing
build tree (configured with FINDSHARP_BUILD_PYTHON=ON for this interpreter's
Python version) to build and install from instead. setuptools' own folders
(wheel staging, metadata) are under build/pip of the source tree, or
FINDSHARP_SETUP_BUILD_DIR.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"^project\(findsharpframe VERSION ([0-9.]+)", text, re.MULTILINE).group(1)


def copy_package(staged, package):
    """Copies the staged package into the wheel's folder. Wheels hold no
    symbolic links: a library's soname link becomes the file, its versioned
    file is left out."""
    for source in staged.rglob("*"):
        target = package / source.relative_to(staged)
        if source.is_dir() and not source.is_symlink():
            target.mkdir(parents=True, exist_ok=True)
            continue
        linked = [link for link in source.parent.iterdir()
                  if link.is_symlink() and link.resolve() == source.resolve()]
        if not source.is_symlink() and linked:
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, target)
        shutil.copymode(source, target)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        temp = Path(self.build_temp).resolve()
        given = os.environ.get("FINDSHARP_CMAKE_BUILD_DIR")
        build = Path(given).resolve() if given else temp / "cmake"
        if not given:
            configure = [
                "cmake", "-S", str(ROOT), "-B", str(build),
                "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_INSTALL_PREFIX=/usr",
                "-DFINDSHARP_BUILD_TESTS=OFF", "-DFINDSHARP_BUILD_BENCHMARKS=OFF",
                "-DFINDSHARP_BUILD_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}",
                "-DCMAKE_DISABLE_FIND_PACKAGE_OpenCV=ON",
            ]
            if shutil.which("ninja"):
                configure += ["-G", "Ninja"]
            configure += shlex.split(os.environ.get("FINDSHARP_CMAKE_ARGS", ""))
            subprocess.run(configure, check=True)
        command = ["cmake", "--build", str(build), "--target", "findsharp_python"]
        if self.parallel:
            command += ["--parallel", str(self.parallel)]
        subprocess.run(command, check=True)
        stage = temp / "stage"
        shutil.rmtree(stage, ignore_errors=True)
        for component in ("python", "python_bundle"):
            subprocess.run(["cmake", "--install", str(build), "--component", component,
                            "--prefix", str(stage)], check=True)
        cache = (build / "CMakeCache.txt").read_text(encoding="utf-8")
        install_dir = re.search(r"^FINDSHARP_PYTHON_INSTALL_DIR:\w+=(.*)$", cache, re.MULTILINE).group(1)
        copy_package(stage / install_dir / "findsharp", Path(self.build_lib).resolve() / "findsharp")


BUILD_BASE = Path(os.environ.get("FINDSHARP_SETUP_BUILD_DIR", ROOT / "build" / "pip")).resolve()
BUILD_BASE.mkdir(parents=True, exist_ok=True)

setup(
    version=project_version(),
    options={"build": {"build_base": str(BUILD_BASE)}, "egg_info": {"egg_base": str(BUILD_BASE)}},
    ext_modules=[Extension("findsharp._findsharp", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
