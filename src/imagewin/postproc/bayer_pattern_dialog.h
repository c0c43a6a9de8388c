#pragma once
// The Bayer pattern chooser (template 18630): the pattern index 0..3 as seen at the top of the
// picture ("GB/RG", "BG/GR", "RG/GB", "GR/BG").

#include <cstdint>

namespace platform {
class Window;
}

// Flags of the chooser's check boxes.
inline constexpr uint32_t kBayerAskNewWindow = 1;
inline constexpr uint32_t kBayerAskPreview = 2;

// preset < 0 keeps the last choice; with flags the two check boxes are shown and their states
// go in and out; oddRows shows the warning. The index after OK, -1 otherwise.
int AskBayerPattern(platform::Window *window, int preset, uint32_t *flags, bool oddRows);
