// Plot files through the plot window: a saved plot loads and saves again byte for byte, plots
// of a file are chosen by index, damaged files leave the plot as it was, parts of files go into
// the current plot (objects, diagrams, curves), the load dialog follows what the file offers,
// dropped files share one choice, and data files become curves.

#include "base/datafile/file_kind.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "base/datafile/xdf_mem_file.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"
#include "diagram/support/full_diagram.h"
#include "diagram/support/plot_file.h"
#include "exchange/spreadsheet/range_marking.h"
#include "exchange/targets/field_split_dialog.h"
#include "exchange/text/text_in_dialog.h"
#include "platform/application.h"
#include "platform/dc.h"
#include "platform/drop.h"
#include "platform/messages.h"
#include "platform/paint.h"
#include "plot/window/data_to_curve.h"
#include "plot/window/plot_commands.h"
#include "plot/window/plot_load_dialog.h"
#include "plot/window/plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "support/cleared_plot_hooks.h"
#include "support/dialog_answer.h"
#include "support/office.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/recent_lists.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;
using uitest::DialogAnswer;

// The binary mode and the stream buffer iterator take each byte as it is, white space included. A
// file that cannot be opened gives an empty vector and no failure, so a test that compares two
// files should also check that there is something in them.
std::vector<unsigned char> FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An older file of that name is overwritten. The stream is a temporary that ends with the
// statement, so the bytes are flushed and the file is closed before the caller opens it again.
void WriteBytes(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A memory container built by fill, as bytes.
std::vector<unsigned char> MakeFile(const std::function<void(XtdMemFile &)> &fill) {
  // The container calls return null on success and an error text otherwise. EXPECT is used because
  // ASSERT would need a function without a return value. The image is taken only after Close, and
  // the returned vector is a copy, since f and its buffer end with this function.
  XtdMemFile f;
  EXPECT_EQ(f.CreateImage(0, "Test"), nullptr);
  fill(f);
  EXPECT_EQ(f.Close(true), nullptr);
  return {f.Image(), f.Image() + f.Size()};
}

// ReadPlot shows this comment again as the window's title, which is how the tests tell the plots
// of one file apart.
PlotSettings Settings(const char *comment) {
  PlotSettings s;
  std::strcpy(s.comment, comment);
  return s;
}

// Hands back the pointer it was given, so that a new diagram can be named inside a larger
// expression. Ownership does not change: the caller still deletes the diagram or passes it on.
Diagram *Titled(Diagram *d, const char *title) {
  std::strcpy(d->title, title);
  return d;
}

// Each test gets its own folder, prompts and pair of windows. The order of the members matters:
// they are destroyed from the last to the first, so w goes before its parent window in main, and
// both go before the prompts and the configuration folder they may still use.
class PlotFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The process number and the test's name keep test runs that work at the same time out of each
    // other's folders.
    dir = std::filesystem::temp_directory_path() /
          ("orv_plot_files_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was broken off may have left a folder of the same name; old files in it would
    // spoil tests that read or compare what was saved.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The recent lists are one object for the whole process and outlast the fixture, so the plot
    // group is detached before the window is created and again in TearDown; otherwise one test's
    // group would still be there for the next.
    RecentLists::Instance().Detach(kPlotRecentGroup);
    // The parent has to exist before the child window is created. A fatal failure in SetUp makes
    // GoogleTest skip the test's body, so no test runs on a window that is not there.
    ASSERT_TRUE(main.main.Create());
    ASSERT_TRUE(w.Create());
  }
  void TearDown() override {
    RecentLists::Instance().Detach(kPlotRecentGroup);
    std::filesystem::remove_all(dir);
  }
  std::string Path(const char *name) const { return (dir / name).string(); }

  // Saves w under name: the save dialog and the comment dialog are answered.
  bool Save(PlotWindow &plot, const char *name) {
    // Both answers have to be in place before SavePlot, because it returns only when its dialogs
    // are closed. The count proves that the comment dialog came up exactly once; the result is
    // passed on so that the caller can judge the save itself.
    prompts.AnswerSaveFile(FileDialogResult{dir.string(), {name}});
    DialogAnswer ok([](HDialog &d) { DialogAnswer::Press(d, IDOK); });
    const bool saved = plot.SavePlot();
    EXPECT_EQ(ok.answered, 1);
    return saved;
  }

  // The recent lists the plot window attaches write here.
  drawtest::ConfigDir config;
  // Made in SetUp and removed in TearDown; Path and Save build their names from it, so it must not
  // be used before SetUp has run.
  std::filesystem::path dir;
  uitest::Prompts prompts;
  wintest::MainWindow main{false};
  PlotWindow w{&main.main, "Versuch"};
};

TEST_F(PlotFiles, ASavedPlotLoadsIntoANewWindowAndSavesToTheSameBytes) {
  // Curves, error bars, a polynomial, texts, a legend and a template; a 3-D contour plot.
  std::unique_ptr<Diagram> full = plotfile::FullDiagram();
  // The template is a copy of the diagram's own first curve, handed over by release. This has to
  // come before the next statement, after which full is empty and the plot has the diagram.
  full->SetCurveTemplate(Curve::CopyBlock(*full->GetCurve(0)).release());
  w.AddDiagram(full.release(), 1, "Alles", -1);
  w.AddDiagram(plotfile::MakeDiagram2D().release(), 1, "Quadrate", -1);
  w.AddDiagram(plotfile::MakeDiagram3D().release(), 1, "Fläche", -1);
  w.SetTitle("Nacht vom 3. März");
  // Set by hand so that the check after saving sees the flag really change from true to false.
  w.SetModified(true);
  ASSERT_TRUE(Save(w, "erst.qgm"));
  EXPECT_FALSE(w.IsModified());
  EXPECT_TRUE(w.HasFile());

  PlotWindow back{&main.main, ""};
  ASSERT_TRUE(back.Create());
  // Zoom is switched on only so that the check below can show that loading a plot switches it off.
  back.SetZoom(true);
  ASSERT_TRUE(back.LoadPlotFile(Path("erst.qgm").c_str(), -1));
  ASSERT_EQ(back.Diagrams().Count(), 3);
  EXPECT_STREQ(back.Diagrams().EntryAt(2)->title, "Fläche");
  EXPECT_STREQ(back.Title(), "Nacht vom 3. März");
  EXPECT_TRUE(back.HasFile());
  EXPECT_FALSE(back.Zoom());
  EXPECT_FALSE(back.IsModified());
  ASSERT_TRUE(Save(back, "zweit.qgm"));
  const std::vector<unsigned char> first = FileBytes(Path("erst.qgm"));
  // Two unreadable files would both come back empty and compare equal; the minimum size rules that
  // out before the bytes are compared.
  EXPECT_GT(first.size(), 4000u);
  EXPECT_EQ(FileBytes(Path("zweit.qgm")), first);
}

// A new plot's save and load dialogs start where the last plot file was saved, not in the
// home folder.
TEST_F(PlotFiles, ANewPlotsDialogsStartInTheLastPlotFolder) {
  w.AddDiagram(plotfile::MakeDiagram2D().release(), 1, "Quadrate", -1);
  ASSERT_TRUE(Save(w, "erst.qgm"));
  // This window has neither a title nor a file, so the folder its dialogs start in can only come
  // from what the save through w left behind.
  PlotWindow next{&main.main, ""};
  ASSERT_TRUE(next.Create());
  // No value stands for a cancelled file dialog. Both calls then return false, but the request was
  // recorded all the same, and its start folder is what the test reads. For loading, the null path
  // makes the window ask for a file.
  prompts.AnswerSaveFile(std::nullopt);
  EXPECT_FALSE(next.SavePlot());
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ(FileDialogStartFolder(prompts.Records().back().file), dir.string());
  prompts.AnswerOpenFile(std::nullopt);
  EXPECT_FALSE(next.LoadPlotFile(nullptr, -1));
  EXPECT_EQ(FileDialogStartFolder(prompts.Records().back().file), dir.string());
}

TEST_F(PlotFiles, ThePlotOfAFileIsChosenByIndexAndAskedOtherwise) {
  const std::vector<unsigned char> bytes = MakeFile([](XtdMemFile &f) {
    for (const char *name : {"Plot A", "Plot B", "Plot C"}) {
      f.WritePlotSettings(Settings(name), 1, kPlotFileKind);
      // The temporary unique_ptr lives until the end of the full expression, so the diagram exists
      // while it is written and is deleted right after.
      f.WriteDiagram(*std::unique_ptr<Diagram>(Titled(new Diagram(2), name)), DiagKindPlot, "");
    }
  });
  // Indexes count from 0 but the typed answer counts from 1: index 1 and the answer "2" both give
  // Plot B. An index of -1, or one past the end such as 7 with three plots, leads to the question;
  // -2 takes Plot C, the last one here, without asking.
  struct Case {
    int32_t index;
    const char *answer; // typed into the question, null: no question
    const char *plot;
  } cases[] = {
      {0, nullptr, "Plot A"}, // the first plot is taken as directly as the others
      {1, nullptr, "Plot B"}, {2, nullptr, "Plot C"}, {-2, nullptr, "Plot C"},
      {-1, "2", "Plot B"},    {7, "1", "Plot A"},
  };
  // The window is not cleared between the cases. One diagram after each read therefore also shows
  // that ReadPlot replaces the plot and does not add to it.
  for (const Case &c : cases) {
    XtdMemFile in;
    ASSERT_EQ(in.OpenImage(bytes.data(), bytes.size()), nullptr);
    std::string prompt;
    DialogAnswer answer([&](HDialog &d) {
      prompt = d.GetCaption();
      // Where no question is expected this handler should not run at all; the empty text only
      // keeps a null pointer out of the call if it does, and the count below then reports the
      // failure.
      SetDlgItemText(d, 1277, c.answer ? c.answer : "");
      DialogAnswer::Press(d, IDOK);
    });
    EXPECT_TRUE(w.ReadPlot(in, "drei.qgm", false, c.index)) << c.index;
    EXPECT_EQ(answer.answered, c.answer ? 1 : 0) << c.index;
    EXPECT_STREQ(w.Title(), c.plot) << c.index;
    ASSERT_EQ(w.Diagrams().Count(), 1);
    EXPECT_STREQ(w.Diagrams().GetAt(0)->title, c.plot) << c.index;
    if (c.answer) {
      EXPECT_EQ(prompt, "drei.qgm");
    }
  }
}

TEST_F(PlotFiles, DamagedFilesShowTheFileErrorAndKeepThePlot) {
  PlotWindow source{nullptr, "Quelle"};
  source.AddDiagram(Titled(new Diagram(2), "eins"), 1, nullptr, -1);
  source.AddDiagram(Titled(new Diagram(2), "zwei"), 1, nullptr, -1);
  const std::vector<unsigned char> good = MakeFile([&](XtdMemFile &f) { source.WritePlot(f); });
  // Works on a copy, so good can serve several cases. The n-th record of the type, counted from 0,
  // gets its first two bytes overwritten: damaged(XDF_DIAGRAM, 1) spoils the diagram "zwei" and
  // leaves the settings and "eins" readable.
  auto damaged = [&](uint16_t type, int32_t n) {
    std::vector<unsigned char> bytes = good;
    XtdMemFile probe;
    EXPECT_EQ(probe.OpenImage(bytes.data(), bytes.size()), nullptr);
    const int32_t entry = probe.FindEntry(n, type);
    EXPECT_GE(entry, 0);
    PutU16(bytes.data() + probe.Entry(static_cast<uint32_t>(entry)).offset, 0x1234);
    return bytes;
  };
  // The rows show how far reading got. With the settings record spoiled nothing has changed:
  // diagram "alt", title "Versuch". With the second diagram spoiled the title is already "Quelle"
  // and "alt" has given way to "eins".
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
    bool settingsOnly;
    const char *message; // part of the box's text, null: the data file's own message
    std::vector<const char *> diagrams;
    const char *title; // the plot description afterwards
  } cases[] = {
      {"settings record", damaged(XDF_PLOT, 0), false, nullptr, {"alt"}, "Versuch"},
      // The settings were read; the diagrams read before the damaged one stay.
      {"second diagram", damaged(XDF_DIAGRAM, 1), false, nullptr, {"eins"}, "Quelle"},
      {"no diagrams",
       MakeFile([](XtdMemFile &f) { f.WriteText("Text", 0, XDF_STRING); }),
       false,
       "Die Datei enthält keine Diagramme!",
       {"alt"},
       "Versuch"},
      {"settings only",
       MakeFile(
           [&](XtdMemFile &f) { f.WriteDiagram(*source.Diagrams().GetAt(0), DiagKindPlot, ""); }),
       true,
       "Die Datei enthält keine Plot-Einstellungen!",
       {"alt"},
       "Versuch"},
  };
  for (Case &c : cases) {
    // The plot is rebuilt for each case, since a failed read may already have replaced the title
    // and the diagrams.
    w.Clear();
    w.SetTitle("Versuch");
    w.AddDiagram(Titled(new Diagram(2), "alt"), 1, nullptr, -1);
    XtdMemFile in;
    ASSERT_EQ(in.OpenImage(c.bytes.data(), c.bytes.size()), nullptr);
    // The answer is tied to a part of the text. With a null message only the lead with the file's
    // name is required; an answer still pending afterwards would mean that the box never came or
    // said something else.
    prompts.AnswerMessageBox(IDOK, std::string("kaputt.qgm :\n\n") + (c.message ? c.message : ""));
    EXPECT_FALSE(w.ReadPlot(in, "kaputt.qgm", c.settingsOnly, -1)) << c.what;
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << c.what;
    ASSERT_EQ(w.Diagrams().Count(), static_cast<int32_t>(c.diagrams.size())) << c.what;
    for (size_t i = 0; i < c.diagrams.size(); ++i)
      EXPECT_STREQ(w.Diagrams().GetAt(static_cast<int32_t>(i))->title, c.diagrams[i]) << c.what;
    EXPECT_STREQ(w.Title(), c.title) << c.what;
  }
}

TEST_F(PlotFiles, SingleObjectsOfAFileJoinThePlot) {
  std::unique_ptr<Diagram> source = plotfile::MakeDiagram2D();
  const std::vector<unsigned char> bytes = MakeFile([&](XtdMemFile &f) {
    // The arrays belong to the test and are deleted straight after the write, so the data set has
    // to be complete in the container when WriteDataSet returns.
    const Arry *xy[2] = {plotfile::Values({1, 2, 3}), plotfile::Values({4, 5, 6})};
    f.WriteDataSet(xy, 2, false, "Messreihe", 0);
    delete xy[0];
    delete xy[1];
    // The single objects are written before the whole diagram. The search below takes the first
    // entry of a type, so it finds this curve, the one with the text "Freitext", and not a curve
    // that belongs to the diagram.
    f.WriteCurve(*source->GetCurve(1), 0, "Kurve", false);
    f.WriteCurve(*source->curveTemplate, 0, "Vorlage", true);
    f.WriteDiagram(*source, DiagKindPlot, "Ganz");
    f.WriteText("nur Text", 0, XDF_STRING);
  });
  const std::string file = Path("objekte.xdf");
  WriteBytes(file, bytes);
  XtdMemFile probe;
  ASSERT_EQ(probe.OpenImage(bytes.data(), bytes.size()), nullptr);
  // LoadXdfObject wants the entry's index within the whole file, not its number within a type. The
  // probe reads the same bytes as the file on disk, so its indexes hold there too. No axis was
  // written by itself: the one found came along with a curve or the diagram.
  auto entry = [&](uint16_t type) { return probe.FindEntry(0, type); };

  // Data into an empty plot: a new 2-D diagram scaled to them.
  w.LoadXdfObject(2, entry(XDF_DATASET), file.c_str());
  ASSERT_EQ(w.Diagrams().Count(), 1);
  // The reference is kept through the following loads: the curve, the template and the axis all
  // have to arrive in this same diagram, and the loaded diagram goes behind it.
  Diagram &d = *w.Diagrams().GetAt(0);
  EXPECT_EQ(d.type, Diag2D);
  ASSERT_EQ(d.curveCount, 1);
  EXPECT_EQ(d.GetCurve(0)->GetDataArray(1)->Count(), 3u);
  // A curve goes into the current diagram, a template becomes its template.
  w.LoadXdfObject(2, entry(XDF_CURVE), file.c_str());
  EXPECT_EQ(d.curveCount, 2);
  EXPECT_STREQ(d.GetCurve(1)->texts[0].text, "Freitext");
  w.LoadXdfObject(2, entry(XDF_CURVE_TEMPLATE), file.c_str());
  ASSERT_NE(d.curveTemplate, nullptr);
  EXPECT_EQ(d.curveTemplate->symbol, 5);
  EXPECT_EQ(d.curveCount, 2);
  // An axis goes into the group asked for, or into a new group after the last.
  const int32_t groups = d.GroupCount();
  std::string caption;
  DialogAnswer newGroup([&](HDialog &q) {
    caption = q.GetCaption();
    DialogAnswer::Press(q, 1281); // "&Neue Gruppe"
  });
  w.LoadXdfObject(2, entry(XDF_AXIS), file.c_str());
  EXPECT_EQ(caption, "Achse laden");
  EXPECT_EQ(d.GroupCount(), groups + 1);
  // A diagram is appended.
  w.LoadXdfObject(2, entry(XDF_DIAGRAM), file.c_str());
  ASSERT_EQ(w.Diagrams().Count(), 2);
  EXPECT_STREQ(w.Diagrams().EntryAt(1)->title, "Ganz");
  EXPECT_EQ(w.Diagrams().GetAt(1)->curveCount, 2);
  // Objects that cannot join, and indexes outside the file.
  struct Bad {
    int32_t index;
    const char *message;
  } bad[] = {
      {entry(XDF_STRING), "Objekte dieses Typs können nicht in Plots aufgenommen werden!"},
      {500, "Ungültiger Objektindex!"},
      {-7, "Ungültiger Objektindex!"},
  };
  // The first index is valid but names a text, which a plot has no place for; 500 and -7 lie above
  // and below the file's entries. Each case has to use up its message, and the plot keeps its two
  // diagrams.
  for (const Bad &b : bad) {
    prompts.AnswerMessageBox(IDOK, b.message);
    w.LoadXdfObject(2, b.index, file.c_str());
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << b.index;
  }
  EXPECT_EQ(w.Diagrams().Count(), 2);
}

TEST_F(PlotFiles, DiagramsAndCurvesOfAFileGoWhereTheOptionsSay) {
  const std::string file = Path("teile.qgm");
  std::unique_ptr<Diagram> loaded(new Diagram(2));
  plotfile::AddAxes(*loaded, 1);
  wintest::AddLine(*loaded, 5, "neu 1");
  wintest::AddLine(*loaded, 6, "neu 2");
  WriteBytes(file, MakeFile([&](XtdMemFile &f) {
               f.WriteDiagram(*std::unique_ptr<Diagram>(Titled(new Diagram(2), "A")), DiagKindPlot,
                              "");
               f.WriteDiagram(*Titled(loaded.get(), "B"), DiagKindPlot, "");
             }));
  // The target gets three curves whose legends name their places, "alt 1" to "alt 3". After the
  // load the legends show which curves were replaced and which stayed.
  Diagram *target = wintest::LineDiagram("Ziel");
  for (const char *legend : {"alt 2", "alt 3"})
    wintest::AddLine(*target, 1, legend);
  std::strcpy(target->GetCurve(0)->legend, "alt 1");
  w.AddDiagram(target, 1, nullptr, -1);
  // The same open handle serves both LoadElements calls and is closed only by the test.
  // LoadElements must therefore leave it open and be able to read the file again from its
  // beginning.
  const int handle = ::open(file.c_str(), O_RDONLY);
  ASSERT_GT(handle, 0);

  // Diagram 1 replaced by the file's second one; the old one kept for undo.
  PlotLoadOptions o;
  // Targets in the options count from 1, and 0 stands for a new diagram or curve; here the plot's
  // first diagram is meant. The file holds two diagrams, so the user is asked for one, and "2"
  // takes "B".
  o.kind = PlotLoadDiagrams;
  o.targetDiagram = 1;
  {
    DialogAnswer second([](HDialog &d) {
      SetDlgItemText(d, 1277, "2");
      DialogAnswer::Press(d, IDOK);
    });
    w.LoadElements(handle, file.c_str(), o, FK_XDF);
    EXPECT_EQ(second.answered, 1);
  }
  ASSERT_EQ(w.Diagrams().Count(), 1);
  EXPECT_STREQ(w.Diagrams().GetAt(0)->title, "B");
  // The plot still shows one diagram, so "B" was not appended; the replaced one now waits in the
  // undo list.
  EXPECT_EQ(w.UndoList().Count(), 1);
  w.Clear();
  // The pointer has to be set anew, as the diagram it named was replaced by the load above.
  w.AddDiagram(target = wintest::LineDiagram("Ziel"), 1, nullptr, -1);
  for (const char *legend : {"alt 2", "alt 3"})
    wintest::AddLine(*target, 1, legend);
  std::strcpy(target->GetCurve(0)->legend, "alt 1");

  // Curves before curve 1 replacing: both loaded curves replace curves 1 and 2.
  o.kind = PlotLoadParts;
  o.parts = PlotPartCurves;
  o.targetCurve = 1;
  std::vector<std::string> captions;
  // The handler serves two dialogs in turn, told apart by n, which counts from 0. The first gets
  // the diagram's number, the second has all curves selected, and both are then confirmed with OK.
  DialogAnswer answers([&](HDialog &d, int n) {
    captions.push_back(d.GetCaption());
    if (n == 0) // which diagram of the file
      SetDlgItemText(d, 1277, "2");
    if (n == 1) // which curves
      DialogAnswer::Press(d, kListSelAllId);
    DialogAnswer::Press(d, IDOK);
  });
  prompts.AnswerMessageBox(IDYES, "Sollen die Kurve(n) des Zieldiagramms überschrieben werden?");
  w.LoadElements(handle, file.c_str(), o, FK_XDF);
  ::close(handle);
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[1], "Kurvenauswahl");
  // Two curves loaded onto place 1 of three take places 1 and 2. The count stays at three, which
  // shows that nothing was inserted, and "alt 3" is untouched.
  ASSERT_EQ(target->curveCount, 3);
  EXPECT_STREQ(target->GetCurve(0)->legend, "neu 1");
  EXPECT_STREQ(target->GetCurve(1)->legend, "neu 2");
  EXPECT_STREQ(target->GetCurve(2)->legend, "alt 3");
}

TEST(PlotLoadOptions, KindsAndPartsFollowWhatTheFileOffers) {
  // Each row gives the bits the file offers, then the permission for kinds 0 to 3 and the exact
  // set of parts. Data alone open only kind 3 with PlotPartDataOnly; adding diagrams opens kind 2
  // as well and makes the parts PlotPartLayout; adding curves to the data instead leaves kind 2
  // closed but adds PlotPartCurves.
  struct Case {
    uint16_t available;
    bool kinds[4];
    uint16_t parts;
  } cases[] = {
      {PlotHasData, {false, false, false, true}, PlotPartDataOnly},
      {PlotHasData | PlotHasDiagrams, {false, false, true, true}, PlotPartLayout},
      {PlotHasData | PlotHasSettings | PlotHasDiagrams | PlotHasAxes | PlotHasCurves |
           PlotHasTemplates,
       {true, true, true, true},
       PlotPartAll},
      {PlotHasData | PlotHasCurves, {false, false, false, true}, PlotPartCurves | PlotPartDataOnly},
  };
  for (const Case &c : cases) {
    PlotLoadOptions o;
    o.available = c.available;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(o.KindAllowed(k), c.kinds[k]) << c.available << " kind " << k;
    EXPECT_EQ(o.PartsAvailable(), c.parts) << c.available;
  }
}

TEST_F(PlotFiles, TheLoadDialogOffersWhatTheFileHoldsAndStoresTheChoice) {
  w.AddDiagram(wintest::LineDiagram("Erstes"), 1, nullptr, -1);
  wintest::AddLine(*w.Diagrams().GetAt(0), 2, "zweite");
  PlotLoadOptions o;
  o.available = PlotHasData | PlotHasDiagrams | PlotHasCurves;
  o.kind = PlotLoadParts;
  // The options ask for more than the file has, so the dialog must drop the axes itself: their box
  // has to come up unchecked and disabled although the bit is set here.
  o.parts = PlotPartCurves | PlotPartAxes; // axes are not offered
  o.targetDiagram = 1;
  o.targetCurve = 2;
  o.series = PlotSeriesFirst;
  // The expectations stand inside the handler, which would say nothing if the dialog never opened;
  // this flag proves that they were reached.
  bool checked = false;
  {
    // The enclosing block ends this answer's life before the next one is installed, so the second
    // dialog below meets only its own handler.
    DialogAnswer answer([&](HDialog &d) {
      checked = true;
      EXPECT_EQ(d.GetCaption(), "Plotelemente laden in Versuch");
      EXPECT_FALSE(d.GetControl(2502)->IsEnabled());
      EXPECT_FALSE(d.GetControl(2503)->IsEnabled());
      EXPECT_TRUE(d.GetControl(2504)->IsEnabled());
      EXPECT_EQ(IsDlgButtonChecked(d, 2505), BST_CHECKED);
      EXPECT_EQ(IsDlgButtonChecked(d, 2507), BST_UNCHECKED);
      EXPECT_FALSE(d.GetControl(2507)->IsEnabled());
      EXPECT_EQ(IsDlgButtonChecked(d, 2510), BST_CHECKED);
      EXPECT_TRUE(d.GetControl(kPlotLoadSkipId)->IsEnabled());
      EXPECT_TRUE(d.GetControl(kPlotLoadRememberId)->IsEnabled());
      auto *diagrams = dynamic_cast<IdxListBox *>(d.GetControl(kPlotLoadDiagramListId));
      auto *curves = dynamic_cast<IdxListBox *>(d.GetControl(kPlotLoadCurveListId));
      ASSERT_TRUE(diagrams && curves);
      EXPECT_EQ(diagrams->GetCount(), 2); // "Diagramm 1 (Erstes)" and a new one
      // The list's value is the target number of the options, not the row: 1 is "Diagramm 1" and 0
      // the new diagram. Selecting 0 further down therefore comes back as targetDiagram 0.
      EXPECT_EQ(diagrams->GetValue(), 1);
      EXPECT_EQ(curves->GetCount(), 3); // two curves and "<Neue Kurve>"
      EXPECT_EQ(curves->GetValue(), 2);
      // Diagrams: no parts, no curve choice.
      DialogAnswer::Press(d, 2504);
      EXPECT_FALSE(d.GetControl(2510)->IsEnabled());
      EXPECT_FALSE(d.GetControl(kPlotLoadCurveListId)->IsEnabled());
      diagrams->SelectValue(0);
      DialogAnswer::Press(d, kPlotLoadRememberId);
      DialogAnswer::Press(d, IDOK);
    });
    EXPECT_EQ(RunPlotLoadDialog(w, o, "quelle.qgm"), IDOK);
  }
  EXPECT_TRUE(checked);
  EXPECT_EQ(o.kind, PlotLoadDiagrams);
  EXPECT_EQ(o.targetDiagram, 0);
  EXPECT_EQ(o.remembered, 1);
  // Confirming moves the series on from PlotSeriesFirst; together with remembered it lets the
  // following files of a drop go without a dialog.
  EXPECT_EQ(o.series, PlotSeriesConfirmed);
  EXPECT_EQ(o.dialogOpen, 0);

  // "&Übergehen" forgets the remembered choice; Cancel leaves the dialog marked open.
  DialogAnswer skip([](HDialog &d) { DialogAnswer::Press(d, kPlotLoadSkipId); });
  // The same options go in again with the choice still remembered from above, so the check that
  // follows sees it really being reset.
  EXPECT_EQ(RunPlotLoadDialog(w, o, "quelle.qgm"), kPlotLoadSkipId);
  EXPECT_EQ(o.remembered, 0);
  EXPECT_EQ(o.dialogOpen, 0);
}

TEST_F(PlotFiles, DroppedFilesShareTheChoiceOfTheFirstDialog) {
  // The last name is longer than 260 characters: it is taken whole.
  const std::string deep = std::string(120, 'v') + "/" + std::string(120, 'w');
  // The length is spread over two folders of 120 characters, since common file systems allow no
  // more than 255 bytes in one name. With the path in front the whole goes beyond 260.
  std::filesystem::create_directories(dir / deep);
  std::vector<std::string> paths;
  for (const char *name : {"a.qgm", "b.qgm", "c.qgm"}) {
    paths.push_back(name[0] == 'c' ? (dir / deep / name).string() : Path(name));
    WriteBytes(paths.back(), MakeFile([&](XtdMemFile &f) {
                 f.WriteDiagram(*std::unique_ptr<Diagram>(Titled(new Diagram(2), name)),
                                DiagKindPlot, "");
               }));
  }
  DroppedFiles drop;
  drop.paths = paths;
  {
    // Three files are dropped but only one dialog is answered: the remembered choice has to carry
    // over to the second and third. Each file then adds its own diagram, which makes three.
    DialogAnswer first([](HDialog &d) {
      DialogAnswer::Press(d, 2504);
      DialogAnswer::Press(d, kPlotLoadRememberId);
      DialogAnswer::Press(d, IDOK);
    });
    w.LoadDroppedFiles(drop);
    EXPECT_EQ(first.answered, 1);
  }
  // Guards the test itself: with a shorter path the last file would prove nothing about long
  // names.
  ASSERT_GT(paths[2].size(), 260u);
  ASSERT_EQ(w.Diagrams().Count(), 3);
  EXPECT_STREQ(w.Diagrams().GetAt(2)->title, "c.qgm");

  // Cancelling the first dialog loads none of the files.
  DialogAnswer cancel([](HDialog &d) { DialogAnswer::Press(d, IDCANCEL); });
  // The dialog appears again, so the choice remembered in the first drop did not outlast that
  // drop. Cancelling applies to all three files, and the count stays at three.
  w.LoadDroppedFiles(drop);
  EXPECT_EQ(cancel.answered, 1);
  EXPECT_EQ(w.Diagrams().Count(), 3);

  // A drop brings the program's main window forward before anything loads.
  Application::Current()->SetMainWindow(&main.main);
  // The focus is put on the plot first so that its move to the main window can be seen. The drop
  // is empty, which shows that the move does not depend on a file being loaded.
  w.SetFocus();
  w.LoadDroppedFiles(DroppedFiles{});
  EXPECT_EQ(Window::GetFocus(), &main.main);
  // The application outlives the fixture's windows, so the pointer is taken back before main is
  // destroyed.
  Application::Current()->SetMainWindow(nullptr);
}

TEST_F(PlotFiles, ADropTargetsTheDiagramUnderThePointAndElsewhereANewOne) {
  const std::string file = Path("eins.qgm");
  WriteBytes(file, MakeFile([&](XtdMemFile &f) {
               f.WriteDiagram(*std::unique_ptr<Diagram>(Titled(new Diagram(2), "neu")),
                              DiagKindPlot, "");
             }));
  Diagram *present = wintest::LineDiagram("da");
  // The diagram starts at 0.5 and 0.3 with sides of 0.3, so it ends near 0.8 and 0.6 of the page.
  // The point at 0.05 and 0.95 used below lies well clear of it.
  present->SetPosition(0.5, 0.3);
  present->SetSize(0.3, 0.3, 0);
  w.AddDiagram(present, 1, nullptr, -1);
  // Shown and painted, so that the page is mapped and the diagram laid out.
  main.main.SetWindowPos(0, 0, 0, 640, 480, SWP_NOZORDER);
  main.main.Show(SW_SHOW);
  w.SetWindowPos(0, 0, 0, 600, 424, SWP_NOZORDER);
  w.Show(SW_SHOW);
  InvalidateRect(w, nullptr, true);
  UpdateWindow(w);
  uitest::Pump();
  const PageRect box = present->DataAreaRect();
  Point inside, outside;
  ASSERT_TRUE(w.PageToDevice((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2, inside));
  ASSERT_TRUE(w.PageToDevice(0.05, 0.95, outside));
  struct Case {
    Point at;
    int preselected; // the value of the diagram list's choice
  } cases[] = {{inside, 1}, {outside, 0}};
  for (const Case &c : cases) {
    int preselected = -1;
    DialogAnswer cancel([&](HDialog &d) {
      // The kind is switched to diagrams before the list is read. Cancelling afterwards keeps the
      // plot at one diagram, so the second case starts from the same state as the first.
      DialogAnswer::Press(d, 2504);
      preselected = dynamic_cast<IdxListBox *>(d.GetControl(kPlotLoadDiagramListId))->GetValue();
      DialogAnswer::Press(d, IDCANCEL);
    });
    DroppedFiles drop;
    drop.paths = {file};
    drop.point = c.at;
    w.LoadDroppedFiles(drop);
    EXPECT_EQ(cancel.answered, 1);
    EXPECT_EQ(preselected, c.preselected) << c.at.x << "," << c.at.y;
  }
}

// A two-column text file (written by Octave when it is there) becomes a new curve, then the
// data of an existing one.
TEST_F(PlotFiles, ATextFileBecomesANewCurveAndTheDataOfAnExistingOne) {
  const std::string file = Path("werte.txt");
  const bool octave = std::system("command -v octave-cli >/dev/null 2>&1") == 0;
  if (!octave)
    GTEST_SKIP() << "octave-cli is not on PATH";
  // Octave writes x from 0 to 4 beside y = x² / 4, separated by blanks. For x = 3 that is 9 / 4 =
  // 2.25, the fourth value of ys; all five are exact in binary.
  const std::string command = "octave-cli --norc -q --eval \"x = (0:4)'; y = x.^2 / 4; "
                              "dlmwrite('" +
                              file + "', [x y], ' ')\" >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const double ys[] = {0, 0.25, 1, 2.25, 4};
  auto checkCurve = [&](const Curve *c) {
    ASSERT_NE(c, nullptr);
    const Arry *y = c->GetDataArray(1);
    ASSERT_NE(y, nullptr);
    ASSERT_EQ(y->Count(), 5u);
    // The elements are read as plain doubles, which is right only for arrays of that element type.
    const auto *v = reinterpret_cast<const double *>(y->FirstElementPtr());
    for (int i = 0; i < 5; ++i)
      EXPECT_DOUBLE_EQ(v[i], ys[i]) << i;
  };
  // The curve index counts from 0 here, unlike the targets in PlotLoadOptions: -1 makes a new
  // curve, and 1 means the diagram's second one. The return value is the number of curves that
  // received data.
  auto load = [&](int32_t curve) {
    prompts.AnswerOpenFile(FileDialogResult{dir.string(), {"werte.txt"}});
    DialogAnswer ok([](HDialog &d) { DialogAnswer::Press(d, IDOK); });
    const int made = w.LoadCurveDataFromFile(curve);
    EXPECT_EQ(ok.answered, 1); // the text import's dialog
    return made;
  };
  EXPECT_EQ(load(-1), 1);
  ASSERT_EQ(w.Diagrams().Count(), 1);
  Diagram &d = *w.Diagrams().GetAt(0);
  EXPECT_EQ(d.type, Diag2D);
  ASSERT_EQ(d.curveCount, 1);
  checkCurve(d.GetCurve(0));

  wintest::AddLine(d, 3, "vorher");
  EXPECT_EQ(load(1), 1);
  ASSERT_EQ(d.curveCount, 2);
  checkCurve(d.GetCurve(1));
  // Only the data were exchanged; the curve keeps the legend it had before.
  EXPECT_STREQ(d.GetCurve(1)->legend, "vorher");
}

TEST_F(PlotFiles, DataOfTheWrongDimensionMakeNoCurve) {
  w.AddDiagram(new Diagram(2), 1, nullptr, -1);
  DataToCurve c;
  c.target = w.Diagrams().GetAt(0);
  // The dimension follows from the target diagram's type. It is the reason why the file below,
  // which holds nothing but a 3-D set, has nothing suitable to offer.
  EXPECT_EQ(c.Dimension(), 2);
  const std::string file = Path("flaeche.xdf");
  WriteBytes(file, MakeFile([](XtdMemFile &f) {
               // The sizes have to match: two x values and three y values need a grid of 2 by 3,
               // that is six z values.
               const Arry *xyz[3] = {plotfile::Values({0, 1}), plotfile::Values({0, 1, 2}),
                                     plotfile::Grid(2, 3)};
               f.WriteDataSet(xyz, kXdfThreeArrays, false, "Fläche", 0);
               for (const Arry *a : xyz)
                 delete a;
             }));
  const int handle = ::open(file.c_str(), O_RDONLY);
  ASSERT_GT(handle, 0);
  prompts.AnswerMessageBox(IDOK, "Die Datei enthält keine geeigneten Datensätze!");
  EXPECT_EQ(w.LoadCurvesFromFile(handle, FK_XDF, file.c_str(), 0, -1), 0);
  ::close(handle);
  EXPECT_EQ(w.Diagrams().GetAt(0)->curveCount, 0);
  // Without a target nothing is taken.
  DataToCurve none;
  // TakeCurve returns null on success and otherwise the text to show, so a missing target is
  // reported as a message.
  EXPECT_STREQ(none.TakeCurve(nullptr, nullptr), "Die Daten konnten nicht übernommen werden!");
}

// A file with sets of both dimensions asks which one is wanted (2 or 3, 3 at first) under the
// window's caption led by the file's name; 1 is out of range. The 3-D set becomes a curve of a
// new 3-D diagram, named by its title.
TEST_F(PlotFiles, DataSetsOfBothDimensionsAskForTheDimension) {
  const std::string file = Path("beide.xdf");
  WriteBytes(file, MakeFile([](XtdMemFile &f) {
               const Arry *xy[2] = {plotfile::Values({0, 1, 2}), plotfile::Values({3, 4, 5})};
               f.WriteDataSet(xy, 2, false, "Linie", 0);
               const Arry *xyz[3] = {plotfile::Values({0, 1}), plotfile::Values({0, 1, 2}),
                                     plotfile::Grid(2, 3)};
               f.WriteDataSet(xyz, kXdfThreeArrays, false, "Fläche", 0);
               for (const Arry *a : xy)
                 delete a;
               for (const Arry *a : xyz)
                 delete a;
             }));
  const int handle = ::open(file.c_str(), O_RDONLY);
  ASSERT_GT(handle, 0);
  std::string caption;
  int32_t preset = 0;
  bool refused = false;
  // Wrong and right input are both tried in the first call. The message's answer is queued before
  // "1" is confirmed, because the box comes up while OK is being handled. After that the dialog
  // has to be still running and the answer used up; then "3" replaces the text and the last line
  // confirms it.
  DialogAnswer ask([&](HDialog &d, int n) {
    auto *edit = dynamic_cast<Edit *>(d.GetControl(kInputEdit2Id));
    ASSERT_NE(edit, nullptr);
    if (n == 0) {
      caption = d.GetCaption();
      preset = std::atoi(edit->GetText().c_str());
      prompts.AnswerMessageBox(IDOK);
      edit->SetSelection(0, -1);
      edit->ReplaceSel("1");
      DialogAnswer::Press(d, IDOK);
      refused = (d.IsExecuting() || d.InOwnModalLoop()) && prompts.PendingAnswers() == 0;
      edit->SetSelection(0, -1);
      edit->ReplaceSel("3");
    }
    DialogAnswer::Press(d, IDOK);
  });
  // Neither a diagram nor a curve is named, so no target settles the dimension and the question
  // has to be asked. Of the two sets only the 3-D one is taken, hence one curve.
  EXPECT_EQ(w.LoadCurvesFromFile(handle, FK_XDF, file.c_str(), -1, -1), 1);
  ::close(handle);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // caption begins with the file's name.
  EXPECT_EQ(caption.rfind("beide.xdf", 0), 0u) << caption;
  EXPECT_EQ(preset, 3);
  EXPECT_TRUE(refused);
  ASSERT_EQ(w.Diagrams().Count(), 1);
  const Diagram &d = *w.Diagrams().GetAt(0);
  EXPECT_NE(d.type, Diag2D);
  ASSERT_EQ(d.curveCount, 1);
  EXPECT_STREQ(d.GetCurve(0)->legend, "Fläche");
}

// A grid taken into a top view shows the contour map, as a dropped data set does: no surface
// lines, the second projection plane as coloured areas.
TEST_F(PlotFiles, AGridTakenIntoATopViewShowsContours) {
  w.AddDiagram(new Diagram(DiagTopView), 1, nullptr, -1);
  DataToCurve c;
  c.target = w.Diagrams().GetAt(0);
  EXPECT_EQ(c.Dimension(), 3);
  std::unique_ptr<Arry> x(plotfile::Values({0, 1})), y(plotfile::Values({0, 1, 2})),
      z(plotfile::Grid(2, 3));
  // The arrays stay in the test's hands and have to live at least until TakeCurve has run.
  c.SetArrays(x.get(), y.get(), z.get(), 0);
  EXPECT_EQ(c.TakeCurve("Fläche", nullptr), nullptr);
  ASSERT_EQ(c.target->curveCount, 1);
  const Curve &g = *c.target->GetCurve(0);
  ASSERT_NE(g.contour, nullptr);
  EXPECT_EQ(g.contour->planes, 0x2C00);
  EXPECT_EQ(g.lineMode3D, 0);
  EXPECT_STREQ(g.legend, "Fläche");
}

// A program that never set the plot's hooks is told what is missing instead of losing the work:
// a text file's format is one the plot does not know; the file information and the curve data
// editor are functions that are not there.
TEST_F(PlotFiles, WithoutItsHooksThePlotSaysWhatIsMissing) {
#ifndef NDEBUG
  // The checks apply only to builds with NDEBUG, where the program goes on after an unset hook and
  // can show its message.
  GTEST_SKIP() << "a debug build stops at an unset hook";
#else
  ClearedPlotHooks cleared;
  const std::string file = Path("werte.txt");
  std::ofstream(file) << "1 2\n3 4\n";
  const int handle = ::open(file.c_str(), O_RDONLY);
  ASSERT_GT(handle, 0);
  prompts.AnswerMessageBox(IDOK, "Ungeeignetes oder unbekanntes Dateiformat!");
  EXPECT_EQ(w.LoadCurvesFromFile(handle, FK_TEXT, file.c_str(), -1, -1), 0);
  ::close(handle);
  // The refused file must not leave an empty diagram behind, although a new one would have been
  // needed for its curve.
  EXPECT_EQ(w.Diagrams().Count(), 0);

  prompts.AnswerMessageBox(IDOK, "Diese Funktion ist noch nicht verfügbar!");
  // SendMessage returns only after the command has been handled, so the message box has already
  // come and gone when the next answer is queued.
  w.SendMessage(WM_COMMAND, static_cast<WParam>(CM_FILE_INFO), 0);
  w.AddDiagram(wintest::LineDiagram("Messung"), 1, nullptr, -1);
  prompts.AnswerMessageBox(IDOK, "Diese Funktion ist noch nicht verfügbar!");
  w.EditCurveData(0, 0);
  // No editor was opened, so the curve must not point to one; closing the plot asks the editors of
  // its curves.
  EXPECT_EQ(w.Diagrams().GetAt(0)->GetCurve(0)->editor, nullptr);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
#endif
}

// Ranges marked in a workbook (made by openpyxl) through the real office become curves: two
// columns one curve; an area under titles split by columns, its first column X of the rest.
TEST_F(PlotFiles, RangesMarkedInAWorkbookBecomeCurves) {
  if (const std::string why = officetest::OfficeMissing(); !why.empty())
    GTEST_SKIP() << why;
  // The sheet has titles in row 1 and numbers in rows 2 to 4, columns A to D. The script prints
  // "ok" as its last step, so that output proves that the workbook was saved.
  ASSERT_EQ(officetest::RunPython(R"(
import sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Messung"
for row in (["Zeit", "Strom", "Spannung", "Leistung"], [1, 0.5, 10, 5], [2, 0.75, 20, 15],
            [3, 1.0, 30, 30]):
    sheet.append(row)
book.save(sys.argv[1])
print("ok")
)",
                                  {Path("werte.xlsx")}),
            "ok\n");
  MarkingPrompts marking;
  // The steps follow the user's path: choose the file, mark the range in the office, then confirm
  // the box that asks for the marking. The index -1 adds curves and replaces none.
  const auto load = [&](const char *range) {
    marking.AnswerOpenFile(FileDialogResult{dir.string(), {"werte.xlsx"}});
    marking.ranges = {range};
    marking.AnswerMessageBox(IDOK, "markieren");
    return w.LoadCurveDataFromFile(-1);
  };
  // A missing curve or array gives an empty vector, so the comparison fails with a readable
  // difference and the test does not crash.
  const auto values = [](const Curve *c, int array) {
    const Arry *a = c ? c->GetDataArray(array) : nullptr;
    if (!a)
      return std::vector<double>{};
    const auto *v = reinterpret_cast<const double *>(a->FirstElementPtr());
    return std::vector<double>(v, v + a->Count());
  };
  // A2:B4 leaves out the title row: column A becomes x, column B becomes y, and for want of titles
  // the legend is the sheet's name.
  EXPECT_EQ(load("A2:B4"), 1);
  ASSERT_EQ(w.Diagrams().Count(), 1);
  Diagram &d = *w.Diagrams().GetAt(0);
  ASSERT_EQ(d.curveCount, 1);
  EXPECT_EQ(values(d.GetCurve(0), 0), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(values(d.GetCurve(0), 1), (std::vector<double>{0.5, 0.75, 1}));
  EXPECT_STREQ(d.GetCurve(0)->legend, "Messung");

  // The function gives access to the program's own options, so the value found is kept and put
  // back; otherwise the change would reach later imports and tests.
  const uint32_t kept = FieldSplitOptions();
  FieldSplitOptions() = kFieldFirstAsX;
  {
    DialogAnswer split([](HDialog &dialog) {
      EXPECT_EQ(dialog.GetCaption(), "2D Datenfeld importieren:");
      DialogAnswer::Press(dialog, kFieldSplitFirstButtonId); // by columns
    });
    w.SetCurrentDiagram(0, -1);
    // A1:C4 has three columns. The first serves as x for the other two, so two curves join the one
    // already there, and the titles in row 1 give legends such as "Strom vs. Zeit".
    EXPECT_EQ(load("A1:C4"), 2);
    FieldSplitOptions() = kept; // the options last for the program's run
    EXPECT_EQ(split.answered, 1);
  }
  ASSERT_EQ(d.curveCount, 3);
  EXPECT_EQ(values(d.GetCurve(1), 0), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(values(d.GetCurve(1), 1), (std::vector<double>{0.5, 0.75, 1}));
  EXPECT_STREQ(d.GetCurve(1)->legend, "Strom vs. Zeit");
  EXPECT_EQ(values(d.GetCurve(2), 0), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(values(d.GetCurve(2), 1), (std::vector<double>{10, 20, 30}));
  EXPECT_STREQ(d.GetCurve(2)->legend, "Spannung vs. Zeit");

  // Replacing curve 2 of five by three columns over the first: after the first replaced curve
  // the user lets the following curves be overwritten; the last one is curve 4, none is added.
  wintest::AddLine(d, 3, "drei");
  wintest::AddLine(d, 4, "vier");
  ASSERT_EQ(d.curveCount, 5);
  FieldSplitOptions() = kFieldFirstAsX;
  std::vector<std::string> asked;
  // Two different dialogs arrive here: the first asks how to split the field, the second whether
  // to go on over the following curves. The captions are collected to prove this order and that no
  // third one came.
  DialogAnswer splitAndGoOn([&](HDialog &dialog, int n) {
    asked.push_back(dialog.GetCaption());
    DialogAnswer::Press(dialog, n == 0 ? kFieldSplitFirstButtonId : kButtonFirstId);
  });
  marking.AnswerOpenFile(FileDialogResult{dir.string(), {"werte.xlsx"}});
  marking.ranges = {"A1:D4"};
  marking.AnswerMessageBox(IDOK, "markieren");
  // Index 2 is the third curve, "Spannung vs. Zeit". The columns B, C and D go to the indexes 2, 3
  // and 4, which replaces that curve, "drei" and "vier" and leaves the count at five.
  EXPECT_EQ(w.LoadCurveDataFromFile(2), 3);
  FieldSplitOptions() = kept;
  EXPECT_EQ(asked,
            (std::vector<std::string>{"2D Datenfeld importieren:", "2D Datenfeld splitten:"}));
  ASSERT_EQ(d.curveCount, 5);
  EXPECT_STREQ(d.GetCurve(2)->legend, "Strom vs. Zeit");
  EXPECT_STREQ(d.GetCurve(3)->legend, "Spannung vs. Zeit");
  EXPECT_STREQ(d.GetCurve(4)->legend, "Leistung vs. Zeit");
  EXPECT_EQ(values(d.GetCurve(4), 1), (std::vector<double>{5, 15, 30}));
  EXPECT_EQ(marking.PendingAnswers(), 0u);
}

// The load dialog as a person sees it: run with --gtest_also_run_disabled_tests under xvfb-run;
// written to ORV_PLOT_LOAD_PNG (default plot_load_dialog.png).
TEST_F(PlotFiles, DISABLED_LoadDialogPicture) {
  const char *path = std::getenv("ORV_PLOT_LOAD_PNG");
  w.AddDiagram(wintest::LineDiagram("Messung"), 1, nullptr, -1);
  wintest::AddLine(*w.Diagrams().GetAt(0), 2, "Spannung");
  PlotLoadOptions o;
  o.available = PlotHasData | PlotHasDiagrams | PlotHasCurves | PlotHasAxes;
  o.kind = PlotLoadParts;
  o.targetDiagram = 1;
  o.series = PlotSeriesFirst;
  DialogAnswer shot([&](HDialog &d) {
    // The dialog needs some turns of the message loop to show and paint itself before its picture
    // is taken.
    uitest::Pump(20);
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(d, dc));
    EXPECT_TRUE(dc.SavePng(path ? path : "plot_load_dialog.png"));
    DialogAnswer::Press(d, IDCANCEL);
  });
  // The name is only there to be shown, long and with an umlaut as in daily use; like "quelle.qgm"
  // above it needs no file on disk.
  RunPlotLoadDialog(w, o, "/home/nutzer/Messungen/Nacht vom 3. März.qgm");
}

} // namespace
