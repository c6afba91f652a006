// SPDX-License-Identifier: Apache-2.0
// The text of one floating-point field, collected before conversion.
//
// Starts in a fixed area and grows on the heap to twice its size plus one
// whenever it is full. Number text can be sensitive, so every area is zeroed
// before it is given up and when the collector is done.
#pragma once

#include <cstddef>

namespace findsharp {

class NumberText {
 public:
  static constexpr size_t kInitialSize = 350;
  static constexpr size_t kMaxSize = 214748360;

  // maxSize bounds the growth (the default outside tests).
  explicit NumberText(size_t maxSize = kMaxSize) : maxSize_(maxSize) {}
  ~NumberText();
  NumberText(const NumberText&) = delete;
  NumberText& operator=(const NumberText&) = delete;

  // Appends one character; false when the text would outgrow maxSize (the
  // text collected so far is kept).
  bool Append(char c);
  // Empties the text, zeroing what it held; keeps a grown area for reuse.
  void Clear();

  const char* Text() const { return text_; }  // NUL-terminated
  size_t Length() const { return length_; }
  size_t Capacity() const { return size_; }

 private:
  char area_[kInitialSize] = {};
  char* text_ = area_;
  size_t size_ = kInitialSize;
  size_t length_ = 0;
  size_t maxSize_;
};

}  // namespace findsharp
