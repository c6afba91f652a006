// Creating and releasing a handle allocates (the handle, its detector path,
// the switch table's first query); an allocation that fails anywhere in there
// must not leave the library as an exception. This process replaces the
// global allocation functions so that the N-th allocation fails, for every N.
#include <cstdlib>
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
