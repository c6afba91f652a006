// SPDX-License-Identifier: Apache-2.0
// synth --render: each frame's RAW data rendered from a sharp scene through
// the renderer (tools/render) on the hand's own motion, and its ground truth.
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "CameraPath.h"
#include "ColourFilter.h"
#include "FrameRenderer.h"
#include "RenderError.h"
#include "SceneSource.h"
#include "burst/InputError.h"
#include "burst/RawPacking.h"
#include "synth/SynthBurst.h"

namespace findsharp::tool {
namespace {

// The hand's true motion and the lens that follows it (the same lens model
// as the OIS log: it takes out oisCompensation of the image motion).
class HandMotion : public render::CameraMotion {
 public:
  // Keeps references only, so the hand and the settings must outlive this object;
  // RenderBurstFrames holds it on its stack beside both.
  HandMotion(const HandShake& hand, const SynthSettings& settings)
      : mHand(hand), mSettings(settings) {}

  render::Vec3 RateAt(double timeUs) const override {
    const Vector3 rate = mHand.SmoothRateAt(timeUs);
    return {rate[0], rate[1], rate[2]};
  }

  // Image shift in pixels, from the angle turned so far and not from the rate. With the defaults
  // share is 0.8 * 1296 = 1036.8 pixels per radian, so an angle of 0.001 moves the image by about
  // 1 pixel. Without OIS samples the lens stays still, so that the pixels agree with a burst that
  // logs no lens movement.
  render::Vec2 LensShiftAt(double timeUs) const override {
    if (mSettings.oisHz <= 0.0) return {0.0, 0.0};
    const Vector3 angle = mHand.AngleAt(static_cast<uint64_t>(std::llround(timeUs)));
    const double share = mSettings.oisCompensation * mSettings.focalPx;
    return {share * angle[0], -share * angle[1]};
  }

 private:
  const HandShake& mHand;
  const SynthSettings& mSettings;
};

// The source's face box where the fitted scene puts it, on whole colour
// cells: even left and top, odd right and bottom, inside the mapped box.
FaceBox PlaceFace(const std::array<int, 4>& box, const render::Scene& scene) {
  // Source pixel to frame pixel: the crop is in source pixels, so it comes off before scaling.
  auto map = [&](int value, double crop) {
    return static_cast<int>(std::floor((value - crop) * scene.scale));
  };
  auto lastOdd = [](int end, int first) {  // end: the first pixel past the box
    // The last odd pixel before end: 10 gives 9, and 15 gives 13 because 14 is even. The max keeps
    // at least one 2 x 2 colour cell when the scaled box shrinks to nothing.
    const int last = (end - 1) % 2 != 0 ? end - 1 : end - 2;
    return std::max(first + 1, last);
  };
  FaceBox face;
  // Rounds up to even: 5 becomes 6, while 6 stays.
  face.rect.left = (map(box[0], scene.cropX) + 1) & ~1;
  face.rect.top = (map(box[1], scene.cropY) + 1) & ~1;
  // The source box includes its right and bottom pixels, so the edge past them is mapped. At scale
  // 0.5 without a crop, a right of 30 maps 31 to 15 and ends at 13.
  face.rect.right = lastOdd(map(box[2] + 1, scene.cropX), face.rect.left);
  face.rect.bottom = lastOdd(map(box[3] + 1, scene.cropY), face.rect.top);
  return face;
}

}  // namespace

void RenderBurstFrames(const SynthSettings& s, const HandShake& hand, uint64_t spanStartUs,
                       uint64_t spanEndUs, Burst* burst) {
  const RenderSettings& r = s.render;
  // Widened before multiplying, since 65535 x 65535 overflows an int.
  if (static_cast<long long>(s.width) * s.height > render::kMaxRenderPixels) {
    throw UsageError("synth: --render: frames of " + std::to_string(s.width) + " x " +
                     std::to_string(s.height) + " pixels are more than the " +
                     std::to_string(render::kMaxRenderPixels) + " pixels rendered");
  }
  try {
    const render::Scene scene = r.source == kChartSource
                                    ? render::ResolutionChart(s.width, s.height)
                                    : render::LoadScene(r.source, s.width, s.height);
    // Scale is frame pixels per source pixel; the slack lets a nearly 1:1 fit pass quietly. The
    // size suggested divides by it: 4000 x 3000 at scale 2.5 gives 1600 x 1200.
    if (scene.scale > 1.01) {
      std::fprintf(stderr,
                   "synth: warning: --render enlarges %s %.1f times to fill %d x %d: the frames "
                   "hold no detail finer than the photograph's own pixels (--size %dx%d or "
                   "smaller renders it at most 1:1)\n",
                   scene.name.c_str(), scene.scale, s.width, s.height,
                   static_cast<int>(s.width / scene.scale) & ~3,
                   static_cast<int>(s.height / scene.scale) & ~1);
    }
    const HandMotion motion(hand, s);
    const render::CameraPath path(motion, static_cast<double>(spanStartUs),
                                  static_cast<double>(spanEndUs));
    const render::Pinhole camera{s.focalPx, 0.5 * s.width, 0.5 * s.height};
    for (size_t i = 0; i < burst->frames.size(); ++i) {
      BurstFrame& frame = burst->frames[i];
      std::fprintf(stderr, "rendering frame %zu of %zu from %s\n", i + 1, burst->frames.size(),
                   scene.name.c_str());
      // The timing comes from the frame's own imageInfo, which must be filled in before this call.
      // RenderFrame and MeasureBlur get the same path, camera and timing, so the truth describes
      // the motion in the pixels.
      const render::FrameTiming timing{static_cast<double>(frame.imageInfo.frameTimeUs),
                                       static_cast<double>(frame.imageInfo.exposureTimeUs),
                                       static_cast<double>(frame.imageInfo.readoutTimeUs)};
      const cv::Mat linear = render::RenderFrame(scene, path, camera, timing);
      render::SensorModel sensor;
      sensor.rawBit = s.rawBit;
      sensor.fullWellElectrons = r.fullWellElectrons;
      sensor.readNoiseCodes = r.readNoiseCodes;
      // Each frame gets its own noise. Neighbouring shake seeds lie 131 apart here, so bursts made
      // with consecutive seeds share no sensor seed up to 131 frames.
      sensor.seed = s.shake.seed * 131u + i;
      const std::vector<uint16_t> codes = render::MosaicCodes(linear, s.bayerPattern, sensor);
      frame.raw = PackRaw(codes, s.width, s.height, s.rawBit);
      frame.rawPath = "frame_" + std::to_string(i) + ".raw";
      // Replaces the frame's face list; the box depends on the scene's fit alone and does not
      // follow the shake.
      if (r.faceBox) frame.faces = {PlaceFace(*r.faceBox, scene)};
      const render::BlurTruth truth =
          render::MeasureBlur(path, camera, timing, s.width, s.height, r.truthBands);
      frame.truth = FrameTruth{truth.bandsPx, truth.meanPx};
    }
  } catch (const render::RenderError& error) {
    // Frames are filled in place, so a failure midway leaves the earlier ones already rendered in
    // the burst.
    throw InputError("synth --render", 0, "", error.what());
  } catch (const std::invalid_argument& error) {
    throw UsageError(std::string("synth: --render: ") + error.what());
  }
}

}  // namespace findsharp::tool
