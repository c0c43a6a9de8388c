// Printing headless into PDF files: device capabilities, page ranges through the print dialog,
// page set-up, and pages rendered for the preview.

#include "platform/application.h"
#include "platform/print_preview.h"
#include "platform/printer.h"
#include "platform/scripted_prompter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace platform {
namespace {

// Pages 1..pages; each page gets a black block on its left half and its number as text.
class BlockPrintout : public Printout {
public:
  explicit BlockPrintout(int pages) : Printout("Testdruck"), pages_(pages) {}
  // Offers the whole document as the default range: three pages give limits 1 to 3 and a selection
  // from 1 to 3.
  void GetDialogInfo(int &minPage, int &maxPage, int &fromPage, int &toPage) override {
    minPage = fromPage = 1;
    maxPage = toPage = pages_;
  }
  bool HasPage(int page) override { return page >= 1 && page <= pages_; }
  void PrintPage(DeviceContext &dc, int page, const Rect &rect) override {
    // Noted on every call, so the list shows which pages were drawn and in what order, for the
    // preview too.
    printed.push_back(page);
    dc.FillRect({rect.left, rect.top, rect.left + rect.Width() / 2, rect.bottom},
                Brush{BS_SOLID, 0});
    FontDescription f;
    f.face = "Times New Roman";
    // A negative height asks for the character height without internal leading. At 300 dots per
    // inch this gives -100, a third of an inch.
    f.height = -dc.GetDeviceCaps(LOGPIXELSY) / 3;
    dc.SelectFont(f);
    dc.TextOut({rect.right * 3 / 4, rect.bottom / 2}, "Seite " + std::to_string(page));
  }
  std::vector<int> printed;

private:
  int pages_;
};

// Deletes a leftover from an earlier run, so that a later check for the file speaks only of this
// test. Each test uses a name of its own.
std::string TempPdf(const char *name) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove(path);
  return path.string();
}

// Pages of a PDF: its "/Type /Page" objects (not "/Type /Pages").
int PdfPages(const std::string &path) {
  // A file that cannot be opened leaves the string empty, which ends in -1 rather than 0 pages.
  std::ifstream in(path, std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int n = 0;
  // The search text also matches "/Type /Pages", so the twelfth character decides: the comparison
  // adds 1 for a page and 0 for the page tree. Stepping on by one keeps the same hit from being
  // found again.
  for (std::size_t at = 0; (at = pdf.find("/Type /Page", at)) != std::string::npos; ++at)
    n += pdf.compare(at, 12, "/Type /Pages") != 0;
  return pdf.starts_with("%PDF") ? n : -1;
}

TEST(Print, TwoPagesGoIntoAPdf) {
  Printer printer;
  printer.Settings().outputFile = TempPdf("orv_print_two.pdf");
  BlockPrintout printout(2);
  ASSERT_TRUE(printer.Print(nullptr, printout, false)) << printer.GetError();
  EXPECT_EQ(printout.printed, (std::vector<int>{1, 2}));
  EXPECT_EQ(PdfPages(printer.Settings().outputFile), 2);
}

TEST(Print, PrintDialogChoosesThePageRange) {
  Printer printer;
  printer.Settings().outputFile = TempPdf("orv_print_range.pdf");
  BlockPrintout printout(3);
  ScriptedPrompter prompter;
  // Starts from the current settings so that the output file and the rest survive the dialog's
  // answer.
  PrintSettings answer = printer.Settings();
  // Marks the from and to pages as the wanted range.
  answer.flags = PD_PAGENUMS;
  answer.fromPage = 2;
  answer.toPage = 7; // beyond the document: up to its last page
  prompter.AnswerPrintSetup(answer);
  ASSERT_TRUE(printer.Print(nullptr, printout, true));
  ASSERT_EQ(prompter.Records().size(), 1u);
  // What the dialog was shown: its limits 1 and 3 come from the printout's GetDialogInfo.
  const PrintSettings &asked = prompter.Records()[0].print.settings;
  EXPECT_EQ(asked.minPage, 1);
  EXPECT_EQ(asked.maxPage, 3);
  // The answer 2 to 7 meets a document of three pages, which leaves 2 and 3.
  EXPECT_EQ(printout.printed, (std::vector<int>{2, 3}));
  EXPECT_EQ(PdfPages(printer.Settings().outputFile), 2);
}

TEST(Print, CancelledDialogPrintsNothing) {
  Printer printer;
  printer.Settings().outputFile = TempPdf("orv_print_cancel.pdf");
  BlockPrintout printout(1);
  ScriptedPrompter prompter;
  // An empty answer stands for the cancelled dialog.
  prompter.AnswerPrintSetup(std::nullopt);
  EXPECT_FALSE(printer.Print(nullptr, printout, true));
  EXPECT_TRUE(printout.printed.empty());
  EXPECT_FALSE(std::filesystem::exists(printer.Settings().outputFile));
}

TEST(Print, WithoutADeviceNothingIsMade) {
  Printer printer;
  printer.Settings().printerName = "Kein solcher Drucker";
  // An output file is enough to get a device context in the other tests, so it has to go as well
  // as the printer name.
  printer.Settings().outputFile.clear();
  BlockPrintout printout(1);
  EXPECT_FALSE(printer.Available());
  EXPECT_EQ(printer.CreateDC(), nullptr);
  EXPECT_FALSE(printer.Print(nullptr, printout, false));
  EXPECT_EQ(printer.GetError(), "Kann Drucker nicht ansprechen!");
}

TEST(Print, DeviceCapsDescribeSheetAndPrintableArea) {
  Printer printer;
  printer.Settings().outputFile = TempPdf("orv_print_caps.pdf");
  auto dc = printer.CreateDC(); // A4, 5 mm margins, 300 dots per inch
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), 300);
  // A4 is 210 by 297 mm: 210 / 25.4 * 300 gives 2480 dots and 297 gives 3508. The 5 mm margin
  // becomes 59 dots, taken off on both sides for HORZRES, and VERTSIZE is 297 - 10 = 287 mm.
  EXPECT_EQ(dc->GetDeviceCaps(PHYSICALWIDTH), 2480);
  EXPECT_EQ(dc->GetDeviceCaps(PHYSICALHEIGHT), 3508);
  EXPECT_EQ(dc->GetDeviceCaps(PHYSICALOFFSETX), 59);
  EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 2480 - 2 * 59);
  EXPECT_EQ(dc->GetDeviceCaps(VERTSIZE), 287);
  EXPECT_FALSE(std::filesystem::exists(printer.Settings().outputFile)); // measuring only
  printer.Settings().orientation = DMORIENT_LANDSCAPE;
  // The changed orientation shows in a newly created context, where width and height have swapped.
  EXPECT_EQ(printer.CreateDC()->GetDeviceCaps(PHYSICALWIDTH), 3508);
}

TEST(Print, SetupAndPageSetupGoThroughThePrompter) {
  Printer printer;
  printer.Settings().outputFile = TempPdf("orv_print_setup.pdf");
  ScriptedPrompter prompter;
  PrintSettings chosen = printer.Settings();
  chosen.orientation = DMORIENT_LANDSCAPE;
  prompter.AnswerPrintSetup(chosen);
  ASSERT_TRUE(printer.Setup(nullptr));
  EXPECT_TRUE(prompter.Records()[0].print.flags & PD_PRINTSETUP);
  EXPECT_EQ(printer.Settings().orientation, DMORIENT_LANDSCAPE);

  PageSetupSpec answer;
  answer.margins = {2500, 2000, 2500, 2000};
  answer.flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
  answer.orientation = DMORIENT_LANDSCAPE;
  // Answers are used up in order: the first PageSetup call gets the margins, the second is
  // cancelled.
  prompter.AnswerPageSetup(answer).AnswerPageSetup(std::nullopt);
  PageSetupSpec spec;
  spec.flags = 0; // no margins of our own: the dialog shows its own
  ASSERT_TRUE(printer.PageSetup(nullptr, spec));
  EXPECT_EQ(spec.margins, answer.margins);
  // The mask keeps the two unit bits, so this checks that hundredths of a millimetre is the only
  // unit set, whatever other flags are there.
  EXPECT_EQ(spec.flags & 12u, PSD_INHUNDREDTHSOFMILLIMETERS);
  // Record 0 is the Setup call, so the page set-up is record 1; it was asked in the orientation
  // chosen there.
  EXPECT_EQ(prompter.Records()[1].pageSetup.orientation, DMORIENT_LANDSCAPE);
  PageSetupSpec kept = spec;
  EXPECT_FALSE(printer.PageSetup(nullptr, spec)); // cancelled: margins stay
  EXPECT_EQ(spec, kept);
}

TEST(Print, PreviewPagesRenderAsPrinted) {
  Printer printer;
  printer.Settings().outputFile = TempPdf("orv_print_preview.pdf");
  BlockPrintout printout(2);
  auto page = RenderPreviewPage(printer, printout, 2, {100, 141});
  ASSERT_NE(page, nullptr);
  // On a sheet 100 wide, x = 20 lies in the black left half and x = 60 in the white right half, at
  // a height well above the page number.
  EXPECT_EQ(page->GetPixel({20, 70}), 0u);
  EXPECT_EQ(page->GetPixel({60, 20}), MakeColour(255, 255, 255));
  // Checked before the PreviewPage below shares this printout, since drawing there adds to the
  // same list.
  EXPECT_EQ(printout.printed, (std::vector<int>{2}));

  Window frame;
  frame.MoveWindow({0, 0, 300, 200});
  ASSERT_TRUE(frame.Create());
  auto *view = new PreviewPage(&frame, 1, printer, printout, 1);
  view->MoveWindow({0, 0, 150, 200});
  ASSERT_TRUE(view->Create());
  frame.Show(SW_SHOW);
  view->Show(SW_SHOW);
  const Rect r = view->PageRect();
  // The page keeps the shape of the printable area: 2480 - 118 = 2362 by 3508 - 118 = 3390 dots.
  // The tolerance allows for rounding to whole pixels.
  EXPECT_NEAR(static_cast<double>(r.Width()) / r.Height(), 2362.0 / 3390.0, 0.02);
  MemoryDC shot({150, 200});
  ASSERT_TRUE(RenderWindow(*view, shot));
  EXPECT_EQ(shot.GetPixel({r.left + r.Width() / 4, r.top + r.Height() / 2}), 0u);
  // Near the top edge, away from the page number at mid-height, so that the text cannot darken the
  // pixel.
  EXPECT_EQ(shot.GetPixel({r.left + r.Width() * 3 / 4, r.top + 5}), MakeColour(255, 255, 255));
  // This point lies outside the page, where the view shows its background.
  EXPECT_EQ(shot.GetPixel({1, 1}), GetSysColor(COLOR_APPWORKSPACE));
  frame.Destroy();
}

} // namespace
} // namespace platform
