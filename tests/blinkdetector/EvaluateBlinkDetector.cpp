// SPDX-License-Identifier: Apache-2.0
// Measures a blink detector module on the real faces of faces/:
//   findsharp_blink_evaluate crops FOLDER
//     writes the library's crop of every face under every condition
//     (FaceScenes.h), eyes open, painted shut and shut with the lid's own
//     skin, as FOLDER/<face>/<state>/<condition>.png;
//     with --training, the crops of TrainingConditions() as well;
//   findsharp_blink_evaluate features FOLDER OUT.csv [--all]
//     writes the reference detector's description of each eye it finds in
//     every crop of FOLDER, and of the same crop mirrored, one line for
//     each pair of eyes it tried in a crop (the last column its answer),
//     for the tuning faces only: the material its open-eye score is fitted
//     on (scripts/train-eye-state); with --all, for the held-out faces as
//     well (to measure what fitting on them too would give; never for the
//     committed weights);
//   findsharp_blink_evaluate score FOLDER [MODULE]
//     runs the module (default: the reference detector of this build) on
//     those crops, one crop per call as the library makes them, and prints
//     the table of blinkdetector/README.md: open eyes counted / present and
//     shut counted open / present per condition, tuning and held-out faces
//     apart, the same at the goal's conditions (blur up to 10 px, exposure
//     down to 1/4), and how many crops had no eye found at all.
#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "AstronautScene.h"
#include "EyeStateClassifier.h"
#include "FaceScenes.h"
#include "eyeopen/BlinkDetector.h"

namespace findsharp::test {
namespace {

namespace fs = std::filesystem;

const char* const kStates[] = {"open", "painted", "lidskin", "natural"};

// A file name for a condition: "roll -30" -> "roll_m30", "dark 1/4" -> "dark_1in4".
std::string Slug(const std::string& name) {
  std::string slug;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      slug += c;
    } else if (c == ' ') {
      slug += "_";
    } else if (c == '-') {
      slug += "m";
    } else if (c == '+') {
      slug += "p";
    } else if (c == '/') {
      slug += "in";
    }
  }
  return slug;
}

std::vector<FrameCondition> AllConditions(bool training) {
  std::vector<FrameCondition> all = Conditions();
  if (training) all.insert(all.end(), TrainingConditions().begin(), TrainingConditions().end());
  return all;
}

int WriteCrops(const std::string& folder, bool training) {
  for (const FacePhoto& face : Faces()) {
    const cv::Mat photo = LoadFace(face);
    std::vector<std::pair<const char*, cv::Mat>> states;
    if (face.eyesShut) {
      states.emplace_back("natural", photo);
    } else {
      states.emplace_back("open", photo);
      states.emplace_back("painted", ShutEyes(photo, face, ShutMethod::kPainted));
      states.emplace_back("lidskin", ShutEyes(photo, face, ShutMethod::kLidSkin));
    }
    for (const auto& [state, picture] : states) {
      const fs::path dir = fs::path(folder) / face.name / state;
      fs::create_directories(dir);
      for (const FrameCondition& condition : AllConditions(training)) {
        const FaceFrame frame = MakeFaceFrame(picture, face, condition);
        const cv::Mat crop = LibraryCrop(frame.raw, frame.width, frame.height, 10, 1, frame.box, 0);
        const fs::path path = dir / (Slug(condition.name) + ".png");
        if (!cv::imwrite(path.string(), crop))
          throw std::runtime_error("cannot write " + path.string());
      }
      std::printf("%s %s\n", face.name, state);
    }
  }
  return 0;
}

int WriteFeatures(const std::string& folder, const std::string& out, bool heldOutToo) {
  FILE* file = std::fopen(out.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("cannot write " + out);
  std::fprintf(file, "face,set,state,condition,training,mirrored,open,candidate,found,roll,half");
  for (int eye = 0; eye < 2; ++eye) {
    std::fprintf(file, ",e%d_found,e%d_x,e%d_y,e%d_truex,e%d_truey,e%d_score", eye, eye, eye, eye,
                 eye, eye);
    for (int f = 0; f < blink::kEyeFeatureCount; ++f) std::fprintf(file, ",e%d_f%d", eye, f);
  }
  std::fprintf(file, ",face_open\n");
  auto classifier = std::make_unique<blink::EyeStateClassifier>();
  for (const FacePhoto& face : Faces()) {
    // The weights are fitted on the tuning faces only.
    if (face.set != FaceSet::kTuning && !heldOutToo) continue;
    for (const char* state : kStates) {
      const fs::path dir = fs::path(folder) / face.name / state;
      if (!fs::exists(dir)) continue;
      const bool open = std::strcmp(state, "open") == 0;
      for (const FrameCondition& condition : AllConditions(true)) {
        const fs::path path = dir / (Slug(condition.name) + ".png");
        if (!fs::exists(path)) continue;
        const bool training = std::strncmp(condition.name, "train", 5) == 0;
        cv::Mat crop = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
        if (crop.empty() || crop.cols != kBlinkCropSide || crop.rows != kBlinkCropSide ||
            !crop.isContinuous()) {
          throw std::runtime_error("cannot read the crop " + path.string());
        }
        for (const bool mirrored : {false, true}) {
          cv::Mat input = crop;
          if (mirrored) cv::flip(crop, input, 1);
          const blink::EyeFindings answer = classifier->Classify(input.data);
          for (int32_t k = 0; k < classifier->CandidateCount(); ++k) {
            const blink::EyeFindings& findings = classifier->Candidate(k);
            std::fprintf(file, "%s,%s,%s,%s,%d,%d,%d,%d,%d,%.1f,%.1f", face.name,
                         face.set == FaceSet::kTuning ? "tuning" : "held-out", state,
                         Slug(condition.name).c_str(), training ? 1 : 0, mirrored ? 1 : 0,
                         open ? 1 : 0, k, findings.eyesFound(), findings.rollDegrees,
                         findings.halfSpacing);
            for (int eye = 0; eye < 2; ++eye) {
              const blink::EyeFinding& e = findings.eyes[eye];
              // The face's own eye in this crop: mirrored, its left eye is on the left.
              cv::Point2f truth = CropEyeCentre(face, condition, mirrored ? 1 - eye : eye);
              if (mirrored) truth.x = static_cast<float>(kBlinkCropSide - 1) - truth.x;
              std::fprintf(file, ",%d,%d,%d,%.1f,%.1f,%.6g", e.found ? 1 : 0, e.x, e.y, truth.x,
                           truth.y, e.score);
              for (const float value : findings.features[eye]) std::fprintf(file, ",%.6g", value);
            }
            std::fprintf(file, ",%d\n", answer.open() ? 1 : 0);
          }
        }
      }
    }
  }
  std::fclose(file);
  return 0;
}

struct Module {
  explicit Module(const std::string& path) {
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error(std::string("cannot open ") + dlerror());
    init = reinterpret_cast<BlinkInitFunction>(dlsym(library, kBlinkInitSymbol));
    process = reinterpret_cast<BlinkProcessFunction>(dlsym(library, kBlinkProcessSymbol));
    deinit = reinterpret_cast<BlinkDeInitFunction>(dlsym(library, kBlinkDeInitSymbol));
    if (init == nullptr || process == nullptr || deinit == nullptr) {
      throw std::runtime_error("the module lacks the detector's calls");
    }
  }
  void* library = nullptr;
  BlinkInitFunction init = nullptr;
  BlinkProcessFunction process = nullptr;
  BlinkDeInitFunction deinit = nullptr;
};

struct Tally {
  int openCounted = 0, openPresent = 0;
  int shutCounted = 0, shutPresent = 0;
  int noEye = 0, noEyeOpen = 0, crops = 0;
};

std::string Cell(int counted, int present) {
  if (present == 0) return "-";
  char text[64];
  std::snprintf(text, sizeof(text), "%d / %d", counted, present);
  return text;
}

int Score(const std::string& folder, const std::string& modulePath, bool verbose, bool tuningOnly) {
  Module module(modulePath);
  FindSharpAllocator allocator{};
  BlinkInitParam initParam{};
  initParam.pAllocator = &allocator;
  void* instance = nullptr;
  if (module.init(&instance, &initParam, sizeof(initParam)) != 0) {
    throw std::runtime_error("the detector's init failed");
  }
  // [set][condition]
  std::map<std::string, Tally> tally[2];
  Tally total[2];
  // The goal's conditions: blur up to 10 px (either direction) and exposure
  // down to 1/4, the box and the roll as usual.
  Tally goal[2];
  const auto inGoal = [](const FrameCondition& c) {
    return c.blurPixels <= 10.0f && c.exposure >= 0.25f && c.rollDegrees == 0.0f &&
           c.boxSide == FrameCondition{}.boxSide;
  };
  for (const FacePhoto& face : Faces()) {
    const int set = face.set == FaceSet::kTuning ? 0 : 1;
    if (tuningOnly && set != 0) continue;
    for (const char* state : kStates) {
      const fs::path dir = fs::path(folder) / face.name / state;
      if (!fs::exists(dir)) continue;
      const bool open = std::strcmp(state, "open") == 0;
      std::string line;
      std::string detailLine;
      for (const FrameCondition& condition : Conditions()) {
        const fs::path path = dir / (Slug(condition.name) + ".png");
        cv::Mat crop = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
        if (crop.empty() || crop.cols != kBlinkCropSide || crop.rows != kBlinkCropSide) {
          throw std::runtime_error("cannot read the crop " + path.string());
        }
        BlinkResult results[kBlinkMaxResults]{};
        uint8_t work[kBlinkWorkBlockBytes]{};
        BlinkImage image{crop.data,      kBlinkCropBytes, kBlinkCropSide,      kBlinkCropSide,
                         kBlinkCropSide, kBlinkCropSide,  kBlinkImageChannels, kBlinkImageFormat};
        BlinkProcessParam param{};
        param.results = results;
        param.workBlock = work;
        param.image = &image;
        param.cropCount = 1;
        if (module.process(instance, &param, sizeof(param)) != 0) {
          throw std::runtime_error("the detector refused " + path.string());
        }
        const bool counted = results[0].eyeState == kBlinkEyesOpen;
        int32_t eyesFound = 0;
        std::memcpy(&eyesFound, results[0].detail, sizeof(eyesFound));
        Tally unused;
        for (Tally* t :
             {&tally[set][condition.name], &total[set], inGoal(condition) ? &goal[set] : &unused}) {
          ++t->crops;
          if (eyesFound == 0) ++t->noEye;
          if (eyesFound == 0 && open) ++t->noEyeOpen;
          if (open) {
            ++t->openPresent;
            t->openCounted += counted ? 1 : 0;
          } else {
            ++t->shutPresent;
            t->shutCounted += counted ? 1 : 0;
          }
        }
        line += counted == open ? "." : (open ? "m" : "F");
        if (verbose) {
          int16_t fill[2];
          std::memcpy(fill, results[0].detail + 20, sizeof(fill));
          char values[32];
          std::snprintf(values, sizeof(values), "%4d%4d ", fill[0], fill[1]);
          detailLine += values;
        }
      }
      if (verbose) {
        std::printf("%-10s %-8s %s %s\n", face.name, state, line.c_str(), detailLine.c_str());
      }
    }
  }
  module.deinit(&instance);

  std::printf(
      "| condition | tuning: open counted | tuning: shut counted open | "
      "held-out: open counted | held-out: shut counted open |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const FrameCondition& condition : Conditions()) {
    const Tally& t = tally[0][condition.name];
    const Tally& h = tally[1][condition.name];
    std::printf(
        "| %s | %s | %s | %s | %s |\n", condition.name, Cell(t.openCounted, t.openPresent).c_str(),
        Cell(t.shutCounted, t.shutPresent).c_str(), Cell(h.openCounted, h.openPresent).c_str(),
        Cell(h.shutCounted, h.shutPresent).c_str());
  }
  std::printf("| all | %s | %s | %s | %s |\n",
              Cell(total[0].openCounted, total[0].openPresent).c_str(),
              Cell(total[0].shutCounted, total[0].shutPresent).c_str(),
              Cell(total[1].openCounted, total[1].openPresent).c_str(),
              Cell(total[1].shutCounted, total[1].shutPresent).c_str());
  std::printf("\n");
  for (int set = 0; set < 2; ++set) {
    std::printf(
        "at blur up to 10 px and exposure down to 1/4 (%s): open counted %s, shut counted "
        "open %s\n",
        set == 0 ? "tuning" : "held-out",
        Cell(goal[set].openCounted, goal[set].openPresent).c_str(),
        Cell(goal[set].shutCounted, goal[set].shutPresent).c_str());
  }
  for (int set = 0; set < 2; ++set) {
    std::printf("%sno eye found (%s): %d of %d crops, %d of them open-eyed\n", set == 0 ? "\n" : "",
                set == 0 ? "tuning" : "held-out", total[set].noEye, total[set].crops,
                total[set].noEyeOpen);
  }
  return 0;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: findsharp_blink_evaluate crops FOLDER [--training]\n"
      "       findsharp_blink_evaluate features FOLDER OUT.csv [--all]\n"
      "       findsharp_blink_evaluate score FOLDER [MODULE] [--verbose] [--tuning-only]\n");
  return 2;
}

}  // namespace
}  // namespace findsharp::test

int main(int argc, char** argv) {
  using namespace findsharp::test;
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "crops" && argc == 3) return WriteCrops(argv[2], false);
    if (command == "crops" && argc == 4 && std::string(argv[3]) == "--training") {
      return WriteCrops(argv[2], true);
    }
    if (command == "features" && argc == 4) return WriteFeatures(argv[2], argv[3], false);
    if (command == "features" && argc == 5 && std::string(argv[4]) == "--all") {
      return WriteFeatures(argv[2], argv[3], true);
    }
    if (command == "score") {
      std::string module = FINDSHARP_BLINK_MODULE;
      bool verbose = false;
      bool tuningOnly = false;
      for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--verbose") {
          verbose = true;
        } else if (std::string(argv[i]) == "--tuning-only") {
          tuningOnly = true;
        } else {
          module = argv[i];
        }
      }
      return Score(argv[2], module, verbose, tuningOnly);
    }
    return Usage();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "findsharp_blink_evaluate: %s\n", error.what());
    return 1;
  }
}
