/*
 * Draws a page of a printout into a bitmap and shows it centred and framed in a window.
 * RenderPreviewPage has the page laid out in the printer's pixels and lets the painter scale it
 * down, so the preview breaks lines and pages as the print does. PreviewPage keeps that bitmap; a
 * new page number or window size merely drops it and invalidates the window, and the next WM_PAINT
 * renders it again.
 */
#include "platform/print_preview.h"

#include "platform/paint.h"
#include "platform/qt/memory_dc.h"
#include "platform/qt/printer_qt.h"

namespace platform {

std::unique_ptr<MemoryDC> RenderPreviewPage(const Printer &printer, Printout &printout, int page,
                                            Size size) {
  auto measure = printer.CreateDC();
  if (!measure || size.cx <= 0 || size.cy <= 0)
    return nullptr;
  const Size pageSize = measure->GetPageSize();
  printout.SetPrintParams(*measure, pageSize);
  auto bitmap = std::make_unique<MemoryDC>(size);
  QPainter &painter = bitmap->GetImpl().painter;
  painter.save();
  // The printout draws in printer pixels; the painter scales them to the bitmap.
  painter.scale(static_cast<double>(size.cx) / std::max(pageSize.cx, 1),
                static_cast<double>(size.cy) / std::max(pageSize.cy, 1));
  {
    // The inner block ends this context before restore() takes back the scaling it draws under.
    detail::PainterDC dc(painter, detail::PrinterDeviceInfo(printer.Settings()));
    printout.PrintPage(dc, page, {0, 0, pageSize.cx, pageSize.cy});
  }
  painter.restore();
  return bitmap;
}

PreviewPage::PreviewPage(Window *parent, int id, const Printer &printer, Printout &printout,
                         int page)
    : Window(parent, id), printer_(printer), printout_(printout), page_(page) {}

void PreviewPage::SetPageNumber(int page) {
  if (page == page_)
    return;
  page_ = page;
  bitmap_.reset();
  if (Exists())
    InvalidateRect(*this);
}

// Fits the printable area's aspect ratio into the client area, keeping one pixel on each side for
// the frame that WM_PAINT draws around the page. With a client of 402 x 302 and an aspect of 0.7,
// w starts at 400 and h at 300; 400 exceeds 210, so the page is 210 x 300 at x = 96, y = 1.
Rect PreviewPage::PageRect() const {
  const Rect client = GetClientRect();
  const detail::DeviceInfo info = detail::PrinterDeviceInfo(printer_.Settings());
  const double aspect =
      static_cast<double>(std::max(info.resolution.cx, 1)) / std::max(info.resolution.cy, 1);
  int w = std::max(client.Width() - 2, 1);
  int h = std::max(client.Height() - 2, 1);
  if (w > h * aspect)
    w = static_cast<int>(h * aspect);
  else
    h = static_cast<int>(w / aspect);
  const int x = (client.Width() - w) / 2;
  const int y = (client.Height() - h) / 2;
  return {x, y, x + std::max(w, 1), y + std::max(h, 1)};
}

std::optional<LResult> PreviewPage::Respond(const Message &m) {
  if (m.msg == WM_SIZE) {
    bitmap_.reset();
    InvalidateRect(*this);
  } else if (m.msg == WM_ERASEBKGND) {
    if (PaintDC *dc = PaintDCOf(m))
      dc->FillRect(GetClientRect(), Brush{BS_SOLID, GetSysColor(COLOR_APPWORKSPACE)});
    return 1;
  } else if (m.msg == WM_PAINT) {
    PaintDC *dc = PaintDCOf(m);
    if (!dc || page_ <= 0)
      return 0;
    const Rect r = PageRect();
    // Compares sizes as well, since the page rectangle also follows the printer's settings, which
    // can change without a WM_SIZE.
    if (!bitmap_ || bitmap_->GetSize() != Size{r.Width(), r.Height()})
      bitmap_ = RenderPreviewPage(printer_, printout_, page_, {r.Width(), r.Height()});
    if (bitmap_) {
      dc->BitBlt(r, *bitmap_, {0, 0});
      dc->FrameRect({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, Brush{BS_SOLID, 0});
    }
    return 0;
  }
  return Window::Respond(m);
}

} // namespace platform
