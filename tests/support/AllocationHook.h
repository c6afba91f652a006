// SPDX-License-Identifier: Apache-2.0
// The global allocation functions of a test process that needs to see or fail
// its allocations. A program links findsharp_test_allocation_hook (or
// findsharp_test_c_allocation_hook, which also wraps malloc, calloc and
// realloc of the archives it links) and so replaces operator new and delete
// in every form but the aligned ones; the scopes below set what happens to
// the allocations made while they live, one scope at a time. The state is
// atomic: a scope may watch threads of the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace findsharp::test {

// Heap bytes held through operator new by the whole process (the library,
// the XML parser and the standard library), in usable block sizes.
int64_t LiveHeapBytes();

// Counts the allocations made while it lives; those of exactly setAsideSize
// bytes are counted apart.
class CountAllocations {
 public:
  static constexpr std::size_t kNoSize = SIZE_MAX;
  explicit CountAllocations(std::size_t setAsideSize = kNoSize);
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;

  int64_t Count() const;     // all but the set-aside ones
  int64_t SetAside() const;  // those of setAsideSize bytes
};

// Fails the n-th allocation from now (1: the next one): operator new throws
// std::bad_alloc, its nothrow forms and the C allocator return null.
class FailNthAllocation {
 public:
  explicit FailNthAllocation(int64_t n);
  ~FailNthAllocation();
  FailNthAllocation(const FailNthAllocation&) = delete;
  FailNthAllocation& operator=(const FailNthAllocation&) = delete;

  bool Failed() const;
  int64_t Allocations() const;  // made so far, the failed one included
};

// Fails the first allocation of exactly size bytes from now, and no other.
class FailAllocationOfSize {
 public:
  explicit FailAllocationOfSize(std::size_t size);
  ~FailAllocationOfSize();
  FailAllocationOfSize(const FailAllocationOfSize&) = delete;
  FailAllocationOfSize& operator=(const FailAllocationOfSize&) = delete;

  bool Failed() const;
};

}  // namespace findsharp::test
