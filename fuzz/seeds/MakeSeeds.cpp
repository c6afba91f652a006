// SPDX-License-Identifier: Apache-2.0
// Writes the seed corpora of the fuzz targets from readable records: run it
// after changing what a target reads, and commit what it writes.
//
// Usage: fuzz_make_seeds <fuzz source folder>
// It reads seeds/tuning/*.xml and writes corpus/<target>/<name>.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inputs/FaceCropInput.h"
#include "inputs/PassesInput.h"
#include "inputs/TuningInput.h"
#include "support/FuzzInput.h"

namespace findsharp::fuzz {
namespace {

namespace fs = std::filesystem;

// Stream-buffer iterators copy the bytes as they are, without skipping whitespace. A file that
// cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces a seed of the same name but deletes nothing else, so after a seed is renamed its old
// file stays in the corpus until it is removed by hand. A failed write ends the whole run with
// status 1; seeds written before it stay on disk.
void WriteSeed(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
    std::exit(1);
  }
}

// A null name makes a key whose deviceName is absent, which the record keeps apart from a name
// that is present but empty. The text is still set to "" because a std::string cannot be assigned
// a null pointer.
CameraKey Camera(float deviceType, float frontFlag, float cameraID, const char* name) {
  CameraKey key;
  key.deviceType = deviceType;
  key.frontFlag = frontFlag;
  key.cameraID = cameraID;
  key.deviceName.present = name != nullptr;
  key.deviceName.text = name != nullptr ? name : "";
  return key;
}

// Writes one seed for each pairing of a tuning file with a camera pair, so n files give 3n seeds.
// The order in which the directory lists its files does not matter, because each seed depends only
// on its own file and pair.
void TuningSeeds(const fs::path& root) {
  const fs::path out = root / "corpus" / "fuzz_tuning_file";
  struct Pair {
    const char* name;
    CameraKey first;
    CameraKey second;
  };
  // The keys are floats, and the last pair uses that: fractions, a negative front flag, and a
  // first camera that has no name.
  const Pair cameras[] = {
      {"rear", Camera(0, 0, 0, "imx766_gyro"), Camera(1, 0, 2, "ov64b")},
      {"front", Camera(0, 1, 1, "s5k3p9"), Camera(2, 0, 3, "imx766")},
      {"unnamed", Camera(0, 0, 0, nullptr), Camera(1.9f, -0.5f, 0.4f, "abcdefgh")},
  };
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(root / "seeds" / "tuning")) {
    files.push_back(entry.path());
  }
  for (const fs::path& file : files) {
    for (const Pair& pair : cameras) {
      TuningInput input;
      input.first = pair.first;
      input.second = pair.second;
      input.lookups = {1, 2, 0, 1, 3, 1, 3, 1, 4, 10, 2};
      input.file = ReadFile(file);
      // A writer holds one seed: it is made afresh for each record, filled by the transfer, and
      // only then finished into bytes.
      FuzzWriter writer;
      TransferTuningInput(writer, input);
      // The seed is named after the file's stem and the pair, as in "x-rear" for x.xml, so two
      // files that differ only in extension would write to the same seed.
      WriteSeed(out, file.stem().string() + "-" + pair.name, writer.Finish());
    }
  }
}

// A recorded-like frame: 500 Hz gyro samples from 50 ms before the frame to
// 60 ms after it with a slow hand shake, 1 kHz OIS positions, the sensor and
// request times in nanoseconds.
PassCall Frame(PassKind kind, int index, int framesNum, float deviceType, float frontFlag,
               float cameraID, const char* name, float shake) {
  PassCall call;
  call.kind = kind;
  call.framesNum = framesNum;
  ImageInfo& image = call.image;
  image.frameNo = 100 + index;
  // Frames lie 33333 us apart, about 30 a second: index 2 gives 5000066666. The LL suffix keeps
  // the sum in 64 bits, as five billion does not fit in 32.
  image.frameTimeUs = 5000000000LL + index * 33333LL;
  image.exposureTimeUs = 20000;
  image.readoutTimeUs = 25000.0f;
  image.imageW = 4000;
  image.imageH = 3000;
  image.deviceType = deviceType;
  image.frontFlag = frontFlag;
  image.cameraID = cameraID;
  // Microseconds to nanoseconds: frame 0 gets 5000000000000. The cast comes first, so the product
  // is taken in unsigned 64-bit arithmetic.
  image.mSensorTimesTamp = static_cast<uint64_t>(image.frameTimeUs) * 1000u;
  // Does not depend on index: all frames share one request time, 20 ms before the time of frame 0.
  image.mApkCaptureTime = 5000000000ULL * 1000u - 20000000u;
  call.deviceName.present = name != nullptr;
  call.deviceName.text = name != nullptr ? name : "";
  // 56 samples 2000 us apart run from -50000 to -50000 + 55 * 2000 = +60000 us around the frame
  // time.
  for (int k = 0; k < 56; ++k) {
    SensorSample sample{};
    sample.timestampUs = static_cast<uint64_t>(image.frameTimeUs - 50000 + k * 2000);
    // Rates in steps of 1/4096 rad/s, different for every frame.
    const int phase = (k + 7 * index) % 16;
    // Only x is scaled by shake; y grows with index alone and z takes the values 1 to 3 over 4096.
    // With index 1 and shake 2, sample 0 has phase 7, so x is (7 - 8) * 2 * 2 / 4096 = -4/4096.
    // Dividing by a power of two keeps such small whole numbers exact in a float.
    sample.x = static_cast<float>((phase - 8) * (1 + index) * shake) / 4096.0f;
    sample.y = static_cast<float>(((k * 3) % 11 - 5) * (2 + index)) / 4096.0f;
    sample.z = static_cast<float>(1 + k % 3) / 4096.0f;
    call.gyro.samples.push_back(sample);
  }
  // 110 samples 1000 us apart end at +59000 us, one step short of the last gyro sample. The
  // positions do not depend on index, so every frame has the same OIS path and frames differ in
  // their gyro rates.
  for (int k = 0; k < 110; ++k) {
    SensorSample sample{};
    sample.timestampUs = static_cast<uint64_t>(image.frameTimeUs - 50000 + k * 1000);
    sample.x = static_cast<float>(k % 9 - 4) / 64.0f;
    sample.y = static_cast<float>(k % 5 - 2) / 64.0f;
    call.ois.samples.push_back(sample);
  }
  return call;
}

// Starts from a rear-camera Frame and then replaces its 4000 x 3000 size, so that the face
// rectangles below are large relative to the image.
PassCall EyeOpenFrame(int index, int framesNum, int faceCount) {
  PassCall call = Frame(PassKind::kEyeOpen, index, framesNum, 0, 0, 0, "imx766", 1);
  call.image.imageW = 1024;
  call.image.imageH = 768;
  FaceInput& faces = call.faces;
  faces.faceNum = faceCount;
  faces.rawBit = index % 2 == 0 ? 10 : 12;
  // Indexes 0, 1, 2 and 3 give patterns 0, 1, 6 and 3, so a burst of three or more frames mixes
  // Bayer and quad-Bayer layouts.
  faces.bayerPattern = index % 3 == 2 ? 6 : index % 4;
  for (int i = 0; i < faceCount; ++i) {
    // Each face is 20 wider than the one before and shifted right and down. Face 0 is {40, 60,
    // 280, 310} and face 4 is {640, 220, 960, 470}, still inside 1024 x 768; a sixth would end at
    // 1130, past the right edge.
    faces.rects[i] =
        FaceRect{40 + 150 * i, 60 + 40 * i, 40 + 150 * i + 240 + 20 * i, 60 + 40 * i + 250};
    FaceAngle angle{};
    angle.faceRoll = index % 4;
    angle.facePitch = static_cast<float>(-10 + 5 * i);
    angle.faceYaw = static_cast<float>(15 - 10 * i);
    faces.angles.push_back(angle);
  }
  faces.fill = 3;
  faces.pattern = 0x9E3779B9u + static_cast<uint32_t>(index);
  return call;
}

// The input is taken by value, so whatever the transfer does to it does not reach the caller's
// burst.
void WritePassesSeed(const fs::path& folder, const std::string& name, PassesInput input,
                     uint8_t tuningChoices) {
  FuzzWriter writer;
  TransferPassesInput(writer, input, tuningChoices);
  WriteSeed(folder, name, writer.Finish());
}

// tuningChoices must be the number of files in support/TuningSet.cpp.
void PassesSeeds(const fs::path& root, const std::string& target, bool eyeOpenOnly) {
  constexpr uint8_t kTuningChoices = 9;
  const fs::path out = root / "corpus" / target;
  // One object serves all the seeds below. Its calls must be cleared before each new seed, or the
  // seed would begin with the calls of the previous one.
  PassesInput burst;
  // With eyeOpenOnly set, just the three eye-open seeds at the end are written.
  if (!eyeOpenOnly) {
    // A rear-camera burst with OIS shifts, chosen at its third frame.
    for (int i = 0; i < 3; ++i) {
      burst.calls.push_back(Frame(PassKind::kFirst, i, 3, 0, 0, 0, "imx766_main", 1 + i));
    }
    WritePassesSeed(out, "rear-burst", burst, kTuningChoices);

    // Front camera without OIS, a second-pass call in the middle.
    burst.calls.clear();
    for (int i = 0; i < 4; ++i) {
      // The x rates scale with (1 + i) * (3 - i), which is 3, 4, 3 and then 0: the last frame has
      // no motion about x, while y and z still move.
      burst.calls.push_back(Frame(PassKind::kFirst, i, 4, 0, 1, 1, "s5k3p9", 3 - i));
      if (i == 1) {
        // Index 9 puts this call at frame number 109, about 300 ms after the burst began, so its
        // times and samples match none of the frames around it.
        burst.calls.push_back(Frame(PassKind::kSecond, 9, 1, 0, 1, 1, "s5k3p9", 2));
      }
    }
    WritePassesSeed(out, "front-burst-with-second-pass", burst, kTuningChoices);

    // Single-axis OIS scores nothing; then a burst on the defaults.
    burst.calls.clear();
    for (int i = 0; i < 2; ++i) {
      burst.calls.push_back(Frame(PassKind::kFirst, i, 2, 1, 0, 2, "ov64b", 1));
    }
    for (int i = 0; i < 2; ++i) {
      PassCall call = Frame(PassKind::kFirst, i, 2, 0, 0, 0, "imx766", 1);
      // The two calls before these keep the tuning value a PassCall starts with, so the tuning
      // choice changes in the middle of the seed.
      call.tuning = 4;
      burst.calls.push_back(call);
    }
    WritePassesSeed(out, "single-axis-then-defaults", burst, kTuningChoices);

    // Bursts whose size changes from call to call: an overrun, then afresh.
    burst.calls.clear();
    // The fourth call announces 2 frames when three have already been sent, and the last three
    // calls then form a whole burst of 3. Frame numbers run on from 100 to 106 throughout.
    const int sizes[] = {5, 5, 5, 2, 3, 3, 3};
    for (int i = 0; i < 7; ++i) {
      burst.calls.push_back(Frame(PassKind::kFirst, i, sizes[i], 0, 0, 0, "imx766", 2));
    }
    WritePassesSeed(out, "changing-burst-size", burst, kTuningChoices);

    // Refused and failing calls between good ones.
    burst.calls.clear();
    burst.calls.push_back(Frame(PassKind::kFirst, 0, 3, 0, 0, 0, "imx766", 1));
    // Differs from its first-pass neighbours in framesNum, 1 where they have 3.
    PassCall refused = Frame(PassKind::kFirst, 1, 1, 0, 0, 0, "imx766", 1);
    burst.calls.push_back(refused);
    PassCall noGyro = Frame(PassKind::kFirst, 2, 3, 0, 0, 0, "imx766", 1);
    // The 56 samples from Frame stay in the record; only the mode and the count given beside them
    // change.
    noGyro.gyro.dataMode = 2;
    noGyro.gyro.num = 5;
    burst.calls.push_back(noGyro);
    PassCall still = Frame(PassKind::kFirst, 3, 3, 0, 0, 0, "imx766", 1);
    // Just the rates are cleared. The timestamps still cover the frame and the OIS positions still
    // move.
    for (SensorSample& sample : still.gyro.samples) {
      sample.x = sample.y = sample.z = 0.0f;
    }
    burst.calls.push_back(still);
    burst.calls.push_back(Frame(PassKind::kFirst, 4, 3, 2, 0, 3, "gyro3", 1));  // OIS mode 3
    PassCall missingFile = Frame(PassKind::kFirst, 5, 3, 0, 0, 0, "imx766", 1);
    missingFile.tuning = 6;
    burst.calls.push_back(missingFile);
    PassCall noOis = Frame(PassKind::kSecond, 6, 3, 0, 0, 0, "imx766", 1);
    // The OIS samples stay in the vector; the flag alone marks them as absent.
    noOis.ois.present = false;
    burst.calls.push_back(noOis);
    // Ordinary frames close the burst, so that the seed also covers calls made after the failing
    // ones.
    burst.calls.push_back(Frame(PassKind::kFirst, 7, 3, 0, 0, 0, "imx766", 1));
    burst.calls.push_back(Frame(PassKind::kFirst, 8, 3, 0, 0, 0, "imx766", 1));
    WritePassesSeed(out, "refusals-and-failures", burst, kTuningChoices);

    // Calibrations at the edges: every odd camera of the tuning set.
    burst.calls.clear();
    const struct {
      float type;
      const char* name;
    } odd[] = {{3, "zero"}, {4, "neg"},     {5, "huge"}, {6, "minus1"},
               {7, "wild"}, {8, "nofocal"}, {9, "tiny"}, {10, "denorm"}};
    int index = 0;
    for (const auto& camera : odd) {
      // Both passes get the same index, hence the same times and samples, and differ in kind and
      // framesNum alone. Eight cameras in a burst of 9 mean that the first pass never reaches its
      // last frame here.
      burst.calls.push_back(Frame(PassKind::kFirst, index, 9, camera.type, 0, 0, camera.name, 1));
      burst.calls.push_back(Frame(PassKind::kSecond, index, 1, camera.type, 0, 0, camera.name, 1));
      ++index;
    }
    WritePassesSeed(out, "edge-calibrations", burst, kTuningChoices);

    // Frame sizes at the edges.
    burst.calls.clear();
    // 2147483647 is the largest int32_t, so the pixel counts of the third and fourth sizes do not
    // fit in 32 bits. The last two sizes are neighbours: 160 * 160 is 25600 and 159 * 161 is
    // 25599.
    const int32_t sides[][2] = {{1, 1},     {8192, 8192}, {2147483647, 100}, {127, 2147483647},
                                {160, 160}, {159, 161}};
    // The camera loop left index at 8; starting again at 0 makes the six sizes one full burst of
    // 6.
    index = 0;
    for (const auto& side : sides) {
      PassCall call = Frame(PassKind::kFirst, index++, 6, 0, 0, 0, "imx766", 1);
      call.image.imageW = side[0];
      call.image.imageH = side[1];
      burst.calls.push_back(call);
    }
    WritePassesSeed(out, "edge-sizes", burst, kTuningChoices);

    // A new tuning file with every call, and tolerances that admit all or none.
    burst.calls.clear();
    // The loop bound must follow kTuningChoices, so that every choice from 0 to 8 is used once.
    // With framesNum 3 the nine calls make three bursts, and the tuning changes inside each of
    // them.
    for (int i = 0; i < 9; ++i) {
      PassCall call = Frame(PassKind::kFirst, i, 3, 0, 0, 0, "imx766", 1 + i % 3);
      call.tuning = static_cast<uint8_t>(i);
      burst.calls.push_back(call);
    }
    WritePassesSeed(out, "tuning-files", burst, kTuningChoices);
  }

  // Eye-open bursts: faces of every kind of screening result.
  burst.calls.clear();
  for (int i = 0; i < 3; ++i) {
    burst.calls.push_back(EyeOpenFrame(i, 3, 1 + i));
  }
  WritePassesSeed(out, "eye-open-burst", burst, kTuningChoices);
  burst.calls.clear();
  for (int i = 0; i < 4; ++i) {
    // Five faces are needed, since the lines below overwrite rectangles up to index 4.
    PassCall call = EyeOpenFrame(i, 4, 5);
    // Only the second frame has face 0 at a yaw of 40, the limit that still passes; in the others
    // 41 is just over it.
    call.faces.angles[0].faceYaw = i == 1 ? 40.0f : 41.0f;
    call.faces.rects[1] = FaceRect{-50, -50, 300, 300};
    // Runs past the right and bottom edges of the 1024 x 768 frame, leaving a part of 124 by 168
    // inside.
    call.faces.rects[2] = FaceRect{900, 600, 1100, 900};
    call.faces.rects[3] = FaceRect{1, 1, 224, 224};
    call.faces.rects[4] = FaceRect{0, 0, 223, 223};
    burst.calls.push_back(call);
  }
  WritePassesSeed(out, "eye-open-edge-faces", burst, kTuningChoices);
  burst.calls.clear();
  const int32_t oddSides[][2] = {{230, 230}, {226, 229}, {1023, 769}, {224, 224}};
  for (int i = 0; i < 4; ++i) {
    PassCall call = EyeOpenFrame(i, 4, 2);
    call.image.imageW = oddSides[i][0];
    call.image.imageH = oddSides[i][1];
    // Face 0 covers the frame exactly, and face 1 reaches 5 pixels beyond it on every side.
    call.faces.rects[0] = FaceRect{0, 0, oddSides[i][0], oddSides[i][1]};
    call.faces.rects[1] = FaceRect{-5, -5, oddSides[i][0] + 5, oddSides[i][1] + 5};
    // Replaces the pattern set by EyeOpenFrame with 5 to 8, so each of the four odd sizes meets a
    // different quad-Bayer layout.
    call.faces.bayerPattern = 5 + i;
    burst.calls.push_back(call);
  }
  WritePassesSeed(out, "eye-open-odd-frame-sizes", burst, kTuningChoices);
}

CropCall Crop(int32_t frameNo, int32_t framesNum, int32_t w, int32_t h, int32_t rawBit,
              int32_t pattern) {
  CropCall call;
  call.frameNo = frameNo;
  call.framesNum = framesNum;
  call.imageW = w;
  call.imageH = h;
  // The face count and the angles both start empty, because AddFace appends to them in step.
  call.faces.faceNum = 0;
  call.faces.rawBit = rawBit;
  call.faces.bayerPattern = pattern;
  call.faces.fill = 3;
  call.faces.pattern = 0x2545F491u + static_cast<uint32_t>(frameNo);
  call.faces.angles.clear();
  return call;
}

// Keeps one angle for each rectangle: faceNum is the next free slot in rects and also the size of
// angles. The slot is indexed without growing rects, so a caller must stay within its capacity;
// the calls below add at most five faces.
void AddFace(CropCall& call, FaceRect rect, int32_t roll, float pitch, float yaw) {
  FaceInput& f = call.faces;
  f.rects[f.faceNum] = rect;
  FaceAngle angle{};
  angle.faceRoll = roll;
  angle.facePitch = pitch;
  angle.faceYaw = yaw;
  f.angles.push_back(angle);
  ++f.faceNum;
}

void WriteCropSeed(const fs::path& folder, const std::string& name, FaceCropInput input) {
  FuzzWriter writer;
  TransferFaceCropInput(writer, input);
  WriteSeed(folder, name, writer.Finish());
}

void FaceCropSeeds(const fs::path& root) {
  const fs::path out = root / "corpus" / "fuzz_face_crops";
  // Every layout: Bayer 0 to 3 and quad-Bayer 5 to 8, both depths, all rolls.
  for (int32_t pattern : {0, 1, 2, 3, 5, 6, 7, 8}) {
    FaceCropInput input;
    for (int32_t bits : {10, 12}) {
      // The frame number is unique within the seed and also varies the pixel pattern: layout 1
      // gives frames 20 and 22. The two depths together make one burst of 2.
      CropCall call = Crop(10 * pattern + bits, 2, 640, 480, bits, pattern);
      // Even layouts get rolls 0 and 2, odd ones 1 and 3. Layout 0 gives 10 % 4 = 2 and 12 % 4 =
      // 0.
      const int32_t roll = (pattern + bits) % 4;
      AddFace(call, FaceRect{20, 30, 300, 330}, roll, 5.0f, -10.0f);
      AddFace(call, FaceRect{320, 100, 600, 470}, 0, -25.0f, 35.0f);
      input.calls.push_back(call);
    }
    WriteCropSeed(out, "layout-" + std::to_string(pattern), input);
  }
  // Screening at its limits: sizes and angles just in and just out.
  FaceCropInput limits;
  CropCall sizes = Crop(1, 3, 800, 600, 10, 0);
  AddFace(sizes, FaceRect{0, 0, 223, 223}, 0, 30.0f, 40.0f);      // 224 wide: in
  AddFace(sizes, FaceRect{1, 1, 224, 224}, 1, -30.0f, -40.0f);    // 222 wide: out
  AddFace(sizes, FaceRect{-100, -100, 300, 300}, 2, 0.0f, 0.0f);  // clipped
  AddFace(sizes, FaceRect{500, 300, 900, 700}, 3, 30.5f, 0.0f);   // past the frame, pitch out
  AddFace(sizes, FaceRect{100, 100, 400, 400}, 0, 0.0f, 40.01f);  // yaw out
  limits.calls.push_back(sizes);
  CropCall nan = Crop(2, 3, 800, 600, 12, 6);
  // Comparisons with NaN are false, so a test for "too large" and a test for "within the limit"
  // treat this pitch differently.
  AddFace(nan, FaceRect{100, 100, 400, 400}, 0, std::nanf(""), 0.0f);
  // The smallest int is written as a subtraction because 2147483648 does not fit in an int. The
  // width, 4294967295, does not fit in 32 signed bits either.
  AddFace(nan, FaceRect{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, 0, 0.0f, 0.0f);
  limits.calls.push_back(nan);
  WriteCropSeed(out, "screening-limits", limits);
  // Frame sizes the packed rows do not divide evenly: the last group of a
  // row or the last row pair would reach past the frame.
  FaceCropInput odd;
  const int32_t sides[][2] = {{226, 229}, {225, 225}, {1023, 769},
                              {230, 231}, {224, 224}, {227, 1021}};
  int32_t frameNo = 0;
  for (const auto& side : sides) {
    for (int32_t pattern : {1, 7}) {
      ++frameNo;
      // Frame number and pattern alternate together, so pattern 1 always comes with 10 bits and
      // pattern 7 with 12.
      CropCall call = Crop(frameNo, 4, side[0], side[1], frameNo % 2 ? 10 : 12, pattern);
      AddFace(call, FaceRect{0, 0, side[0], side[1]}, frameNo % 4, 0.0f, 0.0f);
      AddFace(call, FaceRect{-10, -10, side[0] + 10, side[1] + 10}, 0, 0.0f, 0.0f);
      odd.calls.push_back(call);
    }
  }
  // Keeps the first six of the twelve calls, which are the sizes 226 x 229, 225 x 225 and 1023 x
  // 769 in both patterns. A size added at the end of the list would not reach the seed.
  odd.calls.resize(6);
  WriteCropSeed(out, "odd-frame-sizes", odd);
  // Layouts and counts the entry point refuses or the dispatch skips.
  FaceCropInput refused;
  for (int32_t pattern : {4, -1, 9}) {
    // Pattern 4 is the gap between the two layout groups, and -1 and 9 lie just outside them. The
    // frame numbers become 54, 49 and 59.
    CropCall call = Crop(50 + pattern, 2, 640, 480, 10, pattern);
    AddFace(call, FaceRect{20, 30, 300, 330}, 0, 0.0f, 0.0f);
    refused.calls.push_back(call);
  }
  CropCall noFaces = Crop(60, 2, 640, 480, 10, 0);
  refused.calls.push_back(noFaces);
  // 11 lies between the two depths used by the other seeds; layout and face are ordinary, so the
  // depth is the only odd value.
  CropCall elevenBits = Crop(61, 2, 640, 480, 11, 6);
  AddFace(elevenBits, FaceRect{20, 30, 300, 330}, 0, 0.0f, 0.0f);
  refused.calls.push_back(elevenBits);
  WriteCropSeed(out, "refused-layouts", refused);
}

}  // namespace
}  // namespace findsharp::fuzz

// Exits with 2 for a wrong argument count, which keeps it apart from the 1 of a failed write. The
// three steps write to separate corpus folders and do not depend on each other's order.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <fuzz source folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  findsharp::fuzz::TuningSeeds(root);
  findsharp::fuzz::PassesSeeds(root, "fuzz_passes", false);
  findsharp::fuzz::FaceCropSeeds(root);
  return 0;
}
