# SPDX-License-Identifier: Apache-2.0
"""The project has one version, set by project(findsharpframe VERSION ...) in
CMakeLists.txt: every place that prints or writes a version shows it."""

import os
import re
import subprocess
import sys

import findsharp
import pytest

from conftest import BUILD_DIR, SOURCE_DIR, TOOL, run_tool


def project_version():
    match = re.search(r"^project\(findsharpframe VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )]",
                      (SOURCE_DIR / "CMakeLists.txt").read_text(), re.MULTILINE)
    assert match, "CMakeLists.txt sets no project version"
    return match.group(1)


VERSION = project_version()


def test_the_tool_prints_it_for_itself_and_the_library():
    shown = subprocess.run([str(TOOL), "--version"], capture_output=True, text=True, check=True)
    tool, library = shown.stdout.splitlines()
    assert tool == f"findsharp {VERSION}"
    # Built with, and the version of the file it loaded.
    assert re.fullmatch(rf"libfindsharpframe {re.escape(VERSION)} \(built with; loaded from \S+, "
                        rf"version {re.escape(VERSION)}\)", library), library
    assert run_tool("select", "examples/shaky")["toolVersion"] == VERSION


def test_the_python_package_prints_it():
    assert findsharp.__version__ == VERSION
    shown = subprocess.run([sys.executable, "-m", "findsharp", "--version"], capture_output=True,
                           text=True, check=True)
    assert shown.stdout.splitlines()[0] == f"findsharp {VERSION} (Python package)"


@pytest.mark.parametrize("relative, pattern", [
    # The shared libraries' files (the soname takes the major number).
    (f"libfindsharpframe.so.{VERSION}", None),
    (f"platform/libfindsharp_hostprops.so.{VERSION}", None),
    # What consumers of the installed library are given.
    ("packaging/findsharpframe.pc", r"^Version: (.*)$"),
    ("packaging/findsharpframeConfigVersion.cmake", r'^set\(PACKAGE_VERSION "(.*)"\)$'),
    # The Debian packages' version and their changelog's first entry.
    ("CPackConfig.cmake", r'^set\(CPACK_PACKAGE_VERSION "(.*)"\)$'),
    ("packaging/debian/changelog.Debian", r"^findsharpframe \((.*)-1\) "),
])
def test_the_build_writes_it(relative, pattern):
    path = BUILD_DIR / relative
    assert path.exists(), path
    if pattern is None:
        soname = subprocess.run(["readelf", "-d", str(path)], capture_output=True, text=True,
                                check=True).stdout
        assert f"[{path.name.split('.so.')[0]}.so.{VERSION.split('.')[0]}]" in soname
        return
    found = re.findall(pattern, path.read_text(), re.MULTILINE)
    assert found == [VERSION], (path, found)


def test_pip_takes_it_from_cmakelists():
    shown = subprocess.run([sys.executable, "setup.py", "--version"], cwd=SOURCE_DIR,
                           capture_output=True, text=True, check=False,
                           env={**os.environ, "FINDSHARP_SETUP_BUILD_DIR": str(BUILD_DIR / "pip")})
    assert shown.returncode == 0, shown.stderr
    assert shown.stdout.strip().splitlines()[-1] == VERSION


def test_the_documents_name_no_other_version():
    # Package file names and versions the README and docs/ spell out.
    named = []
    for document in [SOURCE_DIR / "README.md", *sorted((SOURCE_DIR / "docs").rglob("*.md")),
                     *sorted((SOURCE_DIR / "docs" / "man").glob("*.scd"))]:
        text = document.read_text()
        named += [(document.name, version) for version in
                  re.findall(r"\b(?:lib)?findsharp[a-z0-9-]*_([0-9]+\.[0-9]+\.[0-9]+)", text)]
        named += [(document.name, version) for version in
                  re.findall(r"\b(?:findsharp|libfindsharpframe) ([0-9]+\.[0-9]+\.[0-9]+)\b", text)]
    assert all(version == VERSION for _, version in named), named
