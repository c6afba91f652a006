// SPDX-License-Identifier: Apache-2.0
// Writes the blink detector's fixture crops, and the RAW frames of the faces
// example, from the astronaut photograph:
//   findsharp_blink_fixtures crops FOLDER [--side N] [--face-side N]
//   findsharp_blink_fixtures burst MANIFEST --open-frame INDEX
// `crops` writes 224 x 224 grey PNG crops that the library cut from packed
// RAW frames (fixtures/README.md lists them). `burst` takes a burst written by
// `findsharp synth` and replaces its RAW frames and face boxes with the
// photograph, eyes open in frame INDEX and shut in every other frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "AstronautScene.h"

#ifndef FINDSHARP_ASTRONAUT_PHOTO
#define FINDSHARP_ASTRONAUT_PHOTO "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"
#endif

namespace findsharp::test {
namespace {

void WriteCrop(const std::string& folder, const std::string& name, const cv::Mat& crop) {
  const std::string path = folder + "/" + name + ".png";
  if (!cv::imwrite(path, crop, {cv::IMWRITE_PNG_COMPRESSION, 9})) {
    throw std::runtime_error("cannot write " + path);
  }
  std::printf("%s\n", path.c_str());
}

int WriteCrops(const std::string& folder, const SceneFraming& framing) {
  const cv::Mat photo = LoadAstronaut(FINDSHARP_ASTRONAUT_PHOTO);
  const cv::Mat shutPhoto = PaintEyesShut(photo);
  const FaceRect box = SceneFaceBox(framing);
  const int32_t side = framing.width;

  // Bayer, 10 bits, red-green-green-blue (pattern 1), turned by each roll.
  for (int32_t roll = 0; roll < 4; ++roll) {
    for (const bool open : {true, false}) {
      const cv::Mat scene = TurnForRoll(FrameScene(open ? photo : shutPhoto, framing), roll);
      const cv::Mat crop = LibraryCrop(MosaicAndPack(scene, 10, 1), side, side, 10, 1, box, roll);
      WriteCrop(folder, std::string(open ? "open" : "shut") + "_roll" + std::to_string(roll), crop);
    }
  }
  // Quad-Bayer, 12 bits (pattern 6), upright.
  for (const bool open : {true, false}) {
    const cv::Mat scene = FrameScene(open ? photo : shutPhoto, framing);
    WriteCrop(folder, std::string(open ? "open" : "shut") + "_quad12",
              LibraryCrop(MosaicAndPack(scene, 12, 6), side, side, 12, 6, box, 0));
  }
  // The spacesuit's neck ring and the flag below the face: no face at all.
  const cv::Mat suit = FrameSceneAt(photo, framing, 330.0f, 420.0f);
  WriteCrop(folder, "nonface", LibraryCrop(MosaicAndPack(suit, 10, 1), side, side, 10, 1, box, 0));
  WriteCrop(folder, "noise", LibraryCrop(NoiseRaw(side, side, 10, 20u), side, side, 10, 1, box, 0));
  WriteCrop(folder, "black", LibraryCrop(UniformRaw(side, side, 10, 0), side, side, 10, 1, box, 0));
  WriteCrop(folder, "white",
            LibraryCrop(UniformRaw(side, side, 10, 1023), side, side, 10, 1, box, 0));
  return 0;
}

int RewriteBurst(const std::string& manifestPath, int openFrame) {
  std::ifstream in(manifestPath);
  if (!in) throw std::runtime_error("cannot read " + manifestPath);
  nlohmann::ordered_json manifest = nlohmann::ordered_json::parse(in);
  in.close();
  const std::string folder = manifestPath.substr(0, manifestPath.find_last_of('/') + 1);
  const int32_t rawBit = manifest.at("rawFormat").at("rawBit").get<int32_t>();
  const int32_t bayerPattern = manifest.at("rawFormat").at("bayerPattern").get<int32_t>();
  nlohmann::ordered_json& frames = manifest.at("frames");
  if (openFrame < 0 || openFrame >= static_cast<int>(frames.size())) {
    throw std::runtime_error("--open-frame is not a frame of the burst");
  }

  const cv::Mat photo = LoadAstronaut(FINDSHARP_ASTRONAUT_PHOTO);
  const cv::Mat shutPhoto = PaintEyesShut(photo);
  for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
    nlohmann::ordered_json& frame = frames[static_cast<size_t>(i)];
    const int32_t width = frame.at("imageW").get<int32_t>();
    const int32_t height = frame.at("imageH").get<int32_t>();
    // The face fills most of the frame's shorter side; the box's margins to
    // the frame's edges stay even, as the library's crop aligns to 2 x 2.
    SceneFraming framing;
    framing.width = width;
    framing.height = height;
    framing.faceSide = std::max(224, (std::min(width, height) * 7 / 8) & ~3);
    if (width % 4 != 0 || height % 4 != 0 || framing.faceSide > std::min(width, height)) {
      throw std::runtime_error("the frames must be at least 224 pixels, sides multiples of 4");
    }
    const cv::Mat scene = FrameScene(i == openFrame ? photo : shutPhoto, framing);
    const std::vector<uint8_t> raw = MosaicAndPack(scene, rawBit, bayerPattern);
    const std::string rawPath = folder + frame.at("raw").get<std::string>();
    std::ofstream out(rawPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (!out) throw std::runtime_error("cannot write " + rawPath);

    const FaceRect box = SceneFaceBox(framing);
    nlohmann::ordered_json& face = frame.at("faces").at(0);
    face["left"] = box.left;
    face["top"] = box.top;
    face["right"] = box.right;
    face["bottom"] = box.bottom;
    face["roll"] = 0;
    face["pitch"] = 2.0;
    face["yaw"] = -4.0;
    frame["faces"] = nlohmann::ordered_json::array({face});
  }
  manifest["description"] =
      "Front camera, 10-bit RAW of scikit-image's astronaut photograph (NASA, public domain): "
      "eyes open in frame " +
      std::to_string(openFrame) +
      ", painted shut in the others; replayed through the eye-open pass.";
  std::ofstream out(manifestPath);
  out << manifest.dump(2) << "\n";
  if (!out) throw std::runtime_error("cannot write " + manifestPath);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: findsharp_blink_fixtures crops FOLDER [--side N] [--face-side N]\n"
               "       findsharp_blink_fixtures burst MANIFEST --open-frame INDEX\n");
  return 2;
}

}  // namespace
}  // namespace findsharp::test

int main(int argc, char** argv) {
  using namespace findsharp::test;
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "crops") {
      SceneFraming framing;
      for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--side") {
          framing.width = framing.height = std::atoi(argv[i + 1]);
        } else if (option == "--face-side") {
          framing.faceSide = std::atoi(argv[i + 1]);
        } else {
          return Usage();
        }
      }
      if (framing.width % 4 != 0 || framing.faceSide % 4 != 0 || framing.faceSide < 224 ||
          framing.faceSide > framing.width) {
        std::fprintf(stderr,
                     "the side must be a multiple of 4 and hold a face side of at "
                     "least 224, a multiple of 4\n");
        return 2;
      }
      return WriteCrops(argv[2], framing);
    }
    if (command == "burst" && argc == 5 && std::string(argv[3]) == "--open-frame") {
      return RewriteBurst(argv[2], std::atoi(argv[4]));
    }
    return Usage();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "findsharp_blink_fixtures: %s\n", error.what());
    return 1;
  }
}
