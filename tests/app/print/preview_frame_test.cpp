// The modal print preview: pages per view, scrolling with its page text, the first layout's
// two-page rule, the page grid, keys, printing from it, and its failures.

#include "app/print/preview_frame.h"

#include "app/print/app_printer.h"
#include "app/print/edit_printout.h"
#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/controls/rich_edit.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace platform;

// Checks the print preview by opening it on a rich edit with generated text and reading back what
// it shows. FillPages sets the length of the document, then Open or a directly built PreviewFrame
// lays it out on the fixture's printer and printout. The tests send commands or keys and compare
// page numbers, page text and button states. Text and printer settings have to be in place before
// the frame is created, since the first layout depends on them. The printout is shared by frame
// and test, so its page count and preview flag can be read from outside.
class PreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    parent.MoveWindow({0, 0, 500, 400});
    ASSERT_TRUE(parent.Create());
    ASSERT_TRUE(edit.Create());
    // Output goes to a file, so these tests need no real device; the test without printer data
    // clears this name again.
    printer.Settings().outputFile =
        (std::filesystem::temp_directory_path() / "orv_preview.pdf").string();
  }
  // Destroys the window while the edit control, printer and printout are still alive; the members
  // go only afterwards.
  void TearDown() override { parent.Destroy(); }

  // A text of about pages pages (64 lines a page with the default margins).
  void FillPages(int pages) {
    std::string text;
    // Stopping ten lines short leaves room on the last page: 3 pages give 182 lines, 128 on the
    // first two and 54 on the third.
    for (int i = 0; i < pages * 64 - 10; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "Zeile %03d\n", i);
      text += line;
    }
    // Streaming in replaces the old text, so a test can call FillPages again for another length.
    edit.StreamIn(text, SF_TEXT);
  }
  // A preview of the editor in a window of the given outer size.
  std::unique_ptr<PreviewFrame> Open(int width, int height) {
    printout.margins = &margins;
    printout.preview = true;
    auto frame =
        std::make_unique<PreviewFrame>(&parent, printer, printout, &edit, "Vorschau", true);
    // The size is set before Create because the first layout chooses one or two pages a view from
    // it.
    frame->MoveWindow({0, 0, width, height});
    EXPECT_TRUE(frame->Create());
    uitest::Pump();
    return frame;
  }
  // One entry per page slot of the view, in order; a slot beyond the end of the document gives 0.
  std::vector<int> Shown(PreviewFrame &f) {
    std::vector<int> pages;
    for (int i = 0; i < f.PagesPerView(); ++i)
      pages.push_back(f.Page(i)->GetPageNumber());
    return pages;
  }

  // The declaration order matters: edit is built with parent, and printout with printer and edit.
  test::TestWindow parent;
  RichEdit edit{&parent, 7, "", {0, 0, 400, 300}, WS_CHILD | WS_VISIBLE};
  AppPrinter printer;
  PageMargins margins;
  EditPrintout printout{printer, edit, "Vorschau"};
};

// The page, print and close buttons show their pictures (no text) and name themselves in a tip;
// both text fields take the stock variable-pitch font.
TEST_F(PreviewTest, BarButtonsShowPicturesAndTheFieldsTheStockFont) {
  FillPages(2);
  auto f = Open(900, 600);
  for (const int id : {kCmPreviewFirst, kCmPreviewPrevious, kCmPreviewNext, kCmPreviewLast,
                       kCmPreviewPrint, kCmPreviewClose}) {
    SCOPED_TRACE(id);
    auto *b = dynamic_cast<Button *>(f->GetChild(id));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->ShowsPicture());
    EXPECT_EQ(b->GetCaption(), "");
  }
  auto *one = dynamic_cast<Button *>(f->GetChild(kCmPreviewOne));
  ASSERT_NE(one, nullptr);
  EXPECT_FALSE(one->ShowsPicture());
  const Font *stock = GetStockFont(ANSI_VAR_FONT);
  ASSERT_NE(stock, nullptr);
  for (const int id : {kPreviewRangeText, kPreviewPageText}) {
    SCOPED_TRACE(id);
    Window *field = f->GetChild(id);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(static_cast<Handle>(field->SendMessage(WM_GETFONT)), stock->GetHandle());
  }
  f->Destroy(IDCANCEL);
}

TEST_F(PreviewTest, ThreePagesTwoAViewScrollWithTheirPageText) {
  FillPages(3);
  auto f = Open(1200, 600);
  ASSERT_EQ(printout.PageCount(), 3);
  // A window clearly wider than a page shows two at first, with button 2 pressed.
  EXPECT_EQ(f->PagesPerView(), 2);
  // The page-count buttons have consecutive ids, so kCmPreviewOne + n - 1 is the button for n
  // pages.
  EXPECT_TRUE(f->IsButtonDown(kCmPreviewOne + 1));
  EXPECT_FALSE(f->IsButtonDown(kCmPreviewOne));
  EXPECT_EQ(Shown(*f), (std::vector<int>{1, 2}));
  EXPECT_EQ(f->PageText(), "Seite 1 - 2");

  // The last view stays full: with three pages, two a view, it starts at page 2 and not at page 3.
  f->SendMessage(WM_COMMAND, kCmPreviewLast, 0);
  EXPECT_EQ(Shown(*f), (std::vector<int>{2, 3}));
  EXPECT_EQ(f->PageText(), "Seite 2 - 3");
  EXPECT_EQ(GetDlgItemText(*f, kPreviewPageText), "Seite 2 - 3");
  // The result is the distance scrolled, 0 here because page 3 is already in view.
  EXPECT_EQ(f->ScrollPages(f->PagesPerView()), 0); // PageDown on the last page
  f->SendMessage(WM_COMMAND, kCmPreviewNext, 0);
  EXPECT_EQ(f->PageText(), "Seite 2 - 3");
  EXPECT_FALSE(f->GetControl(kCmPreviewNext)->IsEnabled());
  EXPECT_FALSE(f->GetControl(kCmPreviewLast)->IsEnabled());

  f->SendMessage(WM_COMMAND, kCmPreviewFirst, 0);
  EXPECT_EQ(Shown(*f), (std::vector<int>{1, 2}));
  EXPECT_EQ(f->PageText(), "Seite 1 - 2");
  EXPECT_FALSE(f->GetControl(kCmPreviewPrevious)->IsEnabled());
  EXPECT_TRUE(f->GetControl(kCmPreviewNext)->IsEnabled());

  // One page a view: PageDown steps one page; the text names one page.
  f->SendMessage(WM_COMMAND, kCmPreviewOne, 0);
  EXPECT_EQ(Shown(*f), (std::vector<int>{1}));
  EXPECT_EQ(f->PageText(), "Seite 1");
  // The step follows the pages per view, now one, so page 2 comes next.
  f->SendMessage(WM_COMMAND, kCmPreviewNext, 0);
  EXPECT_EQ(f->PageText(), "Seite 2");
  EXPECT_TRUE(f->IsButtonDown(kCmPreviewOne));
}

TEST_F(PreviewTest, KeysChooseThreeAndTenPagesAndCloseThePreview) {
  FillPages(3);
  auto f = Open(1200, 600);
  f->SetFocus();
  auto key = [&](int vk) {
    SendKeyInput(vk, true, f.get());
    SendKeyInput(vk, false, f.get());
    uitest::Pump();
  };
  key('3'); // no button stands for three pages
  EXPECT_EQ(f->PagesPerView(), 3);
  EXPECT_EQ(Shown(*f), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(f->PageText(), "Seite 1 - 3");
  // Key 0 stands for ten pages; three exist, so the other seven slots report page 0.
  key('0');
  EXPECT_EQ(f->PagesPerView(), 10);
  EXPECT_EQ(Shown(*f), (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
  key('1');
  EXPECT_EQ(f->PagesPerView(), 1);
  key(VK_NEXT);
  EXPECT_EQ(f->PageText(), "Seite 2");
  key(VK_END);
  EXPECT_EQ(f->PageText(), "Seite 3");
  key(VK_HOME);
  EXPECT_EQ(f->PageText(), "Seite 1");
  key(VK_ESCAPE);
  // Escape destroys only the window; the unique_ptr still holds the object, so it can be asked.
  EXPECT_FALSE(f->Exists());
}

TEST_F(PreviewTest, OnePageOrANarrowWindowStaysAtOnePage) {
  // Wide enough for two pages, but the document has only one. The inner block ends this preview
  // before the text is replaced.
  FillPages(1);
  {
    auto f = Open(1200, 600);
    EXPECT_EQ(printout.PageCount(), 1);
    EXPECT_EQ(f->PagesPerView(), 1);
    EXPECT_TRUE(f->IsButtonDown(kCmPreviewOne));
    EXPECT_EQ(f->PageText(), "Seite 1");
    EXPECT_FALSE(f->GetControl(kCmPreviewOne + 1)->IsEnabled());
  }
  FillPages(2);
  // The opposite case: two pages exist, but the window is too narrow to start with both.
  auto f = Open(400, 800);
  EXPECT_EQ(printout.PageCount(), 2);
  EXPECT_EQ(f->PagesPerView(), 1);
}

TEST_F(PreviewTest, PagesKeepThePaperProportionsSideBySide) {
  FillPages(3);
  auto f = Open(1200, 600);
  f->SendMessage(WM_COMMAND, kCmPreviewOne + 3, 0); // four: two rows of two or one of four
  ASSERT_EQ(f->PagesPerView(), 4);
  const Rect client = f->ClientArea()->GetClientRect();
  // A4 is 210 x 297 mm; 5 mm off each side leaves 200 x 287, a ratio of about 0.697. The tolerance
  // below absorbs rounding to whole pixels.
  const double e = 200.0 / 287.0; // the printable area of A4
  Rect previous{};
  for (int i = 0; i < 4; ++i) {
    const Rect r = f->Page(i)->GetWindowRect();
    // Window rectangles are in screen coordinates, so the corner is converted before it is
    // compared with the client area.
    const Point tl = f->ClientArea()->ScreenToClient({r.left, r.top});
    EXPECT_NEAR(static_cast<double>(r.Width()) / r.Height(), e, 0.02) << "page " << i;
    EXPECT_GE(tl.x, 0);
    EXPECT_LE(tl.x + r.Width(), client.Width());
    EXPECT_LE(tl.y + r.Height(), client.Height());
    if (i > 0) {
      // Right of or below its predecessor is enough for either grid: in two rows of two, the third
      // page starts at the left again but lower.
      EXPECT_TRUE(tl.x >= previous.right || tl.y >= previous.bottom) << "page " << i;
    }
    previous = {tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
  }
}

TEST_F(PreviewTest, ATinyWindowOrAPageWithoutSizeStillLaysOutPages) {
  FillPages(2);
  // A sheet whose printable area is empty, and a window smaller than the gaps.
  printer.Settings().paperSize = {100, 100};
  // 50 + 50 uses up the whole 100 in both directions, so the printable area is 0 by 0 and gives no
  // usable proportion.
  printer.Settings().deviceMargins = {50, 50, 50, 50};
  auto f = Open(60, 60);
  f->SetPagesPerView(10);
  f->LayoutPages();
  for (int i = 0; i < f->PagesPerView(); ++i) {
    const Rect r = f->Page(i)->GetWindowRect();
    EXPECT_GE(r.Width(), 1);
    EXPECT_GE(r.Height(), 1);
  }
}

TEST_F(PreviewTest, RunsModallyUntilClosed) {
  FillPages(2);
  printout.margins = &margins;
  PreviewFrame f(&parent, printer, printout, &edit, "Vorschau", true);
  // Posted before the modal loop starts, because RunModal returns only once the preview has
  // closed; without the waiting command the test would hang.
  f.PostMessage(WM_COMMAND, kCmPreviewClose, 0);
  f.RunModal();
  EXPECT_FALSE(f.Exists());
}

TEST_F(PreviewTest, PrintingFromThePreviewPrintsTheDocumentAndCloses) {
  FillPages(2);
  uitest::Prompts prompts;
  // Answers the print dialog with the printer's own settings, so the output file stays the one set
  // in SetUp.
  prompts.AnswerPrintSetup(printer.Settings());
  auto f = Open(1200, 600);
  ASSERT_TRUE(printout.preview);
  f->SendMessage(WM_COMMAND, kCmPreviewPrint, 0);
  // Printing uses the same printout object, whose preview flag has to be off by then.
  EXPECT_FALSE(printout.preview);
  EXPECT_FALSE(f->Exists());
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].kind, PromptKind::PrintSetup);
  // The dialog is offered the document's page count as its upper limit.
  EXPECT_EQ(prompts.Records()[0].print.settings.maxPage, 2);
  EXPECT_GT(std::filesystem::file_size(printer.Settings().outputFile), 0u);
}

TEST_F(PreviewTest, WithoutPrinterDataThePreviewSaysSoAndCloses) {
  FillPages(1);
  printer.Settings().outputFile.clear();
  // With no output file, the printer has to be found by its name, and none has this one.
  printer.Settings().printerName = "Orvalis-Testdrucker-den-es-nicht-gibt";
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Cannot retrieve Printer Data!");
  PreviewFrame f(&parent, printer, printout, &edit, "Vorschau", true);
  f.RunModal();
  EXPECT_FALSE(f.Exists());
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Preview:");
  EXPECT_EQ(prompts.Records()[0].owner, 0u);
}

TEST_F(PreviewTest, TheEditorsPreviewWithoutAPrinterIsAnError) {
  FillPages(1);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Kann Drucker nicht ansprechen!");
  // The fixture's printer is not passed in, so the call has to look for one itself; the prepared
  // answer closes the message box.
  ShowEditPreview(&parent, edit, "", &margins);
  EXPECT_EQ(prompts.Records().size(), 1u);
}

} // namespace
