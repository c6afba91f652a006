// SPDX-License-Identifier: Apache-2.0
#include "oracles/MemoryOracle.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "boundscheck/BoundsChecked.h"
#include "support/FuzzSupport.h"

namespace findsharp::fuzz {
namespace {

// Sizes a caller may pass for a buffer of `available` bytes: any size the
// buffer really has, or one above the limit (refused before any write).
size_t DrawDestMax(FuzzReader& io, size_t available) {
  // Two ways of drawing: an honest size between 0 and `available`, or one from the table below. A
  // drawn 0 is a case of its own, since the models answer it with kErange like a size above the
  // limit.
  bool overLimit = false;
  io.Bool(overLimit);
  if (!overLimit) {
    size_t size = 0;
    io.Int(size, size_t{0}, available);
    return size;
  }
  const size_t huge[] = {kSecureMaxSize + 1, kSecureMaxSize + 2, SIZE_MAX, SIZE_MAX / 2,
                         size_t{1} << 40};
  size_t pick = 0;
  io.Int(pick, size_t{0}, std::size(huge) - 1);
  return huge[pick];
}

// A count: small, around the buffer's size, or huge.
size_t DrawCount(FuzzReader& io, size_t around) {
  // The lone kSecureMaxSize in mode 1 is still a permitted count, while modes 2 and 3 lie past the
  // limit. In mode 0 the sum is unsigned and may wrap: with `around` at SIZE_MAX, `around + 4` is
  // 3 and the count falls in 0 to 3.
  uint8_t mode = 0;
  io.Int(mode, uint8_t{0}, uint8_t{3});
  size_t count = 0;
  switch (mode) {
    case 0:
      io.Int(count, size_t{0}, around + 4);
      return count;
    case 1:
      return kSecureMaxSize;
    case 2:
      return kSecureMaxSize + 1;
    default:
      return SIZE_MAX;
  }
}

// A heap block of exactly `size` bytes filled with a recognisable pattern, so
// that an access outside it is caught and a write inside it is seen.
struct Arena {
  explicit Arena(size_t bytes) : size(bytes), data(new uint8_t[bytes]) {
    for (size_t i = 0; i < size; ++i) {
      // The pattern runs from 0xA0 to 0xBE and restarts at index 31. It holds no zero, so a
      // cleared byte stands out, and neighbouring bytes differ, so a copy shifted by one shows
      // too.
      data[i] = static_cast<uint8_t>(0xA0 + (i % 31));
    }
  }
  std::vector<uint8_t> Snapshot() const {
    return std::vector<uint8_t>(data.get(), data.get() + size);
  }

  size_t size;
  std::unique_ptr<uint8_t[]> data;
};

// The code is compared first, then the bytes. Both vectors must have the same length, because the
// loop is bounded by `bytes` but indexes both; the callers keep to this by taking them from one
// arena.
void Expect(const char* what, int32_t result, int32_t expected, const std::vector<uint8_t>& bytes,
            const std::vector<uint8_t>& expectedBytes) {
  if (result != expected) {
    Fail("%s returned %d, expected %d", what, result, expected);
  }
  if (bytes != expectedBytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != expectedBytes[i]) {
        Fail("%s left byte %zu as 0x%02x, expected 0x%02x", what, i, bytes[i], expectedBytes[i]);
      }
    }
  }
}

// Half-open ranges: blocks that merely touch do not overlap, and two empty ranges never do. With a
// = 0 and b = 4, lengths of 4 give false and lengths of 5 give true. The sums can wrap for huge
// lengths, so the answer counts only once the length is known to be within the destination size.
bool Overlap(uintptr_t a, size_t aLength, uintptr_t b, size_t bLength) {
  return a < b + bLength && b < a + aLength;
}

// A NUL-terminated string inside the arena at `offset`, `length` characters
// long (any bytes but NUL); the arena must hold offset + length + 1 bytes.
void PlaceString(FuzzReader& io, Arena& arena, size_t offset, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = 0;
    io.Int(c, uint8_t{1}, uint8_t{255});
    arena.data[offset + i] = c;
  }
  arena.data[offset + length] = 0;
}

}  // namespace

// Models the fill on a snapshot of the whole block, so bytes past the destination size are
// predicted as well. The order of the tests is part of the model: a bad destination size outranks
// a null destination, which outranks a count that is too large.
void CheckMemset(FuzzReader& io) {
  size_t size = 0;
  io.Int(size, size_t{0}, size_t{96});
  Arena arena(size);
  bool nullDest = false;
  io.Bool(nullDest);
  const size_t destMax = DrawDestMax(io, size);
  const size_t count = DrawCount(io, destMax);
  int fill = 0;
  io.Int(fill, -300, 300);
  uint8_t* dest = nullDest ? nullptr : arena.data.get();

  std::vector<uint8_t> expected = arena.Snapshot();
  int32_t code;
  // Only the low eight bits of the fill value count: 300 becomes 0x2C and -300 becomes 0xD4.
  const uint8_t byte = static_cast<uint8_t>(fill);
  if (dest != nullptr && destMax <= kSecureMaxSize && count <= destMax) {
    std::fill_n(expected.begin(), count, byte);
    code = kEok;
  } else if (destMax == 0 || destMax > kSecureMaxSize) {
    code = kErange;
  } else if (dest == nullptr) {
    code = kEinval;
  } else {
    // A count that is too large still fills the destination, up to destMax and with the fill byte
    // rather than zero. With destMax 10 and count 14, ten bytes change.
    std::fill_n(expected.begin(), destMax, byte);
    code = kErangeCleared;
  }
  Expect("memset_s", memset_s(dest, destMax, fill, count), code, arena.Snapshot(), expected);
}

// Models the copy with source and destination at independent offsets, so that they can be apart,
// overlap or coincide. When several arguments are bad, the else-if chain decides which code wins.
void CheckMemcpy(FuzzReader& io) {
  size_t size = 0;
  io.Int(size, size_t{0}, size_t{96});
  Arena arena(size);
  // The source: inside the same block (ranges may overlap), a block of its
  // own, or null.
  uint8_t sourceKind = 0;
  io.Int(sourceKind, uint8_t{0}, uint8_t{2});
  size_t separateSize = 0;
  io.Int(separateSize, size_t{0}, size_t{96});
  Arena separate(separateSize);
  bool nullDest = false;
  io.Bool(nullDest);
  size_t destOffset = 0;
  // The offset may equal the block size. The destination then points one past the end and has no
  // bytes, so destMax is either 0 or above the limit, and the model writes nothing.
  io.Int(destOffset, size_t{0}, size);
  size_t sourceOffset = 0;
  io.Int(sourceOffset, size_t{0}, sourceKind == 0 ? size : separateSize);

  uint8_t* dest = nullDest ? nullptr : arena.data.get() + destOffset;
  const uint8_t* src = sourceKind == 0   ? arena.data.get() + sourceOffset
                       : sourceKind == 1 ? separate.data.get() + sourceOffset
                                         : nullptr;
  const size_t sourceBytes = sourceKind == 0   ? size - sourceOffset
                             : sourceKind == 1 ? separateSize - sourceOffset
                                               : 0;
  const size_t destMax = DrawDestMax(io, size - destOffset);
  size_t count = DrawCount(io, destMax);
  // A copy that would go ahead reads count bytes: the caller's source has them.
  if (count <= destMax && count > sourceBytes && src != nullptr) {
    // With destMax 20, count 18 and 5 source bytes left, the count becomes 5. It can also drop to
    // 0, which ends in the last branch. A count above destMax stays as drawn, since it is expected
    // to be refused.
    count = sourceBytes;
  }

  std::vector<uint8_t> expected = arena.Snapshot();
  const uintptr_t d = reinterpret_cast<uintptr_t>(dest);
  const uintptr_t s = reinterpret_cast<uintptr_t>(src);
  const bool overlapping =
      dest != nullptr && src != nullptr && d != s && Overlap(d, count, s, count);
  int32_t code;
  auto clear = [&] {
    // An error clears the full destMax bytes, not just count of them. It is reached only after
    // destMax was found to be nonzero and within the limit, so the range lies inside the block.
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(destOffset), destMax, 0);
  };
  if (count >= 1 && destMax <= kSecureMaxSize && dest != nullptr && src != nullptr &&
      count <= destMax && d != s && !overlapping) {
    const std::vector<uint8_t> before = arena.Snapshot();
    const uint8_t* from = sourceKind == 0 ? before.data() + sourceOffset : src;
    std::copy_n(from, count, expected.begin() + static_cast<std::ptrdiff_t>(destOffset));
    code = kEok;
  } else if (destMax == 0 || destMax > kSecureMaxSize) {
    code = kErange;
  } else if (dest == nullptr) {
    code = kEinval;
  } else if (src == nullptr) {
    clear();
    code = kEinvalCleared;
  } else if (count > destMax) {
    // This test must come before the overlap test: a huge count can wrap the sums in Overlap and
    // make its answer meaningless.
    clear();
    code = kErangeCleared;
  } else if (overlapping) {
    clear();
    code = kEoverlapCleared;
  } else {
    code = kEok;  // count 0, or the same address
  }
  Expect("memcpy_s", memcpy_s(dest, destMax, src, count), code, arena.Snapshot(), expected);
}

namespace {

// The string copies share their set-up: one block holding the source string
// (or a block of its own for it), a destination inside the first block.
struct StringCase {
  // Both blocks start empty and are replaced in DrawStringCase. `src` and `dest` point into their
  // heap storage, which stays where it is when the case is moved, so the struct must go on owning
  // the blocks for as long as the pointers are used.
  Arena arena{0};
  Arena separate{0};
  char* dest = nullptr;
  const char* src = nullptr;
  size_t destOffset = 0;
  size_t destMax = 0;
};

// Where a copy's source bytes are found in the arena as it was before the
// call (before), when the source lies in the arena; else the source itself.
const uint8_t* SourceBefore(const StringCase& c, const std::vector<uint8_t>& before) {
  const char* arena = reinterpret_cast<const char*>(c.arena.data.get());
  // Callers get here only with a non-null source. The index into `before` is the source's distance
  // from the start of the block.
  if (c.src >= arena && c.src < arena + c.arena.size) {
    return before.data() + (c.src - arena);
  }
  return reinterpret_cast<const uint8_t*>(c.src);
}

// Draws the source before the destination, so a source string inside the block is already part of
// the snapshot the callers take. Source kind 2 leaves `src` null.
StringCase DrawStringCase(FuzzReader& io) {
  StringCase c;
  size_t size = 0;
  // At least one byte, so that `size - 1` below cannot wrap and an empty string has room for its
  // terminator.
  io.Int(size, size_t{1}, size_t{96});
  c.arena = Arena(size);
  uint8_t sourceKind = 0;
  io.Int(sourceKind, uint8_t{0}, uint8_t{2});
  if (sourceKind == 0) {
    size_t offset = 0;
    io.Int(offset, size_t{0}, size - 1);
    size_t length = 0;
    // Leaves room for the terminator: with size 10 and offset 4 the length is at most 5, which
    // puts the NUL at index 9, the last byte.
    io.Int(length, size_t{0}, size - 1 - offset);
    PlaceString(io, c.arena, offset, length);
    c.src = reinterpret_cast<const char*>(c.arena.data.get() + offset);
  } else if (sourceKind == 1) {
    size_t length = 0;
    // Up to 100 characters, longer than the largest destination in the block, so strings that do
    // not fit are drawn as well.
    io.Int(length, size_t{0}, size_t{100});
    c.separate = Arena(length + 1);
    PlaceString(io, c.separate, 0, length);
    c.src = reinterpret_cast<const char*>(c.separate.data.get());
  }
  bool nullDest = false;
  io.Bool(nullDest);
  io.Int(c.destOffset, size_t{0}, size);
  c.dest = nullDest ? nullptr : reinterpret_cast<char*>(c.arena.data.get() + c.destOffset);
  c.destMax = DrawDestMax(io, size - c.destOffset);
  return c;
}

}  // namespace

void CheckStrcpy(FuzzReader& io) {
  StringCase c = DrawStringCase(io);
  std::vector<uint8_t> expected = c.arena.Snapshot();
  const auto destIndex = static_cast<std::ptrdiff_t>(c.destOffset);
  const uintptr_t d = reinterpret_cast<uintptr_t>(c.dest);
  const uintptr_t s = reinterpret_cast<uintptr_t>(c.src);
  // The bounded length is enough to decide the fit. If no terminator lies within destMax
  // characters, len equals destMax and `len + 1 <= destMax` is false.
  const size_t len = c.src != nullptr ? strnlen(c.src, c.destMax) : 0;
  const bool fits = len + 1 <= c.destMax;
  // The terminator counts as part of both ranges. For a source at 0 with three characters, a
  // destination at 4 is apart and one at 3 is not.
  const bool apart = s + len + 1 <= d || d + len + 1 <= s;
  int32_t code;
  if (c.dest != nullptr && c.src != nullptr && d != s && c.destMax >= 1 &&
      c.destMax <= kSecureMaxSize && fits && apart) {
    const std::vector<uint8_t> before = expected;
    std::copy_n(SourceBefore(c, before), len + 1, expected.begin() + destIndex);
    code = kEok;
  } else if (c.destMax == 0 || c.destMax > kSecureMaxSize) {
    code = kErange;
  } else if (c.dest == nullptr) {
    code = kEinval;
  } else if (c.src == nullptr) {
    // Unlike the memory copy, a failed string copy clears only the first byte. destMax is at least
    // 1 here, so destOffset is a valid index.
    expected[c.destOffset] = 0;
    code = kEinvalCleared;
  } else if (!fits) {
    // Checked before the same-address case: a string copied onto itself with a destMax too small
    // to hold it is still an error and loses its first character.
    expected[c.destOffset] = 0;
    code = kErangeCleared;
  } else if (d == s) {
    code = kEok;
  } else {
    expected[c.destOffset] = 0;
    code = kEoverlapCleared;
  }
  Expect("strcpy_s", strcpy_s(c.dest, c.destMax, c.src), code, c.arena.Snapshot(), expected);
}

// Models the counted copy, which may cut the source short and always terminates on success. Unlike
// in CheckStrcpy, source and destination at the same address take the copying path, because a
// short count still truncates the string in place.
void CheckStrncpy(FuzzReader& io) {
  StringCase c = DrawStringCase(io);
  const size_t count = DrawCount(io, c.destMax + 2);
  std::vector<uint8_t> expected = c.arena.Snapshot();
  const uintptr_t d = reinterpret_cast<uintptr_t>(c.dest);
  const uintptr_t s = reinterpret_cast<uintptr_t>(c.src);
  int32_t code;
  if (count >= 1 && count <= kSecureMaxSize && c.src != nullptr && c.dest != nullptr &&
      c.destMax >= 1 && c.destMax <= kSecureMaxSize) {
    size_t len;
    bool fits = true;
    // A count below destMax leaves room for the terminator whatever the source holds, so the
    // source is simply cut. Otherwise the whole string must fit: with destMax 4, "abcd" passes
    // with count 3 as "abc" but fails with count 4.
    if (count < c.destMax) {
      len = strnlen(c.src, count);
    } else {
      len = std::strlen(c.src);
      fits = len < c.destMax;
    }
    if (!fits) {
      expected[c.destOffset] = 0;
      code = kErangeCleared;
    } else if (s + len < d || d == s || d + len < s) {
      const std::vector<uint8_t> before = expected;
      std::copy_n(SourceBefore(c, before), len,
                  expected.begin() + static_cast<std::ptrdiff_t>(c.destOffset));
      expected[c.destOffset + len] = 0;
      code = kEok;
    } else {
      expected[c.destOffset] = 0;
      code = kEoverlapCleared;
    }
  } else if (c.destMax == 0 || c.destMax > kSecureMaxSize) {
    code = kErange;
  } else if (c.dest == nullptr) {
    code = kEinval;
  } else if (c.src == nullptr) {
    // A null source is tested before the count, so it gives this code even when the count is 0 or
    // above the limit.
    expected[c.destOffset] = 0;
    code = kEinvalCleared;
  } else if (count > kSecureMaxSize) {
    expected[c.destOffset] = 0;
    code = kErangeCleared;
  } else {
    // A count of 0 succeeds but still leaves an empty string, whereas a memory copy of 0 bytes
    // changes nothing.
    expected[c.destOffset] = 0;
    code = kEok;  // count 0
  }
  Expect("strncpy_s", strncpy_s(c.dest, c.destMax, c.src, count), code, c.arena.Snapshot(),
         expected);
}

}  // namespace findsharp::fuzz
