// SPDX-License-Identifier: Apache-2.0
// Where the tool's image work runs: synth --render, evaluate, preview and
// calibrate need the renderer and OpenCV, which take most of a process's
// start-up to load. The findsharp that users start holds none of it and
// loads no OpenCV; it hands a command line that needs images, unchanged, to
// the image tool (findsharp-images: the whole tool, image work included),
// which runs in its place. The image tool, the tests and a build without
// OpenCV run the work in their own process.
#pragma once

#include <functional>

namespace findsharp::tool {

// The process's command line, kept for a hand-over (RunCommandLine).
void RememberCommandLine(int argc, const char* const* argv);

// `work`'s exit code when this process holds the image work. Otherwise the
// image tool replaces this process with the remembered command line: this
// returns only when it cannot be started (std::runtime_error naming it).
int WithImages(const std::function<int()>& work);

}  // namespace findsharp::tool
