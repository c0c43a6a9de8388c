/*
 * Holds the outline of a marked element as one box repeated at many offsets, and runs the mouse
 * actions drawn with it: rubber band, move and resize. Begin obtains the DC, Press fixes the
 * start, Move follows the pointer, Release or Stop ends the action and GetResult tells what it
 * was. Frames are drawn by inversion, so drawing the same frame again erases it; state may
 * therefore change only between an erasing and a drawing call. OutlinePoints drops offsets that
 * lie too close to kept ones, using a cell grid and a bit map to find neighbours quickly.
 */
#include "plot/draw/drag_tracker.h"

#include "platform/cursor.h"
#include "plot/draw/diag_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using platform::Point;
using platform::Rect;

namespace {

// Above this many points Add enlarges the minimum distance and filters the list again.
constexpr std::size_t kThinAbove = 5000;
// Edge tolerance of the hover test, in device pixels.
constexpr int kEdgeTolerance = 3;

int RoundDown(double v) { return static_cast<int>(std::floor(v + 0.5)); }

int64_t Dist2(Point a, Point b) {
  // Widened before subtracting, so neither the difference nor the squares overflow int.
  const int64_t dx = int64_t{a.x} - b.x;
  const int64_t dy = int64_t{a.y} - b.y;
  return dx * dx + dy * dy;
}

} // namespace

// --- OutlinePoints ---

namespace {
// The dense grid stays below this many cells; points beyond it go to the far list.
constexpr int64_t kMaxCells = int64_t{1} << 22;
// The byte map of near units stays below this size.
constexpr int64_t kMaxNearMap = int64_t{1} << 27; // bits
// Cells added on each side when the grid grows: a whole screen of points rarely needs more.
constexpr int kGrowCells = 64;
} // namespace

void OutlinePoints::Clear() {
  points_.clear();
  head_.clear();
  next_.clear();
  far_.clear();
  near_.clear();
  gw_ = gh_ = rw_ = rh_ = 0;
  // A minimum distance of zero switches the thinning off: NearKept then finds nothing and Place
  // builds no index.
  minDist2_ = 0;
  lastNear_ = 0;
  box_ = {};
}

void OutlinePoints::BeginAt(Point p, int a, int64_t expected) {
  Clear();
  box_ = {p.x - a, p.y - a, p.x + a, p.y + a};
  // The minimum distance is the box's side. Example: a = 2 gives 5 squared = 25 and cells of 5;
  // when more than 20000 points are expected, 25 / 2 = 12 and cells of 4, so points may lie
  // closer. A cell is never smaller than the minimum distance, which the neighbour search in
  // NearKept relies on.
  minDist2_ = int64_t{2 * a + 1} * (2 * a + 1);
  if (expected > 20000)
    minDist2_ /= 2;
  cell_ = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(minDist2_)))));
  points_.push_back({0, 0});
  Place(0);
}

// The minimum distance stays zero after Clear, so offsets added to a rectangle are all kept,
// duplicates included.
void OutlinePoints::BeginRect(const Rect &r) {
  Clear();
  box_ = r;
  cell_ = 1;
  points_.push_back({0, 0});
}

int OutlinePoints::CellOf(int v) const {
  // floor keeps the cells equally wide below zero: with cells of 5, -1 falls into cell -1, where
  // integer division would put it into cell 0 with the positive values.
  return static_cast<int>(std::floor(static_cast<double>(v) / cell_));
}

// Extends the grid to contain the given cell. On false the grid is unchanged and the caller must
// put the point on the far list.
bool OutlinePoints::Grow(int cx, int cy) {
  int x0 = gw_ ? gx0_ : cx, y0 = gh_ ? gy0_ : cy;
  int x1 = gw_ ? gx0_ + gw_ : cx + 1, y1 = gh_ ? gy0_ + gh_ : cy + 1;
  // Generous steps: every growth rebuilds the grid.
  const int mx = std::max(kGrowCells, x1 - x0), my = std::max(kGrowCells, y1 - y0);
  if (cx < x0)
    x0 = cx - mx;
  if (cx >= x1)
    x1 = cx + 1 + mx;
  if (cy < y0)
    y0 = cy - my;
  if (cy >= y1)
    y1 = cy + 1 + my;
  if (int64_t{x1 - x0} * (y1 - y0) > kMaxCells)
    return false;
  gx0_ = x0;
  gy0_ = y0;
  gw_ = x1 - x0;
  gh_ = y1 - y0;
  Rebuild();
  return true;
}

void OutlinePoints::Rebuild() {
  head_.assign(static_cast<std::size_t>(gw_) * gh_, -1);
  next_.assign(points_.size(), -1);
  // Link sorts the points again, so one that was far may now find a place in the grid.
  far_.clear();
  rx0_ = gx0_ * cell_;
  ry0_ = gy0_ * cell_;
  rw_ = gw_ * cell_;
  rh_ = gh_ * cell_;
  // An area too large for the bit map gets none. A width of zero makes Stamp do nothing and sends
  // NearKept to the cell lists.
  if (int64_t{rw_} * rh_ > kMaxNearMap)
    rw_ = rh_ = 0;
  // Rounded up to whole 64-bit words: 340 x 5 = 1700 bits take 27 words.
  near_.assign((static_cast<std::size_t>(rw_) * rh_ + 63) / 64, 0);
  for (uint32_t i = 0; i < points_.size(); ++i)
    Link(i);
}

// Sets the bit of each map pixel closer to point i than the minimum distance, so a later query
// costs one bit test. Example: with 25 as the squared distance and dy = 3, room is 24 - 9 = 15 and
// r = 3, so seven pixels of that row are set.
void OutlinePoints::Stamp(uint32_t i) {
  if (rw_ == 0)
    return;
  const Point c = points_[i];
  for (int dy = -cell_; dy <= cell_; ++dy) {
    const int y = c.y + dy - ry0_;
    const int64_t room = minDist2_ - 1 - int64_t{dy} * dy; // dx * dx <= room
    if (y < 0 || y >= rh_ || room < 0)
      continue;
    int r = static_cast<int>(std::sqrt(static_cast<double>(room)));
    // The floating-point root may be off by one; both loops settle r at the largest value whose
    // square fits.
    while (int64_t{r} * r > room)
      --r;
    while (int64_t{r + 1} * (r + 1) <= room)
      ++r;
    // Clipped to the map. A row entirely outside gives from > to, and the loop does not run.
    const int from = std::max(c.x - r - rx0_, 0), to = std::min(c.x + r - rx0_, rw_ - 1);
    const std::size_t row = static_cast<std::size_t>(y) * rw_;
    for (int x = from; x <= to; ++x) {
      const std::size_t bit = row + x;
      near_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
  }
}

// Puts point i at the head of its cell's list, which next_ continues and -1 ends. next_ must
// already have an entry for i; Rebuild and Place see to that.
bool OutlinePoints::Link(uint32_t i) {
  const int cx = CellOf(points_[i].x), cy = CellOf(points_[i].y);
  if (cx < gx0_ || cx >= gx0_ + gw_ || cy < gy0_ || cy >= gy0_ + gh_) {
    far_.push_back(i);
    return false;
  }
  int32_t &h = head_[static_cast<std::size_t>(cy - gy0_) * gw_ + (cx - gx0_)];
  next_[i] = h;
  h = static_cast<int32_t>(i);
  Stamp(i);
  return true;
}

void OutlinePoints::Place(uint32_t i) {
  if (minDist2_ <= 0)
    return;
  if (next_.size() <= i)
    next_.resize(i + 1, -1);
  const int cx = CellOf(points_[i].x), cy = CellOf(points_[i].y);
  if (cx >= gx0_ && cx < gx0_ + gw_ && cy >= gy0_ && cy < gy0_ + gh_)
    Link(i);
  else if (!Grow(cx, cy)) // a grown grid links every point, this one too
    far_.push_back(i);
}

bool OutlinePoints::Near(uint32_t k, Point p) const { return Dist2(points_[k], p) < minDist2_; }

// True when p is closer to a kept point than the minimum distance. Inside the bit map one bit
// answers for the points in the grid; elsewhere the cell lists are searched. Points on the far
// list are in neither and are compared one by one.
bool OutlinePoints::NearKept(Point p) {
  if (minDist2_ <= 0)
    return false;
  const int mx = p.x - rx0_, my = p.y - ry0_;
  if (mx >= 0 && mx < rw_ && my >= 0 && my < rh_) {
    const std::size_t bit = static_cast<std::size_t>(my) * rw_ + mx;
    if (near_[bit >> 6] >> (bit & 63) & 1)
      return true;
    for (uint32_t k : far_) // points off the map are not stamped
      if (Near(k, p))
        return true;
    return false;
  }
  // Outlines come as runs of neighbouring points, so the point that matched last is tried first.
  if (lastNear_ < points_.size() && Near(lastNear_, p))
    return true;
  const int cx = CellOf(p.x), cy = CellOf(p.y);
  // Cells are at least as wide as the minimum distance, so a point that is near lies in this cell
  // or one of its eight neighbours.
  for (int y = cy - 1; y <= cy + 1; ++y) {
    if (y < gy0_ || y >= gy0_ + gh_)
      continue;
    for (int x = cx - 1; x <= cx + 1; ++x) {
      if (x < gx0_ || x >= gx0_ + gw_)
        continue;
      for (int32_t k = head_[static_cast<std::size_t>(y - gy0_) * gw_ + (x - gx0_)]; k >= 0;
           k = next_[k])
        if (Near(static_cast<uint32_t>(k), p)) {
          lastNear_ = static_cast<uint32_t>(k);
          return true;
        }
    }
  }
  for (uint32_t k : far_)
    if (Near(k, p)) {
      lastNear_ = k;
      return true;
    }
  return false;
}

void OutlinePoints::Thin() {
  // The squared distance doubles, so the distance grows by a factor of about 1.41. Example: 25
  // becomes 50 and the cells go from 5 to 8.
  minDist2_ *= 2;
  cell_ = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(minDist2_)))));
  std::vector<Point> all;
  // Empties the list first, so Rebuild makes an empty index that the loop below fills in the old
  // order. Earlier points win, and the first offset {0, 0} stays.
  all.swap(points_);
  // The same area in the larger cells.
  const int px0 = rw_ ? rx0_ : 0, py0 = rw_ ? ry0_ : 0;
  const int px1 = rw_ ? rx0_ + rw_ : 0, py1 = rw_ ? ry0_ + rh_ : 0;
  gw_ = gh_ = 0;
  // Example: the pixels 0 to 339 in cells of 8 give cells 0 to 42, so gw_ = 43. If there was no
  // map the grid stays empty and Place grows a new one.
  if (px1 > px0 && py1 > py0) {
    gx0_ = CellOf(px0);
    gy0_ = CellOf(py0);
    gw_ = CellOf(px1 - 1) - gx0_ + 1;
    gh_ = CellOf(py1 - 1) - gy0_ + 1;
  }
  Rebuild();
  lastNear_ = 0;
  for (const Point &p : all)
    if (!NearKept(p)) {
      points_.push_back(p);
      Place(static_cast<uint32_t>(points_.size() - 1));
    }
}

void OutlinePoints::Add(Point relative) {
  // One call thins once. If too many points remain, the next call enlarges the distance again.
  if (points_.size() > kThinAbove && minDist2_ > 0)
    Thin();
  if (NearKept(relative))
    return;
  points_.push_back(relative);
  Place(static_cast<uint32_t>(points_.size() - 1));
}

// --- DragTracker ---

DragTracker::DragTracker() = default;
DragTracker::~DragTracker() = default;

int DragTracker::CursorId(int index) {
  static constexpr int ids[] = {platform::IDC_SIZENESW, platform::IDC_SIZENS,
                                platform::IDC_SIZENWSE, platform::IDC_SIZEWE, platform::IDC_ARROW};
  // An index out of range is brought to the nearest end: 7 gives the arrow.
  return ids[std::clamp(index, 0, 4)];
}

// Starting again with a DC present changes nothing. A new one resets the state; false means the
// window could not supply a DC.
bool DragTracker::Begin(DiagWindow &window) {
  if (!dc_) {
    dc_ = window.CreateOutputDC();
    cursor_ = 4;
    edgeHit_ = 0;
    state_ = 0;
    resizeEdges_ = 0;
  }
  return dc_ != nullptr;
}

void DragTracker::Press(Point p, double depthSlope) {
  state_ |= kButtonDown;
  start_ = current_ = p;
  depthStart_ = depthCurrent_ = 0;
  // The slope is stored for the whole action, so a frame is erased with the same slope it was
  // drawn with.
  slope_ = depthSlope;
}

void DragTracker::SetPressed(bool flag) {
  if (flag)
    state_ |= kButtonDown;
  else
    state_ &= ~kButtonDown;
}

void DragTracker::Mark(const ElementHit &element) {
  element_ = element;
  // Keeps the button bit and drops phase and band bits of an earlier action.
  state_ = (state_ & kButtonDown) | kMarked;
}

void DragTracker::DropDC() { dc_.reset(); }

void DragTracker::Reset() {
  DropDC();
  state_ = 0;
  resizeEdges_ = 0;
  edgeHit_ = 0;
  cursor_ = 4;
  depthStart_ = depthCurrent_ = 0;
}

bool DragTracker::IsDragging() const {
  // Without a marked element an existing DC already means a rubber band; with one, the button must
  // be down as well.
  return dc_ && (!(state_ & kMarked) || (state_ & kButtonDown));
}

void DragTracker::SetCursorIndex(int index) {
  cursor_ = index;
  platform::SetCursor(platform::LoadCursor(CursorId(index)));
}

void DragTracker::UpdateCursor() {
  if (dc_ && (state_ & kMarked) && cursor_ != 4)
    platform::SetCursor(platform::LoadCursor(CursorId(cursor_)));
}

void DragTracker::DrawFrame(Rect r, int thickness) {
  if (!dc_)
    return;
  const int t = std::max(thickness, 1);
  const int h = t / 2;
  r = {r.left - h, r.top - h, r.right + h, r.bottom + h};
  // Runs exactly t times, from the outside inwards. Example: t = 3 draws the box grown by 1, the
  // box itself and the box shrunk by 1. A frame that collapses on the way ends the loop.
  for (int step = -((t - 1) / 2); step <= h; ++step) {
    if (r.right <= r.left || r.bottom <= r.top)
      break;
    dc_->DrawFocusRect(r);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
}

void DragTracker::DrawBoxes(int thickness, int dx, int dy, int edges) {
  if (!dc_)
    return;
  dc_->SetTextColor(0);
  Rect box = outline_.Box();
  if (edges) {
    // A freely resizable element may be pulled across its opposite edge, others keep 2 pixels.
    // Example: left 10, right 50 and dx 60 on the left edge give 50 to 70 after the swap, or else
    // a left edge at 48.
    if (element_.caps & kResizeFree) {
      if (edges & kEdgeLeft)
        box.left += dx;
      if (edges & kEdgeRight)
        box.right += dx;
      if (edges & kEdgeTop)
        box.top += dy;
      if (edges & kEdgeBottom)
        box.bottom += dy;
      if (box.left > box.right)
        std::swap(box.left, box.right);
      if (box.top > box.bottom)
        std::swap(box.top, box.bottom);
    } else {
      if (edges & kEdgeLeft)
        box.left = std::min(box.left + dx, box.right - 2);
      if (edges & kEdgeRight)
        box.right = std::max(box.right + dx, box.left + 2);
      if (edges & kEdgeTop)
        box.top = std::min(box.top + dy, box.bottom - 2);
      if (edges & kEdgeBottom)
        box.bottom = std::max(box.bottom + dy, box.top + 2);
    }
    // The edges have taken up the displacement; it must not shift the whole box as well.
    dx = dy = 0;
  }
  for (const Point &p : outline_.Points())
    DrawFrame(
        {box.left + p.x + dx, box.top + p.y + dy, box.right + p.x + dx, box.bottom + p.y + dy},
        thickness);
}

void DragTracker::DrawOutline() {
  const int n = outline_.Count();
  // Few boxes get a thick line, many a thin one. The thickness depends on the count, so the
  // outline must not gain points between drawing and erasing.
  DrawBoxes(n < 4 ? 3 : (n <= 100 ? 2 : 1), 0, 0, 0);
}

// Draws the frame of the running action from the current state, or erases it when called again
// with that state unchanged.
void DragTracker::DrawAction() {
  if (!dc_)
    return;
  if (state_ & kMarked) {
    const uint32_t phase = Phase();
    // No action frame is on the screen in these phases, just the outline from DrawOutline.
    if (phase == kPhaseIdle || phase == kPhaseRefused)
      return;
    int dx = current_.x - start_.x;
    int dy = current_.y - start_.y;
    if (phase == kPhaseResizing) {
      DrawBoxes(1, dx, dy, resizeEdges_);
      return;
    }
    const int z = depthCurrent_ - depthStart_;
    if (slope_ != kNoDepthSlope && slope_ != 0) {
      if ((element_.caps & 7) == 7) {
        if (std::abs(slope_) > 1)
          dy = RoundDown(z / slope_);
        else
          dx = RoundDown(slope_ * z);
      } else if (z != 0) {
        if (element_.caps & kMoveX)
          dy -= RoundDown(slope_ * z);
        else
          dx -= RoundDown(z / slope_);
      }
    }
    DrawBoxes(1, dx, dy, 0);
    return;
  }
  if (current_ == start_)
    return;
  Point cur = current_;
  const int dz = depthCurrent_ - depthStart_;
  // A band with depth is drawn as a back and a front rectangle of equal size. Example: slope 0.5,
  // dz 40, start (100, 300) and pointer (240, 180) give f = 20, the back from (140, 280) to (240,
  // 180) and the front from (100, 300) to (200, 200). Move changes the depth only when a slope
  // exists, so the marker for "no slope" is not multiplied here.
  if (dz != 0) {
    const int f = RoundDown(dz * slope_);
    DrawFrame(MakeRect({start_.x + dz, start_.y - f}, cur), 1);
    cur = {cur.x - dz, cur.y + f};
  }
  DrawFrame(MakeRect(start_, cur), 1);
  if (depthStart_ != 0 && depthCurrent_ != 0) {
    const int g = RoundDown(depthStart_ * slope_);
    Rect r = MakeRect(start_, cur);
    r = {r.left - depthStart_, r.top + g, r.right - depthStart_, r.bottom + g};
    DrawFrame(r, 1);
  }
}

// Finds the edge under the pointer and keeps it for the next press, which starts a resize there.
// Edges are tested in the order top, left, bottom, right, and the first match counts.
void DragTracker::FindEdge(Point p) {
  const Rect b = outline_.Box();
  const int t = kEdgeTolerance;
  const bool vert = element_.caps & kResizeY, horz = element_.caps & kResizeX;
  auto near = [&](int v, int line) { return std::abs(v - line) <= t; };
  auto between = [&](int v, int lo, int hi) { return v >= lo - t && v <= hi + t; };
  edgeHit_ = 0;
  int cursor = 4;
  if (vert && near(p.y, b.top) && between(p.x, b.left, b.right)) {
    edgeHit_ = kEdgeTop;
    cursor = 1;
  } else if (horz && near(p.x, b.left) && between(p.y, b.top, b.bottom)) {
    edgeHit_ = kEdgeLeft;
    cursor = 3;
  } else if (vert && near(p.y, b.bottom) && between(p.x, b.left, b.right)) {
    edgeHit_ = kEdgeBottom;
    cursor = 1;
  } else if (horz && near(p.x, b.right) && between(p.y, b.top, b.bottom)) {
    edgeHit_ = kEdgeRight;
    cursor = 3;
  }
  // Near an end of the edge the neighbouring edge joins in, with a reach of 9 pixels instead of 3.
  // Example: on a box from 100 to 200 in both directions, (107, 101) is 1 from the top and 7 from
  // the left, so it becomes the top left corner.
  if (edgeHit_ && horz && vert) {
    int corner = 0;
    if (edgeHit_ & (kEdgeTop | kEdgeBottom)) {
      if (std::abs(p.x - b.left) <= 3 * t)
        corner = kEdgeLeft;
      else if (std::abs(p.x - b.right) <= 3 * t)
        corner = kEdgeRight;
    } else {
      if (std::abs(p.y - b.top) <= 3 * t)
        corner = kEdgeTop;
      else if (std::abs(p.y - b.bottom) <= 3 * t)
        corner = kEdgeBottom;
    }
    if (corner) {
      edgeHit_ |= corner;
      const bool nwse =
          edgeHit_ == (kEdgeTop | kEdgeLeft) || edgeHit_ == (kEdgeBottom | kEdgeRight);
      cursor = nwse ? 2 : 0;
    }
  }
  SetCursorIndex(cursor);
}

void DragTracker::Move(unsigned keyFlags, Point p) {
  if (!dc_) {
    // Without a DC the position is still recorded, because ShowCoordinates reads it from here.
    current_ = p;
    return;
  }
  const bool shift = keyFlags & platform::MK_SHIFT;
  const bool ctrl = keyFlags & platform::MK_CONTROL;
  const bool hasSlope = slope_ != kNoDepthSlope;
  if (!(state_ & kMarked)) {
    const bool stretch = ctrl && hasSlope;
    // Erases the old band, which has to happen before any of its values change; the second call
    // draws the new one.
    DrawAction();
    const int mx = p.x - current_.x, my = p.y - current_.y;
    if (stretch) {
      depthCurrent_ += mx;
      if (shift)
        depthStart_ += mx;
    }
    // With Shift the start moves along, so the band keeps its size. Example: start (10, 10) and
    // pointer (50, 40) moved to (55, 42) give the start (15, 12).
    if (shift)
      start_ = {start_.x + mx, start_.y + my};
    current_ = p;
    DrawAction();
    if (stretch) {
      cursor_ = slope_ > 0 ? 0 : 2;
      platform::SetCursor(platform::LoadCursor(CursorId(cursor_)));
    } else {
      platform::SetCursor(platform::LoadCursor(platform::IDC_CROSS));
    }
    return;
  }
  if (!(state_ & kButtonDown)) {
    current_ = p;
    FindEdge(p);
    return;
  }
  const uint32_t phase = Phase();
  if (phase == kPhaseIdle || phase == kPhaseRefused) {
    // Until the pointer leaves the start the press remains a click, and Release can still treat it
    // as one.
    if (p == start_)
      return;
    DrawOutline();
    state_ = (state_ & ~kPhaseMask) | kPhaseMoving;
  } else {
    DrawAction();
  }
  if (Phase() == kPhaseResizing) {
    // Coordinates of edges not being pulled stay at the start, so their displacement is zero.
    if (resizeEdges_ & (kEdgeLeft | kEdgeRight))
      current_.x = p.x;
    if (resizeEdges_ & (kEdgeTop | kEdgeBottom))
      current_.y = p.y;
    UpdateCursor();
  } else {
    // Taken before current_ is updated below, since the depth grows by the step from the previous
    // position.
    const int mx = p.x - current_.x, my = p.y - current_.y;
    const uint32_t caps = element_.caps;
    if (hasSlope) {
      if ((caps & 7) == 7) {
        depthCurrent_ += std::abs(slope_) > 1 ? mx : my;
      } else if ((caps & kMoveDepth) && (ctrl || (caps & 3) == 0)) {
        depthCurrent_ += (caps & kMoveX) ? mx : my;
      }
    }
    if (caps & kMoveX)
      current_.x = p.x;
    if (caps & kMoveY)
      current_.y = p.y;
  }
  DrawAction();
}

void DragTracker::Release() {
  if (!dc_) {
    state_ = 0;
    return;
  }
  // Erases the last frame and needs the state as it was during the drag, so the bits are changed
  // afterwards.
  DrawAction();
  if (state_ & kMarked) {
    state_ &= ~kButtonDown;
    // A second click on the marked element without a movement: the outline is removed and the DC
    // dropped. After a move or resize the DC and the phase stay, and GetResult reads them.
    if (Phase() == kPhaseRefused) {
      DrawOutline();
      DropDC();
      state_ = kPhaseRefused;
    }
  } else {
    DropDC();
    state_ = kBandDone;
  }
}

int DragTracker::GetResult(int tx, int ty) const {
  if (dc_ && (state_ & kMarked)) {
    const uint32_t phase = Phase();
    return phase == kPhaseMoving     ? kDragMoved
           : phase == kPhaseResizing ? kDragResized
                                     : kDragMarked;
  }
  if (state_ & (kMarked | 4))
    return kDragUnmarked;
  if (!(state_ & kBandDone))
    return kDragNone;
  // Too small in one direction is enough for a click: with limits of 2, a band of 1 x 80 is a
  // click and one of 5 x 3 a rectangle.
  if (std::abs(current_.x - start_.x) < tx || std::abs(start_.y - current_.y) < ty)
    return kDragClick;
  return kDragRectangle;
}

bool DragTracker::Stop() {
  // Noted first, because the return value tells whether an action was running before the stop.
  const bool running = IsDragging();
  if (!dc_)
    return running;
  if (state_ & kMarked) {
    const uint32_t phase = Phase();
    if (phase == kPhaseMoving || phase == kPhaseResizing) {
      // Must precede the change of phase, since DrawAction draws nothing in the idle phase. The
      // drag never altered the outline itself, so it reappears at the old place, and the DC is
      // kept; a further Stop then removes the outline too.
      DrawAction();
      state_ = kPhaseIdle;
      DrawOutline();
      return running;
    }
    DrawOutline();
  } else {
    DrawAction();
  }
  DropDC();
  state_ = 0;
  return running;
}
