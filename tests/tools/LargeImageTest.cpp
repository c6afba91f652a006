// SPDX-License-Identifier: Apache-2.0
// Large legal inputs in bounded memory: preview and evaluate read a frame a
// band of RAW rows at a time, and a source picture's size is checked from
// its header before it is decoded. The inputs are made sparse (a RAW file of
// zeros that takes no disk, a PNG that is only a header), so that the cases
// stay cheap.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "ColourFilter.h"
#include "ImageSharpness.h"
#include "RenderError.h"
#include "SceneSource.h"
#include "ToolTestSupport.h"

namespace findsharp::tool::test {
namespace {

namespace fs = std::filesystem;

// A tool built with AddressSanitizer reserves terabytes of address space for
// its shadow memory: it cannot run under an address-space limit.
#ifdef FINDSHARP_TOOL_SANITIZED
constexpr bool kAddressSpaceLimits = false;
#else
constexpr bool kAddressSpaceLimits = true;
#endif

// Noisy codes with edges, so that every band boundary would show.
cv::Mat TestCodes(int width, int height, int rawBit) {
  cv::Mat codes(height, width, CV_16UC1);
  cv::RNG random(static_cast<uint64_t>(width) * 7919u + static_cast<uint64_t>(height));
  random.fill(codes, cv::RNG::UNIFORM, 0, 1 << rawBit);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((x / 13 + y / 7) % 2 == 0) codes.at<uint16_t>(y, x) /= 4;
    }
  }
  return codes;
}

render::CodeRows RowsOf(const cv::Mat& codes) {
  return [&codes](int first, int count) { return codes.rowRange(first, first + count).clone(); };
}

// Bands of 16 rows give what the whole frame gives: the same Tenengrad, and
// the same picture pixel for pixel when the rows are a multiple of 4 (then
// every band holds whole colour cells of every pattern). Otherwise the whole
// frame's picture is resized from its whole cells to its rows at once, the
// banded one only in its last band: the same picture but for a sub-pixel
// stretch.
TEST(LargeImageTest, BandsGiveTheWholeFramesPictureAndSharpness) {
  const struct {
    int width, height;
    bool exact;
  } sizes[] = {
      {96, 72, true}, {100, 72, true}, {64, 132, true}, {100, 70, false}, {64, 133, false}};
  for (const auto& size : sizes) {
    for (int pattern : {0, 1, 2, 3, 5, 6, 7, 8}) {
      const cv::Mat codes = TestCodes(size.width, size.height, 10);
      const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height) +
                               " pattern " + std::to_string(pattern);
      const cv::Mat whole = render::DemosaicPicture(codes, pattern, 10);
      const cv::Mat banded =
          render::DemosaicPicture(RowsOf(codes), size.width, size.height, pattern, 10, 16);
      ASSERT_EQ(banded.size(), whole.size()) << name;
      cv::Mat difference;
      cv::absdiff(whole, banded, difference);
      if (size.exact) {
        EXPECT_EQ(cv::countNonZero(difference.reshape(1)), 0) << name;
      } else {
        EXPECT_LT(cv::mean(difference.reshape(1))[0], 16.0) << name;
      }
      for (const std::vector<cv::Rect>& regions :
           {std::vector<cv::Rect>{}, {cv::Rect(8, 10, 40, 33), cv::Rect(30, 20, 30, 40)}}) {
        EXPECT_EQ(
            render::Tenengrad(RowsOf(codes), size.width, size.height, pattern, 10, regions, 16),
            render::Tenengrad(codes, pattern, 10, regions))
            << name << ", " << regions.size() << " regions";
      }
    }
  }
}

std::string BigEndian(uint32_t value, int bytes) {
  std::string text;
  for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
  return text;
}

// A PNG of width x height that is only its signature, its header chunk and a
// few bytes of a data chunk: what a decoder allocates for it is what the
// header says.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png += BigEndian(13, 4) + "IHDR" + BigEndian(width, 4) + BigEndian(height, 4);
  png += std::string("\x08\x02\x00\x00\x00", 5) + BigEndian(0, 4);  // 8-bit RGB; CRC unchecked
  png += BigEndian(16, 4) + "IDAT" + std::string(16, '\x78') + BigEndian(0, 4);
  return png;
}

// A JPEG of width x height: an APP0 segment, then a baseline frame header.
std::string JpegHeaderOnly(uint32_t width, uint32_t height) {
  std::string jpeg("\xFF\xD8", 2);
  jpeg += std::string("\xFF\xE0", 2) + BigEndian(16, 2) +
          std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
  jpeg += std::string("\xFF\xC0", 2) + BigEndian(17, 2) + '\x08' + BigEndian(height, 2) +
          BigEndian(width, 2) + std::string("\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 10);
  jpeg += std::string(32, '\0');
  return jpeg;
}

// 30000 x 30000 is refused from the header, before decoding: in the tool
// under an address space of 512 MiB, where decoding it (2.7 GB) could not
// even start, the refusal names the declared size.
TEST(LargeImageTest, APictureTooLargeIsRefusedFromItsHeaderBeforeDecoding) {
  ScratchFolder folder;
  const std::string png = folder.Write("bomb.png", PngHeaderOnly(30000, 30000));
  const std::string jpeg = folder.Write("bomb.jpg", JpegHeaderOnly(30000, 30000));
  for (const std::string& path : {png, jpeg}) {
    try {
      render::LoadScene(path, 64, 48);
      ADD_FAILURE() << path << " was read";
    } catch (const render::RenderError& error) {
      EXPECT_NE(std::string(error.what()).find("has 30000 x 30000 pixels; at most 268435456"),
                std::string::npos)
          << error.what();
    }
    if (!kAddressSpaceLimits) continue;
    const LimitedRun run = RunToolLimited(
        {"synth", folder.path() + "/out", "--tuning", ExamplePath("tuning.xml"), "--size",
         "320x240", "--render", path},
        folder.path() + "/stdout", folder.path() + "/stderr", RLIMIT_AS, 512ull << 20);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("has 30000 x 30000 pixels"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(folder.path() + "/out"));
    RecordProperty(fs::path(path).extension().string() + "_peak_rss_kb",
                   std::to_string(run.maxRssKb));
  }
  // A header within the limit is left to the decoder, which finds the data cut.
  const std::string small = folder.Write("small.png", PngHeaderOnly(64, 48));
  EXPECT_THROW(render::LoadScene(small, 64, 48), render::RenderError);
}

// preview of three 6000 x 4500 frames (27 megapixels; 81 MB per picture)
// under an address space of 512 MiB: demosaicing a frame whole, in 16-bit and
// float planes, took about 700 MB per frame.
TEST(LargeImageTest, PreviewOfLargeFramesRunsUnderAMemoryLimit) {
  if (!kAddressSpaceLimits) GTEST_SKIP() << "a sanitized tool cannot run under RLIMIT_AS";
  ScratchFolder folder;
  const std::string burst = folder.path() + "/burst";
  fs::create_directories(burst);
  nlohmann::ordered_json manifest =
      nlohmann::ordered_json::parse(ReadText(ExamplePath("rendered/burst.json")));
  manifest["tuning"] = ExamplePath("tuning.xml");
  manifest["frames"].erase(manifest["frames"].begin() + 3, manifest["frames"].end());
  constexpr int kWidth = 6000, kHeight = 4500;
  for (auto& frame : manifest["frames"]) {
    frame["imageW"] = kWidth;
    frame["imageH"] = kHeight;
    const std::string name = frame["gyro"]["csv"].get<std::string>();
    fs::copy_file(ExamplePath("rendered/" + name), burst + "/" + name);
    const std::string raw = burst + "/" + frame["raw"].get<std::string>();
    std::ofstream(raw, std::ios::binary).close();
    fs::resize_file(raw, static_cast<uintmax_t>(kWidth) * kHeight * 10 / 8);  // sparse
  }
  std::ofstream(burst + "/burst.json") << manifest.dump(2);

  const LimitedRun run =
      RunToolLimited({"preview", burst, "-o", folder.path() + "/pictures"},
                     folder.path() + "/stdout", folder.path() + "/stderr", RLIMIT_AS, 512ull << 20);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("wrote 3 frame pictures"), std::string::npos) << run.out << run.err;
  RecordProperty("preview_peak_rss_kb", std::to_string(run.maxRssKb));
}

}  // namespace
}  // namespace findsharp::tool::test
