// What the mouse position means in the current diagram: the depth slope of 3-D diagrams for
// the tracker, the coordinate read-out with the mouse state published for the command
// language, and the tracker's range on an axis.

#include "plot/draw/diag_window.h"

#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "platform/messages.h"
#include "plot/draw/drag_tracker.h"
#include "ui/dialog/client_request.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

bool InUnit(double f) { return f >= -1e-12 && f <= 1.000000000001; }

// Rounds to the nearest integer with halves going up: 2.5 gives 3 and -2.5 gives -2.
int RoundDown(double v) { return static_cast<int>(std::floor(v + 0.5)); }

} // namespace

// Works out the pointer position in up to three forms (page units, diagram fractions, axis
// values), picks one for the status line by the modifier keys and publishes the record beside it.
// Without a mapping, a diagram or a finished layout the conversions have no basis, so nothing is
// sent.
void DiagWindow::ShowCoordinates(unsigned keyFlags, int mode) {
  if (!mapped_ || !diagram_ || diagram_->layoutDirty)
    return;
  Diagram &d = *diagram_;
  const DragTracker &t = *tracker_;
  // While a rubber band is drawn, Shift and Ctrl steer the band in DragTracker::Move, so they must
  // not also switch the read-out.
  const bool band = t.HasDC() && !(t.State() & kMarked);
  if (band)
    keyFlags = 0;
  const bool shift = keyFlags & MK_SHIFT, ctrl = keyFlags & MK_CONTROL;
  const bool is3D = d.type == Diag3D;
  const Point cur = t.Current();
  double P[2], F[2];
  DeviceToPage(cur.x, cur.y, P[0], P[1]);
  d.FromPage(P[0], P[1], F[0], F[1]);
  const bool outside = !InUnit(F[0]) || !InUnit(F[1]);
  unsigned flags = is3D ? 3 : 2;
  if (band)
    flags |= 4;
  if (ctrl)
    flags |= 8;
  if (shift)
    flags |= 0x10;
  if (outside)
    flags |= 0x40;

  // The display triple (a, b, c): b is the space axis of 3-D diagrams, c their vertical axis.
  double shown[3] = {0, 0, 0};
  int digits[3] = {3, 3, 3};
  // Page coordinates are the starting value; they stay in the record when the pointer is outside
  // or Shift is held without a 3-D drag.
  double values[3] = {P[0], P[1], 0};
  auto convert = [&](const double page[2], bool withCtrl, double out[3], int *prec) {
    double v[2] = {0, 0};
    int32_t places[2] = {3, 3};
    d.PageToData(-1, page, v, withCtrl, places);
    out[0] = v[0];
    // The second value is the vertical one: slot 1 in 2-D, slot 2 in 3-D, where slot 1 belongs to
    // the space axis and is left untouched.
    out[is3D ? 2 : 1] = v[1];
    if (prec) {
      prec[0] = places[0];
      prec[is3D ? 2 : 1] = places[1];
    }
    if (is3D) {
      // The model converts X and Y; the vertical of a 3-D diagram is its Z axis.
      double fx = 0, fy = 0;
      d.FromPage(page[0], page[1], fx, fy);
      if (const Axis *z = d.ReferenceAxis(2, nullptr)) {
        const double value = z->Unlog(z->FromFraction(fy));
        out[2] = withCtrl ? z->ToDisplay(value) : value;
        if (prec)
          prec[2] = 3;
      }
    }
  };
  bool show = true;
  const bool action = t.IsDragging();
  if (action && is3D && !(shift && ctrl)) {
    const int dc = t.DepthCurrent();
    const double slope = t.Slope() == kNoDepthSlope ? 0 : t.Slope();
    // Takes the depth displacement out before converting to the page. Example: x0_ 100, sx_ 4,
    // cur.x 340 and dc 40 give (340 - 40 - 100) / 4 = 50. Device y grows downwards, hence the
    // reversed sign for y.
    const double page[2] = {(cur.x - dc - x0_) / sx_, (y0_ - RoundDown(dc * slope) - cur.y) / sy_};
    convert(page, ctrl, shown, digits);
    if (d.depthDX != 0) {
      flags |= 0x20;
      shown[1] = ((dc - x0_) / sx_) / d.depthDX;
    }
    std::copy(shown, shown + 3, values);
  } else if (shift && ctrl) {
    shown[0] = P[0];
    shown[1] = P[1];
  } else if (shift) {
    shown[0] = F[0];
    shown[1] = F[1];
  } else if (!outside) {
    convert(P, ctrl, shown, digits);
    // In 3-D convert does not write slot 1, so the page y left there has to be cleared. The second
    // conversion ignores Ctrl: the text follows the key, the record does not.
    values[1] = 0;
    convert(P, false, values, nullptr);
  } else {
    show = false;
  }

  char text[128] = {};
  if (show) {
    int n =
        std::snprintf(text, sizeof text, "%.*lg : %.*lg", digits[0], shown[0], digits[1], shown[1]);
    // snprintf returns the length it wanted, so the third value is appended only when the first
    // part was not cut off.
    if (is3D && n > 0 && n < static_cast<int>(sizeof text))
      std::snprintf(text + n, sizeof text - n, " : %.*lg", digits[2], shown[2]);
  }
  // When no value applies the text is empty, which clears the field. The buffer is local, so the
  // receiver must not keep the pointer.
  SendToMainWindow(this, WM_STATUS_TEXT, 4, reinterpret_cast<LParam>(text), 0);

  double record[17] = {};
  record[0] = 5;
  if (Window *frame = GetParent())
    record[1] = static_cast<double>(frame->SendMessage(kMsgGetWindowId));
  record[2] = mode < 0 ? 33 : 17;
  record[4] = 12;
  record[5] = flags | (t.IsDragging() ? 0x80 : 0);
  record[6] = F[0];
  record[7] = F[1];
  record[9] = values[0];
  record[10] = values[1];
  record[11] = values[2];
  record[12] = mode > 0 ? mode : 0;
  if (t.State() & kMarked) {
    record[13] = t.Element().kind;
    record[14] = t.Element().index;
    record[15] = t.Element().subIndex;
  }
  SendEventRequest(this, record, lastMouseState_, false);
}

bool DiagWindow::TrackerRangeOnAxis(int axisId, double &low, double &high) {
  if (!diagram_ || !mapped_)
    return false;
  Diagram &d = *diagram_;
  const Axis *axis = d.GetAxisById(axisId);
  if (!axis)
    return false;
  const DragTracker &t = *tracker_;
  // The remainder gives the direction. Axis 4 has 4 % 3 = 1, which is the space axis in 3-D but
  // the vertical one in 2-D; direction 2 exists only in 3-D.
  const int dir = axisId % 3;
  const bool is3D = d.type != Diag2D;
  const bool space = is3D && dir == 1;
  if ((!is3D && dir == 2) || (space && d.depthDX == 0))
    return false;
  const double slope = t.Slope() == kNoDepthSlope ? 0 : t.Slope();
  const Point ends[2] = {t.Start(), t.Current()};
  const int depth[2] = {t.DepthStart(), t.DepthCurrent()};
  double v[2];
  for (int i = 0; i < 2; ++i) {
    double fraction;
    if (space) {
      fraction = ((depth[i] - x0_) / sx_) / d.depthDX;
    } else {
      // Each corner reduced by its depth displacement.
      double px, py, fx, fy;
      DeviceToPage(ends[i].x - depth[i], ends[i].y + RoundDown(depth[i] * slope), px, py);
      d.FromPage(px, py, fx, fy);
      fraction = dir == 0 ? fx : fy;
    }
    v[i] = axis->Unlog(axis->FromFraction(fraction));
  }
  low = std::min(v[0], v[1]);
  high = std::max(v[0], v[1]);
  // A range of zero width counts as none, though low and high have been written by then.
  return low != high;
}

bool DiagWindow::RubberBandHitsDiagram(Diagram &diagram) {
  const DragTracker &t = *tracker_;
  const double slope = t.Slope() == kNoDepthSlope ? 0 : t.Slope();
  const Point ends[2] = {t.Start(), t.Current()};
  const int depth[2] = {t.DepthStart(), t.DepthCurrent()};
  double fx[2], fy[2];
  for (int i = 0; i < 2; ++i) {
    double px, py;
    DeviceToPage(ends[i].x - depth[i], ends[i].y + RoundDown(depth[i] * slope), px, py);
    diagram.FromPage(px, py, fx[i], fy[i]);
  }
  // Overlap test against the unit square in diagram fractions. A band from 0.9 to 1.4 across and
  // 0.2 to 0.5 up hits; one that starts exactly at 1.0 touches the edge and does not.
  return std::max(fx[0], fx[1]) > 0 && std::min(fx[0], fx[1]) < 1 && std::max(fy[0], fy[1]) > 0 &&
         std::min(fy[0], fy[1]) < 1;
}

LResult DiagWindow::EvMouseLeave(const Message &) {
  // While a drag holds the pointer the coordinates stay.
  if (!tracker_->HasDC())
    SendToMainWindow(this, WM_STATUS_TEXT, 4, reinterpret_cast<LParam>(""), 0);
  return 0;
}
