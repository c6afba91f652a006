// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "boundscheck/BoundsChecked.h"

namespace findsharp {
namespace {

// The destination sits inside a larger arena, so that a write outside it
// shows up as a changed arena byte; sources live in blocks of exactly their
// size, so that a read past them is caught by the address sanitizer.
constexpr size_t kArenaSize = 64;
// Leaves 16 bytes in front of the destination and 32 behind it. The in-arena sources need both
// sides: they start up to 8 bytes below the destination and reach at most 21 bytes past its start
// (offset 4, count 17).
constexpr size_t kDestOffset = 16;
constexpr size_t kDestSize = 16;

// Numbers the bytes 1 to 64, so no two are equal and none is zero. A misplaced copy and a stray
// cleared byte both show up in a comparison.
std::vector<unsigned char> NumberedArena() {
  std::vector<unsigned char> arena(kArenaSize);
  for (size_t i = 0; i < arena.size(); ++i) {
    arena[i] = static_cast<unsigned char>(i + 1);
  }
  return arena;
}

// Which bytes a call may change. With kWholeDestination the new contents depend on the function:
// memset_s leaves the fill value there, memcpy_s leaves zeros.
enum class Effect { kUntouched, kWritten, kWholeDestination };

struct MemsetCase {
  const char* name;
  bool destNull;
  // The size the call claims, which may be larger than the 16 bytes set aside in the arena.
  size_t destMax;
  int fill;
  size_t count;
  int32_t result;
  Effect effect;  // kWritten: the first count bytes
};

// The cases fix the order of the checks: size first, then the destination pointer, then the count.
// Size 0 with a null destination therefore gives kErange, not kEinval. A count of 17 for 16 bytes
// still writes, filling all 16 with the value before reporting kErangeCleared.
TEST(MemsetTest, ChecksInOrderAndFillsOnlyWhatItMay) {
  const MemsetCase cases[] = {
      {"fills count bytes", false, kDestSize, 0x5A, 10, kEok, Effect::kWritten},
      {"fills the whole destination", false, kDestSize, 0x5A, kDestSize, kEok, Effect::kWritten},
      {"uses the fill as unsigned char", false, kDestSize, 0x1AB, 3, kEok, Effect::kWritten},
      {"count 0 writes nothing", false, kDestSize, 0x5A, 0, kEok, Effect::kUntouched},
      {"size 0 with count 0 succeeds", false, 0, 0x5A, 0, kEok, Effect::kUntouched},
      {"size at the limit is accepted", false, kSecureMaxSize, 0x5A, 4, kEok, Effect::kWritten},
      {"size 0 with a count", false, 0, 0x5A, 1, kErange, Effect::kUntouched},
      {"size above the limit", false, kSecureMaxSize + 1, 0x5A, 4, kErange, Effect::kUntouched},
      {"size 0 before a null destination", true, 0, 0x5A, 0, kErange, Effect::kUntouched},
      {"null destination", true, kDestSize, 0x5A, 4, kEinval, Effect::kUntouched},
      {"count above the size fills the size with the value", false, kDestSize, 0x5A, kDestSize + 1,
       kErangeCleared, Effect::kWholeDestination},
      {"fill 0 past the size", false, kDestSize, 0, 1000, kErangeCleared,
       Effect::kWholeDestination},
  };
  for (const MemsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> arena = NumberedArena();
    std::vector<unsigned char> expected = arena;
    void* dest = c.destNull ? nullptr : arena.data() + kDestOffset;
    EXPECT_EQ(memset_s(dest, c.destMax, c.fill, c.count), c.result);
    // When the count is too large the fill stops at destMax, so a count of 1000 expects 16 changed
    // bytes.
    const size_t filled = c.effect == Effect::kWritten            ? c.count
                          : c.effect == Effect::kWholeDestination ? c.destMax
                                                                  : 0;
    for (size_t i = 0; i < filled; ++i) {
      // Only the low byte of the fill counts: 0x1AB is expected as 0xAB.
      expected[kDestOffset + i] = static_cast<unsigned char>(c.fill);
    }
    // Comparing the whole arena also checks the bytes on both sides of the destination.
    EXPECT_EQ(arena, expected);
  }
}

enum class Source { kSeparate, kNull, kInArena };

struct MemcpyCase {
  const char* name;
  bool destNull;
  size_t destMax;
  Source source;
  // Offset -8 with count 8 ends right where the destination starts and is accepted, while offset 7
  // with count 8 shares one byte and is refused.
  ptrdiff_t sourceOffset;  // from the destination, for kInArena
  size_t count;
  int32_t result;
  Effect effect;  // kWritten: count bytes copied; kWholeDestination: destMax bytes zeroed
};

// The checks run in the order size, null destination, null source, count, overlap, and the cases
// with two faults pin down which one is reported. From the null source on, a refusal also zeroes
// the destination. A source equal to the destination is not an overlap error and changes nothing.
TEST(MemcpyTest, ChecksInOrderAndLeavesTheDestinationAsStated) {
  const MemcpyCase cases[] = {
      {"copies count bytes", false, kDestSize, Source::kSeparate, 0, 10, kEok, Effect::kWritten},
      {"copies the whole destination", false, kDestSize, Source::kSeparate, 0, kDestSize, kEok,
       Effect::kWritten},
      {"source just below", false, kDestSize, Source::kInArena, -8, 8, kEok, Effect::kWritten},
      {"source just above", false, kDestSize, Source::kInArena, 8, 8, kEok, Effect::kWritten},
      {"count 0", false, kDestSize, Source::kSeparate, 0, 0, kEok, Effect::kUntouched},
      {"source is the destination", false, kDestSize, Source::kInArena, 0, 8, kEok,
       Effect::kUntouched},
      {"size 0", false, 0, Source::kSeparate, 0, 4, kErange, Effect::kUntouched},
      {"size 0 before a null destination", true, 0, Source::kSeparate, 0, 4, kErange,
       Effect::kUntouched},
      {"size above the limit", false, kSecureMaxSize + 1, Source::kNull, 0, 4, kErange,
       Effect::kUntouched},
      {"null destination before a null source", true, kDestSize, Source::kNull, 0, 4, kEinval,
       Effect::kUntouched},
      {"null source", false, kDestSize, Source::kNull, 0, 4, kEinvalCleared,
       Effect::kWholeDestination},
      {"null source with count 0", false, kDestSize, Source::kNull, 0, 0, kEinvalCleared,
       Effect::kWholeDestination},
      {"null source before a count too large", false, kDestSize, Source::kNull, 0, 100,
       kEinvalCleared, Effect::kWholeDestination},
      {"count one above the size", false, kDestSize, Source::kSeparate, 0, kDestSize + 1,
       kErangeCleared, Effect::kWholeDestination},
      {"count too large before the overlap", false, kDestSize, Source::kInArena, 4, kDestSize + 1,
       kErangeCleared, Effect::kWholeDestination},
      {"source overlaps from below", false, kDestSize, Source::kInArena, -4, 8, kEoverlapCleared,
       Effect::kWholeDestination},
      {"source overlaps from above", false, kDestSize, Source::kInArena, 4, 8, kEoverlapCleared,
       Effect::kWholeDestination},
      {"one shared byte", false, kDestSize, Source::kInArena, 7, 8, kEoverlapCleared,
       Effect::kWholeDestination},
  };
  for (const MemcpyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> arena = NumberedArena();
    std::vector<unsigned char> expected = arena;
    // At least one byte is allocated because data() of an empty vector may be null, which would
    // turn the count 0 case into a null source case.
    std::vector<unsigned char> separate(std::max<size_t>(c.count, 1));
    for (size_t i = 0; i < separate.size(); ++i) {
      // For the counts that are copied, these values start at 0xC0 and lie above the arena's 1 to
      // 64, so copied bytes cannot be mistaken for old ones.
      separate[i] = static_cast<unsigned char>(0xC0 + i);
    }
    unsigned char* dest = c.destNull ? nullptr : arena.data() + kDestOffset;
    const unsigned char* src = nullptr;
    const unsigned char* expectedBytes = nullptr;
    if (c.source == Source::kSeparate) {
      src = separate.data();
      expectedBytes = separate.data();
    } else if (c.source == Source::kInArena) {
      src = arena.data() + kDestOffset + c.sourceOffset;
      expectedBytes = expected.data() + kDestOffset + c.sourceOffset;
    }
    std::vector<unsigned char> sourceBefore;
    // The expected bytes are saved only where a copy should happen; in those cases the source is
    // not null, so the pointer arithmetic is valid.
    if (c.effect == Effect::kWritten) {
      sourceBefore.assign(expectedBytes, expectedBytes + c.count);
    }
    EXPECT_EQ(memcpy_s(dest, c.destMax, src, c.count), c.result);
    if (c.effect == Effect::kWritten) {
      std::copy(sourceBefore.begin(), sourceBefore.end(), expected.begin() + kDestOffset);
    } else if (c.effect == Effect::kWholeDestination) {
      // Clearing covers destMax bytes, not count: an overlapping copy of 8 bytes zeroes all 16.
      for (size_t i = 0; i < c.destMax; ++i) {
        expected[kDestOffset + i] = 0;
      }
    }
    EXPECT_EQ(arena, expected);
  }
}

}  // namespace
}  // namespace findsharp
