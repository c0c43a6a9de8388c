#include "diagram/paint/curve_pen.h"

#include "diagram/paint/page_surface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTolerance = 1e-9;

bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

} // namespace

ColumnEnvelope::ColumnEnvelope(int columns, double left, double width)
    : n_(std::max(columns, 2) - 1), left_(left), width_(width > 0 ? width : 1),
      scale_(n_ / width_) {
  low_.assign(static_cast<std::size_t>(n_) + 1, 1.0);
  high_.assign(static_cast<std::size_t>(n_) + 1, 0.0);
  lastColumn_ = Column(0);
}

void ColumnEnvelope::Reset() {
  std::fill(low_.begin(), low_.end(), 1.0);
  std::fill(high_.begin(), high_.end(), 0.0);
  SetLast(left_, 0, 0);
}

int ColumnEnvelope::Column(double x) const {
  const double f = (x - left_) * scale_;
  if (!(f > 0))
    return 0;
  if (f >= n_)
    return n_;
  return static_cast<int>(f);
}

void ColumnEnvelope::SetLast(double x, double y, int state) {
  lastX_ = x;
  lastY_ = y;
  lastColumn_ = Column(x);
  state_ = state;
}

// Brings the window's pen to (x, y) of column c. From a point in the same column it draws there
// (inside the column's drawn range, so nothing new shows); otherwise it moves. The point where
// the curve enters the column from column `from` (-1: none) is also reached by drawing from
// that column: the curve's part there ended inside its drawn range.
void ColumnEnvelope::Reach(PageSurface &w, int c, int from, double x, double y) {
  const double cx = w.CurrentX(), cy = w.CurrentY();
  if (cx == x && cy == y)
    return;
  const int at = Column(cx);
  if (!std::isnan(cx) && !std::isnan(cy) && (at == c || (from >= 0 && at == from)))
    w.LineTo(x, y);
  else
    w.MoveTo(x, y);
}

// The part (xa, ya) - (xb, yb) of a segment that lies in column c: only what lies beyond the
// column's drawn range is drawn, above in the high colour, below in the low colour.
void ColumnEnvelope::Piece(PageSurface &w, int c, int from, double xa, double ya, double xb,
                           double yb) {
  double &lo = low_[c];
  double &hi = high_[c];
  if (lo > hi) { // nothing drawn in this column yet
    Reach(w, c, from, xa, ya);
    w.SetPenColor(yb >= ya ? highColour_ : lowColour_);
    w.LineTo(xb, yb);
    lo = std::min(ya, yb);
    hi = std::max(ya, yb);
    state_ = yb >= ya ? 1 : -1;
    return;
  }
  const double up = hi + kTolerance, down = lo - kTolerance;
  const bool aAbove = ya > up, bAbove = yb > up, aBelow = ya < down, bBelow = yb < down;
  auto xAt = [&](double y) { return yb == ya ? xb : xa + (xb - xa) * (y - ya) / (yb - ya); };
  int state = 0;
  if (aAbove || aBelow) {
    // The curve enters the column beyond its range: that part first.
    Reach(w, c, from, xa, ya);
    w.SetPenColor(aAbove ? highColour_ : lowColour_);
    if (aAbove ? bAbove : bBelow) {
      w.LineTo(xb, yb);
      state = aAbove ? 1 : -1;
    } else {
      const double edge = aAbove ? hi : lo;
      w.LineTo(xAt(edge), edge);
    }
  }
  if ((bAbove && !aAbove) || (bBelow && !aBelow)) {
    // The curve leaves the range towards its end.
    const double edge = bAbove ? hi : lo;
    Reach(w, c, -1, xAt(edge), edge);
    w.SetPenColor(bAbove ? highColour_ : lowColour_);
    w.LineTo(xb, yb);
    state = bAbove ? 1 : -1;
  }
  hi = std::max({hi, ya, yb});
  lo = std::min({lo, ya, yb});
  state_ = state;
}

void ColumnEnvelope::LineTo(PageSurface &w, double x, double y) {
  const double x0 = lastX_, y0 = lastY_;
  const int c0 = lastColumn_, c1 = Column(x);
  lastX_ = x;
  lastY_ = y;
  lastColumn_ = c1;
  if (c0 == c1 || x == x0) {
    Piece(w, c0, -1, x0, y0, x, y);
    return;
  }
  const int s = c1 > c0 ? 1 : -1;
  double xa = x0, ya = y0;
  for (int c = c0; c != c1; c += s) {
    const double bx = ColumnX(s > 0 ? c + 1 : c);
    const double by = y0 + (y - y0) * (bx - x0) / (x - x0);
    Piece(w, c, c == c0 ? -1 : c - s, xa, ya, bx, by);
    xa = bx;
    ya = by;
  }
  Piece(w, c1, c1 - s, xa, ya, x, y);
}

void ColumnEnvelope::Record(int c, double ya, double yb) {
  const double top = std::max(ya, yb), bottom = std::min(ya, yb);
  state_ = 0;
  if (bottom < low_[c]) {
    low_[c] = bottom;
    state_ = -1;
  }
  if (top > high_[c]) {
    high_[c] = top;
    state_ = 1;
  }
}

void ColumnEnvelope::EnterHidden(double x, double y) {
  const double x0 = lastX_, y0 = lastY_;
  const int c0 = lastColumn_, c1 = Column(x);
  lastX_ = x;
  lastY_ = y;
  lastColumn_ = c1;
  if (c0 == c1 || x == x0) {
    Record(c0, y0, y);
    return;
  }
  const int s = c1 > c0 ? 1 : -1;
  double ya = y0;
  for (int c = c0; c != c1; c += s) {
    const double bx = ColumnX(s > 0 ? c + 1 : c);
    const double by = y0 + (y - y0) * (bx - x0) / (x - x0);
    Record(c, ya, by);
    ya = by;
  }
  Record(c1, ya, y);
}

// --- CurvePen ---

CurvePen::CurvePen(PageSurface &window, double ax, double bx, double ay, double ox, double oy,
                   ColumnEnvelope *envelope)
    : window_(window), ax_(ax), bx_(bx), ay_(ay), ox_(ox), oy_(oy), envelope_(envelope) {}

void CurvePen::MoveTo(double u, double v) {
  const double x = u * ax_ + ox_;
  const double y = v * ay_ + oy_ + u * bx_;
  lifted_ = !Finite(x, y);
  if (lifted_)
    return;
  window_.MoveTo(x, y);
  if (envelope_)
    envelope_->SetLast(x, y, 0);
}

void CurvePen::LineTo(double u, double v, bool draw) {
  const double x = u * ax_ + ox_;
  const double y = v * ay_ + oy_ + u * bx_;
  if (!Finite(x, y)) {
    lifted_ = true; // a NaN point draws nothing and breaks the curve
    return;
  }
  if (lifted_) {
    MoveTo(u, v);
    return;
  }
  if (draw) {
    if (envelope_)
      envelope_->LineTo(window_, x, y);
    else
      window_.LineTo(x, y);
    return;
  }
  if (envelope_)
    envelope_->EnterHidden(x, y);
  window_.MoveTo(x, y);
}

void CurvePen::LinesTo(const double *u, const double *v, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (!envelope_ && !lifted_)
      i += window_.LinesTo(u + i, v + i, n - i, {ax_, bx_, ay_, ox_, oy_});
    if (i < n) { // the envelope, a lifted pen or a point off the finite page
      LineTo(u[i], v[i]);
      ++i;
    }
  }
}

void CurvePen::SetColors(int32_t high, int32_t low) {
  if (envelope_)
    envelope_->SetColors(high, low);
  else
    window_.SetPenColor(high);
}
