// SPDX-License-Identifier: Apache-2.0
// Creating and releasing a handle allocates (the handle, its detector path,
// the switch table's first query); an allocation that fails anywhere in there
// must not leave the library as an exception. This process replaces the
// global allocation functions (support/AllocationHook.h) so that the N-th
// allocation fails, for every N.
#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "support/AllocationHook.h"

// The blink detector a build is configured with (the reference detector on
// the host) is an outside library with thousands of allocations of its own,
// which this walk is not about: in this process no shared library file
// exists, so a handle with init parameters finds no detector and the walk
// covers the library's own allocations. Other paths are looked up as usual.
extern "C" int access(const char* path, int mode) {
  const size_t length = std::strlen(path);
  if (length >= 3 && std::strcmp(path + length - 3, ".so") == 0) {
    errno = ENOENT;
    return -1;
  }
  return static_cast<int>(syscall(SYS_faccessat, AT_FDCWD, path, mode, 0));
}

namespace findsharp {
namespace {

TEST(HandleOutOfMemoryTest, EveryFailedAllocationIsARefusalNotAnException) {
  FindSharpAllocator allocator = {std::malloc, nullptr, std::free,
                                  reinterpret_cast<void (*)()>(&std::abort)};
  FindshrpeframeInitParams params = {};
  params.pAllocator = &allocator;
  for (const FindshrpeframeInitParams* param :
       {static_cast<FindshrpeframeInitParams*>(nullptr), &params}) {
    bool reachedTheEnd = false;
    int refusals = 0;
    for (long failAt = 1; !reachedTheEnd && failAt < 1000; ++failAt) {
      test::FailNthAllocation failure(failAt);
      void* handle = nullptr;
      int created = -1;
      int released = -1;
      EXPECT_NO_THROW(created = FindsharpframeInit(&handle, param, sizeof(params)));
      if (created == 1) {
        EXPECT_NE(handle, nullptr);
        EXPECT_NO_THROW(released = FindsharpframeDeinit(&handle));
        EXPECT_EQ(released, 1);
        EXPECT_EQ(handle, nullptr);
      } else {
        EXPECT_EQ(created, 0) << "allocation " << failAt;
        EXPECT_EQ(handle, nullptr);
        ++refusals;
      }
      reachedTheEnd = failure.Allocations() < failAt;
      // A walk whose allocations never fail would pass every check above.
      EXPECT_EQ(failure.Failed(), !reachedTheEnd) << "allocation " << failAt;
    }
    EXPECT_TRUE(reachedTheEnd);
    // The handle itself is among the allocations: failing it is a refusal.
    EXPECT_GT(refusals, 0);
  }
}

}  // namespace
}  // namespace findsharp
