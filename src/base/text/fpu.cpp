/*
 * Disables floating-point traps so that NaN and infinities flow on; fedisableexcept is a glibc
 * extension affecting the calling thread.
 */
#include "base/text/fpu.h"

#include <cfenv>
#include <csignal>

namespace {
constexpr int kMaskedExceptions = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

void MaskExceptions() { fedisableexcept(kMaskedExceptions); }
} // namespace

void InitFpu() {
  MaskExceptions();
  std::signal(SIGFPE, SIG_IGN);
  MaskExceptions();
}

int MathErrorHook() {
  MaskExceptions();
  return 1;
}
