// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boundscheck/BoundsChecked.h"

namespace findsharp {
namespace {

// The destination sits inside a larger arena, so that a write outside what
// the function may touch shows up as a changed arena byte.
constexpr size_t kArenaSize = 640;
// Leaves 16 bytes below the destination for the sources that start up to 6 bytes before it, and
// 624 bytes from the destination on, enough for the largest real copy of size 600.
constexpr size_t kDestOffset = 16;

std::vector<char> MarkedArena() { return std::vector<char>(kArenaSize, '#'); }

// Neighbouring letters differ, so a copy that is shifted by a byte or takes bytes from the wrong
// place does not match.
std::string Letters(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += static_cast<char>('a' + i % 26);
  }
  return text;
}

// kUnterminated is a block that ends with its last character, so looking for a terminator beyond
// the permitted length reads outside it. kInArena puts the source in the same arena as the
// destination, for the overlap cases.
enum class Source { kSeparate, kNull, kInArena, kUnterminated };
// kCleared means a terminator in the first byte and nothing else changed; the rest of the
// destination is not zeroed.
enum class Effect { kUntouched, kCopied, kCleared };

struct CopyCase {
  const char* name;
  bool destNull;
  // The size that the copy is told, which need not match the room in the arena: the cases above
  // the limit name far more than there is and must be refused before anything is written.
  size_t destMax;
  Source source;
  // A source of length 5 takes 6 bytes with its terminator. At -6 it ends just below the
  // destination; at -5 its terminator lies on the destination's first byte, which counts as an
  // overlap.
  ptrdiff_t sourceOffset;  // from the destination, for kInArena
  size_t sourceLength;
  size_t count;  // strncpy_s only
  int32_t result;
  // Not implied by the result: a strncpy_s with count 0 returns kEok and still has the effect
  // kCleared.
  Effect effect;  // kCopied: the copied characters and a terminator
};

// Runs one case of either copy and compares the whole arena with what the
// case says the destination holds afterwards.
template <typename Copy>
void RunCopyCase(const CopyCase& c, size_t copiedLength, Copy copy) {
  std::vector<char> arena = MarkedArena();
  const std::string text = Letters(c.sourceLength);
  // A separate source is a block of exactly its size, terminator included
  // (or not), so that reading past it is caught by the address sanitizer.
  std::unique_ptr<char[]> separate(new char[c.sourceLength + 1]);
  std::memcpy(separate.get(), text.c_str(), c.sourceLength + 1);
  std::unique_ptr<char[]> unterminated(new char[c.sourceLength]);
  std::memcpy(unterminated.get(), text.data(), c.sourceLength);
  const char* src = nullptr;
  switch (c.source) {
    case Source::kSeparate:
      src = separate.get();
      break;
    case Source::kUnterminated:
      src = unterminated.get();
      break;
    case Source::kInArena:
      // The source has to be in place before the arena is copied for the expected state; otherwise
      // its own bytes would be reported as changes.
      std::memcpy(arena.data() + kDestOffset + c.sourceOffset, text.c_str(), c.sourceLength + 1);
      src = arena.data() + kDestOffset + c.sourceOffset;
      break;
    case Source::kNull:
      break;
  }
  // The expected state starts from the arena as it is just before the call, and the effect below
  // is applied to it. Whatever the effect does not name must stay the same, including the bytes of
  // a source in the arena.
  std::vector<char> expected = arena;
  char* dest = c.destNull ? nullptr : arena.data() + kDestOffset;
  EXPECT_EQ(copy(dest, src), c.result);
  if (c.effect == Effect::kCopied) {
    // Takes the characters from the separate text and not from the arena, which the copy has
    // already changed by now.
    std::memcpy(expected.data() + kDestOffset, text.data(), copiedLength);
    expected[kDestOffset + copiedLength] = '\0';
  } else if (c.effect == Effect::kCleared) {
    expected[kDestOffset] = '\0';
  }
  EXPECT_EQ(std::string(arena.begin(), arena.end()), std::string(expected.begin(), expected.end()));
}

TEST(StrcpyTest, ChecksInOrderAndLeavesTheDestinationAsStated) {
  // Several rows break two rules at once to fix the order of the checks. A size of 0 or above the
  // limit wins over a null pointer, and a null destination over a null source. A string that is
  // too long wins over the same-string check: with size 4 and length 5, even a source equal to the
  // destination is cleared. From the null source on, a failure clears the destination.
  const CopyCase cases[] = {
      {"copies with the terminator", false, 16, Source::kSeparate, 0, 5, 0, kEok, Effect::kCopied},
      {"empty string", false, 16, Source::kSeparate, 0, 0, 0, kEok, Effect::kCopied},
      {"exact fit", false, 16, Source::kSeparate, 0, 15, 0, kEok, Effect::kCopied},
      {"255 characters into 256", false, 256, Source::kSeparate, 0, 255, 0, kEok, Effect::kCopied},
      {"long string past the inline copy", false, 600, Source::kSeparate, 0, 500, 0, kEok,
       Effect::kCopied},
      {"source ends just below", false, 16, Source::kInArena, -6, 5, 0, kEok, Effect::kCopied},
      {"source starts just above", false, 16, Source::kInArena, 6, 5, 0, kEok, Effect::kCopied},
      {"size 0", false, 0, Source::kSeparate, 0, 5, 0, kErange, Effect::kUntouched},
      {"size above the limit", false, kSecureMaxSize + 1, Source::kNull, 0, 5, 0, kErange,
       Effect::kUntouched},
      {"size 0 before a null destination", true, 0, Source::kSeparate, 0, 5, 0, kErange,
       Effect::kUntouched},
      {"null destination", true, 16, Source::kNull, 0, 5, 0, kEinval, Effect::kUntouched},
      {"null source", false, 16, Source::kNull, 0, 5, 0, kEinvalCleared, Effect::kCleared},
      {"terminator does not fit", false, 16, Source::kSeparate, 0, 16, 0, kErangeCleared,
       Effect::kCleared},
      {"256 characters into 256", false, 256, Source::kSeparate, 0, 256, 0, kErangeCleared,
       Effect::kCleared},
      {"reads no further than the size", false, 8, Source::kUnterminated, 0, 8, 0, kErangeCleared,
       Effect::kCleared},
      {"too long before the same-string check", false, 4, Source::kInArena, 0, 5, 0, kErangeCleared,
       Effect::kCleared},
      {"source is the destination", false, 16, Source::kInArena, 0, 5, 0, kEok, Effect::kUntouched},
      {"source overlaps from above", false, 16, Source::kInArena, 3, 5, 0, kEoverlapCleared,
       Effect::kCleared},
      {"source overlaps from below", false, 16, Source::kInArena, -3, 5, 0, kEoverlapCleared,
       Effect::kCleared},
      {"only the terminators meet", false, 16, Source::kInArena, -5, 5, 0, kEoverlapCleared,
       Effect::kCleared},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunCopyCase(c, c.sourceLength,
                [&](char* dest, const char* src) { return strcpy_s(dest, c.destMax, src); });
  }
}

TEST(StrncpyTest, ChecksInOrderAndLeavesTheDestinationAsStated) {
  // The count limits the copy only while it is below the size: 10 letters with count 4 become 4
  // letters and a terminator. At or above the size the whole source has to fit, so 255 letters
  // with size and count 255 fail instead of being cut. Overlap is judged with the terminator
  // included: for 5 letters, a source at +5 is hit by it and one at +6 is not.
  const CopyCase cases[] = {
      {"count below the size cuts the source", false, 16, Source::kSeparate, 0, 10, 4, kEok,
       Effect::kCopied},
      {"count below the size, short source", false, 16, Source::kSeparate, 0, 3, 8, kEok,
       Effect::kCopied},
      {"count below the size reads only count", false, 16, Source::kUnterminated, 0, 6, 6, kEok,
       Effect::kCopied},
      {"count at the size, source fits", false, 255, Source::kSeparate, 0, 254, 255, kEok,
       Effect::kCopied},
      {"count above the size, source fits", false, 8, Source::kSeparate, 0, 3, 100, kEok,
       Effect::kCopied},
      {"source as long as the size is not cut", false, 255, Source::kSeparate, 0, 255, 255,
       kErangeCleared, Effect::kCleared},
      {"reads no further than the size", false, 8, Source::kUnterminated, 0, 8, 8, kErangeCleared,
       Effect::kCleared},
      {"source is the destination", false, 16, Source::kInArena, 0, 5, 16, kEok, Effect::kCopied},
      {"source is the destination, cut", false, 16, Source::kInArena, 0, 10, 4, kEok,
       Effect::kCopied},
      {"source ends below with room for the terminator", false, 16, Source::kInArena, -6, 5, 16,
       kEok, Effect::kCopied},
      {"source ends right at the destination", false, 16, Source::kInArena, -5, 5, 16,
       kEoverlapCleared, Effect::kCleared},
      {"source overlaps from above", false, 16, Source::kInArena, 3, 5, 16, kEoverlapCleared,
       Effect::kCleared},
      {"source starts right after the copy", false, 16, Source::kInArena, 6, 5, 16, kEok,
       Effect::kCopied},
      {"source starts at the terminator", false, 16, Source::kInArena, 5, 5, 16, kEoverlapCleared,
       Effect::kCleared},
      {"size 0", false, 0, Source::kSeparate, 0, 5, 5, kErange, Effect::kUntouched},
      {"size 0 with count 0", false, 0, Source::kSeparate, 0, 5, 0, kErange, Effect::kUntouched},
      {"size above the limit", false, kSecureMaxSize + 1, Source::kSeparate, 0, 5, 5, kErange,
       Effect::kUntouched},
      {"null destination", true, 16, Source::kNull, 0, 5, 5, kEinval, Effect::kUntouched},
      {"null source", false, 16, Source::kNull, 0, 5, 5, kEinvalCleared, Effect::kCleared},
      {"null source before count 0", false, 16, Source::kNull, 0, 5, 0, kEinvalCleared,
       Effect::kCleared},
      {"count above the limit", false, 16, Source::kSeparate, 0, 5, kSecureMaxSize + 1,
       kErangeCleared, Effect::kCleared},
      {"count 0 leaves an empty string", false, 16, Source::kSeparate, 0, 5, 0, kEok,
       Effect::kCleared},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy ends at the source's terminator or at the count, whichever comes first: 3 letters
    // with count 8 give 3, and 10 letters with count 4 give 4. Rows that are not kCopied do not
    // use the value.
    const size_t copied = c.sourceLength < c.count ? c.sourceLength : c.count;
    RunCopyCase(c, copied, [&](char* dest, const char* src) {
      return strncpy_s(dest, c.destMax, src, c.count);
    });
  }
}

// Short strings are copied word by word when both ends are aligned and byte
// by byte otherwise: every length around the inline limit, at every
// alignment, copies exactly the string and its terminator. The source ends
// its block and the destination's size ends its block, so a word read or
// written past either is caught by the address sanitizer.
TEST(StrcpyTest, ShortCopiesAtEveryAlignmentTouchOnlyTheString) {
  // One byte more than an eight-byte word, so that a whole word written behind the terminator
  // lands inside the block and shows as changed marks.
  constexpr size_t kSlack = 9;  // destination bytes after the terminator
  for (size_t length = 0; length <= 40; ++length) {
    const std::string text = Letters(length);
    // The two offsets vary independently, 64 pairs for each length, so that aligned ends, equally
    // misaligned ends and ends that differ all occur.
    for (size_t srcAlign = 0; srcAlign < 8; ++srcAlign) {
      for (size_t destAlign = 0; destAlign < 8; ++destAlign) {
        SCOPED_TRACE("length " + std::to_string(length) + ", source +" + std::to_string(srcAlign) +
                     ", destination +" + std::to_string(destAlign));
        // malloc returns blocks aligned to at least 8 bytes.
        std::unique_ptr<char, decltype(&std::free)> srcBlock(
            static_cast<char*>(std::malloc(srcAlign + length + 1)), &std::free);
        const size_t destMax = length + 1 + kSlack;
        std::unique_ptr<char, decltype(&std::free)> destBlock(
            static_cast<char*>(std::malloc(destAlign + destMax)), &std::free);
        // The offset is part of the block's size, so the terminator is the block's last byte
        // whatever the alignment.
        char* src = srcBlock.get() + srcAlign;
        char* dest = destBlock.get() + destAlign;
        std::memcpy(src, text.c_str(), length + 1);
        std::memset(dest, '#', destMax);
        // Stops the whole test at the first failure, since the same fault would otherwise be
        // reported for a great many of the combinations.
        ASSERT_EQ(strcpy_s(dest, destMax, src), kEok);
        // Reads the full size and does not stop at the terminator, so the nine marks behind it are
        // compared as well.
        EXPECT_EQ(std::string(dest, destMax),
                  text + std::string(1, '\0') + std::string(kSlack, '#'));
      }
    }
  }
}

}  // namespace
}  // namespace findsharp
