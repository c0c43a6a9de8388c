#pragma once
// A rich text on a page outside every diagram (the file name printed in a page corner): its
// style and a private 2-D diagram bound to the drawing window for fonts and metrics.

#include "diagram/diagram.h"
#include "diagram/richtext/rich_text.h"

class PageSurface;

class PageText {
public:
  // Bound to w for the life of the object, with a diagram's text scale and smallest font size.
  explicit PageText(PageSurface &w, double fontFactor = 1.0, uint16_t minFontSize = 1);
  ~PageText();
  PageText(const PageText &) = delete;
  PageText &operator=(const PageText &) = delete;

  // Draws text at page point (x, y) with the style's colour, size, angle and alignment; box
  // (when given) receives its extent. True when something was drawn.
  bool Draw(const char *text, double x, double y, PageRect *box = nullptr);

  TextStyle style;

private:
  Diagram diagram_{Diag2D};
};
