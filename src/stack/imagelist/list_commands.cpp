#include "stack/imagelist/list_commands.h"

#include "align/settings/align_settings.h"
#include "stack/imagelist/image_list.h"

namespace listcommands {

Outcome Run(platform::Window *, ImageList &, int) { return Unchanged; }

Outcome RateMatches(platform::Window *, ImageList &, const AlignSettings &) { return Unchanged; }

std::string MatchRatingText(const int[6], bool, bool, uint32_t, uint32_t) { return {}; }

} // namespace listcommands
