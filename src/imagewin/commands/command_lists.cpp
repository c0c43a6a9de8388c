/*
 * Groups the image view's command ids by the condition that enables them, and tells for a master
 * command which master images it needs. The tables are constant arrays handed out as spans, so a
 * caller can hold on to a span for the whole run. Master commands need two steps: their id stands
 * in a table, and MasterNeedOf turns it into slots and an option bit, which BitmapView::CeMaster
 * evaluates. A new master id therefore has to be considered in both places.
 */
#include "imagewin/commands/command_lists.h"

namespace imagecommands {

namespace {

constexpr int kImageShown[] = {17850, 17851, 17852, 17853, 17854, 17855, 17856, 17857, 17858, 17859,
                               17985, 17993, 18127, 18191, 18192, 18195, 18196, 18265, 18266, 18269,
                               18270, 18283, 18298, 18403, 18434, 18438, 18446, 18447};
constexpr int kImageBayer[] = {18193, 18194, 18267, 18268};
constexpr int kImagePartial[] = {17970, 17978, 18290, 18337, 18410};
constexpr int kImageWeights[] = {17987, 17988, 17989, 17990, 17991, 17992};
constexpr int kImageWeightsPartial[] = {17972, 17973, 17974, 17975, 17976, 17977};
constexpr int kListEntries[] = {18129, 18198, 18200, 18201, 18202, 18203, 18204, 18205, 18207,
                                18208, 18209, 18210, 18211, 18212, 18213, 18214, 18253, 18254};
constexpr int kListActive[] = {18075, 18130, 18131, 18133, 18134, 18135, 18136, 18143, 18144,
                               18145, 18146, 18147, 18148, 18155, 18157, 18158, 18159, 18160,
                               18163, 18164, 18165, 18167, 18168, 18169, 18170, 18171};
// The last id is smaller than the ones before it, so the table is not sorted and cannot be
// searched by bisection.
constexpr int kAlways[] = {18221, 18225, 18226, 18440, 18441, 18442, 18443, 18444, 18073};
// BitmapView::CeRegionWeights splits these ids at 17900: 17891 and 17892 need only regions, the
// ids from 17930 on need a shown image too.
constexpr int kRegionWeight[] = {17891, 17892, 17930, 17932, 17933, 17934, 17935, 17936, 17937,
                                 17938, 17950, 17952, 17953, 17954, 17955, 17956, 17957, 17958};
// 18070 and 18072 match no case in MasterNeedOf and so fall under the rule for the image list.
constexpr int kMaster[] = {18070, 18072, 18281, 18285, 18286, 18287, 18288, 18291, 18292, 18293,
                           18295, 18296, 18310, 18311, 18312, 18313, 18314, 18325, 18326, 18327,
                           18328, 18332, 18336, 18338, 18339, 18340, 18341, 18401, 18405, 18406,
                           18407, 18408, 18411, 18412, 18414, 18415, 18416, 18417, 18418, 18419};

} // namespace

std::span<const int> ImageShownIds() { return kImageShown; }
std::span<const int> ImageBayerIds() { return kImageBayer; }
std::span<const int> ImagePartialIds() { return kImagePartial; }
std::span<const int> ImageWeightsIds() { return kImageWeights; }
std::span<const int> ImageWeightsPartialIds() { return kImageWeightsPartial; }
std::span<const int> ListEntriesIds() { return kListEntries; }
std::span<const int> ListActiveIds() { return kListActive; }
std::span<const int> AlwaysIds() { return kAlways; }
std::span<const int> RegionWeightIds() { return kRegionWeight; }
std::span<const int> MasterIds() { return kMaster; }

// The single cases are looked up before the ranges. For example, 18339 gives {2, 3, 0}: the bias
// and the bad-pixel master must both be there, and no option bit is involved.
MasterNeed MasterNeedOf(int id) {
  constexpr int dark = 0, flat = 1, bias = 2, bad = 3;
  constexpr unsigned applyDark = 0x80, applyFlat = 0x200;
  switch (id) {
  case 18281:
    return {dark, -1, applyDark};
  case 18401:
    return {flat, -1, applyFlat};
  case 18332:
    return {bias};
  case 18336:
    return {bad};
  case 18338:
    return {dark, bad};
  case 18339:
    return {bias, bad};
  case 18340:
    return {flat, bad};
  case 18341:
    return {bad};
  default:
    break;
  }
  // The ranges also cover ids that are not in kMaster, such as 18290 and 18410 from kImagePartial,
  // so an answer counts only for an id of kMaster.
  if ((id >= 18285 && id <= 18296) || (id >= 18310 && id <= 18328))
    return {dark};
  if (id >= 18405 && id <= 18419)
    return {flat};
  return {};
}

} // namespace imagecommands
