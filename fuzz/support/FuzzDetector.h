// What the fuzz targets' blink detector saw on its last process call, read by
// the target through FuzzDetectorObservation() of the same loaded module.
#pragma once

#include <cstdint>

namespace findsharp::fuzz {

struct DetectorObservation {
  int64_t processCalls = 0;
  int32_t cropCount = 0;
  int64_t cropBytes = 0;
  int64_t frameNo = 0;
  int32_t openEyes = 0;  // results it marked as eyes open
  int32_t result = 0;    // what it returned
};

using DetectorObservationFunction = const DetectorObservation* (*)();
inline constexpr char kDetectorObservationSymbol[] = "FuzzDetectorObservation";

}  // namespace findsharp::fuzz
