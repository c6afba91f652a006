// SPDX-License-Identifier: Apache-2.0
// Second copies of hot loops for x86-64 processors with more instructions,
// picked once at load time. Every copy gives the same bits:
// - FINDSHARP_FMA_CLONES, for loops that compute with std::fma: the plain
//   copy calls the maths library for every fused multiply-add, the FMA copy
//   uses the instruction, a fused multiply-add being exactly rounded either
//   way. Other targets (arm64) always have the instruction.
// - FINDSHARP_AVX2_CLONES, for loops that the compiler turns into vector
//   code: the AVX2 copy runs eight lanes where SSE2 runs four, each lane with
//   the same operations in the same order. AVX2 brings no fused
//   multiply-add and contraction is off, so no product is fused. arm64 keeps
//   its four NEON lanes. Such a function is never inlined (it is called
//   through the picker); builds without copies keep it out of line too.
//   Its body may be a template inlined into it (compilers do not clone
//   templates alike).
//
// Builds configured with FINDSHARP_CPU_CLONES off (the sanitize preset) have
// no copies, so that the plain ones are tested on any machine.
// ThreadSanitizer builds have none either: the copy picker runs while the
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
    !defined(FINDSHARP_THREAD_SANITIZER) && !defined(FINDSHARP_NO_CPU_CLONES)
#define FINDSHARP_FMA_CLONES __attribute__((target_clones("fma", "default")))
#define FINDSHARP_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FINDSHARP_FMA_CLONES
#define FINDSHARP_AVX2_CLONES __attribute__((noinline))
#endif

// For helpers of such loops: only code inlined into a copy uses its
// instructions.
#if defined(__GNUC__)
#define FINDSHARP_INLINE_INTO_CLONES inline __attribute__((always_inline))
#else
#define FINDSHARP_INLINE_INTO_CLONES inline
#endif
