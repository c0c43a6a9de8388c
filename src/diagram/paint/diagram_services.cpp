// The diagram model's drawing services: each forwards to the drawing surface of the current
// pass. The guarded ones answer a default without a surface; the others do nothing then (the
// model calls them only inside a pass, but a stray call must not crash).

#include "diagram/diagram.h"
#include "diagram/paint/page_surface.h"

#include <cmath>

void Diagram::DrawText(const char *text) {
  if (window && text)
    window->DrawText(text);
}

// Reads exactly six values from box, so callers must pass a full array of six; Paint builds one
// for the data area of a 3-D diagram.
void Diagram::DrawBar3D(const double *box, int32_t colour, bool filled) {
  if (window && box)
    window->DrawBar3D({box[0], box[1], box[2], box[3], box[4], box[5]}, colour, filled);
}

// Only the surface is checked here; xy and n go on as given.
void Diagram::DrawPolygon(const double *xy, int32_t n, bool filled) {
  if (window)
    window->DrawPolygon(xy, n, filled);
}

void Diagram::LineTo(double px, double py) {
  if (window)
    window->LineTo(px, py, false);
}

// The flag true makes the surface take the pair as a step from its current point, so a MoveTo or
// LineTo has to come first.
void Diagram::LineBy(double dx, double dy) {
  if (window)
    window->LineTo(dx, dy, true);
}

void Diagram::MoveTo(double px, double py) {
  if (window)
    window->MoveTo(px, py, false);
}

void Diagram::MoveBy(double dx, double dy) {
  if (window)
    window->MoveTo(dx, dy, true);
}

void Diagram::SetTextStart(double px, double py) {
  if (window)
    window->SetTextStart(px, py);
}

void Diagram::SetBrushColor(int32_t colour) {
  if (window)
    window->SetBrushColor(colour);
}

void Diagram::SetBrushColorScaled(int32_t colour, const double *factors) {
  if (window)
    window->SetBrushColorScaled(colour, factors);
}

void Diagram::BrushFromPen() {
  if (window)
    window->SetBrushColor(window->PenColor());
}

void Diagram::FillPageRect(const PageRect &rect) {
  if (window)
    window->FillPageRect(rect.x0, rect.y0, rect.x1, rect.y1);
}

void Diagram::SetPenColor(int32_t colour) {
  if (window)
    window->SetPenColor(colour);
}

void Diagram::SetPenPaletteColor(int32_t n) {
  if (window)
    window->SetPenColor(window->PaletteColor(n));
}

// The width scales with lineHeight, so a later SetFontSize changes what the same w gives. With
// lineHeight 0.04, w 100 and aspect 4 the pen gets 0.04 * 100 / 2000 / 2 = 0.001. An aspect of
// zero or less counts as 1, which keeps the root and the division defined.
void Diagram::SetLineWidth(double w) {
  if (window)
    window->SetPenWidth(lineHeight * w / 2000 / std::sqrt(aspect > 0 ? aspect : 1));
}

int32_t Diagram::PaletteColor(int32_t n) const { return window ? window->PaletteColor(n) : -5; }

const ColorPalette *Diagram::Palette() const { return window ? &window->Palette() : nullptr; }

double Diagram::WindowAspect() const { return window ? window->Aspect() : 1; }

char Diagram::DecimalChar() const { return window ? window->DecimalChar() : '.'; }

// The fallback 0xD7 is the multiplication sign in Latin-1.
char Diagram::MultiplyChar() const {
  return static_cast<char>(window ? window->MultiplyChar() : static_cast<signed char>(0xD7));
}

int32_t Diagram::GetMetric(int32_t kind) const { return window ? window->GetMetric(kind) : 0; }

double Diagram::TextWidth(const char *text) { return window && text ? window->TextWidth(text) : 0; }

// Copies the surface's metrics into the diagram, where line widths, legend measures and error bar
// sizes are derived from them. Without a surface the previous metrics stay in force.
void Diagram::SetFontSize(double scale, double points) {
  if (!window)
    return;
  PageFontMetrics m;
  window->SetFontSize(scale, points, &m);
  emHeight = m.charHeight;
  lineHeight = m.lineSpacing;
  charWidth = m.digitWidth;
  descent = m.descent;
  internalLeading = m.internalLeading;
}

double Diagram::ScaleFontHeight(double f) { return window ? window->ScaleFontHeight(f) : f; }

// Stores the angle the surface answers, which need not be a; without a surface the stored angle is
// returned unchanged.
double Diagram::SetTextAngle(double a) {
  if (window)
    textAngle = window->SetTextAngle(a);
  return textAngle;
}

void Diagram::ShiftBaseline(double f) {
  if (window)
    window->ShiftBaseline(f);
}

uint32_t Diagram::SetFontStyle(uint32_t bits, int op) {
  return window ? window->SetFontStyle(bits, op) : 0;
}

int32_t Diagram::SetCharset(int32_t kind) { return window ? window->SetCharset(kind) : 0; }

// Reads three values from shape.
void Diagram::DrawSymbol(const int32_t *shape, double rx, double ry, double px, double py,
                         bool filled) {
  if (window && shape)
    window->DrawSymbol({shape[0], shape[1], shape[2]}, rx, ry, px, py, filled);
}

// Paint switches output off for its measuring pass and must switch it on again on every way out,
// or the later stages would draw no lines.
void Diagram::SetOutput(bool on) {
  if (window)
    window->SetLineOutput(on ? 1 : 0);
  // Set even without a surface, so the flag follows the last request.
  measuringOnly = !on;
}

// Answers 1 when a surface was told of the change and 0 when there was none.
int32_t Diagram::NotifyWindow(int32_t change) {
  if (!window)
    return 0;
  window->NotifyChanged(change);
  return 1;
}

void Diagram::MarkWindowChanged() {
  if (!window)
    return;
  window->SetChanged(true);
  window->SetFullRedraw(true);
}
