/*
 * Sorts window ids into kinds and draws new ones. One table of ranges, running without gaps from
 * 100 to 25301, answers which kind an id has, where its range begins and how many ids it holds.
 * Drawing an id advances a counter passed by reference, and its wrap table, like the recent-list
 * thresholds, repeats the range limits, so a moved range must be changed in all three tables.
 */
#include "app/mdi/window_ids.h"

#include <array>

namespace {

struct IdRange {
  int32_t first;
  int32_t last;
  WindowKind kind;
};

constexpr std::array<IdRange, 9> kRanges{{
    {100, 5098, WindowKind::DataView},
    {5099, 5100, WindowKind::CommandWindow},
    {5101, 5101, WindowKind::ProjectDescription},
    {5102, 5201, WindowKind::DataGrid},
    {5202, 5301, WindowKind::Editor},
    {5302, 10301, WindowKind::Optics},
    {10302, 15301, WindowKind::Fit},
    {15302, 20301, WindowKind::Plot},
    {20302, 25301, WindowKind::Image},
}};

// Both ends of a range belong to it and no two ranges overlap, so the first hit is the only one.
// Ids below 100 or above 25301 give null, which callers turn into Other or 0.
const IdRange *RangeOf(int32_t id) {
  for (const IdRange &r : kRanges)
    if (id >= r.first && id <= r.last)
      return &r;
  return nullptr;
}

} // namespace

WindowKind WindowKindOfId(int32_t id) {
  const IdRange *r = RangeOf(id);
  return r ? r->kind : WindowKind::Other;
}

int32_t WindowIdBase(int32_t id) {
  const IdRange *r = RangeOf(id);
  return r ? r->first : 0;
}

int32_t WindowKindIdCount(WindowKind kind) {
  for (const IdRange &r : kRanges)
    if (r.kind == kind)
      return r.last - r.first + 1;
  return 0;
}

uint32_t WindowKindMask(int32_t id) { return 1u << static_cast<int>(WindowKindOfId(id)); }

// The index ends as the number of thresholds at or below the id, hence one more group than
// thresholds. Id 5250 passes five and gets group 2; id 5101 passes three and gets -1.
int MruGroupOfId(int32_t id) {
  // Result at the first threshold greater than the id, the last one when none is.
  static constexpr std::array<int32_t, 10> kThresholds{100,  5099,  5101,  5102,  5202,
                                                       5302, 10302, 15302, 20302, 25302};
  static constexpr std::array<int, 11> kGroups{-1, 0, 1, -1, 0, 2, 3, 4, 5, 6, -1};
  std::size_t i = 0;
  while (i < kThresholds.size() && kThresholds[i] <= id)
    ++i;
  return kGroups[i];
}

int32_t NewWindowId(int32_t &counter) {
  struct Wrap {
    int32_t top;
    int32_t base;
  };
  static constexpr std::array<Wrap, 10> kWraps{{{5098, 100},
                                                {5100, 5099},
                                                {5101, 5101},
                                                {5201, 5102},
                                                {5301, 5202},
                                                {10301, 5302},
                                                {15301, 10302},
                                                {20301, 15302},
                                                {25301, 20302},
                                                {30301, 25302}}};
  for (const Wrap &w : kWraps)
    if (counter == w.top) {
      // The increment after the loop still runs, so a data grid counter at 5201 goes to 5102 and
      // hands out 5103.
      counter = w.base;
      break;
    }
  return ++counter;
}

int32_t *WindowIdCounters::For(WindowKind kind) {
  switch (kind) {
  case WindowKind::DataView:
    return &dataView;
  case WindowKind::Plot:
    return &plot;
  case WindowKind::DataGrid:
    return &dataGrid;
  case WindowKind::Editor:
    return &editor;
  case WindowKind::Optics:
    return &optics;
  case WindowKind::Fit:
    return &fit;
  case WindowKind::Image:
    return &image;
  default:
    return nullptr;
  }
}

int32_t &FallbackWindowIdCounter() {
  // The first id drawn from here is 25303, which lies outside the range table and so counts as
  // kind Other.
  static int32_t counter = 25302;
  return counter;
}
