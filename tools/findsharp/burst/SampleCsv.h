// SPDX-License-Identifier: Apache-2.0
// Gyro and OIS sample files: a header line "timestamp_us,x,y,z", then one
// sample per line, the timestamp an unsigned decimal integer in microseconds,
// x, y and z decimal numbers that fit a 32-bit float, each with an optional
// sign ('+' included). Blank lines, blanks around fields and a UTF-8
// byte-order mark at the start are skipped. Numbers are read the same way
// under every locale.
#pragma once

#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "burst/OutputFile.h"

namespace findsharp::tool {

inline constexpr char kSampleCsvHeader[] = "timestamp_us,x,y,z";
// Far more than a burst's gyro log holds; keeps a wrong file from eating memory.
inline constexpr size_t kMaxSamplesPerStream = 1000000;
inline constexpr size_t kMaxSampleCsvBytes = 64u << 20;

// InputError naming the file, the line and the field for any fault.
std::vector<SensorSample> ReadSampleCsv(const std::string& path);

// Writes the samples so that reading them back gives the same bits.
// OutputError naming the file when it cannot be written completely; the
// file is written under a temporary name and renamed when complete.
void WriteSampleCsv(const std::string& path, const std::vector<SensorSample>& samples);
// The same text appended to an open output (not committed).
void WriteSampleCsv(OutputFile& file, const std::vector<SensorSample>& samples);

// Shortest decimal text that reads back as the same float.
std::string FloatText(float value);

// Reads a decimal number that must fit a 32-bit float; false when the text is
// not one number, is not finite, or is out of range.
bool ParseFloatText(const std::string& text, float* value);

}  // namespace findsharp::tool
