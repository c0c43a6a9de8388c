#pragma once
// One data set of the main client: up to three coordinate arrays, state flags, the link to
// the next data set of the client's list, the curve layout it is drawn with, its comment and
// the file it came from.

#include "base/array/dset_list_iter.h"
#include "base/array/dset_views.h"
#include "diagram/curve_layout.h"

#include <cstdint>
#include <memory>
#include <string>

class BrelixData;
class GridFrame;

// State bits of a data set.
enum DataSetFlag : uint32_t {
  DsModified = 0x01,       // unsaved changes
  DsChanged = 0x02,        // contents changed since the views were last told
  DsNewlyLoaded = 0x04,    // loaded by a file import
  DsMarked = 0x08,         // addressed by the last command
  DsCommentChanged = 0x20, // transient, while the comment views refresh
};

// The coordinate arrays with the state flags and the list link.
class DSetList : public d3DSet, public DSetLink {
public:
  uint32_t flags = 0;
  BrelixData *next = nullptr;

  DSetLink *NextDSet() const override;
};

// Room of the comment field, terminator included.
constexpr uint32_t kCommentRoom = 80;

class BrelixData : public DSetList, public CurveLayoutX {
public:
  GridFrame *editor = nullptr; // the data-entry window editing this set
  char comment[kCommentRoom] = {};
  std::string fileName; // empty: none

  BrelixData() = default;
  ~BrelixData() override = default;

  // Cut to 79 bytes at a character boundary; null empties.
  void SetComment(const char *text);
  // False for an empty text or a comment of 77 bytes or more; else ", " (when not empty) and
  // as much of text as fits.
  bool AppendComment(const char *text);
  void SetFileName(const char *text);
  const char *FileName() const { return fileName.empty() ? nullptr : fileName.c_str(); }
  void SetFlags(bool set, uint32_t mask);
  // Frees the file name and the data-label record, empties comment and arrays and clears the
  // modified bit; the no-Z byte and the other flags stay.
  void Reset();
};

inline DSetLink *DSetList::NextDSet() const { return next; }

// The data set a cursor of the client's list stands on.
inline BrelixData *AsDataSet(DSetLink *link) { return static_cast<BrelixData *>(link); }

// 3 for a grid or a point list, 2 for a curve, 0 for no drawable shape.
int GetPlotDim(const d2DSet &set);

// A new 80-byte buffer with text cut to 79 bytes (empty for null).
std::unique_ptr<char[]> NewCommentBuffer(const char *text);

// One check box for several data sets: state {value, guard} starts {2, 2}; the first value is
// taken, a differing later one gives 2 (indeterminate) for good.
void MergeCheckState(int32_t state[2], int32_t value);
