// SPDX-License-Identifier: Apache-2.0
// The library's eye-open pass with the reference blink detector loaded: the
// face of the astronaut photograph, cut from packed RAW frames by the
// library, decides the choice when its eyes are open in one frame only.
#include <string>
#include <thread>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "AstronautScene.h"
#include "FaceScenes.h"
#include "eyeopen/EyeOpenBurst.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp::test {
namespace {

class BlinkEyeOpenPassTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const cv::Mat photo = LoadAstronaut(FINDSHARP_ASTRONAUT_PHOTO);
    gOpenScene = new cv::Mat(FrameScene(photo, Framing()));
    gShutScene = new cv::Mat(FrameScene(PaintEyesShut(photo), Framing()));
  }
  static void TearDownTestSuite() {
    delete gOpenScene;
    delete gShutScene;
  }

  static SceneFraming Framing() {
    SceneFraming framing;
    framing.width = kFrameW;
    framing.height = kFrameH;
    framing.faceSide = 320;
    return framing;
  }

  // A frame of the burst showing the face with its eyes open or shut.
  static void ShowFace(BurstFrame& frame, bool open) {
    frame.raw = MosaicAndPack(open ? *gOpenScene : *gShutScene, frame.rawBit, frame.bayerPattern);
    frame.faceNum = 1;
    frame.faces[0] = SceneFaceBox(Framing());
  }

  static cv::Mat* gOpenScene;
  static cv::Mat* gShutScene;
  TuningFile tuning_;
};

cv::Mat* BlinkEyeOpenPassTest::gOpenScene = nullptr;
cv::Mat* BlinkEyeOpenPassTest::gShutScene = nullptr;

// Three frames at the same shutter lag: the shut-eyed ones are sharper, the
// open-eyed one is sharp enough. The detector's count puts it first; with its
// eyes painted shut as well, a sharper frame wins instead.
TEST_F(BlinkEyeOpenPassTest, TheOpenEyedFrameIsChosenOverSharperShutEyedOnes) {
  for (const bool middleOpen : {true, false}) {
    SCOPED_TRACE(middleOpen ? "eyes open in frame 11" : "eyes shut in every frame");
    HandlePtr handle = MakeHandle(FINDSHARP_BLINK_MODULE);
    ASSERT_TRUE(handle->Detection().Ready());
    BurstFrame first(10, kSharperRate, 1);
    BurstFrame middle(11, kSharpRate, 2);
    BurstFrame last(12, kSharperRate, 3);
    ShowFace(first, false);
    ShowFace(middle, middleOpen);
    ShowFace(last, false);

    EXPECT_EQ(Submit(handle.get(), tuning_, first, 3), kNoFrame);
    EXPECT_EQ(handle->Burst().EyeOpenCount(), 0);
    EXPECT_EQ(Submit(handle.get(), tuning_, middle, 3), kNoFrame);
    EXPECT_EQ(handle->Burst().EyeOpenCount(), middleOpen ? 1 : 0);
    const int chosen = Submit(handle.get(), tuning_, last, 3);
    if (middleOpen) {
      EXPECT_EQ(chosen, 11);
    } else {
      EXPECT_TRUE(chosen == 10 || chosen == 12) << chosen;
    }
  }
}

// Two library handles, each with its own detector instance, replay the burst
// at the same time on two camera threads: each chooses the open-eyed frame
// every time.
TEST_F(BlinkEyeOpenPassTest, TwoHandlesOnTwoThreadsChooseAlike) {
  const auto replay = [this](int* choices) {
    HandlePtr handle = MakeHandle(FINDSHARP_BLINK_MODULE);
    if (!handle->Detection().Ready()) return;
    for (int round = 0; round < 3; ++round) {
      BurstFrame first(10, kSharperRate, 1);
      BurstFrame middle(11, kSharpRate, 2);
      BurstFrame last(12, kSharperRate, 3);
      ShowFace(first, false);
      ShowFace(middle, true);
      ShowFace(last, false);
      Submit(handle.get(), tuning_, first, 3);
      Submit(handle.get(), tuning_, middle, 3);
      if (Submit(handle.get(), tuning_, last, 3) == 11) ++*choices;
    }
  };
  int choicesA = 0;
  int choicesB = 0;
  std::thread a(replay, &choicesA);
  std::thread b(replay, &choicesB);
  a.join();
  b.join();
  EXPECT_EQ(choicesA, 3);
  EXPECT_EQ(choicesB, 3);
}

// A handle created through the entry point opens the detector the build was
// configured with: the reference detector in the host presets.
TEST_F(BlinkEyeOpenPassTest, TheHostBuildOpensTheReferenceDetector) {
#ifndef FINDSHARP_REFERENCE_DETECTOR
  GTEST_SKIP() << "this build opens another blink detector";
#else
  FindSharpAllocator allocator = {nullptr, nullptr, nullptr, nullptr};
  const auto unused = [](size_t) -> void* { return nullptr; };
  allocator.malloc = unused;
  allocator.free = [](void*) {};
  allocator.get_ibuf = [] {};
  FindshrpeframeInitParams params{};
  params.pAllocator = &allocator;
  void* variable = nullptr;
  ASSERT_EQ(FindsharpframeInit(&variable, &params, sizeof(params)), 1);
  auto* handle = static_cast<FrameSelectHandle*>(variable);
  EXPECT_EQ(handle->Detection().LibraryPath(), FINDSHARP_REFERENCE_DETECTOR);
  EXPECT_TRUE(handle->Detection().Ready());
  EXPECT_NE(handle->Detection().Instance(), nullptr);

  BurstFrame open(1, kSharpRate, 1);
  BurstFrame shut(2, kSharperRate, 2);
  ShowFace(open, true);
  ShowFace(shut, false);
  EXPECT_EQ(Submit(variable, tuning_, open, 2), kNoFrame);
  EXPECT_EQ(Submit(variable, tuning_, shut, 2), 1);
  EXPECT_EQ(FindsharpframeDeinit(&variable), 1);
#endif
}

}  // namespace
}  // namespace findsharp::test

namespace findsharp::test {
namespace {

// Each face through the exported eye-open entry point: a burst of three
// frames whose first two show the eyes shut (and are the sharper ones,
// which the ranking prefers when no eyes are counted) and whose last shows
// them open. Every face of faces/ with open eyes, shut both ways, is one
// case: a face added to FaceScenes.cpp is tried without a change here. The
// open-eyed frame is chosen unless the burst is listed below as a known
// failure (blinkdetector/README.md has the figures).
struct FaceBurst {
  const FacePhoto* face;
  ShutMethod shut;
};
void PrintTo(const FaceBurst& c, std::ostream* out) {
  *out << c.face->name << (c.shut == ShutMethod::kPainted ? " painted" : " lid skin");
}

struct KnownFailure {
  const char* face;
  ShutMethod shut;
};
// Bursts of the tuning faces whose open-eyed frame the detector does not
// choose, as measured with the detector fitted on them.
constexpr KnownFailure kTuningFailures[] = {
    // The open eyes are not counted in this frame.
    {"dahlgren", ShutMethod::kPainted},
    {"dahlgren", ShutMethod::kLidSkin},
};
// Bursts of the held-out faces whose open-eyed frame is not chosen, as
// measured on the settled detector (10 of 34 bursts; still, gaze and team2
// with their eyes shut over the covers of FaceScenes.cpp).
constexpr KnownFailure kHeldOutFailures[] = {
    // The open eyes are not counted in this frame.
    {"goatee", ShutMethod::kPainted},
    {"goatee", ShutMethod::kLidSkin},
    {"team1", ShutMethod::kPainted},
    {"team1", ShutMethod::kLidSkin},
    {"beard", ShutMethod::kPainted},
    {"beard", ShutMethod::kLidSkin},
    {"team2", ShutMethod::kPainted},
    {"team2", ShutMethod::kLidSkin},
    // The open eyes are missed, and the painted ones counted open as well.
    {"gaze", ShutMethod::kPainted},
    {"gaze", ShutMethod::kLidSkin},
};

bool KnownToFail(const FaceBurst& burst) {
  const auto listed = [&burst](const auto& table) {
    for (const KnownFailure& known : table) {
      if (std::string(known.face) == burst.face->name && known.shut == burst.shut) return true;
    }
    return false;
  };
  return burst.face->set == FaceSet::kTuning ? listed(kTuningFailures) : listed(kHeldOutFailures);
}

std::vector<FaceBurst> Bursts(FaceSet set) {
  std::vector<FaceBurst> bursts;
  for (const FacePhoto& face : Faces()) {
    if (face.set != set || face.eyesShut) continue;
    for (const ShutMethod shut : {ShutMethod::kPainted, ShutMethod::kLidSkin}) {
      bursts.push_back(FaceBurst{&face, shut});
    }
  }
  return bursts;
}

class FaceBurstTest : public testing::TestWithParam<FaceBurst> {
 protected:
  TuningFile tuning_;
};

TEST_P(FaceBurstTest, TheOpenEyedFrameAfterShutEyedOnesIsChosen) {
  const FacePhoto& face = *GetParam().face;
  const cv::Mat open = LoadFace(face);
  const cv::Mat shut = ShutEyes(open, face, GetParam().shut);
  FrameCondition condition;
  condition.name = "burst";
  condition.boxSide = 320;
  const FaceFrame openFrame = MakeFaceFrame(open, face, condition);
  const FaceFrame shutFrame = MakeFaceFrame(shut, face, condition);

  HandlePtr handle = MakeHandle(FINDSHARP_BLINK_MODULE);
  ASSERT_TRUE(handle->Detection().Ready());
  const int32_t side = openFrame.width;
  BurstFrame first(20, kSharperRate, 1, 10, side, side);
  BurstFrame second(21, kSharperRate, 2, 10, side, side);
  BurstFrame last(22, kSharpRate, 3, 10, side, side);
  for (BurstFrame* frame : {&first, &second, &last}) {
    frame->raw = (frame == &last ? openFrame : shutFrame).raw;
    frame->faceNum = 1;
    frame->faces[0] = openFrame.box;
  }
  EXPECT_EQ(Submit(handle.get(), tuning_, first, 3), kNoFrame);
  EXPECT_EQ(Submit(handle.get(), tuning_, second, 3), kNoFrame);
  const int chosen = Submit(handle.get(), tuning_, last, 3);
  if (!KnownToFail(GetParam())) {
    EXPECT_EQ(chosen, 22);
  } else {
    EXPECT_NE(chosen, 22) << "a known failure now chooses the open-eyed frame: update the table";
  }
}

std::string BurstName(const testing::TestParamInfo<FaceBurst>& info) {
  return std::string(info.param.face->name) +
         (info.param.shut == ShutMethod::kPainted ? "Painted" : "LidSkin");
}

INSTANTIATE_TEST_SUITE_P(TuningFaces, FaceBurstTest, testing::ValuesIn(Bursts(FaceSet::kTuning)),
                         BurstName);
INSTANTIATE_TEST_SUITE_P(HeldOutFaces, FaceBurstTest, testing::ValuesIn(Bursts(FaceSet::kHeldOut)),
                         BurstName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FaceBurstTest);

}  // namespace
}  // namespace findsharp::test
