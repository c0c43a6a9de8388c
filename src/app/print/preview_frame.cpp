/*
 * Shows a printout in a modal window with one to ten page windows below a bar of buttons. The
 * constructor builds the bar and the client area; SetupWindow then gets a printer context, lets
 * the printout paginate for it and makes the first page window. Buttons and keys end in the same
 * command handlers, which either move the page range or change the number of page windows. The
 * range is kept in the printer's own settings, so the page text, the enabling of buttons and the
 * page windows all work from these. A change of the page count needs LayoutPages afterwards, since
 * SetPagesPerView does not place the windows.
 */
#include "app/print/preview_frame.h"

#include "app/frame/res/toolbar_bitmaps.h"
#include "app/print/app_printer.h"
#include "app/print/edit_printout.h"
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/controls/static_control.h"
#include "platform/controls/tooltip.h"
#include "platform/font.h"
#include "platform/paint.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "ui/dialog/client_request.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

constexpr int kBarHeight = 38;
constexpr int kButtonHeight = 32;
// Further than a document reaches, yet about half of int's range, so adding it to a page number
// does not overflow. ScrollPages cuts it down to the first or last view.
constexpr int kScrollAll = 1073741823;

// The area the pages lie on, in the workspace colour.
class PreviewClient : public Window {
public:
  explicit PreviewClient(Window *parent) : Window(parent, 0) {}
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_ERASEBKGND) {
      if (PaintDC *dc = PaintDCOf(m))
        dc->FillRect(GetClientRect(), Brush{BS_SOLID, GetSysColor(COLOR_APPWORKSPACE)});
      // 1 tells Windows that the background is done, so it is not erased again in another colour.
      return 1;
    }
    if (m.msg == WM_PAINT)
      return 0;
    return Window::Respond(m);
  }
};

// The digits reach page counts that have no button on the bar: '3' sends kCmPreviewOne + 2, three
// pages per view, and '0' stands for ten.
const AcceleratorSpec kPreviewKeys[] = {
    {FVIRTKEY, VK_PRIOR, kCmPreviewPrevious}, {FVIRTKEY, VK_LEFT, kCmPreviewPrevious},
    {FVIRTKEY, VK_NEXT, kCmPreviewNext},      {FVIRTKEY, VK_RIGHT, kCmPreviewNext},
    {FVIRTKEY, VK_HOME, kCmPreviewFirst},     {FVIRTKEY, VK_END, kCmPreviewLast},
    {FVIRTKEY, '1', kCmPreviewOne},           {FVIRTKEY, '2', kCmPreviewOne + 1},
    {FVIRTKEY, '3', kCmPreviewOne + 2},       {FVIRTKEY, '4', kCmPreviewOne + 3},
    {FVIRTKEY, '5', kCmPreviewOne + 4},       {FVIRTKEY, '6', kCmPreviewOne + 5},
    {FVIRTKEY, '7', kCmPreviewOne + 6},       {FVIRTKEY, '8', kCmPreviewOne + 7},
    {FVIRTKEY, '9', kCmPreviewOne + 8},       {FVIRTKEY, '0', kCmPreviewTen},
    {FVIRTKEY, VK_ESCAPE, kCmPreviewClose},
};

// The preview's accelerator table, registered with the application's module once.
const AcceleratorTable &PreviewAccelerators() {
  static const AcceleratorTable table = [] {
    // The table has to be added to the module before Load can find it by its id; the static
    // initialiser runs both once, at the first key message that gets here.
    ApplicationModule().Add(AcceleratorTableSpec{kPreviewAccelerators, kPreviewKeys});
    return AcceleratorTable::Load(kPreviewAccelerators);
  }();
  return table;
}

const DialogSpec &PreviewSpec() {
  // The dialog has no template controls; BuildControlBar adds them in code.
  static const DialogSpec spec{0, "", {}, {400, 300}, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, {}};
  return spec;
}

} // namespace

PreviewFrame::PreviewFrame(Window *parent, AppPrinter &printer, Printout &printout, Window *data,
                           std::string_view title, bool printButton)
    : Dialog(parent, PreviewSpec()), printer_(printer), printout_(printout), data_(data),
      printButton_(printButton) {
  SetCaption(title);
  client_ = new PreviewClient(this);
  BuildControlBar(printButton);
  if (parent && parent->Exists()) {
    // The parent's client area, one pixel higher at the top.
    const Rect c = parent->GetClientRect();
    const Point origin = parent->ClientToScreen({0, -1});
    // The extra pixel of height makes up for the raised top, so the bottom edge stays level with
    // the parent's client area.
    MoveWindow({origin.x, origin.y, origin.x + c.Width(), origin.y + c.Height() + 1}, false);
  }
}

PreviewFrame::~PreviewFrame() {
  // Inside a destructor the call goes to this class's Destroy, which also ends a modal loop that
  // is still running.
  if (Exists())
    Destroy(IDCANCEL);
}

void PreviewFrame::BuildControlBar(bool printButton) {
  RegisterToolbarBitmaps();
  // Buttons and texts in one row along the top, in the order of the bar.
  int x = 4;
  // x is captured by reference and moves on with each control, so the order of the calls is the
  // order on the bar. The first button covers 4 to 36, the next one starts at 37.
  auto button = [&](int id, const char *text, int width) {
    auto *b = new Button(this, id, text, {x, 3, x + width, 3 + kButtonHeight},
                         WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
    // UpdateButtons goes through this list; the two text fields are not in it and so are not
    // enabled or disabled.
    barIds_.push_back(id);
    x += width + 1;
    return b;
  };
  // A button with the picture of its id; its name shows as its tip.
  auto picture = [&](int id, const char *tip) {
    button(id, "", kButtonHeight)->SetPicture(id);
    // Only noted here: the tooltip control is made in SetupWindow, which then looks up the buttons
    // by these ids.
    tips_.emplace_back(id, tip);
  };
  auto text = [&](int id, const char *shown, int width, std::uint32_t style) {
    new Static(this, id, shown, {x, 10, x + width, kButtonHeight - 3},
               WS_CHILD | WS_VISIBLE | style);
    x += width + 1;
  };
  picture(kCmPreviewFirst, "Erste Seite");
  picture(kCmPreviewPrevious, "Vorige Seite");
  picture(kCmPreviewNext, "Nächste Seite");
  picture(kCmPreviewLast, "Letzte Seite");
  x += 6;
  button(kCmPreviewOne, "1", kButtonHeight);
  button(kCmPreviewOne + 1, "2", kButtonHeight);
  button(kCmPreviewOne + 3, "4", kButtonHeight);
  x += 2;
  text(kPreviewRangeText, "1..10", 36, SS_LEFT | SS_CENTERIMAGE);
  x += 12;
  text(kPreviewPageText, "", 110, SS_LEFT | SS_CENTERIMAGE | SS_SUNKEN);
  if (printButton) {
    x += 20;
    picture(kCmPreviewPrint, "Drucken");
  }
  x += 20;
  picture(kCmPreviewClose, "Schließen");
  // Matches the initial pagesPerView_ of 1.
  SetButtonDown(kCmPreviewOne);
}

PreviewPage *PreviewFrame::CreatePage(Window *client, Printout &printout, int page) {
  return new PreviewPage(client, 0, printer_, printout, page);
}

void PreviewFrame::SetupWindow() {
  Dialog::SetupWindow();
  PlaceChildren();
  if (const Font *font = GetStockFont(ANSI_VAR_FONT))
    for (const int id : {kPreviewRangeText, kPreviewPageText})
      if (Window *field = GetChild(id))
        field->SendMessage(WM_SETFONT, font->GetHandle(), 0);
  tooltip_ = std::make_unique<ToolTip>(*this);
  for (const auto &[id, tip] : tips_)
    if (Window *b = GetChild(id))
      tooltip_->AddTool(*b, tip);
  // Kept as a member because the printout goes on using this context after set-up, for as long as
  // pages are shown.
  dc_ = printer_.CreatePrintDC();
  if (!dc_) {
    GetPrompter().MessageBox(nullptr, "Cannot retrieve Printer Data!",
                             "Preview:", MB_OK | MB_ICONERROR);
    // The close is posted, so set-up returns normally and the window goes when the message is
    // handled. Until then pages_ is empty, which LayoutPages and ScrollPages allow for.
    PostMessage(WM_CLOSE);
    return;
  }
  pageSize_ = dc_->GetPageSize();
  // Must come before GetDialogInfo: an EditPrintout knows its page count only after it has
  // paginated for this context.
  printout_.SetPrintParams(*dc_, pageSize_);
  PrintSettings &s = printer_.Settings();
  printout_.GetDialogInfo(s.minPage, s.maxPage, s.fromPage, s.toPage);
  // Page numbers start at 1; a smaller start from the printout is raised to that.
  pages_[0] = CreatePage(client_, printout_, std::max(1, s.fromPage));
  pages_[0]->Create();
  pagesPerView_ = 1;
  LayoutPages();
  UpdatePageText();
  UpdateButtons();
}

int PreviewFrame::RunModal() {
  Application *app = Application::Current();
  if (!app)
    return -1;
  if (!Exists() && !Create())
    return -1;
  // Creation can succeed and the window still be gone by now; its end code is then the result, and
  // no loop is started.
  if (!Exists())
    return GetEndCode();
  Show(SW_SHOWMAXIMIZED);
  // Set before the loop starts, so that a Destroy from within it knows there is a loop to end.
  running_ = true;
  const int code = app->RunModalLoop(this);
  return code;
}

void PreviewFrame::Destroy(int code) {
  if (running_) {
    // Cleared first, so a second Destroy, such as the destructor's, does not end a loop that is
    // not this window's.
    running_ = false;
    if (Application *app = Application::Current())
      app->EndModalLoop(code);
  }
  Dialog::Destroy(code);
}

PreviewPage *PreviewFrame::Page(int i) const {
  return i >= 0 && i < kPreviewMaxPages ? pages_[static_cast<size_t>(i)] : nullptr;
}

void PreviewFrame::PlaceChildren() {
  const Rect r = GetClientRect();
  // The bottom is held at least one pixel below the bar, so the client area keeps a positive size
  // in a very small frame.
  client_->MoveWindow(
      {0, kBarHeight, std::max(r.Width(), 1), std::max(r.Height(), kBarHeight + 1)});
}

LResult PreviewFrame::EvSize(WParam wParam, LParam) {
  // A minimised frame has no useful client size; the page layout stays as it was for the restore.
  if (wParam == SIZE_MINIMIZED)
    return 0;
  PlaceChildren();
  const Rect c = client_->GetClientRect();
  const Size now{c.Width(), c.Height()};
  // The pages are laid out again only when the client area's size really differs from the last one
  // seen here.
  if (now != lastClient_) {
    lastClient_ = now;
    LayoutPages();
  }
  return 0;
}

void PreviewFrame::LayoutPages() {
  // A printer page without size lays out as a square, so nothing divides by zero.
  const double e =
      pageSize_.cx > 0 && pageSize_.cy > 0 ? static_cast<double>(pageSize_.cx) / pageSize_.cy : 1.0;
  const Rect cr = client_->GetClientRect();
  int W = cr.Width(), H = cr.Height();
  // The gap around pages is 1/32 of the shorter side. One gap is taken off the area up front for
  // the left and top edge; the others are counted with the pages, one per column and row.
  const int d = std::min(W, H) / 32;
  W -= d;
  H -= d;
  const PrintSettings &s = printer_.Settings();
  // The first layout alone may switch to two pages, when two fit at the size one would have,
  // stacked or side by side. With a client of 1600 × 900 and e = 0.7, d is 28 and the area 1572 ×
  // 872: half the width leaves 758, a page of full height needs 610, so two are shown.
  // SetPagesPerView does not call back into this method, and n is read only afterwards.
  if (firstLayout_) {
    if (pagesPerView_ == 1 && s.minPage < s.maxPage &&
        (static_cast<int>((H / 2 - d) * e) > W || W / 2 - d > static_cast<int>(H * e)))
      if (SetPagesPerView(2))
        SetButtonDown(kCmPreviewOne + 1);
    firstLayout_ = false;
  }
  const int n = pagesPerView_;
  int rows = 1;
  double best = -1;
  // Tries 1, 2, 3... rows and stops as soon as the pages get smaller, keeping the row count
  // before. Four pages in the 1572 × 872 area: one row gives 365 × 521, two rows 285 × 408, so one
  // row wins. On equal area the larger row count is taken.
  for (int r = 1; r <= n; ++r) {
    // n / r rounded up: 10 pages in 3 rows need 9 / 3 + 1 = 4 columns.
    const int c = (n - 1) / r + 1;
    const int byColumns = W / c - d;
    const int byRows = static_cast<int>((H / r - d) * e);
    int w, h;
    if (byColumns > byRows) {
      h = H / r - d;
      w = byRows;
    } else {
      w = byColumns;
      h = static_cast<int>(byColumns / e);
    }
    const double score = static_cast<double>(h) * w * n;
    if (score < best) {
      rows = r - 1;
      break;
    }
    best = score;
    rows = r;
  }
  const int cols = (n - 1) / rows + 1;
  int w = W / cols - d;
  int h = H / rows - d;
  // The side that is too long for the sheet's proportions is shortened, so the page keeps the
  // shape of the paper.
  if (w > static_cast<int>(h * e))
    w = static_cast<int>(h * e);
  else
    h = static_cast<int>(w / e);
  w = std::max(w, 1);
  h = std::max(h, 1);
  for (int i = 0; i < n; ++i) {
    PreviewPage *page = pages_[static_cast<size_t>(i)];
    // A slot stays empty when no printer context could be made.
    if (!page)
      continue;
    // Pages fill row by row. With d = 28 and w = 365 the second page of a row starts at 28 + 393 =
    // 421.
    const int x = d + (i % cols) * (d + w);
    const int y = d + (i / cols) * (d + h);
    page->SetWindowPos(0, x, y, w, h, SWP_NOZORDER);
  }
}

int PreviewFrame::ScrollPages(int delta) {
  PrintSettings &s = printer_.Settings();
  const int n = pagesPerView_;
  // The view may not run past the last page: with 5 pages, two per view and page 3 first, a step
  // of 2 ends at page 4 and the answer is 1. The lower limit is applied last, so a document
  // shorter than the view starts at its first page.
  int target = std::min(s.fromPage + delta, s.maxPage - n + 1);
  target = std::max(target, s.minPage);
  // A delta of 0 goes on even without a move: SetPagesPerView uses it to number new page windows.
  if (target == s.fromPage && delta != 0)
    return 0;
  const int old = s.fromPage;
  s.fromPage = target;
  s.toPage = std::min(s.maxPage, target + n - 1);
  // Windows beyond the last page get number 0: three pages at four per view show 1, 2, 3 and 0.
  for (int i = 0; i < n; ++i)
    if (PreviewPage *page = pages_[static_cast<size_t>(i)])
      page->SetPageNumber(target + i <= s.toPage ? target + i : 0);
  UpdatePageText();
  UpdateButtons();
  return target - old;
}

bool PreviewFrame::SetPagesPerView(int n) {
  n = std::clamp(n, 1, kPreviewMaxPages);
  // False tells CmPagesPerView that no new layout is needed.
  if (n == pagesPerView_)
    return false;
  PrintSettings &s = printer_.Settings();
  if (n < pagesPerView_) {
    // Windows go from the end, so those that remain keep their slots and page numbers.
    for (int i = pagesPerView_ - 1; i >= n; --i) {
      delete pages_[static_cast<size_t>(i)];
      pages_[static_cast<size_t>(i)] = nullptr;
    }
    pagesPerView_ = n;
    // The outer max keeps the range from running backwards when there are no pages and maxPage is
    // 0.
    s.toPage = std::max(s.fromPage, std::min(s.maxPage, s.fromPage + n - 1));
    UpdatePageText();
    UpdateButtons();
  } else {
    for (int i = pagesPerView_; i < n; ++i) {
      // Made without a page number; ScrollPages below hands out the numbers.
      PreviewPage *page = CreatePage(client_, printout_, 0);
      pages_[static_cast<size_t>(i)] = page;
      if (client_->Exists())
        page->Create();
    }
    // ScrollPages reads this count, so it is set first. The scroll can also pull the start back:
    // from page 5 of 5, two per view begin at page 4.
    pagesPerView_ = n;
    ScrollPages(0);
  }
  return true;
}

void PreviewFrame::UpdatePageText() { SetDlgItemText(*this, kPreviewPageText, PageText()); }

std::string PreviewFrame::PageText() const {
  const PrintSettings &s = printer_.Settings();
  char text[64];
  // An empty text has the range 1 to 0 and so falls to the single form, "Seite 1".
  if (s.fromPage < s.toPage)
    std::snprintf(text, sizeof text, "Seite %d - %d", s.fromPage, s.toPage);
  else
    std::snprintf(text, sizeof text, "Seite %d", s.fromPage);
  return text;
}

bool PreviewFrame::IsAllowed(int id) const {
  const PrintSettings &s = printer_.Settings();
  switch (id) {
  case kCmPreviewPrevious:
  case kCmPreviewFirst:
    return s.fromPage > s.minPage;
  case kCmPreviewNext:
  case kCmPreviewLast:
    return s.toPage < s.maxPage;
  case kCmPreviewTen:
    return s.maxPage >= s.minPage + 9;
  default:
    // A count of pages per view is offered only if the document has that many: the button for
    // four, kCmPreviewOne + 3, needs maxPage >= minPage + 3. One page per view, printing and
    // closing fall through to true.
    if (id > kCmPreviewOne && id <= kCmPreviewOne + 8)
      return s.maxPage >= s.minPage + (id - kCmPreviewOne);
    return true;
  }
}

void PreviewFrame::UpdateButtons() {
  for (int id : barIds_)
    if (Window *w = GetChild(id))
      w->Enable(IsAllowed(id));
}

void PreviewFrame::SetButtonDown(int id) {
  // Exactly these counts have a button. After the key for three pages none matches, and all three
  // are raised.
  for (int n : {kCmPreviewOne, kCmPreviewOne + 1, kCmPreviewOne + 3})
    if (auto *b = dynamic_cast<Button *>(GetChild(n)))
      b->SetState(n == id);
}

bool PreviewFrame::IsButtonDown(int id) const {
  auto *b = dynamic_cast<Button *>(GetChild(id));
  return b && b->GetState() != 0;
}

void PreviewFrame::Ce(CommandEnabler &ce) { ce.Enable(IsAllowed(ce.GetId())); }

// Keys reach these handlers whatever the enablers say, as accelerators do.
void PreviewFrame::CmScroll(int id) {
  // Previous and next move by a whole view, so with two pages shown 3 - 4 is followed by 5 - 6 if
  // the document goes that far.
  const int delta = id == kCmPreviewPrevious ? -pagesPerView_
                    : id == kCmPreviewNext   ? pagesPerView_
                    : id == kCmPreviewFirst  ? -kScrollAll
                                             : kScrollAll;
  ScrollPages(delta);
}

void PreviewFrame::CmPagesPerView(int id) {
  // Ten has an id of its own below the others; for the rest kCmPreviewOne + 3 gives 4.
  const int n = id == kCmPreviewTen ? kPreviewMaxPages : id - kCmPreviewOne + 1;
  if (SetPagesPerView(n))
    LayoutPages();
  SetButtonDown(id);
}

void PreviewFrame::CmPrint() {
  // Other kinds of printout carry no preview flag and are printed as they are.
  if (auto *edit = dynamic_cast<EditPrintout *>(&printout_))
    edit->preview = false;
  Application *app = Application::Current();
  printer_.Print(app ? app->GetMainWindow() : nullptr, printout_, true);
  // The preview closes whether the print went through, failed or was cancelled in the dialog.
  EndDialog(IDCANCEL);
}

void PreviewFrame::CmClose() { EndDialog(IDCANCEL); }

bool PreviewFrame::PreProcessMessage(const Message &m) {
  // The preview's keys are tried before the dialog's own handling, which would otherwise use the
  // arrows and Esc for moving the focus and cancelling.
  if (Exists() && PreviewAccelerators().Translate(*this, m))
    return true;
  return Dialog::PreProcessMessage(m);
}

std::optional<LResult> PreviewFrame::Respond(const Message &m) {
  // The table is built once for all previews. The ids' order matters to its ranges: kCmPreviewTen
  // lies directly below kCmPreviewOne, so 15310 to 15319 go to one handler.
  static const ResponseTable<PreviewFrame> table{
      OnMessage(WM_SIZE, &PreviewFrame::EvSize),
      OnCommandRange(kCmPreviewPrevious, kCmPreviewNext, &PreviewFrame::CmScroll),
      OnCommandRange(kCmPreviewFirst, kCmPreviewLast, &PreviewFrame::CmScroll),
      OnCommandRange(kCmPreviewTen, kCmPreviewOne + 8, &PreviewFrame::CmPagesPerView),
      OnCommandEnableRange(kCmPreviewPrevious, kCmPreviewOne + 8, &PreviewFrame::Ce),
      OnCommand(kCmPreviewClose, &PreviewFrame::CmClose),
      OnCommand(kCmPreviewPrint, &PreviewFrame::CmPrint),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return Dialog::Respond(m);
}

// --- the editor's preview ----------------------------------------------------------------------

void ShowEditPreview(Window *editFrame, RichEdit &control, const std::string &title,
                     PageMargins *margins) {
  AppPrinter *printer = GetAppPrinter(editFrame);
  if (!printer) {
    ErrorBox(editFrame, "Kann Drucker nicht ansprechen!");
    return;
  }
  // Declared before the preview, which holds a reference to it, and so destroyed after it.
  EditPrintout printout(*printer, control, title);
  printout.margins = margins;
  printout.preview = true;
  PreviewFrame preview(editFrame, *printer, printout, &control, title, true);
  // Replaces the position over editFrame that the constructor chose.
  if (Window *area = MainClientWindow(); area && area->Exists())
    preview.MoveWindow(area->GetWindowRect(), false);
  // Returns only after the preview is closed, so the printout and the caller's margins need to
  // live just that long.
  preview.RunModal();
}
