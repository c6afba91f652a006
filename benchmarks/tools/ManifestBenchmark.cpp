// SPDX-License-Identifier: Apache-2.0
// Reading burst manifests: a manifest with inline samples, and manifests at
// the limits, which must be refused in time linear in their size (an array
// of many objects once took quadratic time in the JSON library's callback
// parser).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "burst/BurstManifest.h"
#include "burst/InputError.h"

namespace findsharp::tool {
namespace {

// A scratch file with the given text, removed at the end.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& text) {
    char name[] = "/tmp/findsharp-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    mPath = name;
    std::ofstream(mPath, std::ios::binary) << text;
  }
  ~ScratchFile() { std::remove(mPath.c_str()); }
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

void BM_ReadInlineManifest(benchmark::State& state) {
  const std::string manifest = std::string(FINDSHARP_EXAMPLES) + "/steady/burst.json";
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadBurstManifest(manifest));
  }
}
BENCHMARK(BM_ReadInlineManifest);

// An array of n empty objects: refused once it passes the value limit.
void BM_RefuseArrayOfObjects(benchmark::State& state) {
  std::string text = "[";
  for (int64_t i = 0; i < state.range(0); ++i) text += "{},";
  text += "{}]";
  const ScratchFile file(text);
  for (auto _ : state) {
    try {
      ReadBurstManifest(file.path());
    } catch (const InputError& error) {
      benchmark::DoNotOptimize(error.what());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RefuseArrayOfObjects)
    ->Arg(100000)
    ->Arg(400000)
    ->Arg(1600000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace findsharp::tool
