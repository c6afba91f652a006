// SPDX-License-Identifier: Apache-2.0
#include "support/TuningSet.h"

#include <string>

#include "support/FuzzSupport.h"

namespace findsharp::fuzz {
namespace {

// Builds tuning documents from one fixed block of camera entries and, on the first call of
// TuningPaths, writes six files to the scratch directory. The variants share the entries and
// differ in the lamda value, apart from one document without entries and one that is cut off. The
// returned list ends with three paths for which nothing is written.
const char kEntries[] = R"(  <Full_of_view_Params>
    <param0>0 0 0 0.3 -0.4 -1320 -161 1296 160 2 imx766 wide</param0>
    <param1>0 1 1 0.25 -0.35 -1200 -150 1100 128 0 s5k3p9 front</param1>
    <param2>1 0 2 0.5 -0.5 -900 -120 2300 200 1 ov64b tele</param2>
    <param3>2 0 3 0.3 -0.4 -1320 -161 1296 160 3 gyro3 x</param3>
    <param4>3 0 0 0.3 -0.4 -1320 -161 1296 0 0 zero x</param4>
    <param5>4 0 0 0.3 -0.4 -1320 -161 1296 -160 -1 neg x</param5>
    <param6>5 0 0 0.3 -0.4 -1320 -161 1296 1e20 2 huge x</param6>
    <param7>6 0 0 0.3 -0.4 -1320 -161 1296 -1 0 minus1 x</param7>
    <param8>7 0 0 3e38 -3e38 3e38 -3e38 3e38 4096 2 wild x</param8>
    <param9>8 0 0 0.3 -0.4 -1320 -161 0 160 0 nofocal x</param9>
    <param10>9 0 0 0.3 -0.4 -1e-30 1e-30 -1296 100000 2 tiny x</param10>
    <param11>10 0 0 0 0 0 0 1e-40 128 2 denorm x</param11>
  </Full_of_view_Params>
)";

// A null lamda leaves out the whole QP_XML_BestFrame_PARAMS block. The text is inserted unescaped,
// so it must be valid XML content.
std::string TuningText(const char* lamda) {
  std::string text = "<?xml version=\"1.0\"?>\n<Config>\n";
  text += kEntries;
  if (lamda != nullptr) {
    text += std::string("  <QP_XML_BestFrame_PARAMS><lamda>") + lamda +
            "</lamda></QP_XML_BestFrame_PARAMS>\n";
  }
  return text + "</Config>\n";
}

}  // namespace

const std::vector<std::string>& TuningPaths() {
  // The initializer runs once, even with concurrent first callers; if it throws, the next call
  // starts over.
  static const std::vector<std::string> paths = [] {
    const std::string& dir = ScratchDirectory();
    std::vector<std::string> made;
    auto write = [&](const std::string& name, const std::string& text) {
      made.push_back(dir + "/" + name);
      WriteWholeFile(made.back(), text);
    };
    write("tuning.xml", TuningText("1.25"));
    write("tuning-lamda-0.xml", TuningText("0"));
    write("tuning-lamda-huge.xml", TuningText("3e38"));
    write("tuning-lamda-negative.xml", TuningText("-1"));
    write("tuning-defaults.xml", "<Config/>\n");
    // Ends inside param0 after three numbers, with three elements still open.
    write("tuning-malformed.xml", "<Config><Full_of_view_Params><param0>0 0 0");
    made.push_back(dir + "/no-such-tuning.xml");
    made.push_back(dir + "/" + std::string(255, 'p'));  // too long to load
    made.push_back(dir);                                // a folder
    return made;
  }();
  return paths;
}

}  // namespace findsharp::fuzz
