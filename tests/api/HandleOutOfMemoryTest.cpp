// Creating and releasing a handle allocates (the handle, its detector path,
// the switch table's first query); an allocation that fails anywhere in there
// must not leave the library as an exception. This process replaces the
// global allocation functions so that the N-th allocation fails, for every N.
#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

namespace {

long gAllocations = 0;
long gFailAt = 0;  // 0: never

}  // namespace

void* operator new(std::size_t size) {
  if (gFailAt != 0 && ++gAllocations == gFailAt) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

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

namespace {

TEST(HandleOutOfMemoryTest, EveryFailedAllocationIsARefusalNotAnException) {
  FindSharpAllocator allocator = {std::malloc, nullptr, std::free,
                                  reinterpret_cast<void (*)()>(&std::abort)};
  FindshrpeframeInitParams params = {};
  params.pAllocator = &allocator;
  for (const FindshrpeframeInitParams* param :
       {static_cast<FindshrpeframeInitParams*>(nullptr), &params}) {
    bool reachedTheEnd = false;
    for (long failAt = 1; !reachedTheEnd && failAt < 1000; ++failAt) {
      gAllocations = 0;
      gFailAt = failAt;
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
      }
      reachedTheEnd = gAllocations < failAt;
      gFailAt = 0;
    }
    EXPECT_TRUE(reachedTheEnd);
  }
}

}  // namespace
