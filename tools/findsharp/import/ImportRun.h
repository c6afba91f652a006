// SPDX-License-Identifier: Apache-2.0
// findsharp import FOLDER --gyro LOG --frames LIST --size WxH --tuning PATH
// [options]: a burst from recorded logs (docs/import.md).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace findsharp::tool {

// The command line's values, as given; turned into ImportOptions by the action.
struct ImportArguments {
  std::string folder;
  std::string gyro;
  std::string format = "auto";
  std::optional<std::string> columns;
  std::optional<std::string> timeUnit;
  std::optional<std::string> rateUnit;
  std::optional<std::string> orientation;
  std::optional<long long> gyroClockOffsetUs;
  std::optional<std::string> ois;
  std::string oisFormat = "auto";
  std::optional<std::string> oisColumns;
  std::optional<std::string> oisTimeUnit;
  std::optional<std::string> oisOrientation;
  std::optional<long long> oisClockOffsetUs;
  std::string frames;
  std::optional<std::string> frameTimeUnit;
  std::optional<long long> exposureUs;
  std::optional<double> readoutUs;
  std::string size;
  std::optional<std::string> camera;
  std::optional<long long> requestUs;
  std::optional<long long> marginUs;
  std::string tuning;
  std::vector<std::string> raw;
  std::optional<long long> rawBit;
  std::optional<long long> bayer;
  std::optional<std::string> faces;
  std::string description;
  std::optional<std::string> delimiter;
  bool inlineSamples = false;
  bool force = false;
};

int RunImport(const ImportArguments& arguments);

}  // namespace findsharp::tool
