#pragma once
// The printout of a rich-edit text: pagination onto the printer's pages within the editor's
// margins, and the pages drawn from the page-break list.

#include "app/print/page_margins.h"
#include "platform/controls/rich_edit.h"
#include "platform/printer.h"

#include <string>
#include <vector>

class AppPrinter;

class EditPrintout : public platform::Printout {
public:
  EditPrintout(AppPrinter &printer, platform::RichEdit &control, std::string title);

  // The editor's margins (the caller's; nullptr: the whole page).
  PageMargins *margins = nullptr;
  // Set while the printout serves the preview, cleared before printing.
  bool preview = false;

  // Stores context and page size, then paginates (Paginate).
  void SetPrintParams(platform::DeviceContext &dc, platform::Size pageSize) override;
  // Breaks the text into pages for dc: the page count (0 for an empty text) and the end
  // position of each page.
  void Paginate(platform::DeviceContext &dc, platform::Size pageSize);
  int PageCount() const { return pageCount_; }
  const std::vector<int> &PageBreaks() const { return breaks_; }
  // The page in twips of the device and the part of it the text goes into.
  platform::Rect PageTwips() const { return page_; }
  platform::Rect RenderTwips() const { return render_; }

  void GetDialogInfo(int &minPage, int &maxPage, int &fromPage, int &toPage) override;
  bool HasPage(int page) override;
  void PrintPage(platform::DeviceContext &dc, int page, const platform::Rect &rect) override;

  platform::RichEdit &Control() { return control_; }

private:
  AppPrinter &printer_;
  platform::RichEdit &control_;
  int pageCount_ = 0;
  std::vector<int> breaks_;
  platform::Rect page_;
  platform::Rect render_;
};
