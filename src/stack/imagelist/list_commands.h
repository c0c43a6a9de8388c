#pragma once
// The list menu's clean-up and marking commands: the dialogs with their prompts, ranges and
// defaults, the confirmations and result messages, and the list operation each one runs. The
// values typed into the dialogs are kept until the program ends. Each returns whether the list
// changed in a way that marks the window changed.

#include <cstdint>
#include <string>

namespace platform {
class Window;
}
class ImageList;
struct AlignSettings;

namespace listcommands {

// Commands of the list menu.
enum : int {
  CmRemoveUnmarked = 18143,
  CmRemoveMissing = 18144,
  CmRemoveAll = 18145,
  CmRemoveDuplicates = 18146,
  CmRemoveRange = 18147,
  CmRemoveMismatch = 18148,
  CmRemoveUnaligned = 18149,
  CmMarkAll = 18157,
  CmUnmarkAll = 18158,
  CmResetAll = 18159,
  CmMarkByMismatch = 18163,
  CmMarkByShift = 18164,
  CmMarkByRotation = 18165,
  CmInvertMarks = 18167,
  CmForgetSizes = 18168,
  CmRestoreOrder = 18169,
  CmFixOrder = 18170,
  CmMatchRating = 18171,
};

// What a command did to the list.
enum Outcome : int {
  Unchanged = 0,
  Changed = 1,       // mark the window changed and renew its title
  ChangedQuietly = 2 // the list changed, the window is not marked
};

// Runs one of the commands above except CmMatchRating.
Outcome Run(platform::Window *owner, ImageList &list, int id);
// After the criteria dialog: the match evaluation over the block with the settings' weights
// (deselecting with option bit 1) and its message "Match-Bewertung:"; Changed when entries were
// newly marked or deselected.
Outcome RateMatches(platform::Window *owner, ImageList &list, const AlignSettings &settings);
// The message from the counts of ImageList::EvaluateQuality (0 not rated, 1 newly marked,
// 2 confirmed, 3 deselected, 4 left unmarked).
std::string MatchRatingText(const int counts[6], bool deselect, bool block, uint32_t first,
                            uint32_t last);

} // namespace listcommands
