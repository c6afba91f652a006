// Writes the seed corpora of the fuzz targets from readable records: run it
// after changing what a target reads, and commit what it writes.
//
// Usage: fuzz_make_seeds <fuzz source folder>
// It reads seeds/tuning/*.xml and writes corpus/<target>/<name>.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inputs/TuningInput.h"
#include "support/FuzzInput.h"

namespace findsharp::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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

CameraKey Camera(float deviceType, float frontFlag, float cameraID, const char* name) {
  CameraKey key;
  key.deviceType = deviceType;
  key.frontFlag = frontFlag;
  key.cameraID = cameraID;
  key.deviceName.present = name != nullptr;
  key.deviceName.text = name != nullptr ? name : "";
  return key;
}

void TuningSeeds(const fs::path& root) {
  const fs::path out = root / "corpus" / "fuzz_tuning_file";
  struct Pair {
    const char* name;
    CameraKey first;
    CameraKey second;
  };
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
      FuzzWriter writer;
      TransferTuningInput(writer, input);
      WriteSeed(out, file.stem().string() + "-" + pair.name, writer.Finish());
    }
  }
}

}  // namespace
}  // namespace findsharp::fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <fuzz source folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  findsharp::fuzz::TuningSeeds(root);
  return 0;
}
