#pragma once
// The rows of the image view's command table that are lists of ids: the ids of each enabling
// rule.

#include <span>

namespace imagecommands {

// Enabling rules (see the enabler functions of BitmapView).
std::span<const int> ImageShownIds();
std::span<const int> ImageBayerIds();
std::span<const int> ImagePartialIds();
std::span<const int> ImageWeightsIds();
std::span<const int> ImageWeightsPartialIds();
std::span<const int> ListEntriesIds();
std::span<const int> ListActiveIds();
std::span<const int> AlwaysIds();
std::span<const int> RegionWeightIds();
std::span<const int> MasterIds();

// The master slot (0 dark, 1 flat, 2 bias, 3 bad pixels) whose presence enables a master
// command, and a second slot that must exist as well (-1 none); -1 for no master command.
struct MasterNeed {
  int kind = -1;
  int also = -1;
  // Checked while this option bit of the decoding settings is on (0 none).
  unsigned option = 0;
};
MasterNeed MasterNeedOf(int id);

} // namespace imagecommands
