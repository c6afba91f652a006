// SPDX-License-Identifier: Apache-2.0
// The module's own translation unit; its code is findsharp_blinkdetector_code,
// linked whole, and only the three calls of BlinkDetectorExports.cpp leave it.
