#pragma once
// One display entry per data set of the client's list: which sets are shown or plotted, and
// how. The entries follow the list through every rearrangement.

#include "datasets/model/dset_iterators.h"

#include <cstdint>
#include <vector>

// Flag word of an entry.
enum : uint16_t {
  PsSelected = 0x01,   // shown / taken for the plot
  PsLeftAxis = 0x02,   // on the shared reference axis; clear: an axis of its own
  PsReference = 0x04,  // the curve refers to the set's arrays; clear: copies
  PsLine = 0x08,       // line drawn
  PsSymbols = 0x10,    // symbols drawn
  PsDataLabels = 0x20, // data labels drawn
  PsRenumbered = 0x40, // the set moved to another index
};

struct PlotEntry {
  uint16_t flags = PsLeftAxis;
  uint16_t color = 1; // 1-based palette index
};

class PlotSelection : public DDtIterator {
public:
  uint32_t size = 0; // number of entries

  explicit PlotSelection(DDataHead *client);
  PlotSelection(const PlotSelection &other);
  PlotSelection &operator=(const PlotSelection &other) {
    Assign(other);
    return *this;
  }
  ~PlotSelection() override = default;

  // Takes other's position, sizes the entries to the list and copies what both have.
  void Assign(const PlotSelection &other);
  // One fresh entry per data set.
  void Allocate();
  // Grows the entries when the list grew beyond them and the index needs one.
  bool IsValid() override;
  // The entry of the current index, or the first entry when the position is not valid.
  PlotEntry *CurrentEntry();
  PlotEntry &Entry(uint32_t i) { return entries[i]; }
  // flag word x 65536 + colour index.
  uint32_t EntryValue() const;
  void SetEntryValue(uint32_t v);
  // Line, symbol and data-label bits and the colour from the current set's layout.
  void RefreshEntry();
  void RefreshRange(uint32_t start, uint32_t n);
  // Refreshes every entry; with check also reports whether a selected entry differed from its
  // set's layout before.
  bool SyncWithLayouts(bool check);
  int CountFlagged(uint16_t mask);
  // Plot dimension of the first selected set, -1 when none; the index is kept.
  int FirstShownPlotDim();
  void SetAllFlagWords(uint16_t w);
  void SetFlagOnAll(uint16_t mask, bool set);
  // Follows a change {from, to, n} of the list as passed to DDataHead::Rearrange. Selected
  // entries that moved get PsRenumbered; true when there is one.
  bool Rearranged(uint32_t from, uint32_t to, uint32_t n);

private:
  void Grow(uint32_t newSize);
  void RestoreIndex(uint32_t i);

  std::vector<PlotEntry> entries; // at least one, so CurrentEntry always has an entry
};
