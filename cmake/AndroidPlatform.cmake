# SPDX-License-Identifier: Apache-2.0
# Debian ships Android's liblog and libcutils without pkg-config or CMake files,
# under the "android" folders of the include and multiarch library directories.
find_path(ANDROID_PLATFORM_INCLUDE_DIR android/log.h PATH_SUFFIXES android REQUIRED)
find_path(ANDROID_CUTILS_INCLUDE_DIR cutils/trace.h PATH_SUFFIXES android REQUIRED)
find_library(ANDROID_LIBLOG log PATH_SUFFIXES android REQUIRED)
find_library(ANDROID_LIBCUTILS cutils PATH_SUFFIXES android REQUIRED)
