// The program's printer and the printout of a rich-edit text: device measures, offsets, page
// set-up margins, pagination, and a text printed into a PDF checked with the poppler tools.

#include "app/print/app_printer.h"
#include "app/print/edit_printout.h"

#include "app/client/client_fixture.h"
#include "app/frame/dec_mdi_frame.h"
#include "platform/controls/rich_edit.h"
#include "platform/dc.h"
#include "platform/print_preview.h"
#include "support/run_capturing.h"
#include "support/test_window.h"
#include "ui/print/printer_measure.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace platform;

std::string TempPath(const char *name) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove(path);
  return path.string();
}

// A printer that prints into a PDF file (A4, 5 mm the device cannot print on).
void ToPdf(AppPrinter &printer, const std::string &file) {
  printer.Settings().outputFile = file;
  printer.UpdateOffsets(nullptr);
}

bool HavePoppler() {
  return std::filesystem::exists("/usr/bin/pdfinfo") &&
         std::filesystem::exists("/usr/bin/pdftotext") &&
         std::filesystem::exists("/usr/bin/pdftoppm");
}

TEST(PrinterMeasure, GivesSizesOffsetsAndFractionsOfPrintersOnly) {
  AppPrinter printer;
  ToPdf(printer, TempPath("orv_measure.pdf"));
  auto dc = printer.CreatePrintDC();
  ASSERT_TRUE(dc);
  // A4 with 5 mm all round that the device leaves blank.
  const struct {
    int code;
    double want;
  } cases[] = {
      {0, 200}, {1, 200 + 2 * 200 * 50.0 / 2100}, {2, 200 * 50.0 / 2100},  {3, 50.0 / 2100},
      {8, 287}, {9, 287 + 2 * 287 * 50.0 / 2970}, {10, 287 * 50.0 / 2970}, {11, 50.0 / 2970}};
  for (const auto &c : cases)
    EXPECT_NEAR(PrinterMeasure(*dc, c.code), c.want, 0.6) << "code " << c.code;
  EXPECT_NEAR(printer.OffsetRatioX(), 50.0 / 2100, 1e-3);
  EXPECT_NEAR(printer.OffsetRatioY(), 50.0 / 2970, 1e-3);

  // A screen bitmap has no offsets: codes 2/3 and 10/11 give 0, 1 and 9 the printable size.
  MemoryDC screen({200, 100});
  EXPECT_EQ(PrinterMeasure(screen, 3), 0);
  EXPECT_EQ(PrinterMeasure(screen, 10), 0);
  EXPECT_EQ(PrinterMeasure(screen, 1), PrinterMeasure(screen, 0));
  EXPECT_EQ(PrinterMeasure(screen, 9), PrinterMeasure(screen, 8));
}

TEST(AppPrinter, WithoutADeviceTheOffsetsAreZero) {
  AppPrinter printer;
  ToPdf(printer, TempPath("orv_offsets.pdf"));
  ASSERT_GT(printer.OffsetRatioX(), 0);
  printer.Settings().outputFile.clear();
  printer.Settings().printerName = "Orvalis-Testdrucker-den-es-nicht-gibt";
  printer.UpdateOffsets(nullptr);
  EXPECT_EQ(printer.CreatePrintDC(), nullptr);
  EXPECT_EQ(printer.OffsetRatioX(), 0);
  EXPECT_EQ(printer.OffsetRatioY(), 0);
}

TEST(AppPrinter, APrintThatCannotReachThePrinterSaysSo) {
  AppPrinter printer;
  printer.Settings().outputFile.clear();
  printer.Settings().printerName = "Orvalis-Testdrucker-den-es-nicht-gibt";
  struct OnePage : Printout {
    void PrintPage(DeviceContext &, int, const Rect &) override { ++pages; }
    int pages = 0;
  } printout;
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Kann Drucker nicht ansprechen!");
  EXPECT_FALSE(printer.Print(nullptr, printout, false));
  EXPECT_EQ(printout.pages, 0);
  EXPECT_EQ(prompts.Records().size(), 1u);
}

TEST(AppPrinter, MarginsBecomeTwipsByTheirUnits) {
  const struct {
    int value, units, twips;
  } cases[] = {{2500, 8, 1417}, {2540, 8, 1440}, {1000, 4, 1440}, {500, 4, 720}, {0, 8, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(MarginTwips(c.value, c.units), c.twips) << c.value << " in units " << c.units;
}

TEST(AppPrinter, PageSetupTakesTheDialogsMarginsOnlyAfterOk) {
  AppPrinter printer;
  uitest::Prompts prompts;
  // Units -1: the dialog shows its own margins; its answer comes back in hundredths of a mm.
  PageMargins margins{0, 0, 0, 0, -1};
  PageSetupSpec answer;
  answer.margins = {1000, 1500, 2000, 2500};
  answer.flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
  prompts.AnswerPageSetup(answer);
  ASSERT_TRUE(printer.PageSetup(nullptr, margins));
  EXPECT_EQ(prompts.Records().back().pageSetup.flags & PSD_MARGINS, 0u);
  EXPECT_EQ(margins, (PageMargins{1000, 1500, 2000, 2500, 8}));

  // Inches go to the dialog as such; a cancelled dialog leaves the margins alone.
  PageMargins inches{1000, 750, 750, 750, 4};
  prompts.AnswerPageSetup(std::nullopt);
  EXPECT_FALSE(printer.PageSetup(nullptr, inches));
  const PageSetupSpec &asked = prompts.Records().back().pageSetup;
  EXPECT_EQ(asked.flags, PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES);
  EXPECT_EQ(asked.margins, (Rect{1000, 750, 750, 750}));
  EXPECT_EQ(inches, (PageMargins{1000, 750, 750, 750, 4}));
}

TEST(AppPrinter, OrientationFollowsTheAspect) {
  AppPrinter printer;
  EXPECT_TRUE(printer.OrientationMatches(0.7));
  EXPECT_FALSE(printer.OrientationMatches(1.5));
  EXPECT_TRUE(printer.SetOrientation(1.5));
  EXPECT_EQ(printer.Settings().orientation, DMORIENT_LANDSCAPE);
  EXPECT_TRUE(printer.OrientationMatches(1.5));
  EXPECT_TRUE(printer.SetOrientation(1.0));
  EXPECT_EQ(printer.Settings().orientation, DMORIENT_PORTRAIT);
}

// --- the frame hands out the printer ----------------------------------------------------------

class FramePrinterTest : public ClientTest {};

TEST_F(FramePrinterTest, TheMainFrameHandsOutOnePrinterAndRunsItsSetUp) {
  Start();
  AppPrinter *printer = GetAppPrinter(Client());
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer, Frame()->GetPrinter());
  EXPECT_EQ(GetAppPrinter(Frame()), printer);

  uitest::Prompts prompts;
  PrintSettings chosen = printer->Settings();
  chosen.orientation = DMORIENT_LANDSCAPE;
  prompts.AnswerPrintSetup(chosen);
  Frame()->SendMessage(WM_COMMAND, 11714, 0);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_TRUE(prompts.Records()[0].print.flags & PD_PRINTSETUP);
  EXPECT_EQ(printer->Settings().orientation, DMORIENT_LANDSCAPE);
}

TEST_F(FramePrinterTest, AMovedPrintableAreaIsToldToTheWindows) {
  Start();
  ProbeChild *plot = Open(15302, "Plot");
  AppPrinter *printer = GetAppPrinter(Client());
  ASSERT_NE(printer, nullptr);
  printer->Settings().outputFile = TempPath("orv_offsets_notice.pdf");
  printer->Settings().deviceMargins = {80, 80, 80, 80}; // differs from any earlier measure
  plot->ClientView().received.clear();
  printer->UpdateOffsets(plot);
  Pump();
  EXPECT_EQ(plot->ViewGot(kMsgForwardToChildren).size(), 1u);

  // Measured again without a change: no notice.
  plot->ClientView().received.clear();
  printer->UpdateOffsets(plot);
  Pump();
  EXPECT_TRUE(plot->ViewGot(kMsgForwardToChildren).empty());
  // No window given: measured, not told.
  printer->Settings().deviceMargins = {100, 100, 100, 100};
  printer->UpdateOffsets(nullptr);
  Pump();
  EXPECT_TRUE(plot->ViewGot(kMsgForwardToChildren).empty());
  EXPECT_NEAR(printer->OffsetRatioX(), 100.0 / 2100, 1e-3);
}

// --- pagination and printing --------------------------------------------------------------------

class EditPrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    parent.MoveWindow({0, 0, 500, 400});
    ASSERT_TRUE(parent.Create());
    ASSERT_TRUE(edit.Create());
  }
  void TearDown() override { parent.Destroy(); }

  // Lines "Zeile 000" ... of 10 positions each (the line break counts one); the first starts
  // with a full block so that the ink begins where the line does.
  void FillLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "%sZeile %03d\n", i == 0 ? "\u2588" : "", i);
      text += line;
    }
    text.pop_back();
    edit.StreamIn(text, SF_TEXT);
  }

  test::TestWindow parent;
  RichEdit edit{&parent, 7, "", {0, 0, 400, 300}, WS_CHILD | WS_VISIBLE};
};

TEST_F(EditPrintTest, AnEmptyTextHasNoPages) {
  AppPrinter printer;
  ToPdf(printer, TempPath("orv_empty.pdf"));
  EditPrintout printout(printer, edit, "");
  auto dc = printer.CreatePrintDC();
  ASSERT_TRUE(dc);
  printout.SetPrintParams(*dc, dc->GetPageSize());
  EXPECT_EQ(printout.PageCount(), 0);
  EXPECT_FALSE(printout.HasPage(1));
}

TEST_F(EditPrintTest, MarginsNarrowTheRenderRectangleInTwips) {
  AppPrinter printer;
  ToPdf(printer, TempPath("orv_margins.pdf"));
  FillLines(3);
  auto dc = printer.CreatePrintDC();
  ASSERT_TRUE(dc);
  EditPrintout printout(printer, edit, "");
  printout.SetPrintParams(*dc, dc->GetPageSize());
  // The whole sheet in twips (A4: 210 x 297 mm) without margins.
  const Rect page = printout.PageTwips();
  EXPECT_NEAR(page.right, 210 / 25.4 * 1440, 3);
  EXPECT_NEAR(page.bottom, 297 / 25.4 * 1440, 3);
  EXPECT_EQ(printout.RenderTwips(), page);

  PageMargins margins; // 25 mm left, 20 mm elsewhere
  printout.margins = &margins;
  printout.SetPrintParams(*dc, dc->GetPageSize());
  EXPECT_EQ(printout.RenderTwips(), (Rect{1417, 1134, page.right - 1134, page.bottom - 1134}));
  margins = {1000, 500, 1000, 500, 4}; // inches
  printout.SetPrintParams(*dc, dc->GetPageSize());
  EXPECT_EQ(printout.RenderTwips(), (Rect{1440, 720, page.right - 1440, page.bottom - 720}));
  EXPECT_EQ(printout.PageCount(), 1);
  EXPECT_EQ(printout.PageBreaks(), (std::vector<int>{edit.GetTextLength()}));
}

TEST_F(EditPrintTest, AThreePageTextPrintsIntoAPdfAsPaginated) {
  if (!HavePoppler())
    GTEST_SKIP() << "poppler-utils missing";
  AppPrinter printer;
  const std::string pdf = TempPath("orv_three_pages.pdf");
  ToPdf(printer, pdf);
  FillLines(130);
  PageMargins margins;
  EditPrintout printout(printer, edit, "Drei Seiten");
  printout.margins = &margins;
  ASSERT_TRUE(printer.Print(nullptr, printout, false)) << printer.GetError();
  ASSERT_EQ(printout.PageCount(), 3);
  const std::vector<int> &breaks = printout.PageBreaks();
  ASSERT_EQ(breaks.size(), 3u);
  EXPECT_EQ(breaks.back(), edit.GetTextLength());

  // pdfinfo: as many pages as the pagination counted.
  const std::string info = testrun::RunCapturing({"pdfinfo", pdf});
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + at + 6), 3) << info;

  // pdftotext: each page holds exactly the lines up to its break (a break is the start of
  // the next line: 10 positions a line, the first one block longer).
  const std::string text = testrun::RunCapturing({"pdftotext", "-layout", pdf, "-"});
  std::vector<std::string> pages;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\f', at), text.size());
    pages.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_GE(pages.size(), 3u);
  int first = 0;
  for (size_t p = 0; p < 3; ++p) {
    const int next = p + 1 < 3 ? (breaks[p] - 1) / 10 : 130; // the next page's first line
    const int last = std::min(next, 130) - 1;
    char want[32];
    std::snprintf(want, sizeof want, "Zeile %03d", first);
    EXPECT_NE(pages[p].find(want), std::string::npos) << "page " << p + 1 << " lacks " << want;
    std::snprintf(want, sizeof want, "Zeile %03d", last);
    EXPECT_NE(pages[p].find(want), std::string::npos) << "page " << p + 1 << " lacks " << want;
    if (first > 0) {
      std::snprintf(want, sizeof want, "Zeile %03d", first - 1);
      EXPECT_EQ(pages[p].find(want), std::string::npos) << "page " << p + 1 << " repeats " << want;
    }
    if (next < 130) {
      std::snprintf(want, sizeof want, "Zeile %03d", next);
      EXPECT_EQ(pages[p].find(want), std::string::npos) << "page " << p + 1 << " has " << want;
    }
    first = next;
  }

  // pdftoppm at 254 dpi (0.1 mm a pixel): the ink of page 1 begins 25 mm plus the printable
  // offset (5 mm) from the paper's left edge.
  const std::string prefix = TempPath("orv_three_pages_p1");
  testrun::RunCapturing(
      {"pdftoppm", "-r", "254", "-f", "1", "-l", "1", "-gray", "-singlefile", pdf, prefix});
  std::ifstream in(prefix + ".pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  ASSERT_EQ(magic, "P5");
  std::vector<unsigned char> px(static_cast<size_t>(w) * h);
  in.read(reinterpret_cast<char *>(px.data()), static_cast<std::streamsize>(px.size()));
  int left = w;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < left; ++x)
      if (px[static_cast<size_t>(y) * w + x] < 128)
        left = x;
  const double offset = printer.OffsetRatioX() * 210;
  EXPECT_NEAR(left / 10.0, 25 + offset, 0.5) << "ink begins at " << left / 10.0 << " mm";
  std::filesystem::remove(prefix + ".pgm");
}

} // namespace
