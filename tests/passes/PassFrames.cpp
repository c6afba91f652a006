// SPDX-License-Identifier: Apache-2.0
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

constexpr int64_t kFrameTimeUs = 1000000;

// "[ALGOTIME]" with the label right-aligned in 36 columns and any cost.
bool IsAlgotime(const std::string& message, const char* reporter, const char* label) {
  // The longer of the two reporters gives a head of under 100 characters with its padded label, so
  // 128 bytes hold it whole. A longer reporter or label would be cut by snprintf, and the cost
  // text would no longer start where the head ends.
  char head[128];
  std::snprintf(head, sizeof(head), "I %s: [ALGOTIME] %36s cost: ", reporter, label);
  // rfind with position 0 is a prefix test. The regex must then match the whole rest, newline
  // included, so a line with anything after its cost is left as it is.
  return message.rfind(head, 0) == 0 && std::regex_match(message.substr(std::strlen(head)),
                                                         std::regex(" *-?[0-9]+\\.[0-9]{2} ms\n"));
}

}  // namespace

// The three references bind to members of mRecords, so mRecords has to stay declared before them
// in the class. They are also why a Frame can't be copied: a copy's references would still point
// into the original.
Frame::Frame(int32_t frameNo, float rate, int64_t lag, uint64_t request)
    : mRecords(320, 320), image(mRecords.image), gyro(mRecords.gyroInfo), ois(mRecords.oisInfo) {
  mRecords.Number(frameNo)
      .Timing(kFrameTimeUs, 10000, 10000.0f)
      .Camera(1.0f, 0.0f, 0.0f, "SensorAB")
      .Lag(request, lag)
      // Samples every millisecond from 0.1 s before to 0.1 s after the frame time.
      .SteadyTurn(static_cast<uint64_t>(kFrameTimeUs - 100000), 1000, 201, rate, 0.0f, 0.0f);
}

TuningFiles::TuningFiles() : mFolder("passes") {}

std::string TuningFiles::Write(const std::string& name, const Calibration& calibration) const {
  TuningEntry entry;
  entry.oisMode = calibration.oisflag;
  char lamda[32];
  test::CLocaleScope cLocale;  // a tuning file's numbers have a decimal point
  std::snprintf(lamda, sizeof(lamda), "%g", static_cast<double>(calibration.lamda));
  return mFolder.Write(name + ".xml", TuningXml({{0, entry.Text()}}, lamda));
}

const TuningFiles& Files() {
  // Built on the first call and shared by the whole process, so a name used twice with different
  // calibrations leads to one path.
  static const TuningFiles files;
  return files;
}

std::string Fixed(double score) {
  char text[32];
  test::CLocaleScope cLocale;  // as the library's log lines print it
  // The narrowing to float comes first because it changes the digits: 19.44 becomes 19.4400005 and
  // prints as 19.440001.
  std::snprintf(text, sizeof(text), "%f", static_cast<double>(static_cast<float>(score)));
  return text;
}

Messages TakeMessages() {
  Messages messages = LoggedMessages();
  // Clearing right after the copy makes the next call start with newer messages.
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
  // Compares whole messages, so a fragment of a line isn't found.
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

}  // namespace findsharp::test
