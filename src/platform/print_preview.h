#pragma once
// Print preview: pages of a Printout rendered into memory bitmaps as the printer would print
// them, and the page window that shows one page, scaled to its client area.

#include "platform/printer.h"
#include "platform/window.h"

#include <memory>

namespace platform {

// Page `page` of printout drawn for printer's page into a white bitmap of size (the printer's
// device pixels scaled down); nullptr without a printer device. SetPrintParams runs first with
// a measuring context of the printer.
std::unique_ptr<MemoryDC> RenderPreviewPage(const Printer &printer, Printout &printout, int page,
                                            Size size);

// A child window that shows one page: the page, scaled into the client area with the printer's
// proportions, on the application workspace colour. Page 0 shows no page.
class PreviewPage : public Window {
public:
  PreviewPage(Window *parent, int id, const Printer &printer, Printout &printout, int page);

  void SetPageNumber(int page);
  int GetPageNumber() const { return page_; }
  // Where the page lies in the client area.
  Rect PageRect() const;

  std::optional<LResult> Respond(const Message &m) override;

private:
  const Printer &printer_;
  Printout &printout_;
  int page_ = 0;
  std::unique_ptr<MemoryDC> bitmap_; // the rendered page at the page rectangle's size
};

} // namespace platform
