// The plot's one drawing routine on screen, printer and metafile, the paper-format check and the
// SVG export.

#include "plot/window/plot_window.h"

#include "diagram/diagram.h"
#include "platform/bitmap_decode.h"
#include "platform/clipboard.h"
#include "platform/metafile.h"
#include "plot/window/support/pdf_pixels.h"
#include "plot/window/support/window_fixture.h"
#include "support/ordinary_user.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace platform;

// Records like a metafile but says it is a screen, so the screen's rules apply.
class ScreenRecorder : public MetafileDC {
public:
  explicit ScreenRecorder(Size s) : MetafileDC(s) {}
  int GetDeviceCaps(int index) override {
    return index == TECHNOLOGY ? DT_RASDISPLAY : MetafileDC::GetDeviceCaps(index);
  }
};

std::vector<std::string> Texts(const Metafile &m) {
  std::vector<std::string> out;
  for (const MetaRecord &r : m.Records())
    if (r.op == MetaOp::TextOut || r.op == MetaOp::DrawText)
      out.push_back(r.text);
  return out;
}

int IndexOf(const std::vector<std::string> &texts, const std::string &part) {
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i].find(part) != std::string::npos)
      return static_cast<int>(i);
  return -1;
}

bool DottedPen(const Metafile &m) {
  for (const MetaRecord &r : m.Records())
    if (r.op == MetaOp::SelectPen && !r.v.empty() && r.v[0] == PS_DOT)
      return true;
  return false;
}

constexpr Rect kPage{0, 0, 594, 420};

TEST(PlotDrawAll, EmptyPlotWithoutPaperDrawsNothingAndDiagramsLieFirstOnTop) {
  PlotWindow w(nullptr, "Plot");
  ScreenRecorder empty({594, 420});
  w.DrawAll(empty, true, kPage, kPage, nullptr);
  EXPECT_TRUE(empty.Close().Empty());

  // A paint while one runs (a nested paint) returns at once.
  w.AddDiagram(wintest::LineDiagram("Innen"), 1, nullptr, -1);
  ScreenRecorder outer({594, 420}), nested({594, 420});
  w.SetOutputDC(&outer);
  w.DrawAll(nested, true, kPage, kPage, nullptr);
  w.SetOutputDC(nullptr);
  EXPECT_TRUE(nested.Close().Empty());
  w.Clear();

  // On a metafile every diagram is drawn in full, the last first.
  w.AddDiagram(wintest::LineDiagram("Erstes"), 1, nullptr, -1);
  w.AddDiagram(wintest::LineDiagram("Zweites"), 1, nullptr, -1);
  w.SetOutlineMode(-1);
  MetafileDC meta({594, 420});
  w.DrawAll(meta, false, kPage, kPage, nullptr);
  const auto texts = Texts(meta.Close());
  ASSERT_GE(IndexOf(texts, "Erstes"), 0);
  EXPECT_LT(IndexOf(texts, "Zweites"), IndexOf(texts, "Erstes"));
  EXPECT_EQ(IndexOf(texts, "(unbenannt)"), -1); // no file name in a metafile

  // On the screen outline mode 1 draws the others as labelled outlines.
  w.SetOutlineMode(1);
  ScreenRecorder screen({594, 420});
  w.DrawAll(screen, true, kPage, kPage, nullptr);
  const Metafile shown = screen.Close();
  const auto onScreen = Texts(shown);
  EXPECT_GE(IndexOf(onScreen, "Erstes"), 0);
  EXPECT_EQ(IndexOf(onScreen, "Zweites"), -1);
  EXPECT_GE(IndexOf(onScreen, " Diagramm 2"), 0);
  EXPECT_GE(IndexOf(onScreen, "(unbenannt)"), 0);
  EXPECT_TRUE(DottedPen(shown));

  // Position 0 and no printable area: nothing after the diagrams.
  w.SetFileNamePosition(0);
  w.SetShowPrintable(false);
  ScreenRecorder bare({594, 420});
  w.DrawAll(bare, true, kPage, kPage, nullptr);
  const Metafile b = bare.Close();
  EXPECT_EQ(IndexOf(Texts(b), "(unbenannt)"), -1);
  EXPECT_FALSE(DottedPen(b));
}

TEST(PlotDrawAll, ZoomEnlargesTheCurrentDiagramToTheWindow) {
  PlotWindow w(nullptr, "Plot");
  Diagram *d = wintest::LineDiagram("Klein");
  d->SetPosition(0.6, 0.6);
  d->SetSize(0.2, 0.2, 0);
  w.AddDiagram(d, 1, nullptr, -1);
  w.SetFileNamePosition(0);
  ScreenRecorder plain({594, 420});
  w.DrawAll(plain, true, kPage, kPage, nullptr);
  const double unzoomed = w.ScaleX();
  w.SetZoom(true);
  ScreenRecorder first({594, 420}), second({594, 420});
  w.DrawAll(first, true, kPage, kPage, nullptr);
  w.DrawAll(second, true, kPage, kPage, nullptr); // measured now: no further change
  EXPECT_GT(w.ScaleX(), 2 * unzoomed);
  // The diagram's centre lies in the middle of the window.
  PageRect e;
  ASSERT_TRUE(d->DrawnExtent(e));
  // The drawn extent holds the labels already: it fills 95 % of the window's page (the extent
  // measured in the zoomed pass may differ a little from the one the scale came from).
  const double expected = 0.95 / std::max(e.Width(), e.Height());
  EXPECT_NEAR(w.ScaleX() / unzoomed, expected, 0.02 * expected);
  Point c;
  ASSERT_TRUE(w.PageToDevice((e.x0 + e.x1) / 2, (e.y0 + e.y1) / 2, c));
  EXPECT_NEAR(c.x, 297, 60);
  EXPECT_NEAR(c.y, 210, 60);
  EXPECT_GE(Texts(second.Close()).size(), 1u);
}

TEST(PlotDrawAll, ThreeErrorsStopWithOneReportUntilACleanPass) {
  uitest::Prompts prompts;
  PlotWindow::ResetErrorReport();
  PlotWindow w(nullptr, "Plot");
  w.AddDiagram(wintest::LineDiagram("Gut"), 1, nullptr, -1);
  Diagram *bad = wintest::LineDiagram("Schlecht");
  bad->AppendCurve(new Curve(Diag2D)); // a curve without data fails the paint
  w.AddDiagram(bad, 1, nullptr, -1);
  prompts.AnswerMessageBox(IDOK);
  ScreenRecorder screen({594, 420});
  w.DrawAll(screen, true, kPage, kPage, nullptr);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Abbruch nach Fehler beim Zeichnen von Diagramm 2!");
  const auto texts = Texts(screen.Close());
  EXPECT_GE(IndexOf(texts, "Abbruch nach Fehler beim Zeichnen von Diagramm 2!"), 0);
  EXPECT_EQ(IndexOf(texts, "Gut"), -1); // the first diagram is not drawn any more

  // Repaints do not repeat the message; after a clean pass it comes again.
  ScreenRecorder again({594, 420});
  w.DrawAll(again, true, kPage, kPage, nullptr);
  EXPECT_EQ(prompts.Records().size(), 1u);
  Diagram *d = w.Diagrams().GetAt(1);
  d->DeleteCurve(d->curveCount - 1);
  ScreenRecorder clean({594, 420});
  w.DrawAll(clean, true, kPage, kPage, nullptr);
  EXPECT_EQ(prompts.Records().size(), 1u);
  d->AppendCurve(new Curve(Diag2D));
  prompts.AnswerMessageBox(IDOK);
  ScreenRecorder third({594, 420});
  w.DrawAll(third, true, kPage, kPage, nullptr);
  EXPECT_EQ(prompts.Records().size(), 2u);
}

TEST(PlotExport, UnitsPerMillimetreAreCappedByTheWidestSide) {
  struct Case {
    double mm;
    bool fine;
    int units;
  } cases[] = {
      {297, true, 100}, {400, true, 81}, {210, false, 10}, {5000, false, 6}, {200000, true, 1}};
  for (const Case &c : cases)
    EXPECT_EQ(PlotWindow::MetafileUnits(c.mm, c.fine), c.units) << c.mm;
}

TEST(PlotExport, PaperCheckAsksBeyondTwelveMillimetresAndNoKeepsTheRealSize) {
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  wintest::MainWindow main;
  main.PrintTo(wintest::TempPath("orv_paper.pdf"), 2970, 4200); // A3
  main.printer->SetOrientation(2);
  auto dc = main.printer->CreatePrintDC();
  ASSERT_TRUE(dc);
  PlotWindow w(nullptr, "Plot");
  const Rect page{0, 0, 4000, 2800};
  Rect r = page;
  prompts.AnswerMessageBox(IDYES, "Papierformat");
  ASSERT_TRUE(w.CheckPaperFormat(r, *dc));
  EXPECT_EQ(r, page);
  EXPECT_TRUE(w.Printing());
  prompts.AnswerMessageBox(IDNO);
  ASSERT_TRUE(w.CheckPaperFormat(r, *dc));
  // A4 on A3: about 0.707 of each side, centred.
  EXPECT_NEAR(r.Width(), 4000 * 297.0 / 420, 40);
  EXPECT_NEAR(r.Height(), 2800 * 210.0 / 297, 30);
  EXPECT_NEAR(r.left + r.right, 4000, 2);
  EXPECT_NEAR(r.top + r.bottom, 2800, 2);
  // A page within 12 mm of the paper prints without a question.
  w.SetPageSize(410, 290);
  Rect same = page;
  ASSERT_TRUE(w.CheckPaperFormat(same, *dc));
  EXPECT_EQ(same, page);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(prompts.Records().size(), 2u);
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PlotExport, SvgFileReplacesTheOldOneOnlyWhenComplete) {
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  PlotWindow w(nullptr, "Plot");
  w.AddDiagram(wintest::LineDiagram("Export"), 1, nullptr, -1);
  const std::string path = (config.Path() / "bild.svg").string();
  std::ofstream(path) << "alt";
  FileDialogResult answer;
  answer.folder = config.Path().string();
  answer.names = {"bild.svg"};
  prompts.AnswerSaveFile(answer);
  ASSERT_TRUE(w.ExportMetafile(3));
  const std::string svg = ReadFile(path);
  EXPECT_NE(svg.find("width=\"297mm\""), std::string::npos);
  EXPECT_NE(svg.find("height=\"210mm\""), std::string::npos);
  EXPECT_NE(svg.find("viewBox=\"0 0 29700 21000\""), std::string::npos);
  EXPECT_NE(svg.find("<title>Diagramm</title>"), std::string::npos);
  EXPECT_NE(svg.find("<desc>Orvalis</desc>"), std::string::npos);
  EXPECT_NE(svg.find("Export"), std::string::npos);
  if (std::system("xmllint --version > /dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  }

  // A folder that cannot take the new file: the message, and the old file stays.
  const std::filesystem::path locked = config.Path() / "gesperrt";
  std::filesystem::create_directory(locked);
  const std::string kept = (locked / "bild.svg").string();
  std::ofstream(kept) << "alt";
  EXPECT_AS_ORDINARY_USER([&] {
    const ordinaryuser::FileMode readOnly(locked.string(), 0555);
    answer.folder = locked.string();
    prompts.AnswerSaveFile(answer);
    prompts.AnswerMessageBox(IDOK);
    EXPECT_FALSE(w.ExportMetafile(1));
    EXPECT_EQ(ReadFile(kept), "alt");
    EXPECT_EQ(prompts.Records().back().text,
              kept + " :\n\nDer Ordner ist nicht beschreibbar, die Datei bleibt unverändert");
    EXPECT_EQ(prompts.Records().back().caption, "Fehler:");
  });
}

// "Grafik in Datei" writes the kind the file's name asks for, here of a 3-D diagram: a PNG of the
// drawing's size (10 pixels per millimetre) that shows the diagram, an SVG, and for any other
// kind a message saying why and no file.
TEST(PlotExport, FileIsTheKindItsNameAsksFor) {
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  PlotWindow w(nullptr, "Plot");
  w.SetPageSize(60, 40);
  w.AddDiagram(plotfile::MakeDiagram3D().release(), 1, nullptr, -1);
  FileDialogResult answer;
  answer.folder = config.Path().string();
  auto exportTo = [&](const char *name, bool refused = false) {
    answer.names = {name};
    prompts.AnswerSaveFile(answer);
    if (refused)
      prompts.AnswerMessageBox(IDOK);
    return w.ExportMetafile(1);
  };

  ASSERT_TRUE(exportTo("plot3d.png"));
  const std::string png = ReadFile((config.Path() / "plot3d.png").string());
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const DibSection bitmap =
      DecodeBitmap({reinterpret_cast<const std::uint8_t *>(png.data()), png.size()});
  EXPECT_EQ(bitmap.Width(), 600);
  EXPECT_EQ(bitmap.Height(), 400);
  long dark = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const Colour p = bitmap.GetPixel(x, y);
      dark += RedOf(p) < 96 && GreenOf(p) < 96 && BlueOf(p) < 96;
    }
  EXPECT_GT(dark, bitmap.Width()) << "no axes";

  ASSERT_TRUE(exportTo("plot3d.SVG"));
  const std::string svg = ReadFile((config.Path() / "plot3d.SVG").string());
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("viewBox=\"0 0 600 400\""), std::string::npos);

  const std::string jpg = (config.Path() / "plot3d.jpg").string();
  EXPECT_FALSE(exportTo("plot3d.jpg", true));
  EXPECT_FALSE(std::filesystem::exists(jpg));
  EXPECT_EQ(prompts.Records().back().text,
            jpg + " :\n\nDateien vom Typ \"jpg\" kann das Programm nicht schreiben: Grafiken "
                  "werden als SVG (*.svg) oder PNG (*.png) gespeichert!");
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST(PlotExport, ClipboardGetsTheSvgPicture) {
  Clipboard::Get().UseInProcessStore(true);
  PlotWindow w(nullptr, "Plot");
  w.AddDiagram(wintest::LineDiagram("Ablage"), 1, nullptr, -1);
  ASSERT_TRUE(w.ExportMetafile(0));
  ASSERT_TRUE(Clipboard::Get().Open());
  const auto svg = Clipboard::Get().GetData(CF_ENHMETAFILE);
  Clipboard::Get().Close();
  ASSERT_TRUE(svg);
  const std::string text(svg->begin(), svg->end());
  EXPECT_NE(text.find("viewBox=\"0 0 2970 2100\""), std::string::npos);
  EXPECT_NE(text.find("Ablage"), std::string::npos);
  Clipboard::Get().UseInProcessStore(false);
}

// Beside the drawing, a bitmap for programs that paste pictures: the page as large as the window
// shows it, or at the high resolution; it shows the plot (its axes and its red curve).
TEST(PlotExport, ClipboardGetsABitmapBesideTheDrawing) {
  drawtest::ConfigDir config;
  PlotWindow w(nullptr, "Plot");
  w.SetPageSize(40, 20); // the high resolution: 4000 x 2000 pixels
  w.SetAspectMode(2);
  Diagram *d = wintest::LineDiagram("Ablage");
  d->AutoScaleAll(1);
  w.AddDiagram(d, 1, nullptr, -1);
  w.MoveWindow({0, 0, 420, 300});
  ASSERT_TRUE(w.Create());
  const Rect c = w.GetClientRect();
  ASSERT_GT(c.Height() * 2, c.Width()); // too high for the page: it spans the width
  const Size shown{c.Width(), c.Width() / 2};
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(w.ExportMetafile(mode));
    ASSERT_TRUE(Clipboard::Get().Open());
    const auto svg = Clipboard::Get().GetData(CF_ENHMETAFILE);
    const auto png = Clipboard::Get().GetData(CF_BITMAP);
    Clipboard::Get().Close();
    ASSERT_TRUE(svg && png);
    EXPECT_NE(std::string(svg->begin(), svg->end()).find("Ablage"), std::string::npos);
    const DibSection bitmap = DecodeBitmap(*png);
    const Size expected = mode ? Size{4000, 2000} : shown;
    EXPECT_EQ(bitmap.Width(), expected.cx);
    EXPECT_NEAR(bitmap.Height(), expected.cy, 1);
    long dark = 0, red = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) {
        const Colour p = bitmap.GetPixel(x, y);
        dark += RedOf(p) < 96 && GreenOf(p) < 96 && BlueOf(p) < 96;
        red += RedOf(p) > 180 && GreenOf(p) < 90 && BlueOf(p) < 90;
      }
    EXPECT_GT(dark, bitmap.Width()) << "no axes";
    EXPECT_GT(red, bitmap.Width() / 4) << "no curve";
  }
  // A page of 100 x 100 mm would have 100 million pixels at the high resolution: it keeps its
  // proportions at 32 million, few enough to be pasted again.
  w.SetPageSize(100, 100);
  ASSERT_TRUE(w.ExportMetafile(2));
  ASSERT_TRUE(Clipboard::Get().Open());
  const auto svg = Clipboard::Get().GetData(CF_ENHMETAFILE);
  const auto png = Clipboard::Get().GetData(CF_BITMAP);
  Clipboard::Get().Close();
  ASSERT_TRUE(svg && png);
  EXPECT_NE(std::string(svg->begin(), svg->end()).find("viewBox=\"0 0 10000 10000\""),
            std::string::npos);
  const DibSection large = DecodeBitmap(*png);
  EXPECT_EQ(large.Width(), 5656);
  EXPECT_EQ(large.Height(), 5656);
  w.Destroy();
}

TEST(PlotExport, TheSvgShowsFrameAndAxesWhereTheScreenDoes) {
  if (!drawtest::Have("/usr/bin/rsvg-convert"))
    GTEST_SKIP() << "rsvg-convert missing";
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  PlotWindow w(nullptr, "Plot");
  Diagram *d = wintest::LineDiagram();
  d->SetPosition(0.12, 0.15);
  d->SetSize(0.7, 0.65, 0);
  d->frameDrawn = 1;
  d->AutoScaleAll(1);
  w.AddDiagram(d, 1, nullptr, -1);
  w.SetFileNamePosition(0);
  w.SetShowPrintable(false);
  const std::string svg = (config.Path() / "plot.svg").string();
  FileDialogResult answer;
  answer.folder = config.Path().string();
  answer.names = {"plot.svg"};
  prompts.AnswerSaveFile(answer);
  ASSERT_TRUE(w.ExportMetafile(1));
  const int W = 1485, H = 1050; // half the picture's 10 units per millimetre
  const std::string png = (config.Path() / "plot.png").string();
  std::string out;
  ASSERT_EQ(drawtest::RunTool("/usr/bin/rsvg-convert -b white -w 1485 -h 1050 -o '" + png + "' '" +
                                  svg + "'",
                              &out),
            0)
      << out;
  const drawtest::Gray r = drawtest::ReadPngGray(png);
  ASSERT_EQ(r.width, W);
  MemoryDC memory({W, H});
  w.DrawAll(memory, true, {0, 0, W, H}, {0, 0, W, H}, nullptr);
  const drawtest::Gray m = drawtest::GrayOf(memory);
  // Smoothed one-pixel lines of the SVG are grey; the frame's shadow lies right of and below the
  // frame, outside the ranges searched.
  struct Line {
    bool column;
    int from, to;
    const char *what;
  } lines[] = {
      {true, 0, 150, "left frame"},
      {true, 150, 300, "left axis"},
      {false, 0, 300, "top frame"},
      {false, H / 2, 920, "bottom axis"},
  };
  for (const Line &l : lines) {
    const int a = l.column ? wintest::DarkestColumn(r, l.from, l.to, H / 3, H * 2 / 3, 200)
                           : wintest::DarkestRow(r, l.from, l.to, W / 3, W * 2 / 3, 200);
    const int b = l.column ? wintest::DarkestColumn(m, l.from, l.to, H / 3, H * 2 / 3, 200)
                           : wintest::DarkestRow(m, l.from, l.to, W / 3, W * 2 / 3, 200);
    EXPECT_GE(a, 0) << l.what;
    EXPECT_NEAR(a, b, 1) << l.what;
  }
}

TEST(PlotPrint, AnA4PlotOnA3PaperKeepsItsSizeCentredOrFillsTheSheet) {
  if (!wintest::HavePoppler())
    GTEST_SKIP() << "pdfinfo / pdftoppm missing";
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  wintest::MainWindow main;
  const std::string pdf = wintest::TempPath("orv_plot_a3.pdf");
  main.PrintTo(pdf, 2970, 4200);
  PlotWindow w(nullptr, "A4 auf A3");
  Diagram *d = wintest::LineDiagram();
  d->SetPosition(0.1, 0.1);
  d->SetSize(0.8, 0.8, 0);
  d->AutoScaleAll(1);
  w.AddDiagram(d, 1, nullptr, -1);
  w.SetFileNamePosition(0);
  struct Case {
    int answer;
    double leftMm, bottomMm; // the data area's left and bottom edge on the A3 sheet
  } cases[] = {
      // The page at its real size in the middle of the sheet: 61.5 mm in, 43.5 mm up.
      {IDNO, (420 - 297) / 2.0 + 0.1 * 297, (297 - 210) / 2.0 + 0.1 * 210},
      {IDYES, 0.1 * 420, 0.1 * 297},
  };
  for (const Case &c : cases) {
    PrintSettings answer = main.printer->Settings();
    answer.orientation = DMORIENT_LANDSCAPE;
    prompts.AnswerPrintSetup(answer);
    prompts.AnswerMessageBox(c.answer, "Papierformat");
    ASSERT_TRUE(w.Print()) << c.answer;
    EXPECT_FALSE(w.Printing());
    EXPECT_NE(wintest::PdfInfo(pdf).find("1191 x 842 pts"), std::string::npos);
    const drawtest::Gray g = wintest::RenderPdf(pdf, 50);
    ASSERT_GT(g.width, 0);
    const double pxPerMm = 50 / 25.4;
    const int left = wintest::DarkestColumn(g, 0, g.width / 2, g.height / 3, g.height * 2 / 3);
    const int bottom = wintest::DarkestRow(g, g.height / 2, g.height, g.width / 3, g.width * 2 / 3);
    EXPECT_NEAR(left, c.leftMm * pxPerMm, 1.5) << c.answer;
    EXPECT_NEAR(g.height - 1 - bottom, c.bottomMm * pxPerMm, 1.5) << c.answer;
  }
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  std::remove(pdf.c_str());
}

} // namespace
