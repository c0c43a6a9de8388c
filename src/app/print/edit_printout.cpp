/*
 * Splits a rich-edit text into printer pages and draws single pages. SetPrintParams has to run
 * first: Paginate works out the text area in twips and lets the control measure how much text
 * fits, page after page. The page range, HasPage and PrintPage then answer from the stored count
 * and page ends.
 */
#include "app/print/edit_printout.h"

#include "app/print/app_printer.h"

#include <algorithm>

using namespace platform;

EditPrintout::EditPrintout(AppPrinter &printer, RichEdit &control, std::string title)
    : Printout(std::move(title)), printer_(printer), control_(control) {}

void EditPrintout::SetPrintParams(DeviceContext &dc, Size pageSize) {
  Printout::SetPrintParams(dc, pageSize);
  Paginate(dc, pageSize);
}

void EditPrintout::Paginate(DeviceContext &dc, Size pageSize) {
  (void)pageSize;
  const int dpiX = std::max(dc.GetDeviceCaps(LOGPIXELSX), 1);
  const int dpiY = std::max(dc.GetDeviceCaps(LOGPIXELSY), 1);
  int width = dc.GetDeviceCaps(PHYSICALWIDTH);
  int height = dc.GetDeviceCaps(PHYSICALHEIGHT);
  // A display context reports no physical size, so its drawable size stands in.
  if (width == 0)
    width = dc.GetDeviceCaps(HORZRES);
  if (height == 0)
    height = dc.GetDeviceCaps(VERTRES);
  // Dots to twips: 4960 dots at 600 dpi give 4960 × 1440 / 600 = 11904.
  page_ = {0, 0, MulDiv(width, 1440, dpiX), MulDiv(height, 1440, dpiY)};
  render_ = page_;
  if (margins && margins->units != -1) {
    // Measured from the printable area's edge, as the device draws.
    render_.left += MarginTwips(margins->left, margins->units);
    render_.top += MarginTwips(margins->top, margins->units);
    render_.right -= MarginTwips(margins->right, margins->units);
    render_.bottom -= MarginTwips(margins->bottom, margins->units);
  }
  const int length = control_.GetTextLength();
  if (length < 1) {
    pageCount_ = 0;
    return;
  }
  breaks_.clear();
  int start = 0;
  // The count runs one ahead of the pages found, hence the decrement after the loop.
  pageCount_ = 1;
  while (start < length) {
    int next = control_.FormatRange({&dc, render_, start, length}, false);
    // A page that takes nothing would never end: the rest is one page.
    if (next <= start)
      next = length;
    breaks_.push_back(next);
    ++pageCount_;
    start = next;
  }
  --pageCount_;
}

void EditPrintout::GetDialogInfo(int &minPage, int &maxPage, int &fromPage, int &toPage) {
  minPage = 1;
  maxPage = pageCount_;
  fromPage = 1;
  toPage = pageCount_;
}

bool EditPrintout::HasPage(int page) { return page >= 1 && page <= pageCount_; }

void EditPrintout::PrintPage(DeviceContext &dc, int page, const Rect &) {
  if (!HasPage(page) || static_cast<size_t>(page) > breaks_.size())
    return;
  // The list holds end positions: page 3 runs from breaks_[1] to breaks_[2], page 1 from 0.
  const int first = page == 1 ? 0 : breaks_[static_cast<size_t>(page) - 2];
  control_.FormatRange({&dc, render_, first, breaks_[static_cast<size_t>(page) - 1]}, true);
}
