// SPDX-License-Identifier: Apache-2.0
#include "parity/ParityInputs.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace findsharp::parity {
namespace {

constexpr float kEpsilon = 1.1920929e-07f;  // the input check's smallest rate
constexpr uint32_t kQuietNan = 0x7FC00000u;
constexpr uint32_t kPositiveInfinity = 0x7F800000u;

float Pick(ParityRandom& random, std::initializer_list<float> values) {
  return values.begin()[random.Below(static_cast<uint32_t>(values.size()))];
}

int32_t PickInt(ParityRandom& random, std::initializer_list<int32_t> values) {
  return values.begin()[random.Below(static_cast<uint32_t>(values.size()))];
}

const char* PickText(ParityRandom& random, std::initializer_list<const char*> values) {
  return values.begin()[random.Below(static_cast<uint32_t>(values.size()))];
}

// A NaN of either sign with a random payload, or an infinity.
float NonFinite(ParityRandom& random) {
  const uint32_t sign = static_cast<uint32_t>(random.Below(2)) << 31;
  if (random.OneIn(3)) return ParityRandom::FromBits(sign | kPositiveInfinity);
  return ParityRandom::FromBits(sign | kQuietNan |
                                (static_cast<uint32_t>(random.Next()) & 0x3FFFFFu));
}

// Decimal text of an integer and a fraction of up to six digits, with an
// exponent at times (never with exponent false): what a tuning engineer
// writes.
std::string Decimal(ParityRandom& random, int64_t lo, int64_t hi, bool exponent = true) {
  const int64_t whole = random.Between(lo, hi);
  std::string text = std::to_string(whole);
  if (whole == 0 && random.OneIn(2)) text = "-0";
  if (!random.OneIn(3)) {
    const int64_t digits = random.Between(1, 6);
    text += ".";
    for (int64_t i = 0; i < digits; ++i) text += static_cast<char>('0' + random.Below(10));
  }
  if (exponent && random.OneIn(8)) text += "e" + std::to_string(random.Between(-3, 3));
  if (random.OneIn(20) && text[0] != '-') text = "+" + text;
  return text;
}

// A key number that cuts to `key`: the integer itself or with a fraction of
// its own sign (1.9 and 1 both cut to 1, -0.5 and 0.4 both cut to 0).
std::string KeyText(ParityRandom& random, int32_t key) {
  switch (random.Below(6)) {
    case 0:
      return std::to_string(key) + "." + std::to_string(random.Between(1, 99));
    case 1:
      return key == 0 ? "-0." + std::to_string(random.Between(1, 9)) : std::to_string(key) + ".0";
    case 2:
      return std::to_string(key) + "e0";
    default:
      return std::to_string(key);
  }
}

float KeyValue(ParityRandom& random, int32_t key) {
  if (random.OneIn(40)) {
    return Pick(random,
                {ParityRandom::FromBits(kQuietNan), ParityRandom::FromBits(kPositiveInfinity),
                 -ParityRandom::FromBits(kPositiveInfinity), 3.0e9f, -3.0e9f, 2147483648.0f,
                 -2147483648.0f, 2147483520.0f});
  }
  // Quarters are exact: the fraction never reaches the next integer.
  const float fraction = static_cast<float>(random.Below(4)) * 0.25f;
  return key < 0 ? static_cast<float>(key) - fraction : static_cast<float>(key) + fraction;
}

// An entry for the given camera, or now and then for none of them.
std::string EntryText(ParityRandom& random, const Camera& camera) {
  std::vector<std::string> tokens;
  const bool forCamera = !random.OneIn(8);
  if (forCamera) {
    tokens.push_back(KeyText(random, camera.deviceType));
    tokens.push_back(KeyText(random, camera.frontFlag));
    tokens.push_back(KeyText(random, camera.cameraId));
  } else {
    for (int i = 0; i < 3; ++i) {
      tokens.push_back(random.OneIn(4)
                           ? PickText(random, {"nan", "inf", "-inf", "3e9", "-2147483648"})
                           : Decimal(random, -3, 6));
    }
  }
  tokens.push_back(Decimal(random, -2, 2));        // gain x
  tokens.push_back(Decimal(random, -2, 2));        // gain y
  tokens.push_back(Decimal(random, -4000, 1000));  // OIS offset
  tokens.push_back(Decimal(random, -800, 800));    // gyro offset
  if (random.OneIn(15)) {
    tokens.push_back(PickText(random, {"0", "-1296", "1e38", "inf", "nan", "3.4028235e38"}));
  } else {
    tokens.push_back(Decimal(random, 400, 6000));  // focal length
  }
  // Grid cell: large enough that no grid outgrows a quick run; the odd ones
  // give no grid at all.
  if (random.OneIn(12)) {
    tokens.push_back(PickText(random, {"0", "-160", "-1", "1e10", "nan", "4e9", "-3e9", "0.5"}));
  } else if (random.OneIn(10)) {
    tokens.push_back(std::to_string(random.Between(48, 99)));
  } else {
    tokens.push_back(Decimal(random, 100, 420, false));
  }
  if (random.OneIn(8)) {
    tokens.push_back(PickText(random, {"2.9", "3", "-1", "nan", "1e10", "1.5", "-0.9"}));
  } else {
    tokens.push_back(std::to_string(PickInt(random, {0, 1, 2, 2, 2, 0})));
  }
  const std::string& name = camera.deviceName;
  switch (random.Below(14)) {
    case 0:
      tokens.push_back(name);  // the whole name matches only names of up to six
      break;
    case 1:
      tokens.push_back(PickText(
          random, {"abcdef", "bmi26", "sensorX", "ICM426", "gyro\xC3\xA9", "\xE6\x97\x8B\xE8"}));
      break;
    case 2:
      tokens.push_back(std::string(120, 'w'));  // longer than a word slot
      break;
    default:
      tokens.push_back(name.substr(0, 6));
      break;
  }
  tokens.push_back(PickText(random, {"back", "front", "x", "wide"}));

  // Damage: fewer tokens than an entry holds, or a word where a number goes.
  if (random.OneIn(20)) tokens.resize(random.Below(static_cast<uint32_t>(tokens.size())));
  if (random.OneIn(25) && !tokens.empty()) {
    tokens[random.Below(static_cast<uint32_t>(tokens.size()))] = "abc";
  }

  std::string text = random.OneIn(6) ? "\n  " : "";
  for (size_t i = 0; i < tokens.size(); ++i) {
    // Now and then a no-break space, which is no white space to the reader:
    // it joins two tokens into one.
    if (i > 0) {
      text += random.OneIn(150) ? "\xC2\xA0"
                                : PickText(random, {" ", " ", "\t", "\n   ", "  ", "&#32;"});
    }
    text += tokens[i];
  }
  if (random.OneIn(6)) text += " \n";
  return text;
}

// Sample times around the frame's exposure and readout: regular steps with
// jitter, and the orders the input check does not look at.
std::vector<uint64_t> SampleTimes(ParityRandom& random, const ImageInfo& info, int32_t count) {
  std::vector<uint64_t> times(static_cast<size_t>(count));
  if (count == 0) return times;
  const int64_t readout = info.readoutTimeUs >= 0.0f && info.readoutTimeUs < 100000.0f
                              ? static_cast<int64_t>(info.readoutTimeUs)
                              : 30000;
  const int64_t exposure =
      info.exposureTimeUs > 0 && info.exposureTimeUs < 100000 ? info.exposureTimeUs : 20000;
  const int64_t margin = 4000;  // covers the tuning offsets of OIS and gyro
  const uint64_t start = static_cast<uint64_t>(info.frameTimeUs) -
                         static_cast<uint64_t>(exposure + margin + random.Between(0, 1500));
  const int64_t span = readout + exposure + 2 * margin;
  const int64_t step = count > 1 ? span / (count - 1) + 1 : span;
  const uint32_t order = random.Below(20);
  uint64_t time = start;
  for (int32_t i = 0; i < count; ++i) {
    times[static_cast<size_t>(i)] = time;
    int64_t advance = step + random.Between(-step / 8, step / 8);
    switch (order) {
      case 0:  // runs of equal timestamps
        if (random.OneIn(3)) advance = 0;
        break;
      case 1:  // steps back now and then
        if (random.OneIn(4)) advance = -random.Between(1, 3 * step);
        break;
      case 2:  // decreasing throughout
        advance = -advance;
        break;
      case 3:  // all equal
        advance = 0;
        break;
      case 4:  // gaps far larger than the exposure
        if (random.OneIn(5)) advance = random.Between(1, int64_t{1} << 40);
        break;
      case 5:  // anywhere at all
        time = random.Next();
        continue;
      default:
        break;
    }
    time += static_cast<uint64_t>(advance);
  }
  if (order == 6) {
    // Wrapping past 2^64 halfway through the frame.
    const uint64_t shift =
        std::numeric_limits<uint64_t>::max() - times[static_cast<size_t>(count / 2)] + 1;
    for (uint64_t& t : times) t += shift;
  }
  return times;
}

// One gyro rate axis of the given kind.
float Rate(ParityRandom& random, uint32_t kind) {
  switch (kind) {
    case 0:  // below and around the check's epsilon
      return random.OneIn(3) ? random.Magnitude(-30, -24) : random.Magnitude(-23, -19);
    case 1:  // huge
      return random.Magnitude(10, 127);
    case 2:  // subnormal or zero
      return random.OneIn(2)
                 ? 0.0f
                 : ParityRandom::FromBits(static_cast<uint32_t>(random.Next()) & 0x807FFFFFu);
    case 3:
      return NonFinite(random);
    case 4:  // exact small values, as a slow hand
      return random.Fixed(26);
    default:  // hand shake: about 2^-12 to 2 rad/s
      return random.Magnitude(-12, 1);
  }
}

// How the axes of a frame's samples are made: mostly shake, now and then
// one of the odd kinds mixed in.
uint32_t AxisKind(ParityRandom& random, uint32_t frameKind) {
  if (frameKind < 12 || !random.OneIn(3)) return 9;
  return frameKind - 12;
}

std::vector<SensorSample> GyroSamples(ParityRandom& random, const ImageInfo& info, int32_t count,
                                      bool keepNonZero) {
  std::vector<SensorSample> samples(static_cast<size_t>(count));
  const std::vector<uint64_t> times = SampleTimes(random, info, count);
  const uint32_t frameKind = random.Below(17);  // 12..16: an odd kind mixed in
  for (int32_t i = 0; i < count; ++i) {
    SensorSample& sample = samples[static_cast<size_t>(i)];
    sample.timestampUs = times[static_cast<size_t>(i)];
    sample.x = Rate(random, AxisKind(random, frameKind));
    sample.y = Rate(random, AxisKind(random, frameKind));
    sample.z = Rate(random, AxisKind(random, frameKind));
    // The input check refuses a sample without a component of at least the
    // epsilon; keep such samples out unless this frame is meant to be refused.
    const bool anyLarge = !(sample.x < kEpsilon && sample.x > -kEpsilon) ||
                          !(sample.y < kEpsilon && sample.y > -kEpsilon) ||
                          !(sample.z < kEpsilon && sample.z > -kEpsilon);
    const bool allNan = sample.x != sample.x && sample.y != sample.y && sample.z != sample.z;
    if (keepNonZero && (!anyLarge || allNan)) sample.y = random.Magnitude(-12, 0);
  }
  return samples;
}

std::vector<SensorSample> OisSamples(ParityRandom& random, const ImageInfo& info, int32_t count) {
  std::vector<SensorSample> samples(static_cast<size_t>(count));
  const std::vector<uint64_t> times = SampleTimes(random, info, count);
  const uint32_t kind = random.Below(12);
  for (int32_t i = 0; i < count; ++i) {
    SensorSample& sample = samples[static_cast<size_t>(i)];
    sample.timestampUs = times[static_cast<size_t>(i)];
    float* values[3] = {&sample.x, &sample.y, &sample.z};
    for (float* value : values) {
      if (kind == 0 && random.OneIn(4)) {
        *value = random.OneIn(2) ? NonFinite(random) : random.Magnitude(20, 127);
      } else if (kind == 1) {
        *value = 0.0f;  // lens parked: the shift planes stay uncovered
      } else {
        // Lens positions in driver units, in sixteenths.
        *value = static_cast<float>(random.Between(-32000, 32000)) * 0.0625f;
      }
    }
  }
  return samples;
}

int32_t SampleCount(ParityRandom& random) {
  if (random.OneIn(25)) return PickInt(random, {0, 1, 2, 3, 160});
  return static_cast<int32_t>(random.Between(4, 48));
}

}  // namespace

std::vector<Camera> MakeCameras(ParityRandom& random) {
  // Names shorter and longer than the six characters compared, and names
  // with bytes above 0x7F (char is signed on x86-64 and unsigned on arm64),
  // one of them cut inside a character by the six-byte rule.
  static const char* const kNames[] = {
      "bmi260_gyro",
      "icm42688",
      "lsm6dso",
      "sensor",
      "gyr",
      "",
      "ICM426xx",
      "bmi26",
      "qmi8658c",
      "gyro\xC3\xA9x",
      "\xE6\x97\x8B\xE8\xBD\xAC",
      "g\xC2\xB5s\xE2\x84\xA2z",
  };
  std::vector<Camera> cameras;
  for (const char* name : kNames) {
    Camera camera;
    camera.deviceType = static_cast<int32_t>(random.Between(-1, 3));
    camera.frontFlag = static_cast<int32_t>(random.Between(0, 1));
    camera.cameraId = static_cast<int32_t>(random.Between(0, 7));
    camera.deviceName = name;
    cameras.push_back(camera);
  }
  return cameras;
}

std::string MakeTuningText(ParityRandom& random, const std::vector<Camera>& cameras) {
  switch (random.Below(30)) {
    case 0:
      return "<Config><Full_of_view_Params><param0>1 0 0";  // cut off
    case 1:
      return "";
    case 2:
      return "<?xml version=\"1.0\"?>\n<!-- no elements -->\n";
    default:
      break;
  }
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n";
  if (random.OneIn(10)) text += "  <Other><param0>1 0 0</param0></Other>\n";
  if (!random.OneIn(15)) {
    text += "  <Full_of_view_Params>\n";
    const int64_t entries = random.OneIn(8) ? random.Between(0, 7) : random.Between(8, 30);
    // Every camera gets an entry early on (from a random one on, in turn),
    // random cameras the rest.
    const uint32_t firstCamera = random.Below(static_cast<uint32_t>(cameras.size()));
    for (int64_t i = 0; i < entries; ++i) {
      const Camera& camera =
          static_cast<size_t>(i) < cameras.size()
              ? cameras[(firstCamera + static_cast<uint32_t>(i)) % cameras.size()]
              : cameras[random.Below(static_cast<uint32_t>(cameras.size()))];
      // Mostly in order; now and then a number twice, skipped or past the
      // 27 that are read.
      int64_t number = i;
      if (random.OneIn(10)) number = random.Between(0, 29);
      const std::string name = "param" + std::to_string(number);
      if (random.OneIn(30)) {
        text += "    <" + name + "/>\n";
      } else if (random.OneIn(30)) {
        text += "    <" + name + "><inner>1 0 0</inner></" + name + ">\n";
      } else {
        const std::string comment = random.OneIn(15) ? "<!-- tuned -->" : "";
        text += "    <" + name + ">" + comment + EntryText(random, camera) + "</" + name + ">\n";
      }
    }
    text += "  </Full_of_view_Params>\n";
  }
  if (!random.OneIn(6)) {
    text += "  <QP_XML_BestFrame_PARAMS>\n    <lamda>";
    text += random.OneIn(8) ? PickText(random, {"abc", "", " 1.5e0 ", "nan", "1e-3", "-2"})
                            : Decimal(random, 1, 2);
    text += "</lamda>\n  </QP_XML_BestFrame_PARAMS>\n";
  }
  text += "</Config>\n";
  return text;
}

MotionInput MakeMotionInput(ParityRandom& random, const std::vector<Camera>& cameras) {
  MotionInput input;
  ImageInfo& info = input.info;
  info.frameNo = random.OneIn(30) ? PickInt(random, {255, -1, std::numeric_limits<int32_t>::max()})
                                  : static_cast<int32_t>(random.Between(0, 400));

  const Camera& camera = cameras[random.Below(static_cast<uint32_t>(cameras.size()))];
  info.deviceType = KeyValue(random, camera.deviceType);
  info.frontFlag = KeyValue(random, camera.frontFlag);
  info.cameraID = KeyValue(random, camera.cameraId);
  input.nullDeviceName = random.OneIn(40);
  input.deviceName = camera.deviceName;
  if (random.OneIn(20)) input.deviceName = input.deviceName.substr(0, random.Below(8));

  const uint32_t sizeKind = random.Below(100);
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  if (sizeKind < 70) {
    info.imageW = static_cast<int32_t>(random.Between(320, 4096));
    info.imageH = static_cast<int32_t>(random.Between(240, 3072));
  } else if (sizeKind < 85) {
    info.imageW = static_cast<int32_t>(random.Between(1, 400));
    info.imageH = static_cast<int32_t>(random.Between(1, 400));
  } else if (sizeKind < 97) {
    // The smallest frames, frames of one band or slice, and the largest
    // sizes the records hold. A frame at the limit in one direction is at
    // most 47 pixels in the other: below every grid cell of the tuning files,
    // so that the library refuses its grid instead of filling a gigabyte.
    static const int32_t kSizes[][2] = {
        {1, 1},     {1, 2},         {2, 1},        {99, 100},    {100, 99},
        {101, 101}, {420, 421},     {421, 420},    {kMax, 1},    {1, kMax},
        {kMax, 47}, {47, kMax - 1}, {kMax - 1, 2}, {kMax, kMax}, {kMax - 1, kMax},
    };
    const auto& size = kSizes[random.Below(sizeof(kSizes) / sizeof(kSizes[0]))];
    info.imageW = size[0];
    info.imageH = size[1];
  } else {
    // Refused by the input check.
    info.imageW = PickInt(random, {0, -1, 640, std::numeric_limits<int32_t>::min()});
    info.imageH = PickInt(random, {0, -480, std::numeric_limits<int32_t>::min()});
  }

  info.exposureTimeUs =
      random.OneIn(20) ? PickInt(random, {0, 1, -1000, kMax, std::numeric_limits<int32_t>::min()})
                       : static_cast<int32_t>(random.Between(500, 50000));
  if (random.OneIn(20)) {
    info.readoutTimeUs = random.OneIn(2)
                             ? NonFinite(random)
                             : Pick(random, {0.0f, -5000.0f, 1.0e30f, 1.0e-30f, 3.4028235e38f});
  } else {
    info.readoutTimeUs = static_cast<float>(random.Between(16000, 640000)) * 0.0625f;
  }
  if (random.OneIn(25)) {
    // Near zero (sample times before 0 wrap) or near either end of the range.
    const int64_t nearZero = PickInt(random, {0, 1, 3000, -5000});
    const uint32_t end = random.Below(3);
    info.frameTimeUs = end == 0   ? nearZero
                       : end == 1 ? std::numeric_limits<int64_t>::max() - 100000 + nearZero
                                  : std::numeric_limits<int64_t>::min() + 100000 + nearZero;
  } else {
    info.frameTimeUs = random.Between(1000000000, 10000000000000);
  }
  for (uint8_t& byte : info.reserved) byte = static_cast<uint8_t>(random.Next());
  info.mSensorTimesTamp =
      random.OneIn(30) ? random.Next() : static_cast<uint64_t>(random.Between(0, int64_t{1} << 50));
  const int64_t lag = random.Between(-3000000000, 3000000000);
  info.mApkCaptureTime = random.OneIn(30) ? std::numeric_limits<uint64_t>::max()
                                          : info.mSensorTimesTamp - static_cast<uint64_t>(lag);

  const int32_t gyroCount = SampleCount(random);
  input.gyro = GyroSamples(random, info, gyroCount, !random.OneIn(40));
  input.gyroNum = gyroCount;
  if (random.OneIn(40))
    input.gyroNum = PickInt(random, {-3, 0, std::numeric_limits<int32_t>::min()});
  input.nullGyroData = random.OneIn(60);
  if (input.nullGyroData && !random.OneIn(3)) input.gyroNum = 0;

  const int32_t oisCount = SampleCount(random);
  input.ois = OisSamples(random, info, oisCount);
  input.oisNum = oisCount;
  if (random.OneIn(40)) input.oisNum = PickInt(random, {-3, 0});
  input.nullOisData = random.OneIn(60);
  if (input.nullOisData) input.oisNum = 0;
  input.nullOisRecord = random.OneIn(50);
  return input;
}

FrameCopy::FrameCopy(const MotionInput& input)
    : info(input.info), mDeviceName(input.deviceName), mGyro(input.gyro), mOis(input.ois) {
  gyroInfo.deviceName = input.nullDeviceName ? nullptr : mDeviceName.c_str();
  gyroInfo.data = input.nullGyroData || mGyro.empty() ? nullptr : mGyro.data();
  gyroInfo.num = input.gyroNum;
  oisInfo.data = input.nullOisData || mOis.empty() ? nullptr : mOis.data();
  oisInfo.num = input.oisNum;
}

CropInput MakeCropInput(ParityRandom& random, bool forEyeOpen) {
  CropInput input;
  if (forEyeOpen) {
    input.rawBit = PickInt(random, {10, 12});
    input.bayerPattern = random.OneIn(30) ? -1 : PickInt(random, {0, 1, 2, 3, 5, 6, 7, 8});
    input.imageW = static_cast<int32_t>(random.Between(224, 800));
    input.imageH = static_cast<int32_t>(random.Between(224, 600));
    input.faceNum = static_cast<int32_t>(random.Between(1, 5));
  } else {
    input.rawBit = random.OneIn(15) ? PickInt(random, {8, 11, 14, 16}) : PickInt(random, {10, 12});
    input.bayerPattern = random.OneIn(12) ? PickInt(random, {4, -1, 9, 100})
                                          : static_cast<int32_t>(random.Between(0, 8));
    input.imageW = static_cast<int32_t>(random.Between(224, 1600));
    input.imageH = static_cast<int32_t>(random.Between(224, 1200));
    input.faceNum = static_cast<int32_t>(random.Between(0, 6));
  }
  // Mostly whole groups of four and whole row pairs; the rest are the frames
  // whose last group or row pair would reach past the frame.
  if (!random.OneIn(4)) input.imageW &= ~3;
  if (random.OneIn(6)) input.imageH = (input.imageH & ~3) + 1;

  const int64_t stride = static_cast<int64_t>(input.imageW) * input.rawBit / 8;
  input.raw.resize(static_cast<size_t>(stride * input.imageH));
  if (random.OneIn(8)) {
    // A flat frame: every pixel at one level, packed as the layout packs it.
    const uint8_t level = static_cast<uint8_t>(random.Next());
    std::memset(input.raw.data(), level, input.raw.size());
  } else {
    // A random tile of an odd length repeated over the frame: random enough
    // for the crops, and quick to lay down.
    std::vector<uint8_t> tile(static_cast<size_t>(random.Between(40000, 70000)) | 1u);
    for (uint8_t& byte : tile) byte = static_cast<uint8_t>(random.Next());
    for (size_t i = 0; i < input.raw.size(); i += tile.size()) {
      std::memcpy(input.raw.data() + i, tile.data(), std::min(tile.size(), input.raw.size() - i));
    }
  }

  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  for (int32_t i = 0; i < input.faceNum; ++i) {
    FaceRect& face = input.faces[i];
    const uint32_t kind = random.Below(12);
    const int64_t width =
        kind == 0 ? random.Between(150, 223) : random.Between(224, input.imageW + 40);
    const int64_t height =
        kind == 1 ? random.Between(150, 223) : random.Between(224, input.imageH + 40);
    face.left = static_cast<int32_t>(random.Between(-40, input.imageW - 100));
    face.top = static_cast<int32_t>(random.Between(-40, input.imageH - 100));
    face.right = static_cast<int32_t>(face.left + width - 1);
    face.bottom = static_cast<int32_t>(face.top + height - 1);
    if (kind == 2) {
      face = {PickInt(random, {kMin, -1, 0}), PickInt(random, {kMin, -2, 0}),
              PickInt(random, {kMax, input.imageW, input.imageW + 1}),
              PickInt(random, {kMax, input.imageH, input.imageH - 1})};
    }
    FaceAngle& angle = input.angles[i];
    angle.faceRoll = static_cast<int32_t>(random.Between(0, 3));
    angle.faceYaw = random.OneIn(8)
                        ? Pick(random, {40.0f, -40.0f, 40.01f, -41.0f, NonFinite(random)})
                        : static_cast<float>(random.Between(-640, 640)) * 0.0625f;
    angle.facePitch = random.OneIn(8) ? Pick(random, {30.0f, -30.0f, 30.5f, NonFinite(random)})
                                      : static_cast<float>(random.Between(-480, 480)) * 0.0625f;
  }
  return input;
}

}  // namespace findsharp::parity
