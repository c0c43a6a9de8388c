#pragma once
// What a fit run hands to the model: the data as they are, or private copies without the
// points at which X or Y is invalid or infinite (asked once, then done on every run until the
// data change), and the placement of the fit-parameter dialog at its frame.

#include "base/array/arry.h"
#include "platform/geometry.h"

#include <cstdint>

namespace platform {
class Window;
}

// The arrays a run fits; they point at the caller's arrays or at the copies held here.
struct FitRunArrays {
  const Arry *x = nullptr;
  const Arry *y = nullptr;
  const Arry *weights = nullptr;
  Arry copyX, copyY, copyWeights;
};

// Steps 2 and 3 of a run. invalidFlags -1: set from X (1), Y (2) and, when checkWeights, the
// weights (8); with any bit set the person is asked once (OK to go on). Flags exactly 8: invalid
// weights become 0 in place and the flags are cleared. Other flags: copies without the points of
// invalid X or Y, their invalid weights 0; the flags stay. False when the person cancelled.
bool PrepareFitArrays(platform::Window *owner, Arry &x, Arry &y, Arry *weights, bool checkWeights,
                      int32_t &invalidFlags, FitRunArrays &out);

// Where the fit-parameter dialog of size goes (screen coordinates): offset x from the frame's
// right edge, y from its top, kept on the screen and beside the frame.
platform::Point ParameterDialogPlace(const platform::Rect &frame, platform::Point offset,
                                     platform::Size dialog, platform::Size screen);
