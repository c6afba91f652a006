# SPDX-License-Identifier: Apache-2.0
# Cross build for 64-bit ARM with Debian's aarch64-linux-gnu toolchain. The
# :arm64 development packages live in the multiarch directories, which CMake
# finds through the library architecture; the test binaries run under
# qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The binaries run with the loader and libc of libc6:arm64, the multiarch
# package that the :arm64 libraries depend on, as on an arm64 Debian machine.
# The cross sysroot's loader must not be used: it finds the multiarch libc
# first, a different build whose private interface it does not match, and
# the first pthread_create then never returns.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
