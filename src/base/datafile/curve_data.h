#pragma once
// The data of a diagram's curve: three arrays it may or may not own, shared by the curves
// (and undo copies) that hold it.

#include "base/array/dset_views.h"

#include <cstdint>

class CurveData : public d3DPtrSet {
public:
  CurveData() = default;
  CurveData(Arry *x, Arry *y, Arry *z, int mode) : d3DPtrSet(x, y, z, mode) {}
  ~CurveData() override = default;

  int32_t refCount = 0;      // curves holding this object
  int32_t dataSetIndex = -1; // >= 0: the arrays are those of the client's data set with this index

  void Hold() { ++refCount; }
  // Drops one holder; the last one destroys the object (owned arrays freed, borrowed kept).
  // The pointer is cleared.
  static void Release(CurveData *&data) {
    if (!data)
      return;
    if (--data->refCount <= 0)
      delete data;
    data = nullptr;
  }
};
