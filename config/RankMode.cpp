// SPDX-License-Identifier: Apache-2.0
#include "config/RankMode.h"

#include <tinyxml2.h>

namespace findsharp {
namespace {

constexpr char kRankModePath[] = "/Config/QP_XML_BestFrame_PARAMS/rankMode";
// Digits beyond this many make a number no mode will ever have.
constexpr int kMaxDigits = 9;

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The element's text: its first child that is not a comment, if that child
// is text (as XmlConfig reads every value).
const char* TextOf(const tinyxml2::XMLElement* element) {
  const tinyxml2::XMLNode* child = element->FirstChild();
  while (child != nullptr && child->ToComment() != nullptr) {
    child = child->NextSibling();
  }
  return (child != nullptr && child->ToText() != nullptr) ? child->Value() : nullptr;
}

}  // namespace

RankModeReading ReadRankMode(const XmlConfig& document) {
  RankModeReading reading;
  const tinyxml2::XMLElement* element = document.FindNode(kRankModePath);
  if (element == nullptr) {
    return reading;
  }
  reading.text = RankModeText::kMalformed;
  const char* text = TextOf(element);
  if (text == nullptr) {
    return reading;
  }
  // Digits are compared by hand: no locale or library parser decides what a
  // number is here.
  const char* c = text;
  while (Blank(*c)) ++c;
  bool negative = false;
  if (*c == '+' || *c == '-') {
    negative = *c == '-';
    ++c;
  }
  int64_t number = 0;
  int digits = 0;
  while (*c >= '0' && *c <= '9') {
    if (++digits > kMaxDigits) return reading;
    number = number * 10 + (*c - '0');
    ++c;
  }
  while (Blank(*c)) ++c;
  if (digits == 0 || *c != '\0') {
    return reading;
  }
  reading.number = negative ? -number : number;
  if (reading.number != kRankByMotionScore && reading.number != kRankByBlurSpread &&
      reading.number != kRankByImageMeasure) {
    reading.text = RankModeText::kOutOfRange;
    return reading;
  }
  reading.text = RankModeText::kValid;
  reading.rankMode = static_cast<int32_t>(reading.number);
  return reading;
}

int32_t LookUpRankMode(const XmlConfig& document) { return ReadRankMode(document).rankMode; }

}  // namespace findsharp
