// SPDX-License-Identifier: Apache-2.0
// Numbers read and written the same way whatever locale the process runs
// under: a camera service that calls setlocale() must not turn "0.3" in a
// tuning file into an unreadable number, or a logged 0.5 into "0,5".
//
// Both helpers use one "C" locale object, made on first use and kept for the
// life of the process (glibc hands back its built-in one). Should it be
// unavailable, they fall back to the thread's locale, which is "C" unless
// the program changed it.
#pragma once

#include <locale.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>

namespace findsharp {

inline locale_t CNumericLocale() {
  static const locale_t kC = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return kC;
}

// strtof and strtod as in the "C" locale: the same bits for the same text.
inline float StrtofC(const char* text, char** end) {
  const locale_t c = CNumericLocale();
  return c != static_cast<locale_t>(0) ? ::strtof_l(text, end, c) : std::strtof(text, end);
}

inline double StrtodC(const char* text, char** end) {
  const locale_t c = CNumericLocale();
  return c != static_cast<locale_t>(0) ? ::strtod_l(text, end, c) : std::strtod(text, end);
}

// The calling thread formats and reads in the "C" locale while the object
// lives; its own locale comes back at the end of the scope. For the printf
// family, which has no variant taking a locale.
class ScopedCNumericLocale {
 public:
  ScopedCNumericLocale() {
    const locale_t c = CNumericLocale();
    mPrevious = c != static_cast<locale_t>(0) ? ::uselocale(c) : static_cast<locale_t>(0);
  }
  ~ScopedCNumericLocale() {
    if (mPrevious != static_cast<locale_t>(0)) ::uselocale(mPrevious);
  }
  ScopedCNumericLocale(const ScopedCNumericLocale&) = delete;
  ScopedCNumericLocale& operator=(const ScopedCNumericLocale&) = delete;

 private:
  locale_t mPrevious;
};

}  // namespace findsharp
