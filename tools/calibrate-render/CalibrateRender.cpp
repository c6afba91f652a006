// SPDX-License-Identifier: Apache-2.0
// calibrate-render: bursts for checking findsharp calibrate, rendered
// without the project's renderer (tools/render) so that the two cannot share
// a fault. A pinhole camera turns by a motion model's angular rate (about the
// camera's x right, y down and z forward axes, integrated as rotation
// matrices in 10 us steps); each row of a rolling-shutter frame is the mean
// of the photograph seen over the row's own exposure (enough instants that
// the image moves under half a pixel between them), then mosaicked (RGGB),
// given shot and read noise and packed into 10-bit RAW. The gyro logs hold
// the rate plus white noise in the gyroscope's axes as the library takes them
// (X along the image's vertical axis, Y along its horizontal one, Z against
// the optical axis: the camera's y, x and -z), stamped `--gyro-offset-us`
// late, each frame's log reaching 50 ms around its exposures. Writes one burst folder in the
// format of docs/burst-format.md.
//
// calibrate-render OUT --photo FILE --motion MODEL --seed N [--gyro-offset-us O]
//   [--gyro-hz 500] [--exposure-us 16000] [--size 640x480] [--focal-px 500]
//   [--readout-us 16000] [--frames 6] [--interval-us 36000] [--tuning ../tuning.xml]
//   [--fault none|size|exposure|black|saturated|subject]
// Motion models: swell9, swell6, swell4 (a shutter press's swell of
// sinusoids near 9, 6 or 4.5 Hz), jolt (a damped 3-8 Hz oscillation after the
// press on sway and tremor), sway (slow 0.5-1.5 Hz turns), walk (a walker's
// steps, 1.6-2.2 Hz with harmonics, and yaw), tremor (tremor alone,
// 0.04-0.08 rad/s), still (a tripod: 0.002 rad/s).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStepUs = 10.0;
constexpr double kLogMarginUs = 50000.0;
constexpr double kGyroNoiseRadS = 0.003;

struct Options {
  std::string out, photo, motion = "swell9", tuning = "../tuning.xml", fault = "none";
  double offsetUs = 0.0, gyroHz = 500.0, exposureUs = 16000.0, focalPx = 500.0, readoutUs = 16000.0,
         intervalUs = 36000.0;
  int width = 640, height = 480, frames = 6;
  uint64_t seed = 1;
};

// One sinusoid of the rate about each axis.
struct Wave {
  double amplitude = 0.0, hz = 0.0, phase = 0.0;
  std::array<double, 3> axis{1.0, 0.0, 0.0};
};

// A motion model: the camera's angular rate at time t (us, from the first
// frame's time), rad/s.
class Motion {
 public:
  Motion(const std::string& model, std::mt19937_64& random, double burstUs) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const auto direction = [&](double zShare) {
      const double a = 2.0 * kPi * u(random);
      std::array<double, 3> d{std::cos(a), std::sin(a), zShare * (2.0 * u(random) - 1.0)};
      const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (double& v : d) v /= n;
      return d;
    };
    const auto add = [&](std::vector<Wave>* to, double amplitude, double hz, double zShare) {
      to->push_back({amplitude, hz, 2.0 * kPi * u(random), direction(zShare)});
    };
    // Tremor under every model but the tripod.
    const double tremor = model == "still"    ? 0.002
                          : model == "tremor" ? 0.04 + 0.04 * u(random)
                                              : 0.05;
    for (int i = 0; i < 3; ++i) add(&mTremor, tremor / std::sqrt(1.5), 8.0 + 4.0 * u(random), 0.4);
    mCentreUs = burstUs * (0.2 + 0.6 * u(random));
    if (model == "swell9" || model == "swell6" || model == "swell4") {
      const double hz = model == "swell9" ? 9.0 : model == "swell6" ? 6.0 : 4.5;
      mEnvelopeUs = 60000.0 * 9.0 / hz;
      for (int i = 0; i < 3; ++i)
        add(&mPress, (1.0 + u(random)) / std::sqrt(1.5), hz * (0.85 + 0.3 * u(random)), 0.4);
    } else if (model == "jolt") {
      mJolt = true;
      mJoltHz = 3.0 + 5.0 * u(random);
      mJoltRadS = 0.8 + 1.2 * u(random);
      mJoltDecayUs = 60000.0 + 80000.0 * u(random);
      mJoltAxis = direction(0.3);
      mJoltPhase = 2.0 * kPi * u(random);
      add(&mSlow, 0.15 + 0.15 * u(random), 0.5 + u(random), 0.2);
    } else if (model == "sway") {
      for (int i = 0; i < 2; ++i) add(&mSlow, 0.2 + 0.3 * u(random), 0.5 + u(random), 0.3);
    } else if (model == "walk") {
      const double cadence = 1.6 + 0.6 * u(random);
      const double bob = 0.3 + 0.3 * u(random);
      const std::array<double, 3> pitch{1.0, 0.1 * (2 * u(random) - 1), 0.0};
      const double phase = 2.0 * kPi * u(random);
      for (int h = 1; h <= 3; ++h) {
        mSlow.push_back({bob / h, cadence * h, phase * h, pitch});
      }
      mSlow.push_back(
          {0.2 + 0.2 * u(random), cadence / 2.0, 2.0 * kPi * u(random), {0.1, 1.0, 0.2}});
    } else if (model != "tremor" && model != "still") {
      std::fprintf(stderr, "calibrate-render: unknown motion model %s\n", model.c_str());
      std::exit(2);
    }
  }

  std::array<double, 3> RateAt(double tUs) const {
    std::array<double, 3> w{0.0, 0.0, 0.0};
    const double t = tUs * 1e-6;
    const auto sum = [&](const std::vector<Wave>& waves, double gain) {
      for (const Wave& wave : waves) {
        const double v = gain * wave.amplitude * std::sin(2.0 * kPi * wave.hz * t + wave.phase);
        for (int a = 0; a < 3; ++a) w[a] += v * wave.axis[a];
      }
    };
    sum(mTremor, 1.0);
    sum(mSlow, 1.0);
    if (!mPress.empty()) {
      const double d = (tUs - mCentreUs) / mEnvelopeUs;
      sum(mPress, std::exp(-0.5 * d * d));
    }
    if (mJolt && tUs > mCentreUs) {
      const double s = (tUs - mCentreUs);
      const double v = mJoltRadS * std::exp(-s / mJoltDecayUs) *
                       std::sin(2.0 * kPi * mJoltHz * s * 1e-6 + mJoltPhase) *
                       std::min(1.0, s / 5000.0);
      for (int a = 0; a < 3; ++a) w[a] += v * mJoltAxis[a];
    }
    return w;
  }

 private:
  std::vector<Wave> mTremor, mSlow, mPress;
  double mCentreUs = 0.0, mEnvelopeUs = 60000.0;
  bool mJolt = false;
  double mJoltHz = 0.0, mJoltRadS = 0.0, mJoltDecayUs = 0.0, mJoltPhase = 0.0;
  std::array<double, 3> mJoltAxis{1.0, 0.0, 0.0};
};

// The camera's orientation (camera axes in reference axes) on a grid of
// kStepUs from `startUs`.
class Orientation {
 public:
  Orientation(const Motion& motion, double startUs, double endUs) : mStartUs(startUs) {
    cv::Matx33d r = cv::Matx33d::eye();
    mSteps.push_back(r);
    for (double t = startUs; t < endUs; t += kStepUs) {
      const std::array<double, 3> w = motion.RateAt(t + 0.5 * kStepUs);
      cv::Vec3d v(w[0] * kStepUs * 1e-6, w[1] * kStepUs * 1e-6, w[2] * kStepUs * 1e-6);
      cv::Matx33d step;
      cv::Rodrigues(v, step);
      r = r * step;
      mSteps.push_back(r);
    }
  }
  cv::Matx33d At(double tUs) const {
    const double p = std::clamp((tUs - mStartUs) / kStepUs, 0.0, mSteps.size() - 1.001);
    const size_t i = static_cast<size_t>(p);
    const double f = p - i;
    return mSteps[i] * (1.0 - f) + mSteps[i + 1] * f;
  }

 private:
  double mStartUs;
  std::vector<cv::Matx33d> mSteps;
};

void Usage(const char* why) {
  std::fprintf(stderr, "calibrate-render: %s\n", why);
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  if (argc < 2) Usage("usage: calibrate-render OUT --photo FILE --motion MODEL --seed N ...");
  o.out = argv[1];
  for (int i = 2; i < argc; i += 2) {
    const std::string key = argv[i];
    if (i + 1 >= argc) Usage(("missing value of " + key).c_str());
    const std::string value = argv[i + 1];
    if (key == "--photo")
      o.photo = value;
    else if (key == "--motion")
      o.motion = value;
    else if (key == "--tuning")
      o.tuning = value;
    else if (key == "--fault")
      o.fault = value;
    else if (key == "--seed")
      o.seed = std::stoull(value);
    else if (key == "--gyro-offset-us")
      o.offsetUs = std::stod(value);
    else if (key == "--gyro-hz")
      o.gyroHz = std::stod(value);
    else if (key == "--exposure-us")
      o.exposureUs = std::stod(value);
    else if (key == "--focal-px")
      o.focalPx = std::stod(value);
    else if (key == "--readout-us")
      o.readoutUs = std::stod(value);
    else if (key == "--interval-us")
      o.intervalUs = std::stod(value);
    else if (key == "--frames")
      o.frames = std::stoi(value);
    else if (key == "--size") {
      if (std::sscanf(value.c_str(), "%dx%d", &o.width, &o.height) != 2) Usage("--size WxH");
    } else {
      Usage(("unknown option " + key).c_str());
    }
  }
  if (o.photo.empty()) Usage("--photo is needed");
  return o;
}

std::vector<uint8_t> Pack10(const cv::Mat& codes) {
  std::vector<uint8_t> out;
  out.reserve(codes.total() * 5 / 4);
  for (int y = 0; y < codes.rows; ++y) {
    const uint16_t* row = codes.ptr<uint16_t>(y);
    for (int x = 0; x + 3 < codes.cols; x += 4) {
      uint8_t low = 0;
      for (int k = 0; k < 4; ++k) {
        out.push_back(static_cast<uint8_t>(row[x + k] >> 2));
        low |= static_cast<uint8_t>((row[x + k] & 3) << (6 - 2 * k));
      }
      out.push_back(low);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  std::mt19937_64 random(o.seed * 7919 + 17);
  const double burstUs = o.intervalUs * o.frames;
  const Motion motion(o.motion, random, burstUs);
  const double firstFrameUs = 1e9;
  // The scene: the photograph, linear light, covering the reference view
  // with a margin for the motion.
  cv::Mat photo = cv::imread(o.photo, cv::IMREAD_COLOR);
  if (photo.empty()) Usage(("cannot read " + o.photo).c_str());
  const int margin = std::max(o.width, o.height) / 4;
  const int sceneW = o.width + 2 * margin, sceneH = o.height + 2 * margin;
  const double scale =
      std::max(static_cast<double>(sceneW) / photo.cols, static_cast<double>(sceneH) / photo.rows);
  cv::Mat resized;
  cv::resize(photo, resized, cv::Size(), scale, scale, cv::INTER_AREA);
  cv::Mat scene =
      resized(cv::Rect((resized.cols - sceneW) / 2, (resized.rows - sceneH) / 2, sceneW, sceneH))
          .clone();
  scene.convertTo(scene, CV_32FC3, 1.0 / 255.0);
  cv::pow(scene, 2.2, scene);
  // A moving subject: a patch of the photograph crossing the middle.
  cv::Mat patch;
  if (o.fault == "subject") patch = scene(cv::Rect(0, 0, sceneW / 3, sceneH / 3)).clone();

  const Orientation orientation(motion, firstFrameUs - 300000.0 - firstFrameUs, burstUs + 300000.0);
  const double f = o.focalPx, cx = 0.5 * (o.width - 1), cy = 0.5 * (o.height - 1);
  std::filesystem::create_directories(o.out);
  std::normal_distribution<double> gauss(0.0, 1.0);
  nlohmann::ordered_json frames = nlohmann::ordered_json::array();
  const double fullWell = 6000.0, readNoise = 1.5, black = 64.0, white = 1023.0;
  for (int k = 0; k < o.frames; ++k) {
    int width = o.width, height = o.height;
    double exposure = o.exposureUs;
    if (o.fault == "size" && k == 3) {
      width -= 64;
      height -= 48;
    }
    if (o.fault == "exposure" && k == 3) exposure *= 0.5;
    const double frameUs = k * o.intervalUs;  // from the first frame's time
    // Instants over each row's exposure: the image moves under half a pixel
    // between them.
    double fastest = 0.0;
    for (double t = frameUs - exposure; t < frameUs + o.readoutUs; t += 250.0) {
      const std::array<double, 3> w = motion.RateAt(t);
      fastest = std::max(fastest, std::sqrt(w[0] * w[0] + w[1] * w[1]) + 0.5 * std::fabs(w[2]));
    }
    const int instants =
        std::clamp(static_cast<int>(std::ceil(fastest * f * exposure * 1e-6 / 0.5)), 8, 400);
    cv::Mat sum = cv::Mat::zeros(height, width, CV_32FC3);
    cv::Mat mapX(height, width, CV_32F), mapY(height, width, CV_32F), sample;
    for (int i = 0; i < instants; ++i) {
      for (int y = 0; y < height; ++y) {
        const double end = frameUs + o.readoutUs * y / height;
        const double t = end - exposure + exposure * (i + 0.5) / instants;
        const cv::Matx33d r = orientation.At(t);
        float* mx = mapX.ptr<float>(y);
        float* my = mapY.ptr<float>(y);
        const double ry = (y - cy) / f;
        for (int x = 0; x < width; ++x) {
          const cv::Vec3d ray = r * cv::Vec3d((x - cx) / f, ry, 1.0);
          mx[x] = static_cast<float>(f * ray[0] / ray[2] + cx + margin);
          my[x] = static_cast<float>(f * ray[1] / ray[2] + cy + margin);
        }
      }
      cv::remap(scene, sample, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REFLECT);
      if (!patch.empty()) {
        // The subject's place in the scene moves 6 px per 10 ms to the right.
        const double t = frameUs + exposure * (i + 0.5) / instants;
        const double left = margin + o.width / 3.0 + 6.0 * t / 10000.0;
        const double top = margin + o.height / 3.0;
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            const double px = mapX.at<float>(y, x) - left, py = mapY.at<float>(y, x) - top;
            if (px >= 0 && py >= 0 && px < patch.cols - 1 && py < patch.rows - 1) {
              sample.at<cv::Vec3f>(y, x) =
                  patch.at<cv::Vec3f>(static_cast<int>(py), static_cast<int>(px));
            }
          }
        }
      }
      sum += sample;
    }
    sum /= instants;
    if (o.fault == "saturated" && k == 3) sum *= 40.0;
    if (o.fault == "black" && k == 3) sum *= 0.0;
    // Mosaic (R G / G B), shot and read noise, 10-bit codes.
    cv::Mat codes(height, width, CV_16U);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const cv::Vec3f& bgr = sum.at<cv::Vec3f>(y, x);
        const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 2 : 1) : (x % 2 == 0 ? 1 : 0);
        const double electrons = std::min(1.0, static_cast<double>(bgr[channel])) * fullWell;
        // The well holds no more than its charge: the shot noise first, then the clip.
        const double noisy =
            std::min(fullWell, electrons + std::sqrt(std::max(electrons, 0.0)) * gauss(random));
        const double code = black + noisy / fullWell * (white - black) + readNoise * gauss(random);
        codes.at<uint16_t>(y, x) =
            static_cast<uint16_t>(std::clamp(std::lround(code), 0L, static_cast<long>(white)));
      }
    }
    const std::string rawName = "frame_" + std::to_string(k) + ".raw";
    const std::vector<uint8_t> packed = Pack10(codes);
    {
      std::ofstream raw(o.out + "/" + rawName, std::ios::binary);
      raw.write(reinterpret_cast<const char*>(packed.data()),
                static_cast<std::streamsize>(packed.size()));
      raw.close();
      if (!raw) Usage(("cannot write " + o.out + "/" + rawName).c_str());
    }
    // The frame's gyro log, stamped with the offset: the sample stamped s
    // holds the rate at s - offset.
    const std::string csvName = "gyro_" + std::to_string(k) + ".csv";
    std::ofstream csv(o.out + "/" + csvName);
    csv << "timestamp_us,x,y,z\n";
    const double period = 1e6 / o.gyroHz;
    const double from = firstFrameUs + frameUs - exposure - kLogMarginUs + o.offsetUs;
    const double to = firstFrameUs + frameUs + o.readoutUs + kLogMarginUs + o.offsetUs;
    for (double s = std::ceil(from / period) * period; s <= to; s += period) {
      const std::array<double, 3> w = motion.RateAt(s - o.offsetUs - firstFrameUs);
      char line[128];
      std::snprintf(line, sizeof(line), "%llu,%.7g,%.7g,%.7g\n",
                    static_cast<unsigned long long>(std::llround(s)),
                    w[1] + kGyroNoiseRadS * gauss(random), w[0] + kGyroNoiseRadS * gauss(random),
                    -w[2] + kGyroNoiseRadS * gauss(random));
      csv << line;
    }
    csv.close();
    if (!csv) Usage(("cannot write " + o.out + "/" + csvName).c_str());
    const long long frameTime = static_cast<long long>(firstFrameUs + frameUs);
    frames.push_back({{"frameNo", k},
                      {"frameTimeUs", frameTime},
                      {"exposureTimeUs", static_cast<int>(exposure)},
                      {"readoutTimeUs", o.readoutUs},
                      {"imageW", width},
                      {"imageH", height},
                      {"cameraID", 10.0},
                      {"deviceType", 0.0},
                      {"frontFlag", 0.0},
                      {"mSensorTimesTamp", static_cast<unsigned long long>(frameTime) * 1000ull},
                      {"mApkCaptureTime", static_cast<unsigned long long>(firstFrameUs) * 1000ull},
                      {"gyro", {{"deviceName", "icm42688"}, {"csv", csvName}}},
                      {"raw", rawName}});
  }
  nlohmann::ordered_json manifest = {
      {"version", 1},
      {"description", "calibrate-render " + o.motion + ", " + o.photo},
      {"tuning", o.tuning},
      {"rawFormat", {{"rawBit", 10}, {"bayerPattern", 1}}},
      {"frames", frames}};
  std::ofstream out(o.out + "/burst.json");
  out << manifest.dump(2) << "\n";
  out.close();
  if (!out) Usage(("cannot write " + o.out + "/burst.json").c_str());
  return 0;
}
