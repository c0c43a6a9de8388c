#pragma once
// The modal print preview: a frame with a control bar (first, previous, next, last pages; one,
// two or four pages; the page text; print; close) over a client area that shows one to ten
// pages side by side.

#include "platform/command_enabler.h"
#include "platform/dialog.h"
#include "platform/print_preview.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AppPrinter;
class EditPrintout;
namespace platform {
class RichEdit;
class ToolTip;
}
struct PageMargins;

inline constexpr int kCmPreviewPrevious = 15300;
inline constexpr int kCmPreviewNext = 15301;
inline constexpr int kPreviewPageText = 15302;
inline constexpr int kCmPreviewFirst = 15303;
inline constexpr int kCmPreviewLast = 15304;
inline constexpr int kCmPreviewClose = 15305;
inline constexpr int kCmPreviewPrint = 15306;
inline constexpr int kCmPreviewTen = 15310;
inline constexpr int kCmPreviewOne = 15311; // 15311-15319: one to nine pages per view
inline constexpr int kPreviewRangeText = 15316;
inline constexpr int kPreviewAccelerators = 15312;
inline constexpr int kPreviewMaxPages = 10;

class PreviewFrame : public platform::Dialog {
public:
  // parent: the window the preview belongs to; data: the window whose content is shown.
  PreviewFrame(platform::Window *parent, AppPrinter &printer, platform::Printout &printout,
               platform::Window *data, std::string_view title, bool printButton);
  ~PreviewFrame() override;

  // Runs the preview modally until it is closed; the end code.
  int RunModal();

  int PagesPerView() const { return pagesPerView_; }
  platform::PreviewPage *Page(int i) const;
  platform::Window *ClientArea() const { return client_; }
  // The text of the page gadget ("Seite %d" or "Seite %d - %d").
  std::string PageText() const;
  // Whether the exclusive button of id is down.
  bool IsButtonDown(int id) const;

  virtual void LayoutPages();
  // Moves the pages shown by delta (±1073741823: to the first / last); the pages moved.
  int ScrollPages(int delta);
  // n pages per view (at most 10); false when it already was.
  bool SetPagesPerView(int n);
  virtual void UpdatePageText();

  void Destroy(int code = 0) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  virtual platform::PreviewPage *CreatePage(platform::Window *client, platform::Printout &printout,
                                            int page);
  virtual void BuildControlBar(bool printButton);

private:
  platform::LResult EvSize(platform::WParam wParam, platform::LParam lParam);
  // The enablers' rule: whether a button can be pressed now.
  bool IsAllowed(int id) const;
  void Ce(platform::CommandEnabler &ce);
  void CmScroll(int id);
  void CmPagesPerView(int id);
  void CmPrint();
  void CmClose();
  void UpdateButtons();
  void SetButtonDown(int id);
  void PlaceChildren();

  AppPrinter &printer_;
  platform::Printout &printout_;
  platform::Window *data_;
  std::unique_ptr<platform::PrinterDC> dc_;
  platform::Size pageSize_;
  platform::Window *client_ = nullptr;
  std::vector<int> barIds_;
  std::vector<std::pair<int, std::string>> tips_; // the picture buttons' names
  std::unique_ptr<platform::ToolTip> tooltip_;
  std::array<platform::PreviewPage *, kPreviewMaxPages> pages_{};
  int pagesPerView_ = 1;
  bool firstLayout_ = true;
  platform::Size lastClient_;
  bool printButton_;
  bool running_ = false;
};

// The editor's preview (command 16215): an EditPrintout of control with the margins, shown
// modally over the main client's area; "Kann Drucker nicht ansprechen!" without a printer.
void ShowEditPreview(platform::Window *editFrame, platform::RichEdit &control,
                     const std::string &title, PageMargins *margins);
