#pragma once
// The mouse action of a diagram window: a rubber band (optionally moved with Shift and, in 3-D
// diagrams, stretched along the space axis with Ctrl) or a marked element shown as a dotted
// outline of small boxes that can be moved or, at its frame edges, resized. Everything is drawn
// with focus rectangles, so drawing the same thing twice takes it away.

#include "platform/dc.h"

#include <cstdint>
#include <memory>
#include <vector>

class DiagWindow;

// The marked element: kind bits (1/2 diagram, 4 legend, 8 axis, 16 axis label, 32 curve,
// 64 curve text, 128 title, 256 caption, 512 colour reference, 1024 polynomial), index,
// sub-index and what the element allows.
struct ElementHit {
  uint32_t kind = 0;
  int32_t index = 0;
  int32_t subIndex = 0;
  uint32_t caps = 0;
  friend bool operator==(const ElementHit &, const ElementHit &) = default;
};

// Capabilities of a marked element.
inline constexpr uint32_t kMoveX = 1;
inline constexpr uint32_t kMoveY = 2;
inline constexpr uint32_t kMoveDepth = 4;
inline constexpr uint32_t kResizeX = 8;  // at the left and right edges
inline constexpr uint32_t kResizeY = 16; // at the top and bottom edges
inline constexpr uint32_t kResizeFree = 0x40;

// Tracker state bits and the phases of a marked element (compared under kPhaseMask).
inline constexpr uint32_t kBandDone = 0x40;
inline constexpr uint32_t kButtonDown = 0x80;
inline constexpr uint32_t kMarked = 0x100;
inline constexpr uint32_t kPhaseMask = 0x107;
inline constexpr uint32_t kPhaseIdle = 0x100;
inline constexpr uint32_t kPhaseMoving = 0x101;
inline constexpr uint32_t kPhaseResizing = 0x102;
inline constexpr uint32_t kPhaseRefused = 0x104;

// Resize edges.
inline constexpr int kEdgeRight = 1;
inline constexpr int kEdgeTop = 2;
inline constexpr int kEdgeLeft = 4;
inline constexpr int kEdgeBottom = 8;

// Results of GetResult.
enum DragResult {
  kDragNone = 0,
  kDragClick = 1,
  kDragRectangle = 2,
  kDragMarked = 3,
  kDragUnmarked = 4,
  kDragMoved = 5,
  kDragResized = 6,
};

// The outline of a marked element: a box template repeated at every kept point. Points are
// relative to the first; a point is kept only when it lies at least the minimum distance from
// every point kept before, and above 5000 points that distance doubles and the list is thinned,
// so even a curve of millions of points has an outline of a few thousand boxes.
class OutlinePoints {
public:
  void BeginAt(platform::Point p, int a, int64_t expected);
  void BeginRect(const platform::Rect &r);
  void Add(platform::Point relative);
  void Clear();

  const platform::Rect &Box() const { return box_; }
  const std::vector<platform::Point> &Points() const { return points_; }
  int Count() const { return static_cast<int>(points_.size()); }
  int64_t MinDistance2() const { return minDist2_; }

private:
  bool NearKept(platform::Point p);
  bool Near(uint32_t k, platform::Point p) const;
  void Place(uint32_t i);
  bool Link(uint32_t i);
  void Stamp(uint32_t i);
  bool Grow(int cx, int cy);
  void Rebuild();
  void Thin();
  int CellOf(int v) const;

  platform::Rect box_;
  std::vector<platform::Point> points_;
  int64_t minDist2_ = 0;
  // Kept points by grid cell (side: the minimum distance), so a test looks at nine cells: a
  // dense grid of list heads around the points, and the rare far-off points in a list.
  int cell_ = 1;
  int gx0_ = 0, gy0_ = 0, gw_ = 0, gh_ = 0;
  std::vector<int32_t> head_, next_;
  std::vector<uint32_t> far_;
  // Where the last close point was found: consecutive points along a curve meet it first.
  uint32_t lastNear_ = 0;
  // Over the grid's area, one bit per unit: set where a kept point is closer than the minimum
  // distance, so most tests are one look-up.
  std::vector<uint64_t> near_;
  int rx0_ = 0, ry0_ = 0, rw_ = 0, rh_ = 0;
};

class DragTracker {
public:
  DragTracker();
  ~DragTracker();

  // Makes the drawing DC of a new action when there is none; true when a DC exists.
  bool Begin(DiagWindow &window);
  void Press(platform::Point p, double depthSlope);
  void SetPressed(bool flag);
  // keyFlags: MK_SHIFT, MK_CONTROL of the mouse message.
  void Move(unsigned keyFlags, platform::Point p);
  void Release();
  int GetResult(int tx, int ty) const;
  // Ends the action; true when one with a pressed button or a rubber band was running.
  bool Stop();
  // Drops the DC and the state without drawing.
  void Reset();
  bool IsDragging() const;
  // The outline at rest (frame 3 pixels for fewer than 4 points, 2 up to 100, else 1).
  void DrawOutline();
  void UpdateCursor();

  // Marks an element: its outline is the caller's to fill; state kMarked.
  void Mark(const ElementHit &element);
  OutlinePoints &Outline() { return outline_; }
  const ElementHit &Element() const { return element_; }
  bool HasDC() const { return dc_ != nullptr; }
  uint32_t State() const { return state_; }
  void SetState(uint32_t s) { state_ = s; }
  uint32_t Phase() const { return state_ & kPhaseMask; }
  platform::Point Start() const { return start_; }
  platform::Point Current() const { return current_; }
  int DepthStart() const { return depthStart_; }
  int DepthCurrent() const { return depthCurrent_; }
  double Slope() const { return slope_; }
  int ResizeEdges() const { return resizeEdges_; }
  void SetResizeEdges(int e) { resizeEdges_ = e; }
  int EdgeHit() const { return edgeHit_; }
  int CursorIndex() const { return cursor_; }
  // The system cursor of a cursor index (4: the arrow).
  static int CursorId(int index);

  // Draws the current action (a second call takes it away again).
  void DrawAction();

private:
  void DrawBoxes(int thickness, int dx, int dy, int edges);
  void DrawFrame(platform::Rect r, int thickness);
  void FindEdge(platform::Point p);
  void SetCursorIndex(int index);
  void DropDC();

  std::unique_ptr<platform::DeviceContext> dc_;
  platform::Point start_, current_;
  int depthStart_ = 0, depthCurrent_ = 0;
  OutlinePoints outline_;
  ElementHit element_;
  uint32_t state_ = 0;
  double slope_ = 0;
  int resizeEdges_ = 0;
  int cursor_ = 4;
  int edgeHit_ = 0;
};
