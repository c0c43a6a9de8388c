/*
 * Returns the steady clock's milliseconds cut to 32 bits, unaffected by changes of the system
 * time.
 */
#include "platform/timer.h"

#include <chrono>

namespace platform {

std::uint32_t GetTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace platform
