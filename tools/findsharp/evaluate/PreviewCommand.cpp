// SPDX-License-Identifier: Apache-2.0
// findsharp preview BURST -o DIR: PNG pictures of a burst's RAW frames with
// their face boxes, and a contact sheet with each frame's score, open eyes
// and the library's choice, and 1:1 details of the chosen frame beside the
// frame it was chosen over.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ColourFilter.h"
#include "burst/BurstManifest.h"
#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "burst/RawPacking.h"
#include "evaluate/Evaluation.h"
#include "evaluate/FrameCodeRows.h"
#include "eyeopen/FaceCrop.h"
#include "eyeopen/RawToGrey.h"

namespace findsharp::tool {
namespace {

constexpr int kThumbWidth = 320;
constexpr int kLabelHeight = 44;
constexpr int kSheetColumns = 3;
constexpr int kDetailSide = 300;  // pixels of a 1:1 detail, at most
constexpr int kGap = 6;

const cv::Scalar kChosenColour(60, 200, 60);  // BGR
const cv::Scalar kFaceColour(40, 180, 255);

// Encoded in memory, then written as a checked file: imwrite would leave a
// short file on a full disk and say only that it failed.
void WritePng(const std::string& path, const cv::Mat& image) {
  std::vector<uchar> png;
  bool encoded = false;
  try {
    encoded = cv::imencode(".png", image, png);
  } catch (const cv::Exception& error) {
    throw InputError(path, 0, "", std::string("could not be encoded: ") + error.what());
  }
  if (!encoded) throw InputError(path, 0, "", "could not be encoded as PNG");
  OutputFile::WriteWhole(path,
                         std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

std::string Label(const FrameEvaluation& frame, bool chosen) {
  char motion[32] = "-";
  if (frame.motionPx) std::snprintf(motion, sizeof(motion), "%.2f", *frame.motionPx);
  char text[160];
  char eyes[32] = "";
  if (frame.openEyes) std::snprintf(eyes, sizeof(eyes), "  %d open", *frame.openEyes);
  std::snprintf(text, sizeof(text), "frame %d  %s px%s%s%s", frame.frameNo, motion, eyes,
                frame.eligible ? "" : "  not eligible", chosen ? "  CHOSEN" : "");
  return text;
}

// The frame the chosen one is best compared with: of the others, the one
// with the lowest motion score (the library's next sharpest). None when no
// other frame was scored.
std::optional<size_t> RunnerUp(const BurstEvaluation& evaluation) {
  std::optional<size_t> best;
  for (size_t i = 0; i < evaluation.frames.size(); ++i) {
    const FrameEvaluation& frame = evaluation.frames[i];
    if (evaluation.chosen && i == *evaluation.chosen) continue;
    if (!frame.motionPx) continue;
    if (!best || *frame.motionPx < *evaluation.frames[*best].motionPx) best = i;
  }
  return best;
}

// Where the details are cut: around the chosen frame's first face, else
// around its centre; the same place in both frames.
cv::Rect DetailArea(const BurstFrame& frame) {
  const ImageInfo& info = frame.imageInfo;
  int centreX = info.imageW / 2;
  int centreY = info.imageH / 2;
  if (!frame.faces.empty()) {
    const FaceRect& face = frame.faces.front().rect;
    centreX = (face.left + face.right) / 2;
    centreY = (face.top + face.bottom) / 2;
  }
  const int width = std::min(kDetailSide, static_cast<int>(info.imageW));
  const int height = std::min(kDetailSide, static_cast<int>(info.imageH));
  const int left = std::clamp(centreX - width / 2, 0, static_cast<int>(info.imageW) - width);
  const int top = std::clamp(centreY - height / 2, 0, static_cast<int>(info.imageH) - height);
  return cv::Rect(left, top, width, height);
}

// A detail with its caption under it.
cv::Mat DetailTile(const cv::Mat& detail, const std::string& caption, bool chosen) {
  cv::Mat tile(detail.rows + kLabelHeight, kDetailSide, CV_8UC3, cv::Scalar(32, 32, 32));
  detail.copyTo(tile(cv::Rect(0, 0, detail.cols, detail.rows)));
  if (chosen) cv::rectangle(tile, cv::Rect(0, 0, detail.cols, detail.rows), kChosenColour, 2);
  cv::putText(tile, caption, cv::Point(6, detail.rows + 18), cv::FONT_HERSHEY_SIMPLEX, 0.42,
              chosen ? kChosenColour : cv::Scalar(230, 230, 230), 1, cv::LINE_AA);
  return tile;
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
// byte for byte as 8-bit grey PNGs, one at a time. Returns how many there
// were. The crop code takes the whole RAW frame, as the library does: it is
// read here, while no picture is held.
int WriteFaceCrops(const BurstFrame& frame, const RawFormat& format,
                   const std::filesystem::path& folder) {
  if (frame.faces.empty()) return 0;
  const std::vector<uint8_t> raw = LoadRawFrame(frame);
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
  // The details: the chosen frame's and the runner-up's, at the same place.
  const std::optional<size_t> runnerUp = RunnerUp(evaluation);
  const bool withDetails = evaluation.chosen && runnerUp;
  const cv::Rect detailArea =
      withDetails ? DetailArea(burst.frames[*evaluation.chosen]) : cv::Rect(0, 0, 0, 0);
  std::vector<std::pair<size_t, cv::Mat>> details;
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    // Frame by frame, and each frame's picture a band of RAW rows at a time:
    // the memory of one picture and one band, never of the RAW frame
    // unpacked and demosaiced whole.
    const BurstFrame& frame = burst.frames[i];
    const ImageInfo& info = frame.imageInfo;
    crops += WriteFaceCrops(frame, *burst.rawFormat, folder);
    cv::Mat picture =
        render::DemosaicPicture(FrameCodeRows(frame, *burst.rawFormat), info.imageW, info.imageH,
                                burst.rawFormat->bayerPattern, burst.rawFormat->rawBit);
    const int line = std::max(1, info.imageW / 320);
    for (const FaceBox& face : frame.faces) {
      cv::rectangle(picture, cv::Point(face.rect.left, face.rect.top),
                    cv::Point(face.rect.right, face.rect.bottom), kFaceColour, line);
    }
    const std::string name = "frame_" + std::to_string(info.frameNo) + ".png";
    WritePng((folder / name).string(), picture);
    if (withDetails && (i == *evaluation.chosen || i == *runnerUp)) {
      const cv::Rect area = detailArea & cv::Rect(0, 0, picture.cols, picture.rows);
      details.emplace_back(i, picture(area).clone());
    }

    const int thumbHeight = std::max(1, static_cast<int>(static_cast<long long>(kThumbWidth) *
                                                         info.imageH / std::max(1, info.imageW)));
    cv::Mat thumb;
    cv::resize(picture, thumb, cv::Size(kThumbWidth, std::min(thumbHeight, 4 * kThumbWidth)), 0, 0,
               cv::INTER_AREA);
    picture.release();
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
  // tall as its tallest tile. Under them, the two details at full size, so
  // that a blur of a pixel or two can be seen.
  int tileHeight = 0;
  for (const cv::Mat& tile : thumbs) tileHeight = std::max(tileHeight, tile.rows);
  const int columns = std::min<int>(kSheetColumns, static_cast<int>(thumbs.size()));
  const int rows = static_cast<int>((thumbs.size() + columns - 1) / columns);
  std::vector<cv::Mat> detailTiles;
  for (auto& [index, detail] : details) {
    const FrameEvaluation& row = evaluation.frames[index];
    const bool chosen = index == *evaluation.chosen;
    char caption[96];
    std::snprintf(caption, sizeof(caption), "1:1 frame %d, %s", row.frameNo,
                  chosen ? "chosen" : "lowest score of the others");
    detailTiles.push_back(DetailTile(detail, caption, chosen));
  }
  // The chosen frame's detail first.
  if (detailTiles.size() == 2 && details[1].first == *evaluation.chosen) {
    std::swap(detailTiles[0], detailTiles[1]);
  }
  int detailsHeight = 0;
  for (const cv::Mat& tile : detailTiles) detailsHeight = std::max(detailsHeight, tile.rows + kGap);
  const int width = std::max(columns * (kThumbWidth + kGap) + kGap,
                             static_cast<int>(detailTiles.size()) * (kDetailSide + kGap) + kGap);
  cv::Mat sheet(rows * (tileHeight + kGap) + kGap + detailsHeight, width, CV_8UC3,
                cv::Scalar(16, 16, 16));
  for (size_t i = 0; i < thumbs.size(); ++i) {
    const int x = kGap + static_cast<int>(i % columns) * (kThumbWidth + kGap);
    const int y = kGap + static_cast<int>(i / columns) * (tileHeight + kGap);
    const cv::Mat& tile = thumbs[i];
    tile.copyTo(sheet(cv::Rect(x, y, tile.cols, tile.rows)));
  }
  for (size_t k = 0; k < detailTiles.size(); ++k) {
    const int x = kGap + static_cast<int>(k) * (kDetailSide + kGap);
    const int y = kGap + rows * (tileHeight + kGap);
    detailTiles[k].copyTo(sheet(cv::Rect(x, y, detailTiles[k].cols, detailTiles[k].rows)));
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
