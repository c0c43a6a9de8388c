#pragma once
// Drawing long curves: CurvePen maps curve coordinates to the page and draws through the
// window, optionally through a ColumnEnvelope, a record per pixel column of the vertical range
// already drawn. With the envelope a curve denser than the device draws only what extends that
// range, so its cost follows the number of pixel columns rather than the number of points.

#include <cstddef>
#include <cstdint>
#include <vector>

class PageSurface;

class ColumnEnvelope {
public:
  // columns: one per device pixel of the drawn width (at least two). The columns span page x
  // from left over width (the whole page by default).
  explicit ColumnEnvelope(int columns, double left = 0, double width = 1);

  // The column of a page x: min(N, trunc(N * fraction)), at least 0; NaN gives column 0.
  int Column(double x) const;
  int LastColumn() const { return n_; }
  double Low(int c) const { return low_[c]; }
  double High(int c) const { return high_[c]; }
  int State() const { return state_; }
  double LastX() const { return lastX_; }
  double LastY() const { return lastY_; }
  void SetLast(double x, double y, int state);
  void SetColors(int32_t high, int32_t low) { highColour_ = high, lowColour_ = low; }
  // Forgets everything drawn: every column empty again, the last point at the left edge.
  void Reset();

  // Draws the segment from the last point to (x, y) on w, only where it extends the columns'
  // drawn ranges: above in the high colour, below in the low colour.
  void LineTo(PageSurface &w, double x, double y);
  // Records the segment from the last point to (x, y) without drawing (a gap between dashes).
  void EnterHidden(double x, double y);

private:
  // The page x where column c begins.
  double ColumnX(int c) const { return left_ + width_ * c / n_; }
  void Piece(PageSurface &w, int c, int from, double xa, double ya, double xb, double yb);
  void Reach(PageSurface &w, int c, int from, double x, double y);
  void Record(int c, double ya, double yb);

  std::vector<double> low_, high_;
  int n_ = 1;
  double left_ = 0, width_ = 1;
  double scale_ = 1; // columns per page unit
  double lastX_ = 0, lastY_ = 0;
  int lastColumn_ = 0;
  int state_ = 0;
  int32_t highColour_ = 0, lowColour_ = 0;
};

class CurvePen {
public:
  // A curve point (u, v) maps to the page point (u * ax + ox, v * ay + oy + u * bx).
  CurvePen(PageSurface &window, double ax, double bx, double ay, double ox, double oy,
           ColumnEnvelope *envelope = nullptr);

  void MoveTo(double u, double v);
  // draw clear: a gap (the envelope records it; the window's current point moves).
  void LineTo(double u, double v, bool draw = true);
  // LineTo through n points in one call (the window maps and draws them as a run).
  void LinesTo(const double *u, const double *v, std::size_t n);
  void SetColors(int32_t high, int32_t low);

  PageSurface &Window() const { return window_; }
  ColumnEnvelope *Envelope() const { return envelope_; }

protected:
  PageSurface &window_;
  double ax_, bx_, ay_, ox_, oy_;
  ColumnEnvelope *envelope_;
  // The last point was NaN: the next one starts a new line.
  bool lifted_ = false;
};
