/*
 * Holds the X, Y and Z arrays of a data set, either as embedded members (d2DSet) or as pointers
 * with one ownership bit per slot (d3DPtrSet). Content passes between the two forms by swapping,
 * sharing, borrowing or copying, and the ownership bit decides whether a slot's array is deleted
 * on release. The shape functions classify three arrays as curve, surface or cloud. The removal
 * functions drop matching points from all arrays of a set together, so that they keep fitting each
 * other.
 */
#include "base/array/dset_views.h"

#include "base/text/any_error.h"

#include <cstring>
#include <utility>

// --- d2DSet -------------------------------------------------------------------

namespace {
void AssignOrClear(Arry &member, const Arry *source, uint32_t flags) {
  if (source)
    member.Assign(*source, flags);
  else
    member.Clear();
}
} // namespace

void d2DSet::SetArrays(const Arry *x, const Arry *y, const Arry *z, uint32_t flags) {
  AssignOrClear(X, x, flags);
  AssignOrClear(Y, y, flags);
  AssignOrClear(Z, z, flags);
  noZ = z == nullptr;
}

void d2DSet::CopyXY(const d2DSet &other, uint32_t flags) {
  X.Assign(other.X, flags);
  Y.Assign(other.Y, flags);
}

void d2DSet::CopyXYZ(const d2DSet &other, uint32_t flags) {
  CopyXY(other, flags);
  Z.Assign(other.Z, flags);
  noZ = other.noZ;
}

void d2DSet::Resize(int n, int m) {
  if (n <= 0 || m < 0)
    throw AnyError("Ungültige Dimensionsgröße!");
  X.Resize1D(static_cast<uint32_t>(n));
  // Without m the set is a curve, with n values in both X and Y. Otherwise X has n values, Y has
  // m, and Z is an n x m grid.
  if (m == 0) {
    Y.Resize1D(static_cast<uint32_t>(n));
    Z.Clear();
    return;
  }
  Y.Resize1D(static_cast<uint32_t>(m));
  DimSpec spec;
  spec.Set2D(static_cast<uint32_t>(n), static_cast<uint32_t>(m));
  Z.ResizeToSpec(spec);
  noZ = 0;
}

void d2DSet::Clear() {
  X.Clear();
  Y.Clear();
  Z.Clear();
}

void d2DSet::SwapXY() {
  X.Swap(Y);
  if (!HasZ() || Z.Rank() != 2)
    return;
  ArryRange r0, r1;
  // Transpose copies only what is visible, so the ranges are saved and reset first to keep the
  // hidden elements. They are then applied crosswise: a range on dimension 0 of a 10 x 20 Z ends
  // up on dimension 1 of the 20 x 10 result.
  Z.GetDimRange(0, r0);
  Z.GetDimRange(1, r1);
  Z.ResetRanges();
  Z.Transpose();
  Z.SubRange(r1, 0);
  Z.SubRange(r0, 1);
}

void d2DSet::SubRangeX(int32_t start, int32_t count, int32_t step) {
  if (HasZ()) {
    X.SubRangeDim(start, count, step, 0);
    Z.SubRangeDim(start, count, step, 0);
    return;
  }
  // Without Z, X and Y are pairs, so both get the same range.
  if (X.Dims())
    X.SubRangeDim(start, count, step, 0);
  if (Y.Dims())
    Y.SubRangeDim(start, count, step, 0);
}

void d2DSet::SubRangeY(int32_t start, int32_t count, int32_t step) {
  // Without Z, Y has no range of its own; SubRangeX narrows it along with X.
  if (!HasZ())
    return;
  Y.SubRangeDim(start, count, step, 0);
  Z.SubRangeDim(start, count, step, 1);
}

void d2DSet::TakeFromPtrSet(d3DPtrSet &set) {
  Arry *members[3] = {&X, &Y, &Z};
  for (int i = 0; i < 3; ++i) {
    members[i]->Clear();
    if (Arry *a = set.arrays[i]) {
      members[i]->Swap(*a);
      set.ReleaseArray(i); // deletes it when owned; a borrowed one is left empty
    }
  }
}

// The arrays must be distinct objects made with new: each is deleted once its content has been
// swapped into the member, and the caller's pointer becomes null.
void d2DSet::TakeArrays(Arry *&x, Arry *&y, Arry *&z) {
  Arry *members[3] = {&X, &Y, &Z};
  Arry **given[3] = {&x, &y, &z};
  for (int i = 0; i < 3; ++i) {
    Arry *&p = *given[i];
    if (!p) {
      members[i]->Clear();
      continue;
    }
    members[i]->Swap(*p);
    delete p;
    p = nullptr;
  }
}

// --- d3DPtrSet ----------------------------------------------------------------

d3DPtrSet::d3DPtrSet(Arry *x, Arry *y, Arry *z, int mode) { SetArrays(x, y, z, mode); }

uint32_t d3DPtrSet::SetArray(int i, Arry *array, int mode) {
  // The old array goes only after the new one is in place: it may be the
  // array given.
  Arry *old = arrays[i];
  // The slot is emptied before any copy is made. If that copy throws, the old array can be deleted
  // without the slot still pointing to it.
  const bool ownedOld = IsOwned(i);
  arrays[i] = nullptr;
  owned &= ~(1u << i);
  auto dropOld = [&] {
    if (ownedOld && old != arrays[i])
      delete old;
  };

  // An array without dimensions is not stored, except by TakeBorrow, which keeps the pointer
  // anyway.
  const bool usable = array && array->Dims();
  if (i == 2)
    noZ = !usable;
  uint32_t result = 0;
  try {
    if (!usable) {
      if (mode == TakeBorrow && array)
        arrays[i] = array;
    } else {
      Arry *stored = nullptr;
      switch (mode) {
      case TakeAdopt:
        stored = array;
        break;
      case TakeShare:
        stored = new Arry(*array, array->Type(), Arry::CopyShare);
        break;
      case TakeBorrow:
        arrays[i] = array;
        break;
      case TakeContent:
        // Content shared with other arrays is not taken away; it is copied as doubles and the
        // given array stays as it is.
        if (array->IsShared()) {
          stored = new Arry(*array, ArrDouble, 0);
        } else {
          stored = new Arry;
          stored->Swap(*array); // the given array is left empty with type 4
        }
        break;
      default:
        stored = new Arry(*array, ArrDouble, 0);
        break;
      }
      if (stored) {
        arrays[i] = stored;
        owned |= 1u << i;
        // The whole ownership mask, not just this slot's bit: storing slot 1 while slot 0 is owned
        // returns 3. A borrowed or unusable array returns 0.
        result = owned;
      }
    }
  } catch (...) {
    dropOld();
    throw;
  }
  dropOld();
  return result;
}

void d3DPtrSet::SetArrays(Arry *x, Arry *y, Arry *z, int mode) {
  SetArray(0, x, mode);
  SetArray(1, y, mode);
  SetArray(2, z, mode);
}

void d3DPtrSet::SetFromSet(d2DSet &set, int mode) {
  // The embedded arrays of a set cannot be adopted: their content is taken over.
  if (mode == TakeAdopt)
    mode = TakeContent;
  const bool hasZ = !set.noZ && set.Z.Dims();
  if (hasZ)
    SetArray(2, &set.Z, mode);
  else
    ReleaseArray(2);
  SetArray(1, &set.Y, mode);
  SetArray(0, &set.X, mode);
  // Set last, because SetArray derives noZ from the array alone and the set's own flag must win.
  noZ = set.noZ;
}

void d3DPtrSet::ReleaseArray(int i) {
  if (IsOwned(i))
    delete arrays[i];
  owned &= ~(1u << i);
  arrays[i] = nullptr;
}

// Hands the pointer out without deleting it. The ownership bit is gone afterwards, so a caller who
// needs to know whether to delete the array must ask IsOwned first.
Arry *d3DPtrSet::Detach(int i) {
  Arry *a = arrays[i];
  arrays[i] = nullptr;
  owned &= ~(1u << i);
  return a;
}

void d3DPtrSet::SetOwned(int i, bool own) {
  if (own)
    owned |= 1u << i;
  else
    owned &= ~(1u << i);
}

void d3DPtrSet::Clear() {
  for (int i = 0; i < 3; ++i)
    ReleaseArray(i);
  owned = 0;
  noZ = 0;
}

// Forgets the pointers without deleting anything, unlike Clear; owned arrays must already have
// another owner.
void d3DPtrSet::Reset() {
  arrays[0] = arrays[1] = arrays[2] = nullptr;
  owned = 0;
  noZ = 0;
}

uint32_t d3DPtrSet::Classify() const { return ClassifyXYZ(arrays[0], arrays[1], arrays[2]); }

// --- shape --------------------------------------------------------------------

uint32_t ClassifyXYZ(const Arry *x, const Arry *y, const Arry *z) {
  uint32_t f = 0;
  const bool hx = x && x->Dims(), hy = y && y->Dims(), hz = z && z->Dims();
  if (hx)
    f |= XyzHasX | (x->Rank() == 1 ? uint32_t{XyzX1D} : 0u);
  if (hy)
    f |= XyzHasY | (y->Rank() == 1 ? uint32_t{XyzY1D} : 0u);
  if (hz)
    f |= XyzHasZ | (z->Rank() == 1 ? uint32_t{XyzZ1D} : 0u) |
         (z->Rank() == 2 ? uint32_t{XyzZ2D} : 0u);
  // The flags can combine: X and Y of 10 with a 10 x 10 Z are both curve and surface, while X of
  // 10 and Y of 20 with a 10 x 20 Z are a surface only.
  if ((f & XyzX1D) && (f & XyzY1D)) {
    const uint32_t nx = x->DimSize(0), ny = y->DimSize(0);
    if (nx == ny)
      f |= XyzCurve;
    if ((f & XyzZ2D) && z->DimSize(0) == nx && z->DimSize(1) == ny)
      f |= XyzSurface;
    if ((f & XyzZ1D) && nx == ny && z->DimSize(0) == nx)
      f |= XyzCloud;
  }
  return f;
}

int XYZKind(uint32_t flags) {
  // Tested before the curve flag, because a cloud has equal X and Y lengths and so carries that
  // flag as well.
  if (flags & (XyzSurface | XyzCloud))
    return 3;
  return (flags & XyzCurve) ? 2 : 0;
}

// --- removing points ------------------------------------------------------------

int32_t RemovePoints(int code, Arry *const *arrays, int group, uint32_t mask, int further,
                     Arry *const *indexArrays, int indexCount) {
  constexpr uint32_t kEmptyAll = 0x80000000u;
  const int total = group + further;
  const bool zAsGrid = group == 3 && arrays[2] && arrays[2]->Rank() == 2;
  int32_t result = 0;
  // Bits 0 to 30 of the mask select arrays to test; the limit keeps the top bit, the kEmptyAll
  // flag, from being taken for one. Each round tests arrays already shortened by the rounds
  // before.
  for (int i = 0; i < total && i < 31; ++i) {
    if (!(mask & (1u << i)))
      continue;
    Arry &tested = *arrays[i];
    if (!tested.Dims())
      continue;
    // Read before anything is removed; a new index list below needs the old length.
    const uint32_t n = tested.Length();
    Arry found(ArrInt, 1u);
    const int count = found.FindIndices(code, tested);
    if (count == 0)
      continue;
    // Every element matches, so nothing would be left. The arrays are emptied only if the flag
    // asks for it; removals from earlier rounds stay in effect.
    if (static_cast<uint32_t>(count) >= n) {
      if (mask & kEmptyAll)
        for (int k = 0; k < total; ++k)
          if (arrays[k])
            arrays[k]->Clear();
      return -1;
    }
    result |= 1 << i;
    // With a 2-D Z the tested array is one of its axes: Z and the further
    // arrays lose the slices along that dimension.
    for (int k = 0; k < total; ++k) {
      Arry *a = arrays[k];
      if (!a || !a->Dims())
        continue;
      if (!zAsGrid)
        Arry::GatherInPlace(*a, found, 1);
      else if (k == i)
        Arry::GatherInPlace(*a, found, 1);
      else if (k == 2 || k >= group)
        Arry::GatherAlongDim(*a, found, i, 1);
    }
    // The axes of a grid lose points independently, so each has its own index list; otherwise all
    // arrays share list 0.
    const int which = zAsGrid ? i : 0;
    if (indexArrays && which < indexCount && indexArrays[which]) {
      Arry &index = *indexArrays[which];
      // An empty list starts as 0 to n - 1 and then loses the same entries as the data, leaving
      // the original positions of the kept points: with n = 5 and points 1 and 3 removed, 0, 2, 4.
      if (!index.Dims()) {
        index.Resize1D(n);
        index.FillLinear(0, n - 1.0);
      }
      Arry::GatherInPlace(index, found, 1);
    }
  }
  return result;
}

int32_t RemoveSetPoints(int code, Arry &x, Arry &y, Arry &z, uint32_t mask, Arry *index) {
  Arry *arrays[3] = {&x, &y, &z};
  Arry *indexes[1] = {index};
  const uint32_t emptyAll = mask & 0x80000000u;
  if (z.Dims()) {
    // A 1-D Z gives group 2 with Z as a further array that loses the same points; a 2-D Z gives
    // group 3 and is treated as a grid. In both cases X and Y are tested whatever the mask
    // selects.
    const int group = z.Rank() + 1;
    return RemovePoints(code, arrays, group, emptyAll | 3, 3 - group, indexes, 1);
  }
  return RemovePoints(code, arrays, 2, mask & (emptyAll | 3), 0, indexes, 1);
}
