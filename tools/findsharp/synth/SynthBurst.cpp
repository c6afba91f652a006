// SPDX-License-Identifier: Apache-2.0
#include "synth/SynthBurst.h"

#include <algorithm>
#include <cmath>

#include "burst/InputError.h"
#include "burst/RawPacking.h"
#include "burst/SampleCsv.h"

namespace findsharp::tool {
namespace {

// Samples reach this far beyond the exposure, so that any time offset of a
// tuning entry within it still finds samples.

void Require(bool condition, const std::string& message) {
  // The first failed condition throws, so later checks and the synthesis can rely on the earlier
  // ones.
  if (!condition) throw UsageError("synth: " + message);
}

// Runs before any other work because the synthesis subtracts unsigned times, divides by rates and
// gains, and sizes buffers from these values without testing them again.
void CheckSettings(const SynthSettings& s) {
  Require(s.frames >= 1 && s.frames <= kMaxBurstFrames, "--frames must be 1 to 10");
  Require(s.frameIntervalUs > 0, "--frame-interval-us must be positive");
  // Up to 2^52, a time in whole microseconds is exact in a double, and 1000 times it still fits 64
  // bits when the frame's time is turned into nanoseconds.
  Require(s.firstFrameUs >= 1000000 && s.firstFrameUs <= (uint64_t{1} << 52),
          "--first-frame-us must be 1000000 to 2^52");
  Require(s.requestOffsetUs >= -60000000 && s.requestOffsetUs <= 60000000,
          "--request-offset-us must be within a minute of the first frame");
  Require(s.exposureUs > 0, "--exposure-us must be positive");
  Require(s.readoutUs >= 0.0f, "--readout-us must not be negative");
  Require(s.width >= 1 && s.width <= 65535 && s.height >= 1 && s.height <= 65535,
          "--size must be 1 to 65535 in each direction");
  Require(s.gyroHz >= 1.0 && s.gyroHz <= 100000.0, "--gyro-hz must be 1 to 100000");
  Require(s.oisHz == 0.0 || (s.oisHz >= 1.0 && s.oisHz <= 100000.0),
          "--ois-hz must be 0 (no OIS) or 1 to 100000");
  Require(s.sampleMarginUs >= 1000 && s.sampleMarginUs <= 100000,
          "--sample-margin-us must be 1000 to 100000");
  // An offset moves the time at which the motion is read. Kept below one margin, it cannot leave
  // the hand's span, which reaches two margins beyond the exposures while the logs reach only one.
  const double margin = static_cast<double>(s.sampleMarginUs);
  Require(std::fabs(s.gyroOffsetUs) < margin && std::fabs(s.oisOffsetUs) < margin,
          "time offsets must be below the sample margin (--sample-margin-us, " +
              std::to_string(s.sampleMarginUs / 1000) + " ms)");
  // The logs start that far before the first frame's exposure.
  Require(static_cast<double>(s.firstFrameUs) > s.exposureUs + 2.0 * margin,
          "--first-frame-us must exceed the exposure and twice the sample margin");
  // The lens shift in pixels is divided by these gains.
  Require(s.oisGainX != 0.0 && s.oisGainY != 0.0, "OIS gains must not be 0");
  Require(s.faces >= 0 && s.faces <= kMaxFaces, "--faces must be 0 to 5");
  Require(s.shake.tremorHz > 0.0, "--tremor-hz must be positive");
  Require(s.shake.pressWidthUs > 0.0, "--press-width-ms must be positive");
  // Every frame's logs must fit what a burst file may hold.
  const double windowUs = s.exposureUs + static_cast<double>(s.readoutUs) + 2.0 * margin;
  // The faster stream decides: a window of 50 ms at 1000 Hz spans 50 periods. The comparison is
  // strict because such a window, with both ends included, can hold 51 samples.
  Require(windowUs * std::max(s.gyroHz, s.oisHz) * 1e-6 < kMaxSamplesPerStream,
          "more than " + std::to_string(kMaxSamplesPerStream) +
              " samples per frame; lower the sample rates or the exposure");
  // The pixel rules below matter only when RAW frames are made, so a burst of logs alone may have
  // an odd width.
  const bool rendered = !s.render.source.empty();
  if (s.faces > 0 || rendered) {
    Require(s.rawBit == 10 || s.rawBit == 12, "--raw-bit must be 10 or 12");
    Require(s.bayerPattern >= 0 && s.bayerPattern <= 8 && s.bayerPattern != 4,
            "--bayer must be 0 to 3 or 5 to 8");
    Require(s.width % 4 == 0, "RAW frames need a width that is a multiple of 4");
    Require(s.faces == 0 || (s.width >= kMinFaceSide && s.height >= kMinFaceSide),
            "faces of 224 x 224 pixels must fit in the frame");
    // The product is taken in 64 bits, since 65535 x 65535 would overflow an int. The limit is
    // 67108864 pixels.
    Require(static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height) <= (64u << 20),
            "RAW frames of more than 64 megapixels are not synthesised");
  }
  if (rendered) {
    Require(s.render.truthBands >= 1 && s.render.truthBands <= 4096,
            "--truth-bands must be 1 to 4096");
    Require(s.render.fullWellElectrons >= 0.0 && s.render.readNoiseCodes >= 0.0,
            "noise settings must not be negative");
    Require(s.faces == 0 || !s.render.faceBox, "give --faces or --render-face, not both");
  }
}

// Samples on the log's own grid (multiples of its period), so that frames
// whose windows overlap share sample times.
std::vector<uint64_t> SampleTimes(double hz, uint64_t fromUs, uint64_t toUs) {
  std::vector<uint64_t> times;
  const double periodUs = 1e6 / hz;
  // Each time is computed from k rather than by adding periods, so rounding errors do not build
  // up. At 400 Hz the period is 2500 us, and a window from 1001000 us starts at k = 401, stamped
  // 1002500.
  for (auto k = static_cast<uint64_t>(std::ceil(static_cast<double>(fromUs) / periodUs));; ++k) {
    const auto time = static_cast<uint64_t>(std::llround(static_cast<double>(k) * periodUs));
    if (time > toUs) break;
    // Guards against the division above rounding down and yielding a k just before the window.
    if (time >= fromUs) times.push_back(time);
  }
  return times;
}

uint64_t Shifted(uint64_t timeUs, double offsetUs) {
  // The offset is signed and may have a fraction, so the subtraction is done in double; the result
  // is cut to whole microseconds. A stamp of 1002500 with offset -300 gives 1002800.
  return static_cast<uint64_t>(static_cast<double>(timeUs) - offsetUs);
}

// Takes five keys per face, in a fixed order, so the same key places the same faces. Boxes are
// drawn independently and may overlap.
std::vector<FaceBox> PlaceFaces(const SynthSettings& s, uint64_t key) {
  std::vector<FaceBox> faces;
  const int largest = std::min(s.width, s.height) & ~1;
  for (int i = 0; i < s.faces; ++i) {
    const int extra = largest - kMinFaceSide;
    // Draws an even extra size: with sides from 224 to 480, extra is 256 and there are 129
    // choices. As UniformOf stays below 1, the side never exceeds the largest.
    const int side = kMinFaceSide + (static_cast<int>(UniformOf(key++) * (extra / 2 + 1)) * 2);
    FaceBox face;
    // Even corners and even sides keep the whole box through the library's
    // alignment to the 2 x 2 colour cell.
    face.rect.left = static_cast<int>(UniformOf(key++) * ((s.width - side) / 2 + 1)) * 2;
    face.rect.top = static_cast<int>(UniformOf(key++) * ((s.height - side) / 2 + 1)) * 2;
    // The right and bottom edges are inclusive, hence the - 1: a side of 224 at left 10 ends at
    // 233.
    face.rect.right = face.rect.left + side - 1;
    face.rect.bottom = face.rect.top + side - 1;
    face.angle.faceRoll = 0;
    face.angle.facePitch = static_cast<float>(30.0 * UniformOf(key++) - 15.0);
    face.angle.faceYaw = static_cast<float>(30.0 * UniformOf(key++) - 15.0);
    faces.push_back(face);
  }
  return faces;
}

// A plain scene: a soft gradient with a brighter oval where each face is.
std::vector<uint16_t> RenderScene(const SynthSettings& s, const std::vector<FaceBox>& faces,
                                  uint64_t key) {
  // The largest code, 1023 for 10 bits or 4095 for 12.
  const double maxCode = std::ldexp(1.0, s.rawBit) - 1.0;
  std::vector<uint16_t> pixels(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      double level = 0.06 + 0.25 * x / s.width + 0.15 * y / s.height;
      for (const FaceBox& face : faces) {
        const double cx = 0.5 * (face.rect.left + face.rect.right);
        const double cy = 0.5 * (face.rect.top + face.rect.bottom);
        const double rx = 0.5 * (face.rect.right - face.rect.left + 1);
        const double ry = 0.5 * (face.rect.bottom - face.rect.top + 1);
        // Normalised squared distance: 0 at the centre of the box and 1 where the inscribed
        // ellipse touches its edges. The oval stops at 0.8, where its added level has fallen from
        // 0.3 to 0.06, which leaves a visible rim.
        const double d = ((x - cx) * (x - cx)) / (rx * rx) + ((y - cy) * (y - cy)) / (ry * ry);
        if (d < 0.8) level += 0.3 * (1.0 - d);
      }
      const size_t index = static_cast<size_t>(y) * static_cast<size_t>(s.width) + x;
      // Grain of at most 0.005 either way, keyed by pixel, so that a frame can be reproduced
      // exactly.
      level += 0.01 * (UniformOf(key + index) - 0.5);
      pixels[index] = static_cast<uint16_t>(std::clamp(level, 0.0, 1.0) * maxCode);
    }
  }
  return pixels;
}

}  // namespace

// One hand motion and one set of faces serve all frames, so that overlapping logs agree and the
// faces keep their places. The loop fills the image info, logs and any plain scene; frames
// rendered from a source get their pixels afterwards, in one call for the whole burst.
Burst SynthesizeBurst(const SynthSettings& s) {
  CheckSettings(s);
  Burst burst;
  burst.description = s.description;
  burst.tuningPath = s.tuningPath;
  const bool rendered = !s.render.source.empty();
  if (s.faces > 0 || rendered) burst.rawFormat = RawFormat{s.rawBit, s.bayerPattern};

  const uint64_t lastFrameUs = s.firstFrameUs + static_cast<uint64_t>(s.frames - 1) *
                                                    static_cast<uint64_t>(s.frameIntervalUs);
  // One margin covers the log window and the other the time offset. For a first frame at 1000000
  // us, an exposure of 20000 and a margin of 5000 the span starts at 970000; CheckSettings has
  // ensured that this cannot wrap below 0.
  const uint64_t spanStart =
      s.firstFrameUs - static_cast<uint64_t>(s.exposureUs) - 2 * s.sampleMarginUs;
  const uint64_t spanEnd = lastFrameUs + static_cast<uint64_t>(s.readoutUs) +
                           static_cast<uint64_t>(s.exposureUs) + 2 * s.sampleMarginUs;
  HandShakeSettings shake = s.shake;
  const int64_t requestUs = static_cast<int64_t>(s.firstFrameUs) + s.requestOffsetUs;
  // Replaces any press time in the settings: the swell is tied to the capture request.
  shake.pressTimeUs = static_cast<double>(requestUs);
  const HandShake hand(shake, spanStart, spanEnd);
  const std::vector<FaceBox> faces = PlaceFaces(s, s.shake.seed * 7919u + 17u);

  for (int i = 0; i < s.frames; ++i) {
    BurstFrame frame;
    ImageInfo& info = frame.imageInfo;
    const uint64_t frameUs = s.firstFrameUs + static_cast<uint64_t>(i) * s.frameIntervalUs;
    info.frameNo = s.firstFrameNo + i;
    info.frameTimeUs = static_cast<int64_t>(frameUs);
    info.exposureTimeUs = s.exposureUs;
    info.readoutTimeUs = s.readoutUs;
    info.imageW = s.width;
    info.imageH = s.height;
    info.cameraID = s.camera.cameraID;
    info.deviceType = s.camera.deviceType;
    info.frontFlag = s.camera.frontFlag;
    info.mSensorTimesTamp = frameUs * 1000u;
    info.mApkCaptureTime = static_cast<uint64_t>(requestUs) * 1000u;
    frame.deviceName = s.camera.deviceName;

    // The window goes back by the exposure and forward by the readout, plus a margin at each end.
    // A frame at 1000000 us with exposure 20000, readout 15000 and margin 5000 gets samples from
    // 975000 to 1020000.
    const uint64_t fromUs = frameUs - static_cast<uint64_t>(s.exposureUs) - s.sampleMarginUs;
    const uint64_t toUs = frameUs + static_cast<uint64_t>(s.readoutUs) + s.sampleMarginUs;
    // A log's sample stamped t holds what happened at t - offset: the
    // library looks samples up at true time + offset.
    for (uint64_t stamp : SampleTimes(s.gyroHz, fromUs, toUs)) {
      // The noise depends on the shifted time alone, so a stamp that two frames share carries the
      // same rate in both.
      const Vector3 rate = hand.RateAt(Shifted(stamp, s.gyroOffsetUs));
      frame.gyro.push_back({stamp, static_cast<float>(rate[0]), static_cast<float>(rate[1]),
                            static_cast<float>(rate[2])});
    }
    if (s.oisHz > 0.0) {
      frame.hasOis = true;
      for (uint64_t stamp : SampleTimes(s.oisHz, fromUs, toUs)) {
        // The image moves by -f * angle X horizontally and +f * angle Y
        // vertically; the lens shifts the principal point against that.
        const Vector3 angle = hand.AngleAt(Shifted(stamp, s.oisOffsetUs));
        // For small angles, focal length times angle is the movement in pixels, and the
        // compensation is the share of it that the lens cancels. With 0.8, 3000 px and 0.001 rad
        // the shift is 2.4 px; a gain of 0.5 makes that 4.8 in the log, added to the rest
        // position.
        const double shiftX = s.oisCompensation * s.focalPx * angle[0];
        const double shiftY = -s.oisCompensation * s.focalPx * angle[1];
        frame.ois.push_back({stamp, static_cast<float>(s.oisRestPosition + shiftX / s.oisGainX),
                             static_cast<float>(s.oisRestPosition + shiftY / s.oisGainY), 0.0f});
      }
    }
    if (s.faces > 0 && !rendered) {
      frame.faces = faces;
      // The frame number enters the key, so the grain differs between frames while the gradient
      // and the ovals stay the same.
      const std::vector<uint16_t> pixels = RenderScene(s, faces, s.shake.seed * 31u + i);
      frame.raw = PackRaw(pixels, s.width, s.height, s.rawBit);
      frame.rawPath = "frame_" + std::to_string(i) + ".raw";
    }
    if (rendered) frame.faces = faces;
    burst.frames.push_back(std::move(frame));
  }
  // Must follow the loop, as it receives the burst with all its frames in place, along with the
  // same motion that the logs were sampled from.
  if (rendered) RenderBurstFrames(s, hand, spanStart, spanEnd, &burst);
  return burst;
}

}  // namespace findsharp::tool
