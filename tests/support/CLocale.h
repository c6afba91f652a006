// SPDX-License-Identifier: Apache-2.0
// The "C" locale for the calling thread while the object lives: the texts
// the tests compare with (the C library's printf and scanf as references,
// fixture files, expected log lines) are written and read as in the "C"
// locale, whatever locale the test process runs under.
#pragma once

#include <locale.h>

namespace findsharp::test {

class CLocaleScope {
 public:
  CLocaleScope()
      : mC(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))),
        mPrevious(mC != static_cast<locale_t>(0) ? ::uselocale(mC) : static_cast<locale_t>(0)) {}
  ~CLocaleScope() {
    if (mPrevious != static_cast<locale_t>(0)) ::uselocale(mPrevious);
    if (mC != static_cast<locale_t>(0)) ::freelocale(mC);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t mC;
  locale_t mPrevious;
};

}  // namespace findsharp::test
