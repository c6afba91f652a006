// SPDX-License-Identifier: Apache-2.0
// Built twice: plain, and with FINDSHARP_WRAP_C_ALLOCATOR for a program
// linked with --wrap=malloc, --wrap=calloc and --wrap=realloc.
#include "support/AllocationHook.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#ifdef FINDSHARP_WRAP_C_ALLOCATOR
extern "C" {
// Sends the unaligned operator new forms, and in the wrapped build the C allocator too, through
// one gate that lets each request pass, counts it or refuses it. A scope object's constructor
// stores the mode and its limits in process-wide atomics, and its destructor switches the mode
// off, so overlapping scopes would overwrite each other's state. The tally of live bytes runs
// apart from the scopes and is kept in every mode. The __real_ functions are resolved by the
// linker's --wrap option to the allocator behind the wrappers.
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* memory, std::size_t size);
}
#endif

namespace findsharp::test {
namespace {

enum Mode : int { kOff, kCount, kFailNth, kFailSize };

std::atomic<int> gMode{kOff};
std::atomic<std::size_t> gSize{0};  // set aside (kCount) or failed (kFailSize)
std::atomic<int64_t> gFailAt{0};
std::atomic<int64_t> gAllocations{0};
std::atomic<int64_t> gSetAside{0};
std::atomic<bool> gFailed{false};
std::atomic<int64_t> gLiveBytes{0};

// The mode goes off first and on last, so that an allocation that reads the new mode also finds
// the new limits and zeroed counts.
void Start(Mode mode, std::size_t size, int64_t failAt) {
  gMode = kOff;
  gSize = size;
  gFailAt = failAt;
  gAllocations = 0;
  gSetAside = 0;
  gFailed = false;
  gMode = mode;
}

void Stop() { gMode = kOff; }

// Whether an allocation of this size may go ahead, counted as the scope in
// force asks.
bool Admit(std::size_t size) {
  switch (gMode.load()) {
    case kOff:
      return true;
    case kCount:
      if (size == gSize.load()) {
        ++gSetAside;
      } else {
        ++gAllocations;
      }
      return true;
    case kFailNth:
      // The comparison uses the value this increment produced, so concurrent threads cannot both
      // match. With n = 3 the counter gives 1, 2, 3, 4, and just the third request is refused; n
      // below 1 refuses none.
      if (++gAllocations == gFailAt.load()) {
        gFailed = true;
        return false;
      }
      return true;
    case kFailSize:
      ++gAllocations;
      // The flag is touched only when the size matches. The first match swaps false for true and
      // is refused; later matches get true back and pass.
      return size != gSize.load() || gFailed.exchange(true);
  }
  return true;
}

void* RawAllocate(std::size_t size) {
#ifdef FINDSHARP_WRAP_C_ALLOCATOR
  // Past the wrapper: one allocation is counted once.
  return __real_malloc(size);
#else
  return std::malloc(size);
#endif
}

void* Allocate(std::size_t size) {
  if (!Admit(size)) {
    return nullptr;
  }
  // malloc(0) may return null, which would read as a failure, while operator new must give a real
  // block. Admit has already seen the original 0.
  void* block = RawAllocate(size == 0 ? 1 : size);
  if (block != nullptr) {
    // The usable size can be asked for again at release, so no requested size has to be stored
    // with the block.
    gLiveBytes += static_cast<int64_t>(malloc_usable_size(block));
  }
  return block;
}

void* AllocateOrThrow(std::size_t size) {
  if (void* block = Allocate(size)) {
    return block;
  }
  throw std::bad_alloc();
}

void Release(void* block) noexcept {
  if (block != nullptr) {
    // Must be measured before the free, while the block is still valid.
    gLiveBytes -= static_cast<int64_t>(malloc_usable_size(block));
    std::free(block);
  }
}

}  // namespace

int64_t LiveHeapBytes() { return gLiveBytes.load(); }

CountAllocations::CountAllocations(std::size_t setAsideSize) { Start(kCount, setAsideSize, 0); }
CountAllocations::~CountAllocations() { Stop(); }
int64_t CountAllocations::Count() const { return gAllocations.load(); }
int64_t CountAllocations::SetAside() const { return gSetAside.load(); }

FailNthAllocation::FailNthAllocation(int64_t n) { Start(kFailNth, 0, n); }
FailNthAllocation::~FailNthAllocation() { Stop(); }
bool FailNthAllocation::Failed() const { return gFailed.load(); }
int64_t FailNthAllocation::Allocations() const { return gAllocations.load(); }

FailAllocationOfSize::FailAllocationOfSize(std::size_t size) { Start(kFailSize, size, 0); }
FailAllocationOfSize::~FailAllocationOfSize() { Stop(); }
bool FailAllocationOfSize::Failed() const { return gFailed.load(); }

}  // namespace findsharp::test

using findsharp::test::Allocate;
using findsharp::test::AllocateOrThrow;
using findsharp::test::Release;

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

#ifdef FINDSHARP_WRAP_C_ALLOCATOR
// The C allocator of the archives linked with --wrap; the scopes see these
// calls as well. Blocks made here are not counted as held by operator new.
extern "C" {
void* __wrap_malloc(std::size_t size) {
  return findsharp::test::Admit(size) ? __real_malloc(size) : nullptr;
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
  // Judged by total bytes: 4 elements of 8 count as one request of 32.
  return findsharp::test::Admit(count * size) ? __real_calloc(count, size) : nullptr;
}
void* __wrap_realloc(void* memory, std::size_t size) {
  // A refusal leaves the old block untouched and still owned by the caller, as a failed realloc
  // does.
  return findsharp::test::Admit(size) ? __real_realloc(memory, size) : nullptr;
}
}
#endif
