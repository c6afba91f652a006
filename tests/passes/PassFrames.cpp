#include "passes/PassFrames.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "recording/RecordingLog.h"
#include "support/CLocale.h"
#include "support/LogAssertions.h"

namespace findsharp::test {
namespace {

constexpr uint64_t kCaptureTime = 5000000000ull;
constexpr int64_t kFrameTimeUs = 1000000;

// "[ALGOTIME]" with the label right-aligned in 36 columns and any cost.
bool IsAlgotime(const std::string& message, const char* reporter, const char* label) {
  char head[128];
  std::snprintf(head, sizeof(head), "I %s: [ALGOTIME] %36s cost: ", reporter, label);
  return message.rfind(head, 0) == 0 && std::regex_match(message.substr(std::strlen(head)),
                                                         std::regex(" *-?[0-9]+\\.[0-9]{2} ms\n"));
}

}  // namespace

Frame::Frame(int32_t frameNo, float rate, int64_t lag) : mGyroSamples(201) {
  image.frameNo = frameNo;
  image.frameTimeUs = kFrameTimeUs;
  image.exposureTimeUs = 10000;
  image.readoutTimeUs = 10000.0f;
  image.imageW = 320;
  image.imageH = 320;
  image.deviceType = 1.0f;
  image.mApkCaptureTime = kCaptureTime;
  image.mSensorTimesTamp =
      static_cast<uint64_t>(static_cast<int64_t>(kCaptureTime) + lag * 1000000);
  // Samples every millisecond from 0.1 s before to 0.1 s after the frame time.
  for (size_t i = 0; i < mGyroSamples.size(); ++i) {
    mGyroSamples[i].timestampUs = static_cast<uint64_t>(kFrameTimeUs - 100000) + 1000 * i;
    mGyroSamples[i].x = rate;
  }
  gyro.deviceName = "SensorAB";
  gyro.data = mGyroSamples.data();
  gyro.num = static_cast<int32_t>(mGyroSamples.size());
}

TuningFiles::TuningFiles() {
  std::string pattern = testing::TempDir() + "passes_XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  mDir = mkdtemp(name.data()) != nullptr ? name.data() : testing::TempDir();
}

std::string TuningFiles::Write(const std::string& name, const Calibration& calibration) const {
  const std::string path = mDir + "/" + name + ".xml";
  std::ofstream(path) << "<Config>\n  <Full_of_view_Params>\n    <param0>1 0 0 0.5 -0.5 0 0 "
                         "1296 160 "
                      << calibration.oisflag
                      << " Sensor unused</param0>\n  </Full_of_view_Params>\n"
                         "  <QP_XML_BestFrame_PARAMS><lamda>"
                      << calibration.lamda << "</lamda></QP_XML_BestFrame_PARAMS>\n</Config>\n";
  return path;
}

const TuningFiles& Files() {
  static const TuningFiles files;
  return files;
}

std::string Fixed(double score) {
  char text[32];
  test::CLocaleScope cLocale;  // as the library's log lines print it
  std::snprintf(text, sizeof(text), "%f", static_cast<double>(static_cast<float>(score)));
  return text;
}

Messages TakeMessages() {
  Messages messages = LoggedMessages();
  ClearLog();
  for (std::string& message : messages) {
    if (IsAlgotime(message, "FindsharpframeProcess", "Findsharpframe")) {
      message = "I FindsharpframeProcess: [ALGOTIME] Findsharpframe";
    } else if (IsAlgotime(message, "FindsharpframeProcessSencond", "FindsharpframeCal")) {
      message = "I FindsharpframeProcessSencond: [ALGOTIME] FindsharpframeCal";
    }
  }
  return messages;
}

bool Contains(const Messages& messages, const std::string& message) {
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

}  // namespace findsharp::test
