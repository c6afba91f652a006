// SPDX-License-Identifier: Apache-2.0
// The host tool's burst manifest: any bytes as burst.json, read with the
// sample CSV files, RAW frames and tuning file of the sample bursts beside it.
// A manifest is either read or refused with an InputError; any other
// exception, and any burst read that breaks the format's own limits, is a
// finding.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "burst/BurstManifest.h"
#include "burst/InputError.h"
#include "burst/SampleCsv.h"
#include "support/FuzzSupport.h"

namespace findsharp::fuzz {
namespace {

namespace fs = std::filesystem;

// Set once by CopyExamples before the first input. Each input then overwrites the file at this
// path and reads it back.
std::string gManifest;

// Lays the files out as in the examples folder, with tuning.xml one level above the folder that
// holds burst.json, so a relative path from a manifest to the tuning file has the same shape in
// both places.
void CopyExamples() {
  const fs::path examples = FINDSHARP_EXAMPLES_DIR;
  const fs::path burst = fs::path(ScratchDirectory()) / "burst";
  fs::create_directories(burst);
  fs::copy_file(examples / "tuning.xml", fs::path(ScratchDirectory()) / "tuning.xml",
                fs::copy_options::overwrite_existing);
  // Both sample folders are flattened into one, so a file name found in both keeps the copy from
  // "faces". Overwriting also lets a scratch directory that already holds these files be filled
  // again without an exception.
  for (const char* folder : {"shaky", "faces"}) {
    for (const auto& entry : fs::directory_iterator(examples / folder)) {
      // The samples' own manifests stay out because burst.json is the fuzz input.
      if (entry.path().extension() != ".json") {
        fs::copy_file(entry.path(), burst / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
      }
    }
  }
  // A CSV with column names but no rows, for manifests that name a stream without samples.
  WriteWholeFile((burst / "header-only.csv").string(), std::string("timestamp_us,x,y,z\n"));
  gManifest = (burst / "burst.json").string();
}

// Runs only on a burst that ReadBurstManifest returned, so a limit broken here means the reader
// accepted what it had to refuse.
void CheckBurst(const tool::Burst& burst) {
  if (burst.frames.empty() || burst.frames.size() > tool::kMaxBurstFrames) {
    Fail("a burst of %zu frames was read", burst.frames.size());
  }
  if (burst.tuningPath.size() > tool::kMaxTuningPathLength) {
    Fail("a tuning path of %zu characters was read", burst.tuningPath.size());
  }
  std::set<int32_t> frameNos;
  for (const tool::BurstFrame& frame : burst.frames) {
    const int32_t frameNo = frame.imageInfo.frameNo;
    // insert().second is false for a number already in the set: frames 3, 7, 3 fail at the third.
    // 255 fails before it is inserted.
    if (frameNo == 255 || !frameNos.insert(frameNo).second) {
      Fail("frame number %d was read, twice or as the library's no-frame value", frameNo);
    }
    if (frame.gyro.size() > tool::kMaxSamplesPerStream ||
        frame.ois.size() > tool::kMaxSamplesPerStream) {
      Fail("a sample stream beyond the limit was read");
    }
    if (frame.faces.size() > static_cast<size_t>(tool::kMaxFaces)) {
      Fail("%zu faces were read for one frame", frame.faces.size());
    }
    // A frame without RAW data, or a burst without a RAW format, has no size to compare. rawFormat
    // must be tested before it is dereferenced for the bit depth.
    if (!frame.raw.empty() && burst.rawFormat &&
        frame.raw.size() != tool::RawFrameBytes(frame.imageInfo.imageW, frame.imageInfo.imageH,
                                                burst.rawFormat->rawBit)) {
      Fail("a RAW frame of %zu bytes was read for its frame size", frame.raw.size());
    }
  }
}

}  // namespace
}  // namespace findsharp::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Once per process is enough, since an input rewrites only burst.json.
  findsharp::fuzz::CopyExamples();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace findsharp::fuzz;
  WriteWholeFile(gManifest, std::vector<uint8_t>(data, data + size));
  // Only InputError counts as a refusal. Any other exception type leaves this function uncaught
  // and ends the run, which is how it gets reported.
  try {
    const findsharp::tool::Burst burst = findsharp::tool::ReadBurstManifest(gManifest);
    Note("read a burst of %zu frames", burst.frames.size());
    CheckBurst(burst);
  } catch (const findsharp::tool::InputError& error) {
    Note("refused: %s", error.what());
  }
  return 0;
}
