// SPDX-License-Identifier: Apache-2.0
// The projective map that moves an image point through one exposure slice.
#pragma once

#include <array>
#include <cstddef>

namespace findsharp {

// A 3 x 3 matrix, values M0..M8 in row-major order.
using Matrix3x3 = std::array<double, 9>;

// The maps built for one grid cell. Each cell empties the list and builds one
// map, so a few matrices of inline storage are enough and scoring never
// touches the heap per cell.
class T2bMatrix {
 public:
  static constexpr size_t kCapacity = 4;

  void clear() { mSize = 0; }
  bool empty() const { return mSize == 0; }
  size_t size() const { return mSize; }
  const Matrix3x3& front() const { return mMatrices[0]; }
  const Matrix3x3& operator[](size_t index) const { return mMatrices[index]; }
  // False, and nothing appended, when the list is full.
  bool push_back(const Matrix3x3& matrix);

 private:
  std::array<Matrix3x3, kCapacity> mMatrices{};
  size_t mSize = 0;
};

// Appends the map of one slice: the rotation vector (a, b, c) in radians seen
// by the gyro, the OIS shift of the principal point at the slice's start
// (ox0, oy0) and end (ox1, oy1) in pixels, the image size and the focal length
// in pixels. Computed in single precision; the values are stored widened.
void BuildT2bMatrix(T2bMatrix& list, float a, float b, float c, float ox0, float oy0, float ox1,
                    float oy1, float width, float height, float focal);

}  // namespace findsharp
