#pragma once
// Views that present X, Y (and Z) arrays as a data set: a curve (1-D X and Y
// of equal length), a surface (1-D X and Y, 2-D Z over them) or a point cloud
// (X, Y, Z 1-D of equal length); their shape classification and the removal
// of points that keeps the arrays aligned.

#include "base/array/arry.h"

#include <cstdint>

class d3DPtrSet;

// A data set that embeds its three arrays.
class d2DSet {
public:
  Arry X, Y, Z;
  uint8_t noZ = 0; // set when the set has no Z

  d2DSet() = default;
  d2DSet(const d2DSet &) = delete;
  d2DSet &operator=(const d2DSet &) = delete;
  virtual ~d2DSet() = default;

  // Each given array copied by Arry::Assign with the flags; null empties.
  void SetArrays(const Arry *x, const Arry *y, const Arry *z, uint32_t flags);
  void CopyXY(const d2DSet &other, uint32_t flags);
  void CopyXYZ(const d2DSet &other, uint32_t flags);
  // X of n; m = 0: Y of n, Z empty; m > 0: Y of m, Z n x m. Values undefined.
  void Resize(int n, int m);
  void Clear();
  bool HasZ() const { return !noZ && Z.Dims(); }
  // Exchanges X and Y, and the two dimensions of a 2-D Z with their sub-ranges.
  void SwapXY();
  void SubRangeX(int32_t start, int32_t count, int32_t step);
  void SubRangeY(int32_t start, int32_t count, int32_t step);
  // Moves the arrays of a pointer set into the members; borrowed ones are left empty.
  void TakeFromPtrSet(d3DPtrSet &set);
  // Moves heap arrays into the members, deletes them and clears the pointers;
  // a null pointer empties the member.
  void TakeArrays(Arry *&x, Arry *&y, Arry *&z);
  // Scattered X/Y/Z points into a grid, and a grid back into a list of points: a message
  // text, or null on success (base/compute/grids.cpp).
  const char *MakeGrid();
  const char *MakeLine(bool xFastest);
};

class d3DSet : public d2DSet {};

// A data set over three arrays that it owns or borrows.
class d3DPtrSet {
public:
  // Take-over modes of SetArray.
  enum : int {
    TakeCopy = 0,    // a new compact double copy
    TakeAdopt = 1,   // the array itself, owned from now on
    TakeShare = 2,   // a new shared view
    TakeBorrow = 3,  // the array itself, not owned (also when empty)
    TakeContent = 4, // its content moved into a new array, or a copy when shared
  };

  Arry *arrays[3] = {};
  uint8_t noZ = 0;
  uint32_t owned = 0; // bit i: array i is deleted with the set

  d3DPtrSet() = default;
  d3DPtrSet(Arry *x, Arry *y, Arry *z, int mode);
  d3DPtrSet(const d3DPtrSet &) = delete;
  d3DPtrSet &operator=(const d3DPtrSet &) = delete;
  virtual ~d3DPtrSet() { Clear(); }

  // Returns the ownership bits after the change, 0 when nothing owned was stored.
  uint32_t SetArray(int i, Arry *array, int mode);
  void SetArrays(Arry *x, Arry *y, Arry *z, int mode);
  void SetFromSet(d2DSet &set, int mode);
  void ReleaseArray(int i);
  Arry *Detach(int i);
  void SetOwned(int i, bool own);
  bool IsOwned(int i) const { return arrays[i] && (owned & (1u << i)); }
  bool HasArray(int i) const { return arrays[i] && arrays[i]->Dims(); }
  bool HasZ() const { return !noZ && HasArray(2); }
  void Clear();
  void Reset();
  uint32_t Classify() const;
};

// Shape flags of three arrays (any may be null).
enum : uint32_t {
  XyzHasX = 0x001,
  XyzHasY = 0x002,
  XyzHasZ = 0x004,
  XyzX1D = 0x008,
  XyzY1D = 0x010,
  XyzZ1D = 0x020,
  XyzZ2D = 0x040,
  XyzCurve = 0x100,   // X and Y 1-D of equal length
  XyzSurface = 0x200, // Z 2-D over 1-D X (dimension 0) and Y (dimension 1)
  XyzCloud = 0x400,   // X, Y and Z 1-D of equal length
};
uint32_t ClassifyXYZ(const Arry *x, const Arry *y, const Arry *z);
// 3 for a three-dimensional set, 2 for a curve, 0 for no usable shape.
int XYZKind(uint32_t flags);

// Removes the points whose elements meet predicate code (1000 + ArryPredicate)
// in the arrays that mask selects (bit i = arrays[i]) from the group of 2 or 3
// arrays and the further arrays after it. With 0x80000000 in the mask all
// arrays are emptied when every point would go. indexArrays (may be null)
// receive the former positions of the surviving points. Returns the mask of
// the arrays in which points were removed, or -1.
int32_t RemovePoints(int code, Arry *const *arrays, int group, uint32_t mask, int further,
                     Arry *const *indexArrays, int indexCount);
// The data-set form over X, Y and Z.
int32_t RemoveSetPoints(int code, Arry &x, Arry &y, Arry &z, uint32_t mask, Arry *index);
