#pragma once
// A bitmap as the clipboard carries it (PNG bytes) back into pixels.

#include "platform/dc_objects.h"

#include <cstdint>
#include <span>

namespace platform {

// The picture, top row first; empty when the bytes are no readable bitmap.
DibSection DecodeBitmap(std::span<const std::uint8_t> bytes);

} // namespace platform
