// SPDX-License-Identifier: Apache-2.0
#include "boundscheck/NumberText.h"

#include <cstdlib>
#include <cstring>

#include "boundscheck/BoundsChecked.h"

namespace findsharp {

NumberText::~NumberText() {
  // memset_s: the fill survives even though the memory is released next.
  memset_s(text_, size_, 0, size_);
  if (text_ != area_) {
    std::free(text_);  // the fixed area was zeroed when the text left it
  }
}

bool NumberText::Append(char c) {
  if (length_ + 1 >= size_) {  // full: no room for c and the terminator
    const size_t grownSize = size_ * 2 + 1;
    if (grownSize > maxSize_) {
      return false;
    }
    char* grown = static_cast<char*>(std::malloc(grownSize));
    if (grown == nullptr) {
      return false;
    }
    std::memcpy(grown, text_, length_);
    memset_s(text_, size_, 0, size_);
    if (text_ != area_) {
      std::free(text_);
    }
    text_ = grown;
    size_ = grownSize;
  }
  text_[length_++] = c;
  text_[length_] = '\0';
  return true;
}

void NumberText::Clear() {
  memset_s(text_, size_, 0, length_ + 1);
  length_ = 0;
}

}  // namespace findsharp
