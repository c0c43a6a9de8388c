/*
 * Turns mouse actions on a histogram into messages to the parent dialog, which holds the data.
 * Without a point curve, presses and moves go to DiagControl, and a finished rubber band is sent
 * on as an X range. With one, a press near a point or the curve starts a drag, and SendMove
 * reports each new position and keeps the index the dialog answers with. EndDrag clears the drag
 * state both for a normal release and for CancelDrag.
 */
#include "plot/control/histo_control.h"

#include "diagram/diagram.h"
#include "plot/draw/drag_tracker.h"
#include "platform/cursor.h"
#include "platform/mouse.h"
#include "platform/response_table.h"

#include <cmath>

using namespace platform;

namespace {

// Projects p onto the line and clamps to the segment's ends. For a = (0, 0), b = (10, 0) and p =
// (13, 4), t is cut from 1.3 to 1 and the distance is 5. A segment of length 0 measures to a.
double SegmentDistance(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

} // namespace

HistoControl::HistoControl(Window *dialog, int controlId) : DiagControl(dialog, controlId) {}

std::optional<LResult> HistoControl::Respond(const Message &m) {
  static const ResponseTable<HistoControl> table{
      OnMessage(WM_LBUTTONDBLCLK, &HistoControl::EvLButtonDblClk),
      OnMessage(WM_CONTEXTMENU, &HistoControl::EvContextMenu),
  };
  // A message found here doesn't reach DiagControl, so these two handlers replace its own.
  if (auto r = table.Find(*this, m))
    return r;
  return DiagControl::Respond(m);
}

// Leaves dragIndex_ alone, so the dialog can set new points in answer to a move while the drag
// goes on.
void HistoControl::SetPointCurve(int curveIndex, std::vector<double> fx, std::vector<double> fy) {
  pointCurve_ = curveIndex;
  fx_ = std::move(fx);
  fy_ = std::move(fy);
}

bool HistoControl::Fractions(Point p, double &fx, double &fy) const {
  const Diagram *d = CurrentDiagram();
  if (!d)
    return false;
  double px, py;
  DeviceToPage(p.x, p.y, px, py);
  d->FromPage(px, py, fx, fy);
  return std::isfinite(fx) && std::isfinite(fy);
}

bool HistoControl::DevicePoint(double fx, double fy, Point &out) const {
  const Diagram *d = CurrentDiagram();
  if (!d)
    return false;
  double px, py;
  d->ToPage(fx, fy, 0, px, py);
  return PageToDevice(px, py, out);
}

int HistoControl::PointNear(Point p) const {
  const double reach = std::max(HitTolerance(), 3);
  int best = -1;
  double bestDistance = reach + 1;
  // The nearest point within reach wins, and of two equally near the lower index. Extra values in
  // the longer array are ignored.
  for (size_t i = 0; i < fx_.size() && i < fy_.size(); ++i) {
    Point q;
    if (!DevicePoint(fx_[i], fy_[i], q))
      continue;
    const double d = std::hypot(double(q.x - p.x), double(q.y - p.y));
    if (d <= reach && d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

bool HistoControl::NearCurve(Point p) const {
  const double reach = std::max(HitTolerance(), 3);
  Point previous;
  bool have = false;
  for (size_t i = 0; i < fx_.size() && i < fy_.size(); ++i) {
    Point q;
    // A point without a device position is left out, and the next segment joins its neighbours
    // directly.
    if (!DevicePoint(fx_[i], fy_[i], q))
      continue;
    if (have && SegmentDistance(p, previous, q) <= reach)
      return true;
    previous = q;
    have = true;
  }
  return false;
}

int HistoControl::PointAtClick() const {
  return pointCurve_ < 0 ? -1 : PointNear(contextAt_);
}

// If the position can't be converted or there is no parent, the index comes back unchanged and the
// drag continues with the same point.
int HistoControl::SendMove(int index, Point p, unsigned flags) {
  double v[3] = {0, 0, static_cast<double>(flags)};
  if (!Fractions(p, v[0], v[1]))
    return index;
  Window *dialog = GetParent();
  return dialog ? static_cast<int>(dialog->SendMessage(kMsgHistoMovePoint,
                                                       static_cast<WParam>(index),
                                                       reinterpret_cast<LParam>(v)))
                : index;
}

void HistoControl::OnButtonDown(unsigned flags, Point p) {
  if (pointCurve_ < 0) {
    DiagControl::OnButtonDown(flags, p);
    return;
  }
  int index = PointNear(p);
  if (index < 0 && !NearCurve(p))
    return;
  // A click on the curve between points inserts one with the first move.
  dragIndex_ = index;
  SetCapture(*this);
  SetCursor(LoadCursor(IDC_CROSS));
  lastDrag_ = p;
  if (Window *dialog = GetParent())
    dialog->SendMessage(kMsgHistoMovePoint, static_cast<WParam>(kHistoDragStart), 0);
}

void HistoControl::OnMouseMove(unsigned flags, Point p) {
  if (pointCurve_ < 0) {
    DiagControl::OnMouseMove(flags, p);
    return;
  }
  // Windows can send mouse moves without a change of position; the comparison with lastDrag_ keeps
  // them from the dialog.
  if (!Dragging() || !(flags & MK_LBUTTON) || GetCapture() != this || p == lastDrag_)
    return;
  lastDrag_ = p;
  dragIndex_ = SendMove(dragIndex_, p, flags);
}

void HistoControl::EndDrag() {
  // Cleared before the capture is released, because ReleaseCapture notifies the window at once and
  // the drag must already count as over.
  dragIndex_ = kNoDrag;
  if (GetCapture() == this)
    ReleaseCapture();
  SetCursor(LoadCursor(IDC_ARROW));
}

void HistoControl::OnButtonUp(unsigned flags, Point p) {
  if (Dragging()) {
    EndDrag();
    Invalidate(false);
    return;
  }
  // Bypasses DiagControl::OnButtonUp, which would zoom the axes with the rubber band.
  DiagWindow::OnButtonUp(flags, p);
  const int result = Tracker().GetResult(3, 3);
  double range[2];
  if (result == kDragRectangle) {
    // A finished rubber band over the X axis stretches the display range instead of zooming.
    const bool onAxis = TrackerRangeOnAxis(0, range[0], range[1]);
    Tracker().Reset();
    ShowTrackerDrawing();
    if (onAxis)
      if (Window *dialog = GetParent())
        dialog->SendMessage(kMsgHistoStretch, (flags & MK_CONTROL) ? 1 : 0,
                            reinterpret_cast<LParam>(range));
    return;
  }
  if (result == kDragClick && pointCurve_ < 0) {
    ElementRef selected;
    HitTest(p, &selected, 1);
  }
}

bool HistoControl::CancelDrag() {
  if (!Dragging())
    return false;
  // The drag is over before the dialog hears of it. Start and cancel carry lParam 0, so only real
  // moves have an array to read.
  EndDrag();
  if (Window *dialog = GetParent())
    dialog->SendMessage(kMsgHistoMovePoint, static_cast<WParam>(kHistoDragCancel), 0);
  return true;
}

LResult HistoControl::EvLButtonDblClk(const Message &m) {
  SetFocus();
  ElementRef marked;
  if (pointCurve_ < 0 && !MarkedElement(marked)) {
    if (Window *dialog = GetParent())
      dialog->SendMessage(kMsgHistoNeutral, 1, 0);
    return 0;
  }
  (void)m;
  return 0;
}

LResult HistoControl::EvContextMenu(const Message &m) {
  SetFocus();
  Point at = PointOfLParam(m.lParam);
  if (at.x == -1 && at.y == -1)
    at = ClientToScreen({0, 0});
  // Stored in client coordinates before the message goes out, so that the dialog can call
  // PointAtClick while handling it.
  contextAt_ = ScreenToClient(at);
  if (Window *dialog = GetParent())
    dialog->SendMessage(WM_CONTEXTMENU, static_cast<WParam>(GetHandle()), MakeLParam(at.x, at.y));
  return 0;
}
