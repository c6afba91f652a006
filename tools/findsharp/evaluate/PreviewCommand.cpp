// findsharp preview BURST -o DIR: PNG pictures of a burst's RAW frames with
// their face boxes, and a contact sheet with each frame's score and the
// library's choice.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ColourFilter.h"
#include "burst/BurstManifest.h"
#include "burst/InputError.h"
#include "burst/RawPacking.h"
#include "evaluate/Evaluation.h"
#include "eyeopen/FaceCrop.h"
#include "eyeopen/RawToGrey.h"

namespace findsharp::tool {
namespace {

constexpr int kThumbWidth = 320;
constexpr int kLabelHeight = 44;
constexpr int kSheetColumns = 3;

const cv::Scalar kChosenColour(60, 200, 60);  // BGR
const cv::Scalar kFaceColour(40, 180, 255);

void WritePng(const std::string& path, const cv::Mat& image) {
  bool written = false;
  try {
    written = cv::imwrite(path, image);
  } catch (const cv::Exception& error) {
    throw InputError(path, 0, "", std::string("could not be written: ") + error.what());
  }
  if (!written) throw InputError(path, 0, "", "could not be written");
}

std::string Label(const FrameEvaluation& frame, bool chosen) {
  char motion[32] = "-";
  if (frame.motionPx) std::snprintf(motion, sizeof(motion), "%.2f", *frame.motionPx);
  char text[160];
  std::snprintf(text, sizeof(text), "frame %d  %s px%s%s", frame.frameNo, motion,
                frame.eligible ? "" : "  not eligible", chosen ? "  CHOSEN" : "");
  return text;
}

std::string Details(const FrameEvaluation& frame) {
  char text[160];
  if (frame.truthPx) {
    std::snprintf(text, sizeof(text), "sharpness %.3g  truth %.2f px",
                  frame.sharpness.value_or(0.0), *frame.truthPx);
  } else {
    std::snprintf(text, sizeof(text), "sharpness %.3g", frame.sharpness.value_or(0.0));
  }
  return text;
}

// The grey crops that the eye-open pass hands the blink detector for this
// frame, made by the library's own crop code (the eyeopen target), written
// byte for byte as 8-bit grey PNGs. Returns how many there were.
int WriteFaceCrops(const BurstFrame& frame, const std::vector<uint8_t>& raw,
                   const RawFormat& format, const std::filesystem::path& folder) {
  if (frame.faces.empty()) return 0;
  std::vector<FaceRect> rects;
  std::vector<FaceAngle> angles;
  for (const FaceBox& face : frame.faces) {
    rects.push_back(face.rect);
    angles.push_back(face.angle);
  }
  const int faceNum = static_cast<int>(frame.faces.size());
  std::vector<uint8_t> grey(static_cast<size_t>(faceNum) * static_cast<size_t>(kCropBytes), 0);
  const int crops = RawDataPreProcess(FaceLimits{}, raw.data(), frame.imageInfo.imageW,
                                      frame.imageInfo.imageH, format.rawBit, format.bayerPattern,
                                      faceNum, rects.data(), angles.data(), grey.data());
  for (int k = 0; k < crops; ++k) {
    const cv::Mat crop(kCropSide, kCropSide, CV_8UC1,
                       grey.data() + static_cast<size_t>(k) * static_cast<size_t>(kCropBytes));
    WritePng((folder / ("face_" + std::to_string(frame.imageInfo.frameNo) + "_" +
                        std::to_string(k) + ".png"))
                 .string(),
             crop);
  }
  return crops;
}

}  // namespace

int RunPreview(const PreviewOptions& options) {
  LibraryCommandOptions library;
  library.quiet = !options.libraryLog;
  library.tuning = options.tuning;
  StartLibrary(library);
  const Burst burst = LoadBurst(options.burst, library);
  if (!burst.CarriesRaw()) {
    throw InputError(burst.manifestPath, burst.framesLine, "frames",
                     "preview needs RAW frames (synth --render writes them)");
  }
  const BurstEvaluation evaluation = EvaluateBurst(options.burst, library);

  std::error_code error;
  std::filesystem::create_directories(options.outputFolder, error);
  if (error) {
    throw InputError(options.outputFolder, 0, "", "cannot create the folder: " + error.message());
  }
  const std::filesystem::path folder(options.outputFolder);
  std::vector<cv::Mat> thumbs;
  int crops = 0;
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    const BurstFrame& frame = burst.frames[i];
    const ImageInfo& info = frame.imageInfo;
    const std::vector<uint8_t> raw = LoadRawFrame(frame);
    const std::vector<uint16_t> codes =
        UnpackRaw(raw, info.imageW, info.imageH, burst.rawFormat->rawBit);
    cv::Mat picture =
        render::DemosaicPicture(render::CodesImage(codes, info.imageW, info.imageH),
                                burst.rawFormat->bayerPattern, burst.rawFormat->rawBit);
    const int line = std::max(1, info.imageW / 320);
    for (const FaceBox& face : frame.faces) {
      cv::rectangle(picture, cv::Point(face.rect.left, face.rect.top),
                    cv::Point(face.rect.right, face.rect.bottom), kFaceColour, line);
    }
    const std::string name = "frame_" + std::to_string(info.frameNo) + ".png";
    WritePng((folder / name).string(), picture);
    crops += WriteFaceCrops(frame, raw, *burst.rawFormat, folder);

    const int thumbHeight = std::max(1, static_cast<int>(static_cast<long long>(kThumbWidth) *
                                                         info.imageH / std::max(1, info.imageW)));
    cv::Mat thumb;
    cv::resize(picture, thumb, cv::Size(kThumbWidth, std::min(thumbHeight, 4 * kThumbWidth)), 0, 0,
               cv::INTER_AREA);
    const bool chosen = evaluation.chosen && *evaluation.chosen == i;
    cv::Mat tile(thumb.rows + kLabelHeight, kThumbWidth, CV_8UC3, cv::Scalar(32, 32, 32));
    thumb.copyTo(tile(cv::Rect(0, 0, thumb.cols, thumb.rows)));
    if (chosen) cv::rectangle(tile, cv::Rect(0, 0, thumb.cols, thumb.rows), kChosenColour, 4);
    const FrameEvaluation& row = evaluation.frames[i];
    cv::putText(tile, Label(row, chosen), cv::Point(6, thumb.rows + 18), cv::FONT_HERSHEY_SIMPLEX,
                0.45, chosen ? kChosenColour : cv::Scalar(230, 230, 230), 1, cv::LINE_AA);
    cv::putText(tile, Details(row), cv::Point(6, thumb.rows + 37), cv::FONT_HERSHEY_SIMPLEX, 0.45,
                cv::Scalar(200, 200, 200), 1, cv::LINE_AA);
    thumbs.push_back(tile);
  }

  // The contact sheet: frames in capture order, kSheetColumns to a row.
  // Frames of one burst may differ in size: each row of the sheet is as
  // tall as its tallest tile.
  int tileHeight = 0;
  for (const cv::Mat& tile : thumbs) tileHeight = std::max(tileHeight, tile.rows);
  const int columns = std::min<int>(kSheetColumns, static_cast<int>(thumbs.size()));
  const int rows = static_cast<int>((thumbs.size() + columns - 1) / columns);
  constexpr int kGap = 6;
  cv::Mat sheet(rows * (tileHeight + kGap) + kGap, columns * (kThumbWidth + kGap) + kGap, CV_8UC3,
                cv::Scalar(16, 16, 16));
  for (size_t i = 0; i < thumbs.size(); ++i) {
    const int x = kGap + static_cast<int>(i % columns) * (kThumbWidth + kGap);
    const int y = kGap + static_cast<int>(i / columns) * (tileHeight + kGap);
    const cv::Mat& tile = thumbs[i];
    tile.copyTo(sheet(cv::Rect(x, y, tile.cols, tile.rows)));
  }
  const std::string sheetPath = (folder / "contact_sheet.png").string();
  WritePng(sheetPath, sheet);
  std::printf("wrote %zu frame pictures, %d face crops and %s\n", thumbs.size(), crops,
              sheetPath.c_str());
  if (evaluation.chosen) {
    std::printf("chosen frame: %d\n", evaluation.frames[*evaluation.chosen].frameNo);
  } else {
    std::printf("no frame chosen; the library returned %d\n", evaluation.result);
  }
  return 0;
}

}  // namespace findsharp::tool
