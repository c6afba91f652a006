// SPDX-License-Identifier: Apache-2.0
// findsharp calibrate on bursts of the independent renderer
// (tools/calibrate-render): the gyro offset found within its interval under
// each motion model, the refusals (a tripod, too few bursts, the same burst
// named several times), bursts that are bad input left out with a note, the
// same burst counted once however it is named, folders searched as select
// searches them (calibrate and evaluate), and the shape of --json.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"

namespace findsharp::tool {
namespace {

using test::RunTool;
using test::ScratchFolder;

// 320 x 240 frames, f = 250 px, 20-pixel bands and slices; the tuning says
// gyroOffsetUs 0 while the logs are written 3 ms late at 500 Hz, so the
// value the score needs is 3 ms plus half the 2 ms period.
constexpr char kTuning[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Config><Full_of_view_Params>
<param0>0 0 10 0.3 -0.4 -1320 0 250 20 0 icm426 calibration</param0>
</Full_of_view_Params>
<QP_XML_BestFrame_PARAMS><lamda>1.25</lamda></QP_XML_BestFrame_PARAMS></Config>
)";
constexpr double kTrueOffsetUs = 3000.0;
constexpr double kTargetUs = kTrueOffsetUs + 1000.0;
constexpr const char* kPhotos[] = {"coffee.png", "astronaut.png", "chelsea.png", "rocket.jpg",
                                   "brick.png"};
constexpr int kExposuresUs[] = {8000, 16000, 25000, 12000, 30000};

class CalibrateMotionFixture : public testing::Test {
 protected:
  ScratchFolder folder;
  std::string tuning = folder.Write("tuning.xml", kTuning);

  // One burst, FOLDER/name, rendered under the motion model.
  std::string Render(const std::string& name, const std::string& motion, int seed,
                     const std::string& fault = "none") {
    const std::string out = folder.path() + "/" + name;
    const std::string command = std::string(CALIBRATE_RENDER) + " " + out + " --photo " +
                                "/usr/lib/python3/dist-packages/skimage/data/" + kPhotos[seed % 5] +
                                " --motion " + motion + " --seed " + std::to_string(seed) +
                                " --size 320x240 --focal-px 250" +
                                " --gyro-hz 500 --gyro-offset-us " + std::to_string(kTrueOffsetUs) +
                                " --exposure-us " + std::to_string(kExposuresUs[seed % 5]) +
                                " --tuning ../tuning.xml --fault " + fault + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }

  std::vector<std::string> RenderSet(const std::string& prefix, const std::string& motion,
                                     int count, int firstSeed) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      paths.push_back(Render(prefix + std::to_string(i), motion, firstSeed + i));
    }
    return paths;
  }

  static std::string Joined(const std::vector<std::string>& paths) {
    std::string all;
    for (const std::string& path : paths) all += " " + path;
    return all;
  }

  static nlohmann::json Calibrate(const std::string& arguments, int* exitCode = nullptr) {
    const test::ToolRun run =
        RunTool("calibrate --quiet --json --resamples 100 --range-ms 15" + arguments);
    if (exitCode) *exitCode = run.exitCode;
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err;
    return nlohmann::json::parse(run.out, nullptr, false);
  }
};

// Every motion model with motion enough: the estimate near the value the
// score needs, and its interval holding it; the frames' motion carries it.
TEST_F(CalibrateMotionFixture, FindsTheOffsetUnderEachMotionModel) {
  // A slow sway turns the camera at an almost steady rate, which an offset
  // hardly changes: it takes more bursts.
  const struct {
    const char* model;
    int bursts;
  } models[] = {{"swell9", 5}, {"swell4", 5}, {"jolt", 5}, {"sway", 10}, {"walk", 5}};
  int seed = 1;
  for (const auto& [model, bursts] : models) {
    SCOPED_TRACE(model);
    const std::vector<std::string> set = RenderSet(model, model, bursts, seed);
    seed += bursts;
    int code = -1;
    const nlohmann::json result = Calibrate(Joined(set), &code);
    ASSERT_EQ(code, 0) << result.dump(1);
    const nlohmann::json& value = result["values"][0];
    EXPECT_EQ(value["name"], "gyroOffsetUs");
    EXPECT_NEAR(value["estimate"].get<double>(), kTargetUs, 1000.0);
    EXPECT_LE(value["low"].get<double>(), kTargetUs);
    EXPECT_GE(value["high"].get<double>(), kTargetUs);
    EXPECT_NE(result["measure"].get<std::string>().find("frame motion"), std::string::npos);
  }
}

TEST_F(CalibrateMotionFixture, RefusesWhatCannotTellAndSaysWhatToRecord) {
  const std::vector<std::string> still = RenderSet("still", "still", 3, 40);
  // Hand tremor alone moves these small frames (f = 250 px) by under half a
  // pixel between frames (at f = 500 px it moves them by about one, and the
  // offset is placed: docs/calibration.md).
  const std::vector<std::string> tremor = RenderSet("tremor", "tremor", 5, 200);
  const std::vector<std::string> moving = RenderSet("moving", "swell9", 2, 50);
  const struct {
    const char* what;
    std::string arguments;
    const char* reason;
  } cases[] = {
      {"a tripod", Joined(still), "hardly move"},
      {"hand tremor alone", Joined(tremor), "hardly move"},
      {"two bursts", Joined(moving), "too few bursts"},
      {"two bursts, one named three times",
       Joined(moving) + " " + moving[0] + "/burst.json " + moving[0] + "/.", "too few bursts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int code = -1;
    const nlohmann::json result = Calibrate(c.arguments, &code);
    EXPECT_EQ(code, 1);
    ASSERT_TRUE(result.is_object());
    EXPECT_FALSE(result["estimated"].get<bool>());
    EXPECT_NE(result["refusal"].get<std::string>().find(c.reason), std::string::npos)
        << result["refusal"];
    EXPECT_TRUE(result["values"].is_null());
  }
  // The text says why and what to record instead.
  const test::ToolRun run = RunTool("calibrate --quiet --resamples 50" + Joined(still));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("cannot estimate: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("instead: record"), std::string::npos) << run.out;
}

// One burst named by its folder, its manifest, with ./ and through a copy
// of its manifest beside the same frames counts once; a parent folder is
// searched for bursts, by calibrate and by evaluate.
TEST_F(CalibrateMotionFixture, CountsABurstOnceAndSearchesFolders) {
  const std::vector<std::string> set = RenderSet("sets/b", "swell9", 3, 60);
  folder.Write("sets/tuning.xml", kTuning);
  const std::string copy = set[0] + "/copy.json";
  ASSERT_EQ(std::system(("cp " + set[0] + "/burst.json " + copy).c_str()), 0);
  int code = -1;
  const nlohmann::json once = Calibrate(
      Joined(set) + " " + set[0] + "/burst.json " + folder.path() + "/./sets/b0 " + copy, &code);
  ASSERT_EQ(code, 0) << once.dump(1);
  EXPECT_EQ(once["bursts"].size(), 3u);
  EXPECT_EQ(once["frames"].get<int>(), 18);
  int counted = 0;
  for (const auto& note : once["notes"]) {
    if (note.get<std::string>().find("counted once") != std::string::npos) ++counted;
  }
  EXPECT_EQ(counted, 3) << once["notes"];

  // The parent folder: the three bursts found below it.
  const nlohmann::json found = Calibrate(" " + folder.path() + "/sets", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(found["bursts"].size(), 3u);
  EXPECT_DOUBLE_EQ(found["values"][0]["estimate"].get<double>(),
                   once["values"][0]["estimate"].get<double>());
  const test::ToolRun evaluate = RunTool("evaluate --json " + folder.path() + "/sets");
  EXPECT_EQ(evaluate.exitCode, 0) << evaluate.err;
  const nlohmann::json evaluated = nlohmann::json::parse(evaluate.out, nullptr, false);
  ASSERT_TRUE(evaluated.is_object()) << evaluate.out;
  EXPECT_EQ(evaluated["summary"]["bursts"].get<int>(), 3);
}

TEST_F(CalibrateMotionFixture, JsonHoldsTheEstimateItsMeasuresAndCurves) {
  const std::vector<std::string> set = RenderSet("j", "jolt", 4, 70);
  int code = -1;
  const nlohmann::json result = Calibrate(Joined(set), &code);
  ASSERT_EQ(code, 0) << result.dump(1);
  for (const char* member : {"schema", "command", "toolVersion", "libraryVersion", "error",
                             "bursts", "frames", "tuning", "estimated", "refusal", "advice",
                             "measure", "values", "measures", "notes", "tuningEntry"}) {
    EXPECT_TRUE(result.contains(member)) << member;
  }
  EXPECT_EQ(result["command"], "calibrate");
  EXPECT_TRUE(result["error"].is_null());
  EXPECT_TRUE(result["estimated"].get<bool>());
  EXPECT_TRUE(result["refusal"].is_null());
  const nlohmann::json& value = result["values"][0];
  EXPECT_LE(value["low"].get<double>(), value["estimate"].get<double>());
  EXPECT_GE(value["high"].get<double>(), value["estimate"].get<double>());
  EXPECT_DOUBLE_EQ(value["confidence"].get<double>(), 0.95);
  ASSERT_EQ(result["measures"].size(), 2u);
  EXPECT_EQ(result["measures"][0]["name"], "frame motion");
  EXPECT_EQ(result["measures"][1]["name"], "blur");
  double shares = 0.0;
  for (const auto& measure : result["measures"]) {
    shares += measure["share"].get<double>();
    if (!measure["estimated"].get<bool>()) continue;
    EXPECT_FALSE(measure["curve"].empty());
    // The curve is lowest near the measure's own estimate.
    double lowest = 2.0, at = 0.0;
    for (const auto& point : measure["curve"]) {
      if (point["cost"].is_null()) continue;
      if (point["cost"].get<double>() < lowest) {
        lowest = point["cost"].get<double>();
        at = point["value"].get<double>();
      }
    }
    EXPECT_NEAR(at, measure["estimate"].get<double>(), 300.0);
  }
  EXPECT_NEAR(shares, 1.0, 1e-9);
  EXPECT_NE(result["tuningEntry"].get<std::string>().find("<param0>"), std::string::npos);
  // A usage error still prints the document, every member null.
  const test::ToolRun bad = RunTool("calibrate --json --range-ms 0.5" + Joined(set));
  EXPECT_EQ(bad.exitCode, 2);
  const nlohmann::json error = nlohmann::json::parse(bad.out, nullptr, false);
  ASSERT_TRUE(error.is_object()) << bad.out;
  EXPECT_EQ(error["error"]["kind"], "usage");
  EXPECT_TRUE(error["values"].is_null());
}

// Bad input within a set: a burst whose frames differ in size or exposure,
// or holds a black or saturated frame, is left out with a note; a moving
// subject never gives a confident wrong number.
TEST_F(CalibrateMotionFixture, LeavesBadBurstsOutWithANote) {
  const std::vector<std::string> good = RenderSet("good", "swell9", 4, 80);
  const struct {
    const char* fault;
    const char* note;
  } cases[] = {
      {"size", "differ in size"},
      {"exposure", "differ in exposure"},
      {"black", "is black"},
      {"saturated", "is saturated"},
  };
  int seed = 90;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::string bad = Render(std::string("bad_") + c.fault, "swell9", seed++, c.fault);
    int code = -1;
    const nlohmann::json result = Calibrate(Joined(good) + " " + bad, &code);
    ASSERT_EQ(code, 0) << result.dump(1);
    bool noted = false;
    for (const auto& note : result["notes"]) {
      const std::string text = note.get<std::string>();
      noted =
          noted || (text.find(bad) != std::string::npos && text.find(c.note) != std::string::npos);
    }
    EXPECT_TRUE(noted) << result["notes"];
    EXPECT_EQ(result["bursts"].size(), 5u);
    EXPECT_EQ(result["frames"].get<int>(), 24);  // the bad burst's frames not counted
  }
  // Every burst with a subject crossing the scene.
  std::vector<std::string> subject;
  for (int i = 0; i < 4; ++i) {
    subject.push_back(Render("subject" + std::to_string(i), "swell9", 100 + i, "subject"));
  }
  int code = -1;
  const nlohmann::json result = Calibrate(Joined(subject), &code);
  if (code == 0) {
    EXPECT_LE(result["values"][0]["low"].get<double>(), kTargetUs) << result.dump(1);
    EXPECT_GE(result["values"][0]["high"].get<double>(), kTargetUs) << result.dump(1);
  } else {
    EXPECT_EQ(code, 1);
  }
}

}  // namespace
}  // namespace findsharp::tool
