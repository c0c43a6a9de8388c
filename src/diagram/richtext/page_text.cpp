/*
 * Prepares a private diagram once, then draws through it at absolute page positions.
 */
#include "diagram/richtext/page_text.h"

PageText::PageText(PageSurface &w, double fontFactor, uint16_t minFontSize) {
  diagram_.window = &w;
  diagram_.aspect = diagram_.WindowAspect();
  diagram_.SetFontSize(fontFactor, minFontSize);
  style.InitFromDiagram(diagram_);
  style.absolute = 1;
}

// The surface was passed in by reference; diagram_ drops it before being destroyed.
PageText::~PageText() { diagram_.window = nullptr; }

bool PageText::Draw(const char *text, double x, double y, PageRect *box) {
  style.SetAbsolute(x, y);
  return diagram_.DrawRichText(text, style, false, box);
}
