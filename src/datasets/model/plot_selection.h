#pragma once
// One display entry per data set of the client's list: which sets are shown or plotted, and
// how. The entries follow the list through every rearrangement.

#include "datasets/model/dset_iterators.h"

#include <cstdint>
#include <string>
#include <vector>

struct ColorPalette;
namespace platform {
class Window;
}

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

// Modes of PlotSelection::PlotInto.
enum PlotIntoMode : int {
  PlotCurves = 0,   // curves of the chosen entries
  PlotFromFile = 1, // a plot file loaded into the target
  PlotAppend = 2,   // curves, the count of chosen entries left unknown; the plot is repainted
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
  // Curves of the chosen entries (bit 0; bit 1 on the first axis group, else a group of its
  // own; bit 2 referring to the data set, else copies; the entry's colour) into target {plot
  // window number, diagram number}, both from 1, 0 = a new one; the numbers used are written
  // back. A new diagram is asked for ("Diagramm erzeugen"), a new plot gets palette (null: its
  // own) and a description naming the data sets. Boxes are owned by parent. The plot window, or
  // null when nothing was made (cancelled, nothing chosen for an existing plot, file mode).
  platform::Window *PlotInto(int32_t target[2], platform::Window *parent,
                             const ColorPalette *palette, int mode);

  // Follows a change {from, to, n} of the list as passed to DDataHead::Rearrange. Selected
  // entries that moved get PsRenumbered; true when there is one.
  bool Rearranged(uint32_t from, uint32_t to, uint32_t n);

private:
  void Grow(uint32_t newSize);
  void RestoreIndex(uint32_t i);

  std::vector<PlotEntry> entries; // at least one, so CurrentEntry always has an entry
};

// Data-set numbers (from 1, ascending) as "D1 - D3, D5": runs of three or more as first and
// last, the rest item by item; no further item once the text has reached 190 characters.
std::string DataSetNumberList(const std::vector<int32_t> &numbers);
