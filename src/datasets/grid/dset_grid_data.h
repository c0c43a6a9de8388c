#pragma once
// The window-free side of the data-set grid: the X, Y, Z arrays it edits, how cells map onto
// their elements in the three layouts, the titles, the highlight colours, and the resizing of
// all arrays at once when rows or columns are inserted or deleted. DSetGrid puts a TGrid in
// front of it; tests and benchmarks drive it directly.

#include "base/array/dset_views.h"
#include "platform/geometry.h"

#include <cstdint>
#include <string>

class d2DSet;

// The unlimited bounds of number fields (decimal literals, not the largest double).
inline constexpr double kGridUnlimited = 1.797693e308;

class DSetGridData : public d3DPtrSet {
public:
  DSetGridData() = default;
  ~DSetGridData() override = default;

  // Attach new arrays (any may be null): copy makes owned double copies, else the arrays are
  // borrowed and edited in place. Resets modified. Returns whether the layout kind (3-D or
  // not) changed.
  bool AttachArrays(Arry *x, Arry *y, Arry *z, bool copy);

  // Z present, no-Z clear and Z two-dimensional.
  bool Is3D() const;
  // Slot index of the n-th present array (0 when there is none).
  int NthArray(int n) const;
  int PresentCount() const;

  // Recomputes the column and row counts; returns the row-title width in characters.
  int UpdateCounts();
  int GridColumns() const { return columns_; }
  int GridRows() const { return rows_; }
  bool RowWise() const { return rowWise_; }
  void SetRowWise(bool on) { rowWise_ = on; }
  bool Partial() const { return partial_; }

  // The element of cell (row, column), null for a cell without one.
  double *CellPtr(int row, int column) const;
  // CellPtr, or a shared placeholder holding 0.
  const double *CellData(int row, int column) const;
  // 3 for a cell without an element, else defaultState.
  int CellState(int row, int column, int defaultState) const;
  // Writes the value into the cell's element and marks the data modified; nothing for a cell
  // without one.
  void StoreValue(int row, int column, double value);

  // Titles (at most 15 characters).
  std::string ColumnTitle(int column) const;
  std::string RowTitle(int row) const;

  // The text colour of a cell under the highlight rules, or the given one.
  platform::Colour CellTextColour(int row, int column, platform::Colour text) const;

  // Inserts (count > 0) or deletes (count < 0) rows or columns in every affected array;
  // refusals go through Message. True when anything changed.
  bool ResizeArrays(bool byColumns, int position, int count, bool useFill, double fill);

  bool IsModified() const { return modified_; }
  // Sets the flag; the window side tells its parent.
  virtual void SetModified(bool on) { modified_ = on; }

  // Highlight limits: values >= upper show green, below lower red, NaN magenta, only while
  // upper > lower.
  double upperLimit = kGridUnlimited;
  double lowerLimit = 0;

protected:
  // A message box captioned by the owner; returns the button pressed.
  virtual int Message(const char *text, unsigned style) = 0;

  bool modified_ = false;

private:
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  bool rowWise_ = false;
  bool partial_ = false;
};

// A data set's X, Y, Z (each null when absent) as the grid attaches them.
void DataSetArrays(d2DSet *set, Arry *&x, Arry *&y, Arry *&z);

// The grid can edit arrays of this ClassifyXYZ kind: some 1-D array, or Z over X and Y.
bool CanEdit(uint32_t kind);
const char *CannotEditText();

// The messages of ResizeArrays.
inline constexpr const char *kKeepOneElement = "Mindestens ein Element muss erhalten bleiben!";
inline constexpr const char *kArrayTooLarge = "Maximale Größe des Datenfeldes wird überschritten!";
inline constexpr const char *kPartialDataQuestion =
    "Die bearbeiteten Daten bilden nur einen Ausschnitt eines Datensatzes.\nBei der Ausführung "
    "dieses Befehls werden alle unsichtbaren Teile des\n   Datensatzes gelöscht! Trotzdem "
    "fortfahren?";
