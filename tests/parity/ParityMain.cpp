// SPDX-License-Identifier: Apache-2.0
// findsharp_parity: runs one fixed set of generated inputs through the
// library and writes every result in a canonical text form to stdout. Built
// for the host and for arm64, the two texts must be the same byte for byte;
// the summary of what was compared goes to stderr and ends the text.
//
//   findsharp_parity [--rank-mode=1|--rank-mode=2] [scratch-folder]
// Tuning files are written to a fresh folder under scratch-folder (default:
// $TMPDIR or /tmp) and removed at the end. With --rank-mode=1 the tuning
// files rank by the blur spread (most say rankMode 1, a few hold a value
// that cannot be used), and the second-pass section adds each frame's
// spread: the same set of inputs through the other ranking. --rank-mode=2
// does the same with rankMode 2 (the RAW frames' image measure), and the
// eye-open section adds each frame's measure.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "eyeopen/FaceCrop.h"
#include "eyeopen/GammaTable.h"
#include "eyeopen/RawSharpness.h"
#include "handle/FrameSelectHandle.h"
#include "motion/BlurSpread.h"
#include "motion/InputValidation.h"
#include "motion/RowGrid.h"
#include "motion/T2bMatrix.h"
#include "parity/ParityInputs.h"
#include "parity/ParityRandom.h"
#include "parity/ParityReport.h"
#include "recording/RecordingLog.h"
#include "support/Cores.h"
#include "support/FakeDetector.h"

namespace findsharp::parity {
namespace {

// Fixed seeds, one per section, so that a section can grow without moving
// the inputs of the others.
constexpr uint64_t kCameraSeed = 0x6A09E667F3BCC908ull;
constexpr uint64_t kTuningSeed = 0xBB67AE8584CAA73Bull;
constexpr uint64_t kMapSeed = 0x3C6EF372FE94F82Bull;
constexpr uint64_t kCalibrationSeed = 0xA54FF53A5F1D36F1ull;
constexpr uint64_t kSecondPassSeed = 0x510E527FADE682D1ull;
constexpr uint64_t kFirstPassSeed = 0x9B05688C2B3E6C1Full;
constexpr uint64_t kCropSeed = 0x1F83D9ABFB41BD6Bull;
constexpr uint64_t kEyeOpenSeed = 0x5BE0CD19137E2179ull;
constexpr uint64_t kRankModeSeed = 0xCBBB9D5DC1059ED8ull;

// The ranking of the run's tuning files (--rank-mode): 0 leaves them as
// they have always been.
int gRankMode = 0;

// The rankMode element for a file of the --rank-mode runs: mostly the
// run's mode, now and then a value the library cannot use.
std::string WithRankMode(std::string text, ParityRandom& random) {
  const char* value =
      random.OneIn(8) ? (random.OneIn(2) ? "3" : "x") : (gRankMode == 2 ? "2" : "1");
  const std::string element = std::string("    <rankMode>") + value + "</rankMode>\n";
  const std::string section = "  <QP_XML_BestFrame_PARAMS>\n";
  const size_t at = text.find(section);
  if (at != std::string::npos) {
    text.insert(at + section.size(), element);
  } else {
    const size_t end = text.rfind("</Config>");
    if (end != std::string::npos)
      text.insert(end, section + element + "  </QP_XML_BestFrame_PARAMS>\n");
  }
  return text;
}

constexpr int kTuningFiles = 24;
constexpr int kMaps = 3000;
constexpr int kLookupsPerFile = 16;
constexpr int kSecondPassFrames = 2400;
constexpr int kFirstPassBursts = 260;
constexpr int kCropCalls = 300;
constexpr int kEyeOpenBursts = 60;

// A handle whose row grid grew past this many cells per plane is replaced,
// so that one large frame does not make every later frame clear its grid.
constexpr size_t kGridCellsKept = 20000;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// The tuning files of the run, in a scratch folder of their own.
class TuningFolder {
 public:
  TuningFolder(const char* parent, const std::vector<Camera>& cameras) {
    mFolder = std::string(parent) + "/findsharp-parity-XXXXXX";
    if (mkdtemp(mFolder.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    ParityRandom random(kTuningSeed);
    ParityRandom rankRandom(kRankModeSeed);
    for (int i = 0; i < kTuningFiles; ++i) {
      const std::string path = mFolder + "/tuning" + std::to_string(i) + ".xml";
      std::string text = MakeTuningText(random, cameras);
      if (gRankMode != 0) text = WithRankMode(text, rankRandom);
      std::FILE* file = std::fopen(path.c_str(), "wb");
      if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        std::perror(path.c_str());
        std::exit(2);
      }
      std::fclose(file);
      mPaths.push_back(path);
    }
    // A file that is not there, and a path too long to be loaded.
    mPaths.push_back(mFolder + "/missing.xml");
    mPaths.push_back(mFolder + "/" + std::string(300, 'p') + ".xml");
  }
  ~TuningFolder() {
    for (const std::string& path : mPaths) std::remove(path.c_str());
    rmdir(mFolder.c_str());
  }
  TuningFolder(const TuningFolder&) = delete;
  TuningFolder& operator=(const TuningFolder&) = delete;

  // Mostly a real file; now and then one that cannot be used.
  const std::string& Pick(ParityRandom& random) const {
    if (random.OneIn(40)) return mPaths[kTuningFiles + random.Below(2)];
    return mPaths[random.Below(kTuningFiles)];
  }
  const std::string& File(int index) const { return mPaths[static_cast<size_t>(index)]; }

 private:
  std::string mFolder;
  std::vector<std::string> mPaths;
};

FrameSelectHandle* NewHandle() {
  void* handle = nullptr;
  if (FindsharpframeInit(&handle, nullptr, 0) != 1) {
    std::fprintf(stderr, "FindsharpframeInit failed\n");
    std::exit(2);
  }
  return static_cast<FrameSelectHandle*>(handle);
}

void DeleteHandle(FrameSelectHandle* handle) {
  void* variable = handle;
  FindsharpframeDeinit(&variable);
}

// A burst answers one capture request: every frame of it takes the request
// of the burst's first frame, and its sensor timestamp moves with it so that
// its shutter lag stays the one its own drawn request gave (where the
// timestamp can hold that lag; otherwise it stays as drawn).
void ShareRequest(ImageInfo& info, uint64_t request) {
  constexpr uint64_t kUnit = 1000000;
  const int64_t lag = static_cast<int64_t>(info.mSensorTimesTamp / kUnit) -
                      static_cast<int64_t>(info.mApkCaptureTime / kUnit);
  const int64_t units = static_cast<int64_t>(request / kUnit) + lag;
  const uint64_t rest = info.mSensorTimesTamp % kUnit;
  if (units >= 0 && static_cast<uint64_t>(units) <= (UINT64_MAX - rest) / kUnit) {
    info.mSensorTimesTamp = static_cast<uint64_t>(units) * kUnit + rest;
  }
  info.mApkCaptureTime = request;
}

// Fills a record the library may or may not write, so that "not written"
// reads the same in both builds.
template <typename Record>
void Prefill(Record& record) {
  std::memset(&record, 0xA5, sizeof(record));
}

// The gamma curve of the grey crops, for every code of both depths and past
// them: where powf differs, this says so first.
void ReportGamma(ParityReport& report) {
  for (int32_t bits : {10, 12}) {
    const int32_t maxCode = (1 << bits) - 1;
    const float reciprocal = 1.0f / static_cast<float>(maxCode);
    Digest curve;
    for (int32_t code = 0; code <= maxCode + 64; ++code) {
      const uint8_t grey = GreyFromLuma(code, reciprocal);
      curve.Bytes(&grey, 1);
    }
    Digest table;
    table.Bytes(GammaTable(bits), static_cast<size_t>(maxCode) + 1);
    report.Line(Format("gamma %d curve=%s table=%s", bits, HexText(curve.Value()).c_str(),
                       HexText(table.Value()).c_str()));
  }
}

// The per-slice maps on their own, over rotations from none to absurd:
// where sincosf or sqrt differ, this says so first.
void ReportMaps(ParityReport& report) {
  ParityRandom random(kMapSeed);
  for (int i = 0; i < kMaps; ++i) {
    float rotation[3];
    const uint32_t kind = random.Below(10);
    for (float& axis : rotation) {
      switch (kind) {
        case 0:
          axis = random.Magnitude(-40, -20);  // around the identity cut-off
          break;
        case 1:
          axis = random.Magnitude(2, 127);  // many turns: long argument reduction
          break;
        case 2:
          axis = random.OneIn(3) ? ParityRandom::FromBits(0x7FC00000u) : 0.0f;
          break;
        default:
          axis = random.Magnitude(-14, 1);
          break;
      }
    }
    float shift[4];
    for (float& value : shift) {
      value = random.OneIn(5) ? 0.0f : static_cast<float>(random.Between(-64000, 64000)) * 0.03125f;
    }
    const float width = static_cast<float>(random.Between(1, 8192));
    const float height = static_cast<float>(random.Between(1, 6144));
    const float focal =
        random.OneIn(10) ? 1296.0f : static_cast<float>(random.Between(8000, 96000)) * 0.0625f;
    T2bMatrix list;
    BuildT2bMatrix(list, rotation[0], rotation[1], rotation[2], shift[0], shift[1], shift[2],
                   shift[3], width, height, focal);
    std::string line = Format("map %d size=%zu", i, list.size());
    if (!list.empty()) {
      for (double value : list.front()) line += " " + DoubleText(value);
    }
    report.Line(line);
  }
}

// Every tuning file against a spread of cameras: the block and lamda set.
void ReportCalibrations(ParityReport& report, const TuningFolder& tuning,
                        const std::vector<Camera>& cameras) {
  ParityRandom random(kCalibrationSeed);
  test::Cores cores;  // as a new handle's
  for (int file = 0; file < kTuningFiles + 2; ++file) {
    for (int lookup = 0; lookup < kLookupsPerFile; ++lookup) {
      const MotionInput input = MakeMotionInput(random, cameras);
      FrameCopy frame(input);
      const int32_t rc =
          cores.LoadCfgFromXml(tuning.File(file).c_str(), &frame.info, &frame.gyroInfo);
      report.Line(Format("calibration file=%d lookup=%d rc=%d block=%s lamda=%s", file, lookup, rc,
                         BlockText(cores.CalibrationBlock()).c_str(),
                         FloatText(cores.tuning.lamda).c_str()));
      ++report.calibrations;
      test::ClearLog();
    }
  }
}

// The row grid of the frame just scored, all twelve planes.
uint64_t GridDigest(const FrameSelectHandle& handle, const ImageInfo& info) {
  const RowGrid& grid = handle.Grid();
  const int32_t rows = GridCount(info.imageH, handle.CalibrationBlock().offsetH);
  const int32_t cols = GridCount(info.imageW, handle.CalibrationBlock().offsetW);
  Digest digest;
  if (!grid.Holds(rows, cols)) return digest.Value();
  const size_t cells = (static_cast<size_t>(rows) + 1) * (static_cast<size_t>(cols) + 1);
  const double* const planes[] = {
      grid.Plane(kGyroStartX), grid.Plane(kGyroStartY), grid.Plane(kGyroStartZ),
      grid.Plane(kGyroEndX),   grid.Plane(kGyroEndY),   grid.Plane(kGyroEndZ),
      grid.Plane(kOisStartX),  grid.Plane(kOisStartY),  grid.Plane(kOisStartZ),
      grid.Plane(kOisEndX),    grid.Plane(kOisEndY),    grid.Plane(kOisEndZ),
  };
  for (const double* plane : planes) {
    for (size_t cell = 0; cell < cells; ++cell) digest.Double(plane[cell]);
  }
  return digest.Value();
}

// Single frames through the second pass as a caller makes it, then scored
// directly for the score in double precision and the row grid behind it.
void ReportSecondPass(ParityReport& report, const TuningFolder& tuning,
                      const std::vector<Camera>& cameras) {
  ParityRandom random(kSecondPassSeed);
  FrameSelectHandle* handle = NewHandle();
  for (int n = 0; n < kSecondPassFrames; ++n) {
    const MotionInput input = MakeMotionInput(random, cameras);
    const std::string& path = tuning.Pick(random);

    FrameCopy passed(input);
    FindSharpProcessInput processInput{path.c_str(), &passed.info, &passed.gyroInfo,
                                       input.nullOisRecord ? nullptr : &passed.oisInfo};
    FindSharpProcessOutput processOutput;
    Prefill(processOutput);
    FindSharpProcessParam param{&processInput, &processOutput};
    const int rc = FindsharpframeProcessSencond(handle, &param);
    report.Line(Format("second %d rc=%d block=%s velocity=%s gyro=%s ois=%s", n, rc,
                       BlockText(processOutput.algoInfo).c_str(),
                       RawFloatText(processOutput.angularVelocity).c_str(),
                       HexText(SamplesDigest(passed.gyroInfo.data, passed.gyroInfo.num)).c_str(),
                       HexText(SamplesDigest(passed.oisInfo.data, passed.oisInfo.num)).c_str()));

    FrameCopy scored(input);
    OisInfo* ois = input.nullOisRecord ? nullptr : &scored.oisInfo;
    const int32_t check = CheckDataPraError(&scored.info, &scored.gyroInfo, ois, 1);
    const int32_t config =
        check == 0 ? handle->LoadCfgFromXml(path.c_str(), &scored.info, &scored.gyroInfo) : -1;
    if (config == 0) {
      double avgm = 0.0;
      const int32_t scoreRc = handle->CalFrameSharpness(&scored.info, &scored.gyroInfo, ois, &avgm);
      report.Line(Format("score %d rc=%d avgm=%s grid=%s", n, scoreRc, DoubleText(avgm).c_str(),
                         HexText(GridDigest(*handle, scored.info)).c_str()));
      if (gRankMode != 0 && scoreRc == 0) {
        const FindSharpAlgoInfo block = handle->CalibrationBlock();
        double spread = -1.0;
        const int32_t spreadRc = MeasureBlurSpread(
            scored.info, handle->Grid(), GridCount(scored.info.imageH, block.offsetH),
            GridCount(scored.info.imageW, block.offsetW), block.oisflag,
            static_cast<double>(block.focalLength), &spread);
        report.Line(Format("spread %d rc=%d value=%s rankMode=%d", n, spreadRc,
                           DoubleText(spread).c_str(), handle->Tuning().rankMode));
      }
    } else {
      report.Line(Format("score %d check=%d config=%d", n, check, config));
    }
    ++report.frames;
    test::ClearLog();
    if (handle->Grid().PlaneCells() > kGridCellsKept) {
      DeleteHandle(handle);
      handle = NewHandle();
    }
  }
  DeleteHandle(handle);
}

// Bursts through the first pass: the choice made with the last frame, the
// frames refused on the way, and counts that do not add up.
void ReportFirstPass(ParityReport& report, const TuningFolder& tuning,
                     const std::vector<Camera>& cameras) {
  ParityRandom random(kFirstPassSeed);
  FrameSelectHandle* handle = NewHandle();
  for (int burst = 0; burst < kFirstPassBursts; ++burst) {
    const int framesNum = static_cast<int>(random.Between(2, 10));
    const std::string& path = tuning.Pick(random);
    uint64_t request = 0;
    for (int i = 0; i < framesNum; ++i) {
      const MotionInput input = MakeMotionInput(random, cameras);
      FrameCopy frame(input);
      if (i == 0) request = frame.info.mApkCaptureTime;
      ShareRequest(frame.info, request);
      int count = framesNum;
      if (random.OneIn(60)) count = static_cast<int>(random.Between(0, 11));
      FindSharpAlgoInfo algoInfo;
      Prefill(algoInfo);
      FindSharpAlgoInfo* algoInfoOut = random.OneIn(10) ? nullptr : &algoInfo;
      const int32_t framesBefore = handle->Burst().FrameCount();
      const int rc = FindsharpframeProcess(handle, path.c_str(), &frame.info, &frame.gyroInfo,
                                           &frame.oisInfo, count, algoInfoOut);
      if (framesBefore + 1 == count && handle->Burst().FrameCount() == 0) ++report.bursts;
      report.Line(Format("first %d.%d count=%d rc=%d block=%s frames=%d", burst, i, count, rc,
                         algoInfoOut != nullptr ? BlockText(algoInfo).c_str() : "none",
                         handle->Burst().FrameCount()));
      ++report.frames;
      test::ClearLog();
    }
    // A handle that overran its count stays so for good: start afresh.
    if (handle->Burst().FrameCount() > 10 || handle->Grid().PlaneCells() > kGridCellsKept ||
        random.OneIn(10)) {
      DeleteHandle(handle);
      handle = NewHandle();
    }
  }
  DeleteHandle(handle);
}

// Grey crops of every depth, layout and face placement, slot by slot.
void ReportCrops(ParityReport& report) {
  ParityRandom random(kCropSeed);
  const test::Cores cores;
  for (int n = 0; n < kCropCalls; ++n) {
    const CropInput input = MakeCropInput(random, false);
    std::vector<uint8_t> grey(static_cast<size_t>(input.faceNum) * kCropBytes, 0);
    const int32_t count = cores.RawDataPreProcess(input.raw.data(), input.imageW, input.imageH,
                                                  input.rawBit, input.bayerPattern, input.faceNum,
                                                  input.faces, input.angles, grey.data());
    std::string line = Format("crop %d %dx%d bits=%d pattern=%d faces=%d rc=%d", n, input.imageW,
                              input.imageH, input.rawBit, input.bayerPattern, input.faceNum, count);
    for (int32_t slot = 0; slot < input.faceNum; ++slot) {
      Digest digest;
      digest.Bytes(grey.data() + static_cast<size_t>(slot) * kCropBytes, kCropBytes);
      line += " " + HexText(digest.Value());
    }
    report.Line(line);
    ++report.cropCalls;
    report.crops += count > 0 ? static_cast<uint64_t>(count) : 0u;
    test::ClearLog();
  }
}

void* TakeAllocation(size_t size) { return std::malloc(size); }
void GiveBack(void* pointer) { std::free(pointer); }
void NoBuffer() {}

// Bursts through the eye-open pass with the parity detector: motion, crops
// and open eyes together decide the choice.
void ReportEyeOpen(ParityReport& report, const TuningFolder& tuning,
                   const std::vector<Camera>& cameras) {
  test::FakeDetector detector(FINDSHARP_PARITY_DETECTOR);
  if (!detector.Attached()) {
    std::fprintf(stderr, "parity detector %s: %s\n", FINDSHARP_PARITY_DETECTOR, dlerror());
    std::exit(2);
  }
  FindSharpAllocator allocator{&TakeAllocation, &NoBuffer, &GiveBack, &NoBuffer};
  FindshrpeframeInitParams params{};
  params.pAllocator = &allocator;
  auto* handle = new FrameSelectHandle(FINDSHARP_PARITY_DETECTOR);
  handle->Init(&params);
  if (!handle->Detection().Ready()) {
    std::fprintf(stderr, "the parity detector did not set up\n");
    std::exit(2);
  }

  ParityRandom random(kEyeOpenSeed);
  for (int burst = 0; burst < kEyeOpenBursts; ++burst) {
    const int framesNum = static_cast<int>(random.Between(2, 6));
    const std::string& path = tuning.Pick(random);
    uint64_t request = 0;
    for (int i = 0; i < framesNum; ++i) {
      const MotionInput motion = MakeMotionInput(random, cameras);
      CropInput crop = MakeCropInput(random, true);
      FrameCopy frame(motion);
      if (i == 0) request = frame.info.mApkCaptureTime;
      ShareRequest(frame.info, request);
      frame.info.imageW = crop.imageW;
      frame.info.imageH = crop.imageH;
      FindSharpAlgoInfo algoInfo;
      Prefill(algoInfo);
      FindSharpAlgoInfoWithEyeOpen out;
      Prefill(out);
      out.pFindSharpAlgoInfo = &algoInfo;
      const int32_t framesBefore = handle->Burst().FrameCount();
      const int rc = FindsharpframeProcessWithEyeOpen(
          handle, path.c_str(), &frame.info, &frame.gyroInfo, &frame.oisInfo, framesNum,
          crop.faceNum, crop.faces, crop.angles, 0, crop.raw.data(), crop.rawBit, crop.bayerPattern,
          &out);
      if (framesBefore + 1 == framesNum && handle->Burst().FrameCount() == 0) ++report.bursts;
      const test::SeenCrops taken = detector.State().TakeSeen();
      const uint64_t seen = taken.digest;
      const int64_t crops = taken.crops;
      const int64_t openEyes = taken.openEyes;
      Digest faces;
      faces.Bytes(out.faceRect, sizeof(out.faceRect));
      report.Line(
          Format("eyeopen %d.%d rc=%d block=%s bits=%d pattern=%d faces=%s crops=%lld "
                 "open=%lld seen=%s",
                 burst, i, rc, BlockText(algoInfo).c_str(), out.rawBit, out.bayerPattern,
                 HexText(faces.Value()).c_str(), static_cast<long long>(crops),
                 static_cast<long long>(openEyes), HexText(seen).c_str()));
      if (gRankMode == 2) {
        uint64_t measure = 0;
        GreenGradient detail;
        const int32_t measureRc =
            MeasureGreenGradient(crop.raw.data(), crop.imageW, crop.imageH, crop.rawBit,
                                 crop.bayerPattern, crop.faces, crop.faceNum, &measure, &detail);
        report.Line(
            Format("measure %d.%d rc=%d value=%llu energy=%llu differences=%llu "
                   "noise=%llu within=%llu cells=%llu",
                   burst, i, measureRc, static_cast<unsigned long long>(measure),
                   static_cast<unsigned long long>(detail.energy),
                   static_cast<unsigned long long>(detail.differences),
                   static_cast<unsigned long long>(detail.noise),
                   static_cast<unsigned long long>(detail.within),
                   static_cast<unsigned long long>(detail.cells)));
      }
      ++report.frames;
      report.crops += static_cast<uint64_t>(crops);
      test::ClearLog();
    }
    if (handle->Burst().FrameCount() > 10) break;  // overran: nothing more to learn from it
  }
  void* variable = handle;
  FindsharpframeDeinit(&variable);
}

}  // namespace
}  // namespace findsharp::parity

int main(int argc, char** argv) {
  using namespace findsharp::parity;
  if (argc > 1 &&
      (std::strcmp(argv[1], "--rank-mode=1") == 0 || std::strcmp(argv[1], "--rank-mode=2") == 0)) {
    gRankMode = argv[1][12] - '0';
    --argc;
    ++argv;
  }
  const char* tmp = std::getenv("TMPDIR");
  const char* parent = argc > 1 ? argv[1] : (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");

  ParityRandom cameraRandom(kCameraSeed);
  const std::vector<Camera> cameras = MakeCameras(cameraRandom);
  const TuningFolder tuning(parent, cameras);
  ParityReport report(stdout);

  ReportGamma(report);
  ReportMaps(report);
  ReportCalibrations(report, tuning, cameras);
  ReportSecondPass(report, tuning, cameras);
  ReportFirstPass(report, tuning, cameras);
  ReportCrops(report);
  ReportEyeOpen(report, tuning, cameras);

  const std::string summary = report.Summary();
  report.Line("summary " + summary);
  std::fflush(stdout);
  std::fprintf(stderr, "findsharp_parity: %s\n", summary.c_str());
  return std::ferror(stdout) ? 1 : 0;
}
