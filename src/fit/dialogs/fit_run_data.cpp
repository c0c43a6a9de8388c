/*
 * Decides which arrays a fit reads and where the parameter dialog sits beside its frame.
 * PrepareFitArrays keeps its finding in the caller's flags, so the scan and the question run only
 * while they are -1; later runs act on the stored bits. Finite data go through as the caller's own
 * arrays, which must therefore outlive the run.
 */
#include "fit/dialogs/fit_run_data.h"

#include "base/array/dset_views.h"
#include "base/engine/arry_op.h"
#include "platform/messages.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

const char kInvalidData[] = "Achtung: Die Daten (oder Gewichte) enthalten ungültige oder "
                            "unendliche Werte, die ausgeblendet werden!";
const char kRunCaption[] = "Fit durchführen:";
constexpr int32_t kInvalidX = 1, kInvalidY = 2, kInvalidWeights = 8;

bool HasNotFinite(const Arry &a) {
  if (!a.Dims())
    return false;
  Arry found(ArrInt, 1u);
  return found.FindIndices(1000 + PredNotFinite, a) > 0;
}

// A contiguous double copy whose invalid elements are 0.
void CopyZeroingInvalid(const Arry &source, Arry &out) {
  // Working on a copy lets source and out be the same array, as in the weights-only case.
  Arry copy(source, ArrDouble, 0);
  double *p = reinterpret_cast<double *>(copy.Data());
  for (uint32_t i = 0, n = copy.Length(); i < n; ++i)
    if (!std::isfinite(p[i]))
      p[i] = 0;
  out.Swap(copy);
}

} // namespace

bool PrepareFitArrays(Window *owner, Arry &x, Arry &y, Arry *weights, bool checkWeights,
                      int32_t &flags, FitRunArrays &out) {
  out.x = &x;
  out.y = &y;
  out.weights = weights;
  if (flags == -1) {
    flags = (HasNotFinite(x) ? kInvalidX : 0) | (HasNotFinite(y) ? kInvalidY : 0) |
            (checkWeights && weights && HasNotFinite(*weights) ? kInvalidWeights : 0);
    if (flags &&
        MsgBoxEx(owner, 0, kInvalidData, kRunCaption, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
      return false;
  }
  if (flags == 0)
    return true;
  if (flags == kInvalidWeights) {
    if (weights)
      CopyZeroingInvalid(*weights, *weights);
    flags = 0;
    return true;
  }
  Arry cx(x, ArrDouble, 0), cy(y, ArrDouble, 0);
  out.copyX.Swap(cx);
  out.copyY.Swap(cy);
  Arry *arrays[3] = {&out.copyX, &out.copyY, &out.copyWeights};
  int further = 0;
  if (weights && weights->Dims()) {
    // Zeroed before the removal, so a point with finite X and Y stays and merely gets weight 0.
    CopyZeroingInvalid(*weights, out.copyWeights);
    further = 1;
  }
  RemovePoints(1000 + PredNotFinite, arrays, 2, 0x80000000u | 3u, further, nullptr, 0);
  // These pointers lead into out itself, so it must not be copied or moved afterwards.
  out.x = &out.copyX;
  out.y = &out.copyY;
  out.weights = further ? &out.copyWeights : nullptr;
  return true;
}

// With a dialog 200 wide, a screen 1000 wide and offset 0, a frame from 100 to 900 gives x 900,
// cut to 800. A frame from 850 to 950 gives 850: past the screen limit, but aligned with the
// frame's left edge.
Point ParameterDialogPlace(const Rect &frame, Point offset, Size dialog, Size screen) {
  const int w = dialog.cx, h = dialog.cy;
  int x = frame.right + offset.x;
  if (x < 0)
    x = frame.right >= w ? 0 : std::max(x, frame.right - w);
  if (x > screen.cx - w)
    x = std::max(screen.cx - w, std::min(x, frame.left));
  int y = std::max(0, frame.top + offset.y);
  if (y > screen.cy - h)
    y = screen.cy - h >= frame.top ? screen.cy - h : std::min(y, frame.top);
  return {x, y};
}
