// SPDX-License-Identifier: Apache-2.0
#include "motion/T2bMatrix.h"

#include <math.h>

#include <cmath>

#include "numeric/FloatLimits.h"

namespace findsharp {

namespace {

struct Rotation {
  float r00, r01, r02;
  float r10, r11, r12;
  float r20, r21, r22;
};

// Rodrigues' formula for the rotation by theta about the unit axis -(a, b, c)
// / theta. Below the single-precision epsilon (or for not-a-number) the
// rotation is taken as none.
Rotation RotationOf(float a, float b, float c) {
  const float theta = std::sqrt(a * a + b * b + c * c);
  if (!(theta >= kFloatEpsilon)) {
    return {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  }
  const float inverse = 1.0f / theta;
  const float ux = inverse * -a;
  const float uy = inverse * -b;
  const float uz = inverse * -c;
  float s = 0.0f;
  float k = 0.0f;
  ::sincosf(theta, &s, &k);
  const float t = 1.0f - k;
  return {
      k + ux * ux * t,      ux * uy * t - uz * s, ux * uz * t + uy * s,
      ux * uy * t + uz * s, k + uy * uy * t,      uy * uz * t - ux * s,
      ux * uz * t - uy * s, uy * uz * t + ux * s, k + uz * uz * t,
  };
}

}  // namespace

bool T2bMatrix::push_back(const Matrix3x3& matrix) {
  if (mSize == kCapacity) {
    return false;
  }
  mMatrices[mSize++] = matrix;
  return true;
}

void BuildT2bMatrix(T2bMatrix& list, float a, float b, float c, float ox0, float oy0, float ox1,
                    float oy1, float width, float height, float focal) {
  // Principal points at the slice's start and end, moved by the lens shift.
  const float cx0 = width * 0.5f + ox0;
  const float cy0 = height * 0.5f + oy0;
  const float cx1 = width * 0.5f + ox1;
  const float cy1 = height * 0.5f + oy1;
  const Rotation r = RotationOf(a, b, c);
  const float f = focal;

  // K1 x Q x (f K0^-1), where Q is R transposed with its first two axes
  // exchanged: the sensor's X axis turns the image about its vertical axis.
  const float m0 = r.r12 * cx1 + r.r11 * f;
  const float m1 = r.r02 * cx1 + r.r01 * f;
  const float m2 = (r.r21 * f * f + r.r22 * f * cx1) -
                   ((r.r12 * cx1 + r.r11 * f) * cx0 + r.r01 * f * cy0 + r.r02 * cx1 * cy0);
  const float m3 = r.r12 * cy1 + r.r10 * f;
  const float m4 = r.r02 * cy1 + r.r00 * f;
  const float m5 = (r.r20 * f * f + r.r22 * f * cy1) -
                   ((r.r12 * cy1 + r.r10 * f) * cx0 + r.r00 * f * cy0 + r.r02 * cy1 * cy0);
  const float m6 = r.r12;
  const float m7 = r.r02;
  const float m8 = r.r22 * f - (r.r02 * cy0 + r.r12 * cx0);
  list.push_back({m0, m1, m2, m3, m4, m5, m6, m7, m8});
}

}  // namespace findsharp
