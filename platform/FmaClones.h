// Loops that compute with std::fma get a second copy built for processors
// with the FMA instructions, picked once at load time. On x86-64 the plain
// copy calls the maths library for every fused multiply-add; the instruction
// gives the same bits, a fused multiply-add being exactly rounded either way.
// Other targets (arm64) always have the instruction and need no copy.
//
// ThreadSanitizer builds have no copies: the copy picker runs while the
// library is being relocated, before the sanitizer's runtime is ready, and
// its instrumented code crashes there.
#pragma once

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FINDSHARP_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define FINDSHARP_THREAD_SANITIZER 1
#endif

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && \
    !defined(FINDSHARP_THREAD_SANITIZER)
#define FINDSHARP_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define FINDSHARP_FMA_CLONES
#endif

// For helpers of such loops: only code inlined into a copy uses its
// instructions.
#if defined(__GNUC__)
#define FINDSHARP_INLINE_INTO_CLONES inline __attribute__((always_inline))
#else
#define FINDSHARP_INLINE_INTO_CLONES inline
#endif
