// SPDX-License-Identifier: Apache-2.0
// One rolling-shutter frame rendered from the scene: every row integrates
// the scene over its own exposure window, [rowTime - exposure, rowTime]
// with rowTime = frameTime + readout * row / height, as the camera's path
// and the OIS lens move it; the average is taken over enough instants that
// the image moves at most a fraction of a pixel between two of them.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "CameraPath.h"
#include "SceneSource.h"

namespace findsharp::render {

struct FrameTiming {
  double frameTimeUs = 0.0;  // the first row's readout, the end of its exposure
  double exposureUs = 0.0;
  double readoutUs = 0.0;
};

// Frames of more pixels than this are not rendered (their float images
// alone would take gigabytes).
inline constexpr long long kMaxRenderPixels = 16ll << 20;

struct RenderLimits {
  double maxStepPx = 0.2;  // image motion between two instants of a row's average
  int maxInstants = 4096;  // per row: more means a blur the renderer will not follow
};

// The frame in linear RGB (CV_32FC3, the scene's size). RenderError for a
// timing that is not positive and finite, a path that does not cover the
// exposures, or a blur that needs more than limits.maxInstants instants.
cv::Mat RenderFrame(const Scene& scene, const CameraPath& path, const Pinhole& camera,
                    const FrameTiming& timing, const RenderLimits& limits = {});

// The ground truth of one frame: the blur extent of bands of rows, each the
// diagonal of the box that the image of the scene point at the band's centre
// (x = width / 2) covers during the centre row's exposure, followed on the
// renderer's own path.
struct BlurTruth {
  std::vector<double> bandsPx;
  double meanPx = 0.0;
};

BlurTruth MeasureBlur(const CameraPath& path, const Pinhole& camera, const FrameTiming& timing,
                      int width, int height, int bands);

}  // namespace findsharp::render
