// SPDX-License-Identifier: Apache-2.0
// The host tool's gyro and OIS sample files: any bytes read as a CSV file. A
// file is either read or refused with an InputError; what was read, written
// out again and read back, must give the same samples bit for bit.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "burst/InputError.h"
#include "burst/SampleCsv.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace findsharp::fuzz;
  static const std::string input = ScratchDirectory() + "/samples.csv";
  static const std::string copy = ScratchDirectory() + "/written.csv";
  WriteWholeFile(input, std::vector<uint8_t>(data, data + size));
  std::vector<SensorSample> samples;
  try {
    samples = findsharp::tool::ReadSampleCsv(input);
  } catch (const findsharp::tool::InputError& error) {
    Note("refused: %s", error.what());
    return 0;
  }
  Note("read %zu samples", samples.size());
  findsharp::tool::WriteSampleCsv(copy, samples);
  const std::vector<SensorSample> again = findsharp::tool::ReadSampleCsv(copy);
  if (again.size() != samples.size() ||
      (!samples.empty() &&
       std::memcmp(again.data(), samples.data(), samples.size() * sizeof(SensorSample)) != 0)) {
    Fail("%zu samples written and read back differ", samples.size());
  }
  return 0;
}
