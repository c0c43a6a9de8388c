#pragma once
// The data of a diagram's curve: three arrays it may or may not own.

#include "base/array/dset_views.h"

class CurveData : public d3DPtrSet {};
