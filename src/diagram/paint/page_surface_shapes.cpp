// Curve symbols (stars of lines, circles, regular polygons) and three-dimensional bars on the
// drawing layer.

#include "diagram/paint/page_surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

using namespace platform;

namespace {

// For C0..C7 of a bar, by the signs of its depths: the output position '0'..'6' or a blank
// (hidden corner); the eight characters start at (dy > 0 ? 0 : 16) + (dx > 0 ? 0 : 8).
constexpr char kBarCorners[] = "012 563412 063455610432 610532 4";

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

} // namespace

// rx and ry are the radii in page units. A negative corner count draws that many lines through the
// centre, zero an ellipse, and a positive count a closed polygon.
void PageSurface::DrawSymbol(const SymbolShape &shape, double rx, double ry, double x, double y,
                            bool filled) {
  if (!output_)
    return;
  Point c;
  if (!PageToDevice(x, y, c) || std::isnan(rx) || std::isnan(ry))
    return;
  FlushLine();
  const int n = shape.corners;
  if (n < 0) {
    // Each angle gives one line across the whole symbol, so {-2, 0, 90} is an upright cross. Both
    // ends use the same rounded offset, which keeps the line symmetrical about the centre pixel.
    double theta = shape.start;
    for (int i = 0; i < -n; ++i, theta += shape.step) {
      const double a = Radians(theta);
      const int dx = DeviceOffset(rx * sx_ * std::cos(a) + kPointRound);
      const int dy = DeviceOffset(ry * sy_ * std::sin(a) + kPointRound);
      const Point line[2] = {{c.x - dx, c.y + dy}, {c.x + dx, c.y - dy}};
      output_->MoveTo(line[0]);
      output_->Polyline(line);
      // Lines leave out their end pixel; a star's line keeps it (a wider pen's cap covers it).
      if (penColour_ != kNoColour && penWidth_ == 1)
        output_->SetPixel(line[1], static_cast<Colour>(penColour_));
      output_->MoveTo(line[1]);
    }
    return;
  }
  if (n == 0) {
    const int u = DeviceOffset(sx_ * rx + 0.5), v = DeviceOffset(sy_ * ry + 0.5);
    // A circle this small is drawn as a hexagon with 0.7 of the radii: rx 0.002 at sx_ 800 gives u
    // = 2. The call goes no deeper, since six corners take the polygon branch.
    if (u < 3 || v < 3) {
      DrawSymbol({6, 30, 60}, rx * 0.7, ry * 0.7, x, y, filled);
      return;
    }
    // An arc whose start and end points coincide is the full outline.
    const Rect box{c.x - u, c.y - v, c.x + u, c.y + v};
    if (filled)
      output_->Ellipse(box);
    else
      output_->Arc(box, {c.x + u, c.y}, {c.x + u, c.y});
    return;
  }
  // Up to six corners (seven points with the closing one) need no allocation.
  std::array<Point, 8> fixed;
  std::vector<Point> grown;
  Point *pts = fixed.data();
  if (n + 1 > static_cast<int>(fixed.size())) {
    grown.resize(static_cast<std::size_t>(n) + 1);
    pts = grown.data();
  }
  double theta = shape.start;
  // One point beyond the corners closes the outline: {3, 90, 120} visits 90, 210, 330 and 450
  // degrees, the last being the first again.
  for (int i = 0; i <= n; ++i, theta += shape.step) {
    const double a = Radians(theta);
    pts[i] = {x0_ + DeviceOffset((rx * std::cos(a) + x) * sx_ + kPointRound),
              y0_ - DeviceOffset((ry * std::sin(a) + y) * sy_ + kPointRound)};
  }
  // With a step of 144 degrees five corners make a star that crosses itself. ALTERNATE would leave
  // its middle empty; WINDING fills it.
  const int fill = filled && n == 5 ? WINDING : ALTERNATE;
  if (!filled) {
    DrawPolyPoints(pts, n + 1, false, fill);
    return;
  }
  if (n == 5 && penColour_ != kNoColour && penColour_ != brushColour_) {
    // A star's outline at twice the width, then its inside filled without a pen.
    const int width = penWidth_;
    const int32_t colour = penColour_;
    // The fill comes second and covers the inner half of the doubled outline together with the
    // lines crossing the star. The fields are set directly, so the old colour and width return
    // with a single rebuild.
    penWidth_ = width * 2;
    RebuildPen();
    DrawPolyPoints(pts, n + 1, false, fill);
    SetPenColor(kNoColour);
    DrawPolyPoints(pts, n, true, fill);
    penColour_ = colour;
    penWidth_ = width;
    RebuildPen();
    return;
  }
  DrawPolyPoints(pts, n, true, fill);
}

void PageSurface::DrawBar3D(const BarBox &box, int32_t colour, bool filled) {
  if (!output_ || (colour == kNoColour && !filled))
    return;
  const double x = box.x, w = box.halfWidth, dy = box.depthY, dx = box.depthX;
  // C0 to C3 are the bottom corners and C4 to C7 the top ones above them. The front face is
  // shifted by (-dx, -dy), the back face by (dx, dy).
  const double corners[8][2] = {{x - w - dx, box.bottom - dy}, {x + w - dx, box.bottom - dy},
                                {x + w + dx, box.bottom + dy}, {x - w + dx, box.bottom + dy},
                                {x - w - dx, box.top - dy},    {x + w - dx, box.top - dy},
                                {x + w + dx, box.top + dy},    {x - w + dx, box.top + dy}};
  // Positions 0 to 5 run round the silhouette, and 6 is the corner inside it. With both depths
  // positive the row is "012 5634": C3 is hidden, C5 goes to position 6 and C4 to position 5.
  const char *order = kBarCorners + (dy > 0 ? 0 : 16) + (dx > 0 ? 0 : 8);
  Point p[7];
  for (int i = 0; i < 8; ++i) {
    if (order[i] == ' ')
      continue;
    if (!PageToDevice(corners[i][0], corners[i][1], p[order[i] - '0']))
      return;
  }
  // The pens below go straight to the context, past SelectPenObject and its flush, so pending
  // pieces would otherwise be drawn with the bar's pen.
  FlushLine();
  bool temporary = false;
  // Edges in the fill colour would not show, so they get no pen. pen_ and penColour_ stay
  // unchanged, which lets the last step select the surface's own pen again.
  if ((filled && colour == brushColour_) || colour == kNoColour) {
    output_->SelectPen(Pen{PS_NULL, 1, 0});
    temporary = true;
  } else if (colour != penColour_) {
    output_->SelectPen(Pen{PS_SOLID, penWidth_, static_cast<Colour>(colour)});
    temporary = true;
  }
  // Takes at most three indices, the size of pts.
  auto lines = [&](std::initializer_list<int> idx) {
    std::array<Point, 3> pts;
    std::size_t k = 0;
    for (int i : idx)
      pts[k++] = p[i];
    output_->MoveTo(pts[0]);
    output_->Polyline({pts.data(), k});
    output_->MoveTo(pts[k - 1]);
  };
  if (filled) {
    output_->SetPolyFillMode(ALTERNATE);
    output_->Polygon({p, 6});
    lines({1, 6, 3});
    lines({5, 6});
  } else {
    // Six points leave the side from 5 to 0 open; the call with 0, 5, 6 draws it along with an
    // inner edge. The filled branch needs no such line, because Polygon closes itself.
    output_->Polyline({p, 6});
    lines({1, 6, 3});
    lines({0, 5, 6});
  }
  if (temporary)
    output_->SelectPen(pen_ ? *pen_ : Pen{});
}
