// SPDX-License-Identifier: Apache-2.0
// One FindsharpframeInit in a process of its own whose N-th allocation fails
// (N is the first argument), made through the shared library and the host
// property layer as a host program links them. The process's first switch
// query happens inside that call, so every allocation of reading the
// properties (the property file included) is reached by some N.
//   init_allocation_sweep <N> [params]
// With "params" the call has init parameters; no shared library file exists
// in this process, so no detector is looked for (the detector's own
// allocations are another walk's business).
// Exit status: 0 the N-th allocation failed and the call refused (handle
// null) or created a handle that releases cleanly; 3 the call made fewer than
// N allocations and created a handle; 1 any other outcome. An exception that
// leaves the library ends the process through std::terminate (SIGABRT).
#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <findsharpframe/findsharpframe.h>

#include "support/AllocationHook.h"

extern "C" __attribute__((visibility("default"))) int access(const char* path, int mode) {
  const size_t length = std::strlen(path);
  if (length >= 3 && std::strcmp(path + length - 3, ".so") == 0) {
    errno = ENOENT;
    return -1;
  }
  return static_cast<int>(syscall(SYS_faccessat, AT_FDCWD, path, mode, 0));
}

namespace {

void* TakeMemory(size_t size) { return std::malloc(size); }
void GiveBack(void* pointer) { std::free(pointer); }
void NoBuffer() {}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <N> [params]\n", argv[0]);
    return 1;
  }
  const long failAt = std::strtol(argv[1], nullptr, 10);
  const bool withParams = argc > 2 && std::strcmp(argv[2], "params") == 0;
  FindSharpAllocator allocator = {&TakeMemory, &NoBuffer, &GiveBack, &NoBuffer};
  FindshrpeframeInitParams params = {};
  params.pAllocator = &allocator;

  void* handle = nullptr;
  int created = -1;
  bool failed = false;
  {
    findsharp::test::FailNthAllocation failure(failAt);
    created = FindsharpframeInit(&handle, withParams ? &params : nullptr, sizeof(params));
    failed = failure.Failed();
  }
  if (created == 1) {
    if (handle == nullptr || FindsharpframeDeinit(&handle) != 1 || handle != nullptr) {
      std::fprintf(stderr, "allocation %ld: a created handle did not release cleanly\n", failAt);
      return 1;
    }
  } else if (created != 0 || handle != nullptr) {
    std::fprintf(stderr, "allocation %ld: FindsharpframeInit returned %d, handle %p\n", failAt,
                 created, handle);
    return 1;
  }
  if (!failed) {
    if (created != 1) {
      std::fprintf(stderr, "without a failed allocation FindsharpframeInit refused\n");
      return 1;
    }
    return 3;
  }
  return 0;
}
