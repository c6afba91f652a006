// SPDX-License-Identifier: Apache-2.0
// The shared library's own translation unit. Its code is the core archive,
// linked whole; findsharpframe.map exports the entry points and nothing else.
