#include "plot/window/plot_window.h"

#include "base/text/new_str.h"
#include "diagram/diagram.h"
#include "platform/command_enabler.h"
#include "platform/settings_store.h"
#include "plot/settings/plot_profile.h"
#include "plot/window/plot_commands.h"
#include "plot/window/plot_hooks.h"
#include "plot/window/support/window_fixture.h"
#include "support/cleared_plot_hooks.h"
#include "support/dialog_answer.h"
#include "support/test_window.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/files/recent_lists.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace platform;

// The program-wide undo depth, put back after each test.
class UndoDepth {
public:
  explicit UndoDepth(int32_t levels) : old_(DiagramList::MaxUndoLevels()) {
    DiagramList::SetMaxUndoLevels(levels);
  }
  ~UndoDepth() { DiagramList::SetMaxUndoLevels(old_); }

private:
  int32_t old_;
};

TEST(PlotCaption, NumberOnlyWithSeveralDiagramsThenShortenedWithinTheRoom) {
  PlotWindow w(nullptr, "Versuchsreihe");
  w.AddDiagram(wintest::LineDiagram(), 1, nullptr, -1);
  EXPECT_STREQ(w.CaptionText(nullptr, true), "Versuchsreihe");
  w.AddDiagram(wintest::LineDiagram(), 1, nullptr, -1);
  w.SetCurrentDiagram(1, -1);
  EXPECT_STREQ(w.CaptionText(nullptr, true), "Versuchsreihe, Diagramm 2");
  EXPECT_STREQ(w.CaptionText(nullptr, false), "Versuchsreihe");
  EXPECT_STREQ(w.CaptionText("Achsen: ", true), "Achsen: Versuchsreihe, Diagramm 2");

  // With a file the name part leads; a long description is cut with "..." first.
  w.PlotFileName().Set("/tmp/versuch.qgm", 0);
  w.SetHasFile(true);
  const std::string longDesc(70, 'd');
  w.SetTitle(longDesc.c_str());
  std::string c = w.CaptionText(nullptr, true);
  EXPECT_EQ(c.rfind("versuch.qgm: ddd", 0), 0u) << c;
  EXPECT_EQ(c.substr(c.size() - 10), "..., Dgm 2") << c;
  EXPECT_EQ(c.size(), 78u) << c;

  // A prefix too long for both: the description goes and the prefix is cut before the number.
  const std::string longPrefix(78, 'p');
  w.SetTitle("Kurz");
  c = w.CaptionText(longPrefix.c_str(), true);
  EXPECT_EQ(c.find("Kurz"), std::string::npos) << c;
  EXPECT_EQ(c.substr(c.size() - 10), "..., Dgm 2") << c;
  EXPECT_LE(c.size(), 79u);
  // Multi-byte characters are never cut in half.
  std::string umlauts;
  for (int i = 0; i < 40; ++i)
    umlauts += "ä";
  c = w.CaptionText(umlauts.c_str(), true);
  EXPECT_LE(c.size(), 79u);
  EXPECT_EQ((c.size() - 10) % 2, 0u) << c; // whole two-byte characters before "..."
}

TEST(PlotUndo, DepthZeroKeepsNoSnapshotAndDisablesUndo) {
  UndoDepth depth(0);
  PlotWindow w(nullptr, "Plot");
  w.AddDiagram(wintest::LineDiagram("Alt"), 1, nullptr, -1);
  Diagram *d = w.BeginChangeCurrent();
  ASSERT_NE(d, nullptr);
  std::strcpy(d->title, "Neu");
  EXPECT_EQ(w.UndoList().Count(), 0);
  EXPECT_EQ(w.UndoText(), "");
  CommandEnabler ce(CM_PLOT_UNDO);
  w.SendMessage(MSG_COMMAND_ENABLE, CM_PLOT_UNDO, reinterpret_cast<LParam>(&ce));
  EXPECT_FALSE(ce.IsEnabled());
  EXPECT_FALSE(w.Undo());
}

TEST(PlotUndo, UndoRunsInTimeOrderAcrossDeletions) {
  UndoDepth depth(10);
  PlotWindow w(nullptr, "Plot");
  w.AddDiagram(wintest::LineDiagram("A"), 1, nullptr, -1);
  w.AddDiagram(wintest::LineDiagram("B"), 1, nullptr, -1);
  // A changes, then B is deleted: the deletion is undone first.
  Diagram *a = w.BeginChangeCurrent();
  std::strcpy(a->title, "A2");
  EXPECT_EQ(w.UndoText(), "Rückgängig Diagramm 1");
  w.RemoveDiagram(1, true);
  EXPECT_EQ(w.Diagrams().Count(), 1);
  EXPECT_EQ(w.UndoText(), "Rückgängig Diagramm löschen");
  ASSERT_TRUE(w.Undo());
  ASSERT_EQ(w.Diagrams().Count(), 2);
  EXPECT_STREQ(w.Diagrams().GetAt(1)->title, "B");
  EXPECT_EQ(w.CurrentIndex(), 1);
  EXPECT_EQ(w.UndoText(), ""); // B itself has no change to undo

  // Back on A: its change is undone, then redone.
  w.SetCurrentDiagram(0, -1);
  EXPECT_EQ(w.UndoText(), "Rückgängig Diagramm 1");
  ASSERT_TRUE(w.Undo());
  EXPECT_STREQ(w.Diagrams().GetAt(0)->title, "A");
  EXPECT_EQ(w.CurrentDiagram(), w.Diagrams().GetAt(0));
  EXPECT_EQ(w.RedoText(), "Wiederherstellen Diagramm 1");
  ASSERT_TRUE(w.Redo());
  EXPECT_STREQ(w.Diagrams().GetAt(0)->title, "A2");
  EXPECT_EQ(w.RedoText(), "");

  // A plot of one diagram names no number.
  PlotWindow single(nullptr, "Plot");
  single.AddDiagram(wintest::LineDiagram("X"), 1, nullptr, -1);
  std::strcpy(single.BeginChangeCurrent()->title, "Y");
  EXPECT_EQ(single.UndoText(), "Rückgängig");
}

TEST(PlotClose, AsksOnlyForChangesAndForARunningPrint) {
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  {
    PlotWindow w(nullptr, "Ohne Änderung");
    w.AddDiagram(wintest::LineDiagram(), 1, nullptr, -1);
    EXPECT_TRUE(w.CanClose());
    EXPECT_TRUE(prompts.Records().empty());
  }
  PlotWindow w(nullptr, "Geändert");
  w.AddDiagram(wintest::LineDiagram(), 1, nullptr, -1);
  w.SetModified(true);
  prompts.AnswerMessageBox(IDCANCEL, "Plotfenster schließen: sollen die Plotdaten zuvor");
  EXPECT_FALSE(w.CanClose());
  EXPECT_EQ(prompts.Records().back().caption, "Geändert");
  // "Yes" saves first: a cancelled save dialog keeps the window.
  prompts.AnswerMessageBox(IDYES);
  prompts.AnswerSaveFile(std::nullopt);
  EXPECT_FALSE(w.CanClose());
  // "No" closes and writes the view options.
  prompts.AnswerMessageBox(IDNO);
  EXPECT_TRUE(w.CanClose());
  // During a print job: "Abort?" No keeps the window.
  w.SetModified(false);
  w.SetPrinting(true);
  prompts.AnswerMessageBox(IDNO, "Laufenden Ausdruck abbrechen?");
  EXPECT_FALSE(w.CanClose());
  prompts.AnswerMessageBox(IDYES, "Laufenden Ausdruck abbrechen?");
  EXPECT_TRUE(w.CanClose());
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

// A plot window whose settings section cannot be opened.
class NoSettingsPlot : public PlotWindow {
public:
  NoSettingsPlot() : PlotWindow(nullptr, "Plot") {}
  SettingsKey *OpenSettings(const char *) override { return nullptr; }
};

TEST(PlotSettings, SaveSettingsMessageWritesThePlotWinSection) {
  drawtest::ConfigDir config;
  UndoDepth depth(7);
  struct Case {
    bool indexing, printable;
    int aspect;
    const char *file;
    std::string rcntDir;
  } cases[] = {
      {true, false, 1, "/daten/messung/serie.qgm", "/daten/messung/serie.qgm"},
      {false, true, 3, " /daten/mit blank.qgm", "\" /daten/mit blank.qgm\""},
  };
  for (const Case &c : cases) {
    PlotWindow w(nullptr, "Plot");
    w.SetIndexing(c.indexing);
    w.SetShowPrintable(c.printable);
    w.SetAspectMode(c.aspect);
    w.PlotFileName().Set(c.file, 0);
    EXPECT_EQ(w.SendMessage(WM_SAVE_SETTINGS, 0, 0), 0);
    SettingsKey key(kSettingsRoot, kPlotWinSection, true);
    EXPECT_EQ(key.ReadInt("Indexing", -9), c.indexing ? 1 : 0);
    EXPECT_EQ(key.ReadInt("ShowPrintable", -9), c.printable ? 1 : 0);
    EXPECT_EQ(key.ReadInt("AspectMode", -9), c.aspect);
    EXPECT_EQ(key.ReadInt("TemplateRules", -9), 15);
    EXPECT_EQ(key.ReadInt("MaxUndoLevels", -9), 7);
    char text[256];
    ASSERT_TRUE(key.ReadString("RcntDir", text, sizeof text, ""));
    EXPECT_EQ(text, c.rcntDir);
  }
  NoSettingsPlot closed;
  EXPECT_FALSE(closed.SaveWinSettings());
}

TEST(PlotSettings, SetupStartsTheFileNamesAtTheRecentPlotAndKeepsTheRecentLists) {
  drawtest::ConfigDir config;
  RecentLists &recent = RecentLists::Instance();
  recent.Detach(kPlotRecentGroup);
  wintest::MainWindow main{false};
  ASSERT_TRUE(main.main.Create());
  // As the plot window writes "RcntDir": quoted when the name begins with a blank.
  const struct {
    const char *stored, *name, *stem;
  } cases[] = {{"/daten/alt/serie.qgm", "/daten/alt/serie.qgm", "/daten/alt/serie"},
               {"\" /daten/alt/mit blank.qgm\"", " /daten/alt/mit blank.qgm",
                " /daten/alt/mit blank"}};
  for (const auto &c : cases) {
    {
      SettingsKey key(kSettingsRoot, kPlotWinSection, true);
      key.WriteString("RcntDir", c.stored);
    }
    PlotWindow w(&main.main, "Plot");
    ASSERT_TRUE(w.Create());
    EXPECT_STREQ(w.PlotFileName().Text(), c.name);
    EXPECT_EQ(std::string(w.ElementFileName().Text()).rfind(c.stem, 0), 0u) << c.stored;
    EXPECT_EQ(std::string(w.MetafileName().Text()).rfind(c.stem, 0), 0u) << c.stored;
    recent.Add(kPlotRecentGroup, "/daten/neu/lauf.qgm");
  }
  // The lists went to the section: attached anew, they still hold the file and its folder.
  recent.Detach(kPlotRecentGroup);
  {
    PlotWindow again(&main.main, "Plot");
    ASSERT_TRUE(again.Create());
    NewStr entry;
    ASSERT_TRUE(recent.FileMenu(kPlotRecentGroup).GetEntry(0, entry));
    EXPECT_STREQ(entry.text, "/daten/neu/lauf.qgm");
    ASSERT_TRUE(recent.DirMenu(kPlotRecentGroup).GetEntry(0, entry));
    EXPECT_STREQ(entry.text, "/daten/neu");
  }
  recent.Detach(kPlotRecentGroup);
}

// A data editor of a fake kind that may refuse to let its edits go.
class FakeEditor : public test::TestWindow {
public:
  bool refuses = false;
};

TEST(PlotCurveList, OneRefusingEditorKeepsEveryCurveAndEveryEditor) {
  ClearedPlotHooks hooks;
  ThePlotGridHooks().isEditor = [](Window *e) { return dynamic_cast<FakeEditor *>(e) != nullptr; };
  ThePlotGridHooks().confirmDiscard = [](Window *e) {
    return !static_cast<FakeEditor *>(e)->refuses;
  };
  wintest::MainWindow main{false};
  ASSERT_TRUE(main.main.Create());
  PlotWindow w(&main.main, "Plot");
  ASSERT_TRUE(w.Create());
  Diagram *d = wintest::LineDiagram();
  wintest::AddLine(*d, 3, "Zweite");
  w.AddDiagram(d, 1, nullptr, -1);
  FakeEditor first, second;
  second.refuses = true;
  d->GetCurve(0)->editor = &first;
  d->GetCurve(1)->editor = &second;
  uitest::DialogAnswer all([](HDialog &dialog) {
    uitest::DialogAnswer::Press(dialog, kListSelAllId);
    uitest::DialogAnswer::Press(dialog, IDOK);
  });
  w.SendMessage(WM_COMMAND, CM_DELETE_CURVES, 0);
  EXPECT_EQ(all.answered, 1);
  EXPECT_EQ(d->curveCount, 2);
  // The first editor agreed, yet stays open with its curve: the refusal cancels the whole delete.
  EXPECT_EQ(d->GetCurve(0)->editor, &first);
  EXPECT_EQ(d->GetCurve(1)->editor, &second);
  d->GetCurve(0)->editor = d->GetCurve(1)->editor = nullptr;
}

TEST(PlotState, StateWordKeepsTheViewOptions) {
  PlotWindow w(nullptr, "Plot");
  EXPECT_EQ(w.GetStateWord(), 8u | (2u << 5)); // printable area shown, aspect mode 2
  struct Case {
    uint32_t word;
    int outline;
    bool indexing, printable, zoom;
    int aspect;
  } cases[] = {
      {3u | 4u | (1u << 5), -1, true, false, false, 1},
      {1u | 8u | 16u, 1, false, true, true, 0},
      {2u | (3u << 5), 2, false, false, false, 3},
  };
  for (const Case &c : cases) {
    w.SetStateWord(c.word);
    EXPECT_EQ(w.OutlineMode(), c.outline) << c.word;
    EXPECT_EQ(w.Indexing(), c.indexing) << c.word;
    EXPECT_EQ(w.ShowPrintable(), c.printable) << c.word;
    EXPECT_EQ(w.Zoom(), c.zoom) << c.word;
    EXPECT_EQ(w.AspectMode(), c.aspect) << c.word;
    EXPECT_EQ(w.GetStateWord(), c.word);
  }
}

TEST(PlotDiagrams, ListAndCurrentFollowInsertionsAndRemovals) {
  UndoDepth depth(10);
  PlotWindow w(nullptr, "Plot");
  EXPECT_EQ(w.AddDiagram(nullptr, 1, nullptr, -1), -1);
  w.AddDiagram(wintest::LineDiagram("Erstes"), 1, "Kommentar", -1);
  Diagram *second = wintest::LineDiagram();
  w.AddDiagram(second, 1, nullptr, -1);
  EXPECT_EQ(w.CurrentIndex(), 0);
  EXPECT_FALSE(w.SetCurrentDiagram(5, -1));
  ASSERT_TRUE(w.SetCurrentDiagram(1, -1));
  EXPECT_EQ(w.CurrentDiagram(), second);
  // Inserting in front keeps the same diagram current.
  w.AddDiagram(wintest::LineDiagram(), 1, nullptr, 0);
  EXPECT_EQ(w.CurrentDiagram(), second);
  EXPECT_EQ(w.CurrentIndex(), 2);
  std::vector<std::string> items;
  EXPECT_EQ(w.ListDiagrams(items), 3);
  EXPECT_EQ(items[1], "Diagramm 2 (Erstes)");
  EXPECT_EQ(items[2], "Diagramm 3");
  // A removed diagram leaves no change entry that names it.
  w.SetCurrentDiagram(2, -1);
  w.BeginChangeCurrent();
  EXPECT_EQ(w.UndoList().Count(), 1);
  w.RemoveDiagram(2, false);
  EXPECT_EQ(w.UndoList().Count(), 0);
  EXPECT_EQ(w.CurrentDiagram(), w.Diagrams().GetAt(1));
  w.Clear();
  EXPECT_EQ(w.CurrentDiagram(), nullptr);
}

} // namespace
