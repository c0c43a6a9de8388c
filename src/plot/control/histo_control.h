#pragma once
// The histogram and gradation-curve control of the format and preview dialog: a diagram control
// whose rubber band stretches the display range and whose support points of a free gradation
// curve can be dragged. It keeps no histogram data: the dialog rebuilds its diagrams and tells
// it where the support points lie (fractions of the diagram's data area).
//
// To the parent dialog:
//   kMsgHistoStretch (WM_USER+210): wParam 1 with Ctrl, lParam const double[2] X range.
//   kMsgHistoNeutral (WM_USER+211): wParam 1 (a double click).
//   kMsgHistoMovePoint (WM_USER+212): wParam the point index (-2 start, -3 cancel), lParam
//     const double[3] (x and y fractions of the data area, the MK_ key flags); the answer is the
//     point's index for the next move.
//   WM_CONTEXTMENU: passed on after the click position was stored.

#include "plot/control/diag_control.h"

#include <vector>

inline constexpr std::uint32_t kMsgHistoStretch = platform::WM_USER + 210;
inline constexpr std::uint32_t kMsgHistoNeutral = platform::WM_USER + 211;
inline constexpr std::uint32_t kMsgHistoMovePoint = platform::WM_USER + 212;
inline constexpr int kHistoDragStart = -2;
inline constexpr int kHistoDragCancel = -3;

class HistoControl : public DiagControl {
public:
  HistoControl(platform::Window *dialog, int controlId);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

  // The support points shown (fractions of the current diagram's data area), or none.
  void SetPointCurve(int curveIndex, std::vector<double> fx, std::vector<double> fy);
  int PointCurve() const { return pointCurve_; }
  bool Dragging() const { return dragIndex_ != kNoDrag; }
  bool Busy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }
  // The point under the stored context-menu position, -1 for none.
  int PointAtClick() const;
  platform::Point ContextPosition() const { return contextAt_; }
  // The data-area fractions of a client point (false without a diagram).
  bool Fractions(platform::Point p, double &fx, double &fy) const;
  // The client point of data-area fractions of the current diagram (false without one).
  bool DevicePoint(double fx, double fy, platform::Point &out) const;
  // Command 18561 during a drag: the mouse released and the points restored; true when a drag
  // was ended.
  bool CancelDrag();

protected:
  void OnButtonDown(unsigned flags, platform::Point p) override;
  void OnMouseMove(unsigned flags, platform::Point p) override;
  void OnButtonUp(unsigned flags, platform::Point p) override;

private:
  static constexpr int kNoDrag = -100;
  platform::LResult EvLButtonDblClk(const platform::Message &m);
  platform::LResult EvContextMenu(const platform::Message &m);
  // The point within the hit distance of p, -1 for none.
  int PointNear(platform::Point p) const;
  // Whether p lies near the polyline through the points.
  bool NearCurve(platform::Point p) const;
  int SendMove(int index, platform::Point p, unsigned flags);
  void EndDrag();

  int pointCurve_ = -1;
  std::vector<double> fx_, fy_;
  int dragIndex_ = kNoDrag;
  platform::Point lastDrag_{-1, -1};
  platform::Point contextAt_{-1, -1};
  bool busy_ = false;
};
