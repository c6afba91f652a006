// SPDX-License-Identifier: Apache-2.0
// The --json schema, held against golden files: the member names, their
// order and the kind of each value (a golden file stands for one document,
// arrays by their first element). Values are the other tests' business.
// When the schema changes on purpose, the schema number changes with it and
// the golden files (tests/tools/golden) and docs/json-schema.md are updated.
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"
#include "cli/CommandLine.h"

namespace findsharp::tool {
namespace {

using Ordered = nlohmann::ordered_json;
using test::ExamplePath;
using test::RunTool;
using test::ToolRun;

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every value replaced by the name of its kind; an array by its first
// element, after checking that all its object elements have the same members.
Ordered Shape(const Ordered& value, const std::string& where) {
  if (value.is_object()) {
    Ordered shape = Ordered::object();
    for (const auto& member : value.items()) {
      shape[member.key()] = Shape(member.value(), where + "." + member.key());
    }
    return shape;
  }
  if (value.is_array()) {
    Ordered shape = Ordered::array();
    if (value.empty()) return shape;
    for (const Ordered& element : value) {
      if (!element.is_object()) continue;
      std::vector<std::string> names;
      std::vector<std::string> first;
      for (const auto& member : element.items()) names.push_back(member.key());
      for (const auto& member : value.front().items()) first.push_back(member.key());
      EXPECT_EQ(names, first) << where << ": an element with other members";
    }
    shape.push_back(Shape(value.front(), where + "[0]"));
    return shape;
  }
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "boolean";
  if (value.is_number()) return "number";
  return "string";
}

struct GoldenCase {
  const char* golden;
  const char* arguments;
  int exitCode;
};

class JsonSchemaTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(JsonSchemaTest, DocumentHasTheGoldenShape) {
  const GoldenCase& c = GetParam();
  const ToolRun run = RunTool(c.arguments);
  ASSERT_EQ(run.exitCode, c.exitCode) << run.err;
  const Ordered document = Ordered::parse(run.out);
  EXPECT_EQ(document["schema"], 1);
  EXPECT_EQ(document["toolVersion"], ToolVersion());
  EXPECT_EQ(document["libraryVersion"], LibraryVersion());
  Ordered golden =
      Ordered::parse(ReadText(std::string(FINDSHARP_GOLDEN) + "/" + c.golden + ".json"));
#ifndef FINDSHARP_REFERENCE_DETECTOR
  // A build without the reference detector (the arm64 cross build) opens no
  // blink detector file: the eye-open pass names none.
  if (golden.contains("detectorLibrary") && golden["detectorLibrary"] == "string") {
    golden["detectorLibrary"] = "null";
  }
#endif
  const Ordered shape = Shape(document, "");
  EXPECT_EQ(shape, golden) << "the document of '" << c.arguments << "' now has the shape\n"
                           << shape.dump(2);
}

const std::string kSteady = "'" + ExamplePath("steady") + "'";
const std::string kShaky = "'" + ExamplePath("shaky") + "'";
const std::string kFaces = "'" + ExamplePath("faces") + "'";
const std::string kTuning = "'" + ExamplePath("tuning.xml") + "'";
const std::string kArguments[] = {
    "select --json --quiet " + kSteady,
    "select --json --quiet " + kShaky,
    "select --json --quiet " + kFaces,
    "score --json --quiet " + kShaky,
    "check-tuning --json " + kTuning + " --camera 0,0,2,icm42688",
    "select --json --quiet '" + ExamplePath("absent") + "'",
};

INSTANTIATE_TEST_SUITE_P(Examples, JsonSchemaTest,
                         testing::Values(GoldenCase{"select-steady", kArguments[0].c_str(), 0},
                                         GoldenCase{"select-shaky", kArguments[1].c_str(), 0},
                                         GoldenCase{"select-faces", kArguments[2].c_str(), 0},
                                         GoldenCase{"score-shaky", kArguments[3].c_str(), 0},
                                         GoldenCase{"check-tuning", kArguments[4].c_str(), 0},
                                         GoldenCase{"select-error", kArguments[5].c_str(), 2}),
                         [](const testing::TestParamInfo<GoldenCase>& param) {
                           std::string name = param.param.golden;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

std::vector<std::string> MemberNames(const Ordered& object) {
  std::vector<std::string> names;
  for (const auto& member : object.items()) names.push_back(member.key());
  return names;
}

// select and score describe a burst and its frames with the same members.
TEST(JsonSchemaConsistencyTest, SelectAndScoreShareTheirMembers) {
  const ToolRun select = RunTool("select --json --quiet " + kShaky);
  const ToolRun score = RunTool("score --json --quiet " + kShaky);
  ASSERT_EQ(select.exitCode, 0);
  ASSERT_EQ(score.exitCode, 0);
  const Ordered a = Ordered::parse(select.out);
  const Ordered b = Ordered::parse(score.out);
  EXPECT_EQ(MemberNames(a), MemberNames(b));
  EXPECT_EQ(MemberNames(a["frames"][0]), MemberNames(b["frames"][0]));
  // The same score under the same name.
  EXPECT_EQ(a["frames"][4]["motion"], b["frames"][4]["motion"]);
}

// Every member name of the golden files is written down in the schema's
// documentation.
TEST(JsonSchemaConsistencyTest, EveryMemberIsDocumented) {
  const std::string docs = ReadText(std::string(FINDSHARP_DOCS) + "/json-schema.md");
  ASSERT_FALSE(docs.empty());
  for (const char* golden :
       {"select-shaky", "select-faces", "score-shaky", "check-tuning", "select-error"}) {
    const Ordered document =
        Ordered::parse(ReadText(std::string(FINDSHARP_GOLDEN) + "/" + golden + ".json"));
    std::vector<const Ordered*> pending = {&document};
    while (!pending.empty()) {
      const Ordered* value = pending.back();
      pending.pop_back();
      if (value->is_array() && !value->empty()) pending.push_back(&value->front());
      if (!value->is_object()) continue;
      for (const auto& member : value->items()) {
        EXPECT_NE(docs.find("`" + member.key() + "`"), std::string::npos)
            << member.key() << " (" << golden << ")";
        pending.push_back(&member.value());
      }
    }
  }
}

}  // namespace
}  // namespace findsharp::tool
