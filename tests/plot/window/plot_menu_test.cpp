// Menu 6800 of plot windows: every item reaches a handler with its enabler, hint and key; the
// window's own small commands (page, printed file name, outline and aspect modes, zoom, quick
// choice, palette, description) and the context menu.

#include "diagram/diagram.h"
#include "platform/accelerator.h"
#include "platform/clipboard.h"
#include "platform/command_enabler.h"
#include "platform/menu.h"
#include "platform/resources.h"
#include "plot/props/support/modal_answer.h"
#include "plot/window/diag_prn_win.h"
#include "plot/window/plot_commands.h"
#include "plot/window/plot_window.h"
#include "plot/window/res/object_menu_resources.h"
#include "plot/window/support/window_fixture.h"
#include "support/dialog_answer.h"
#include "support/menu_keys.h"
#include "ui/colour/color_picker.h"
#include "ui/dialog/modal_script.h"
#include "ui/edit/txt_edit.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Every command item of a menu and its popups, with its text.
void CollectItems(const Menu &menu, std::vector<std::pair<int, std::string>> &out) {
  // Depth first and in menu order. A popup heading adds only its children, never an entry of its
  // own, because choosing it sends no command.
  for (const Menu::Item &i : menu.Items()) {
    if (i.popup)
      CollectItems(*i.popup, out);
    else if (!(i.flags & MF_SEPARATOR))
      out.emplace_back(i.id, i.text);
  }
}

// Registers the resources before loading, and a later Menu::Load in the same test relies on that.
// A menu that fails to load gives an empty list, over which any loop passes without testing
// anything, so callers need a check of their own that items were really seen.
std::vector<std::pair<int, std::string>> MenuItems() {
  RegisterPlotMenuResources();
  std::unique_ptr<Menu> bar = Menu::Load(kPlotWindowMenuId);
  std::vector<std::pair<int, std::string>> items;
  if (bar)
    CollectItems(*bar, items);
  return items;
}

// Owns one plot window per test and talks to it through messages, as a menu would. Members are
// constructed in the order declared and destroyed in reverse, so main and prompts exist before w
// and outlive it; keep w after them.
class PlotMenu : public ::testing::Test {
protected:
  void SetUp() override {
    Clipboard::Get().UseInProcessStore(true);
    Clipboard::Get().Open();
    Clipboard::Get().Empty();
    Clipboard::Get().Close();
    // The undo limit is static and shared by all tests in the process, so the old value is kept
    // here and put back in TearDown.
    levels_ = DiagramList::MaxUndoLevels();
    DiagramList::SetMaxUndoLevels(10);
    w.SetWindowPos(0, 0, 0, 600, 424, SWP_NOZORDER);
    ASSERT_TRUE(w.Create());
  }
  // googletest also runs this when the ASSERT in SetUp fails. The window goes first, while the
  // clipboard store and undo limit it worked with are still in force.
  void TearDown() override {
    w.Destroy();
    DiagramList::SetMaxUndoLevels(levels_);
    Clipboard::Get().UseInProcessStore(false);
  }
  // SendMessage returns only after the window has processed the command, so tests can check the
  // resulting state on the next line.
  void Command(int id) { w.SendMessage(WM_COMMAND, static_cast<WParam>(id), 0); }
  // The enabler lives on this stack frame and its address travels in the LParam. The window fills
  // it in during the call, and the caller gets a copy, so nothing may keep the pointer afterwards.
  CommandEnabler Enabler(int id) {
    CommandEnabler ce(id);
    w.SendMessage(MSG_COMMAND_ENABLE, static_cast<WParam>(id), reinterpret_cast<LParam>(&ce));
    return ce;
  }
  // An enabler whose handler set no check state counts as unchecked.
  bool Checked(int id) { return Enabler(id).GetCheck().value_or(0) != 0; }
  bool Handled(int id) { return w.SendMessage(MSG_COMMAND_PROBE, static_cast<WParam>(id), 0); }

  wintest::MainWindow main{false};
  uitest::Prompts prompts;
  PlotWindow w{nullptr, "Versuch"};
  int32_t levels_ = 0;
};

// Commands that go on to the frame and the application.
const std::set<int> kApplicationCommands = {CM_PRINTER_SETUP, CM_EXIT,       CM_HELP_CONTENTS,
                                            CM_HELP_USING,    CM_HELP_ABOUT, CM_HELP_OLD_SYSTEM};
// Commands without a hint.
const std::set<int> kNoHint = {6714, 6723, 6830, 6831, 6833, 6944, 6958, 6959, 6960};

TEST_F(PlotMenu, EveryItemReachesAHandlerAndHasItsHintAndKey) {
  const auto items = MenuItems();
  // Guards against a menu that did not load: with an empty list the loop below would pass without
  // a single check.
  ASSERT_GT(items.size(), 100u);
  const AcceleratorTable keys = AcceleratorTable::Load(kPlotAcceleratorsId);
  for (const auto &[id, text] : items) {
    SCOPED_TRACE(text);
    // Only the handler check is skipped for these; they must still have a hint.
    if (!kApplicationCommands.count(id)) {
      EXPECT_TRUE(Handled(id)) << id << " has no handler";
    }
    // Compared both ways: an item outside kNoHint must have a hint, and one listed there must have
    // none. Giving 6714 a hint therefore fails until it is taken off the list.
    EXPECT_EQ(ApplicationModule().HasString(id), !kNoHint.count(id)) << id;
  }
  // MenuItems returned copies of ids and texts and let its menu go, so the key check needs a menu
  // loaded anew.
  std::unique_ptr<Menu> bar = Menu::Load(kPlotWindowMenuId);
  uitest::ExpectShownKeysRun({bar.get()}, keys);
  // The metafile export writes SVG: the hints say so.
  for (int id : {6824, 6825})
    EXPECT_NE(ApplicationModule().LoadString(id).find("(*.svg)"), std::string::npos) << id;
  // 6824 is in both lists, so its hint must contain both the file pattern and the format name.
  for (int id : {6824, 6826})
    EXPECT_NE(ApplicationModule().LoadString(id).find("im SVG-Format"), std::string::npos) << id;
  // Ctrl+Z stays undo.
  for (const AcceleratorSpec &e : keys.Entries())
    if (e.flags == (FVIRTKEY | FCONTROL) && e.key == 'Z') {
      // Reached only when the flags match exactly; an entry that also has FSHIFT is not held to
      // this.
      EXPECT_EQ(e.command, CM_PLOT_UNDO);
    }
}

// Declines every prompt and keeps its text.
class DecliningPrompter : public Prompter {
public:
  std::vector<std::string> texts;
  int MessageBox(Window *, std::string_view text, std::string_view, unsigned type) override {
    texts.emplace_back(text);
    // The low four bits hold the button set; icon and default-button bits lie above and would
    // spoil the comparison. MB_YESNO | MB_ICONQUESTION is 0x24, masked to 4, and is answered with
    // IDNO. A box with only OK cannot be declined, so it gets IDOK; the other sets get IDCANCEL.
    const unsigned buttons = type & 0x0F;
    return buttons == MB_YESNO ? IDNO : buttons == MB_OK ? IDOK : IDCANCEL;
  }
  // An empty optional stands for a cancelled dialog. The file, folder, colour, font and print
  // questions leave no text behind; only message boxes, AskText and AskChoice are recorded.
  std::optional<FileDialogResult> AskOpenFile(Window *, const FileDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<FileDialogResult> AskSaveFile(Window *, const FileDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<std::string> AskFolder(Window *, const FolderDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<Colour> AskColour(Window *, ColourDialogSpec &) override { return std::nullopt; }
  std::optional<FontDialogResult> AskFont(Window *, const FontDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<PrintSettings> AskPrintSetup(Window *, const PrintDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<PageSetupSpec> AskPageSetup(Window *, const PageSetupSpec &) override {
    return std::nullopt;
  }
  std::optional<std::string> AskText(Window *, std::string_view prompt, std::string_view,
                                     std::string_view) override {
    texts.emplace_back(prompt);
    return std::nullopt;
  }
  std::optional<int> AskChoice(Window *, std::string_view prompt, std::string_view,
                               const std::vector<std::string> &) override {
    texts.emplace_back(prompt);
    return std::nullopt;
  }
};

// Every item of menu 6800 runs a handler of its own: none answers with a notice that the
// command is not there yet (prompts declined, dialogs cancelled).
TEST_F(PlotMenu, NoCommandAnswersThatItIsNotAvailable) {
  // Two diagrams, the current one with a curve template, give commands that need a second diagram
  // or a template something to work on.
  Diagram *d = wintest::LineDiagram("Eins");
  d->SetCurveTemplate(new Curve(Diag2D));
  w.SetCurrentDiagram(w.AddDiagram(d, 1, nullptr, -1), -1);
  w.AddDiagram(wintest::LineDiagram("Zwei"), 1, nullptr, -1);
  DecliningPrompter declining;
  // The prompter replaced here must be restored before the test ends, since declining is a local
  // object and would leave a dangling pointer behind.
  Prompter *before = SetPrompter(&declining);
  uitest::DialogAnswer cancel(
      [](HDialog &dialog) { uitest::DialogAnswer::Press(dialog, IDCANCEL); });
  // Sums the recorded texts over all commands. Were it to stay near zero, the search for the
  // notice would have had nothing to look through.
  size_t prompts = 0;
  for (const auto &[id, text] : MenuItems()) {
    if (kApplicationCommands.count(id) || id == CM_PLOT_NEW)
      continue;
    SCOPED_TRACE(text);
    // Marked afresh for every item, because the command before may have removed the mark, the
    // curve or the whole diagram. If there is no longer a current diagram or a curve to refer to,
    // the command runs without a mark.
    ElementRef r;
    r.Init(ElemCurve, 0, 0);
    if (w.CurrentDiagram() && w.CurrentDiagram()->MakeRef(&r, ElemCurve, 0, 0))
      w.MarkElement(r, false);
    declining.texts.clear();
    Command(id);
    // Messages are pumped before the texts are read, so a prompt raised from a posted message is
    // still counted for this command and not the next.
    uitest::Pump(2);
    prompts += declining.texts.size();
    for (const std::string &t : declining.texts)
      EXPECT_EQ(t.find("nicht verfügbar"), std::string::npos) << id << ": " << t;
  }
  SetPrompter(before);
  EXPECT_GT(prompts, 5u) << "the commands' questions reach this prompter";
}

TEST_F(PlotMenu, EnablersFollowDiagramsCurvesTemplateAndMarking) {
  // What an item needs in order to be enabled: at least one diagram, two diagrams, curves or a
  // template in the current diagram, or a marked element. Always and Never do not depend on the
  // state.
  enum Rule { Any, Two, Curves, CurvesOrTemplate, Template, Marked, Always, Never };
  struct Case {
    int id;
    Rule rule;
  };
  const Case cases[] = {
      {6811, Always},
      {6819, Any},
      {6823, Always},
      {6824, Any},
      {6825, Any},
      {6826, Any},
      {6827, Any},
      {6845, Always},
      {6846, Any},
      {6672, Marked},
      {6832, Always},
      {6673, Marked},
      {6671, Marked},
      {6674, Marked},
      {6836, Any},
      {6837, Always},
      {6838, Always},
      {6921, Always},
      {6678, Always},
      {6679, Always},
      {6833, Always},
      {6912, Always},
      {6915, Always},
      {6922, Always},
      {6923, Always},
      {6891, Two},
      {6893, Always},
      {6897, Any},
      {6898, Two},
      {6900, Any},
      {6901, Any},
      {6902, Any},
      {6903, Any},
      {6904, Any},
      {11712, Any},
      {6941, Any},
      {6942, Curves},
      {6944, Any},
      {6945, Any},
      {6949, Any},
      {6950, Any},
      {6951, Any},
      {6952, Any},
      {6954, Any},
      {6955, Any},
      {6956, Any},
      {6957, Any},
      {6958, Any},
      {6959, Any},
      {6960, Any},
      {6711, CurvesOrTemplate},
      {6742, Curves},
      {6743, Curves},
      {6713, Curves},
      {6714, Curves},
      {6715, Curves},
      {6722, Curves},
      {6723, Curves},
      {6744, Curves},
      {6748, Curves},
      {6946, Any},
      {6746, Curves},
      {6747, Any},
      {6773, Template},
      {6780, Template},
      {6770, Curves},
      {6771, Any},
      {6785, Curves},
      {6793, Curves},
      // No current diagram here holds two curves, a curve and a template, or a curve drawing a
      // data set by reference.
      {6749, Never},
      {6772, Never},
      {6717, Never},
  };
  // The flags are written by hand as the expected facts, not read from the window. Each make
  // builds on what the earlier states left, so the order of the table matters. Example: 6711 is
  // CurvesOrTemplate, so it must be off in the first two states, on through the template in the
  // third, and on through the curve from the fourth.
  struct State {
    const char *what;
    std::function<void()> make;
    bool any, two, curves, tmpl, marked;
  };
  // Set by the second state and used by the third; the lambdas capture it by reference and so see
  // the new value.
  Diagram *bare = nullptr;
  const State states[] = {
      {"empty", [] {}, false, false, false, false, false},
      {"one diagram without curves",
       [&] {
         bare = new Diagram(Diag2D);
         w.AddDiagram(bare, 1, nullptr, -1);
       },
       true, false, false, false, false},
      {"its curve template", [&] { bare->SetCurveTemplate(new Curve(Diag2D)); }, true, false, false,
       true, false},
      {"two diagrams, the current with a curve",
       [&] { w.SetCurrentDiagram(w.AddDiagram(wintest::LineDiagram("Zwei"), 1, nullptr, -1), -1); },
       true, true, true, false, false},
      {"the diagram marked",
       [&] {
         // ASSERT_TRUE leaves only this lambda, not the test; the cases of this state would still
         // run and report.
         ElementRef r;
         r.Init(ElemDiagram, 0, 0);
         ASSERT_TRUE(w.MarkElement(r, false));
       },
       true, true, true, false, true},
  };
  for (const State &s : states) {
    SCOPED_TRACE(s.what);
    s.make();
    for (const Case &c : cases) {
      // Always has no branch of its own and falls to the final true. A new Rule value without a
      // branch would therefore be treated as Always.
      const bool want = c.rule == Any                ? s.any
                        : c.rule == Two              ? s.two
                        : c.rule == Curves           ? s.curves
                        : c.rule == CurvesOrTemplate ? s.curves || s.tmpl
                        : c.rule == Marked           ? s.marked
                        : c.rule == Template         ? s.tmpl
                        : c.rule == Never            ? false
                                                     : true;
      EXPECT_EQ(Enabler(c.id).IsEnabled(), want) << c.id;
    }
  }
}

TEST_F(PlotMenu, ViewAndPageCommandsStepTheirStateAndCheckTheirItems) {
  w.AddDiagram(wintest::LineDiagram("Eins"), 1, nullptr, -1);
  // One command and what must hold after it. Steps run in table order on the same window, so each
  // starts from the state the previous one left.
  struct Step {
    int id;
    std::function<bool()> state; // after the command
    int checkedId;               // checked afterwards (0: none to test)
    bool checked;
  };
  // Known start values that the first steps depend on: landscape page, no printed file name,
  // outline mode 1, aspect mode 2. The page already is landscape, so the first 6914 must leave it
  // alone, the next 6913 turns it to 210 x 297, and the repeated 6913 must not turn it back.
  w.SetPageSize(297, 210);
  w.SetFileNamePosition(0);
  w.SetOutlineMode(1);
  w.SetAspectMode(2);
  const Step steps[] = {
      // The printed file name: a second choice of the same corner switches it off.
      {6917, [&] { return w.FileNamePosition() == 1; }, 6917, true},
      {6917, [&] { return w.FileNamePosition() == 0; }, 6917, false},
      {6920, [&] { return w.FileNamePosition() == 4; }, 6920, true},
      // Outline: "Entwurf (alle)" from 1 gives -1, again 0; "Entwurf" from 0 gives 1.
      {6882, [&] { return w.OutlineMode() == -1; }, 6882, true},
      {6882, [&] { return w.OutlineMode() == 0; }, 6882, false},
      {6881, [&] { return w.OutlineMode() == 1; }, 6881, true},
      {6881, [&] { return w.OutlineMode() == 0; }, 6881, false},
      // Aspect modes.
      {6887, [&] { return w.AspectMode() == 1; }, 6887, true},
      {6886, [&] { return w.AspectMode() == 3; }, 6886, true},
      {6885, [&] { return w.AspectMode() == 2; }, 6885, true},
      // Orientation swaps the page only when it is the other way.
      {6914, [&] { return w.PageWidth() == 297 && w.PageHeight() == 210; }, 6914, true},
      {6913, [&] { return w.PageWidth() == 210 && w.PageHeight() == 297; }, 6913, true},
      {6913, [&] { return w.PageWidth() == 210 && w.PageHeight() == 297; }, 6914, false},
      {6888, [&] { return w.Zoom(); }, 6888, true},
      {6888, [&] { return !w.Zoom(); }, 6888, false},
      {6889, [&] { return !w.ShowPrintable(); }, 6889, false},
  };
  // Setting this after the table is built is fine, because the lambdas read the window only when
  // called. 6889 then has to switch it off.
  w.SetShowPrintable(true);
  for (const Step &s : steps) {
    Command(s.id);
    EXPECT_TRUE(s.state()) << "after " << s.id;
    EXPECT_EQ(Checked(s.checkedId), s.checked) << s.checkedId << " after " << s.id;
  }
  // "Fenster anpassen" while the mode is already 0 does nothing.
  w.SetAspectMode(0);
  // The rectangle is compared as well as the mode, since a command that resized the window could
  // still leave the mode at 0.
  const Rect before = w.GetWindowRect();
  w.SetOutlineMode(0);
  Command(6884);
  EXPECT_EQ(w.AspectMode(), 0);
  EXPECT_EQ(w.GetWindowRect(), before);
  EXPECT_TRUE(Checked(6884));
}

TEST_F(PlotMenu, QuickSelectionChoosesDiagramsAndIgnoresOnesOutside) {
  for (const char *t : {"Eins", "Zwei", "Drei"})
    w.AddDiagram(wintest::LineDiagram(t), 1, nullptr, -1);
  struct Case {
    int code;
    int32_t expected;
  };
  // Each code acts on the index left by the one before. 1 chooses index 1, 9 the last diagram, 10
  // steps back to 1, 11 steps on to 2, and a second 11 stays at the end. 0 chooses the first, 10
  // stays there, and 5 names no diagram and changes nothing. The message answers 1 even when the
  // choice is ignored.
  const Case cases[] = {{1, 1}, {9, 2}, {10, 1}, {11, 2}, {11, 2}, {0, 0}, {10, 0}, {5, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(w.SendMessage(kMsgQuickSelect, static_cast<WParam>(c.code), 0), 1);
    EXPECT_EQ(w.CurrentIndex(), c.expected) << "code " << c.code;
  }
}

TEST_F(PlotMenu, DefaultPaletteAsksAndDescriptionEditsTheTitle) {
  w.SetPaletteEntry(0, 0x123456);
  // PaletteColor counts from 1 while the entries count from 0, so this reads back entry 0 set
  // above; the later comparison with defaults.colors[0] uses the same shift.
  const int32_t changed = w.PaletteColor(1);
  prompts.AnswerMessageBox(IDNO, "Einträge in der Palette der Linienfarben durch "
                                 "Vorgabewerte ersetzen?");
  Command(6922);
  EXPECT_EQ(w.PaletteColor(1), changed);
  // Answers are queued before the command, which asks its question and waits for the reply before
  // it returns.
  prompts.AnswerMessageBox(IDYES);
  Command(6922);
  ColorPalette defaults;
  defaults.SetDefault();
  EXPECT_EQ(static_cast<uint32_t>(w.PaletteColor(1)), defaults.colors[0]);
  EXPECT_EQ(prompts.Records().back().caption, "Standard-Palette");

  // Cleared so that the final IsModified can only come from the edited description.
  w.SetModified(false);
  std::string caption;
  // Has to exist before the command is sent: the dialog is modal, so the lambda runs inside
  // Command. The caption is copied out because the dialog is gone afterwards, and Answered shows
  // that the lambda ran at all.
  plottest::ModalAnswer<CmntDialog> answer(w, [&](CmntDialog &d) {
    caption = d.GetCaption();
    uitest::Type(d, d.Field(0)->GetId(), "Messung vom Dienstag");
    uitest::Click(d, IDOK);
  });
  Command(6921);
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(caption, "Plot-Beschreibung bearbeiten");
  EXPECT_STREQ(w.Title(), "Messung vom Dienstag");
  EXPECT_TRUE(w.IsModified());
}

// The edge colour of all curves comes from a colour popup below the window's centre, whose
// default cell gives the curves back their default edge colour.
TEST_F(PlotMenu, EdgeColourPopupSetsAllCurvesAndOffersTheDefault) {
  Diagram *d = wintest::LineDiagram("Eins");
  d->AppendCurve(new Curve(Diag2D));
  w.SetCurrentDiagram(w.AddDiagram(d, 1, nullptr, -1), -1);
  Command(CM_ALL_EDGE_COLOUR);
  ColorPicker *picker = w.EdgeColourPicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->IsOpen());
  EXPECT_TRUE(picker->HasDefaultCell());
  EXPECT_EQ(picker->DefaultCaption(), "Standardfarbe");
  const Rect popup = picker->GetWindowRect();
  // The anchor lies halfway across and a quarter of the way down the client area, converted to
  // screen coordinates because the popup's rectangle is in those. The popup starts at that height
  // and may not reach right of the anchor.
  const Point anchor = w.ClientToScreen(Point{w.GetClientRect().Width() / 2,
                                              w.GetClientRect().Height() / 4});
  EXPECT_EQ(popup.top, anchor.y);
  EXPECT_LE(popup.right, anchor.x);

  // Walks the curve list anew on each call, so it shows the current state every time. The cast to
  // signed lets the default edge colour compare as -5.
  const auto borders = [&] {
    std::vector<int32_t> out;
    for (const Curve *c = d->curves; c; c = c->next)
      out.push_back(static_cast<int32_t>(c->border));
    return out;
  };
  // The cell number is the index into kTable, and both curves must take that colour, not just the
  // first.
  picker->Choose(5);
  const auto chosen = static_cast<int32_t>(ColorPicker::kTable[5]);
  EXPECT_EQ(borders(), (std::vector<int32_t>{chosen, chosen}));
  EXPECT_TRUE(w.IsModified());

  Command(CM_ALL_EDGE_COLOUR); // the same popup again, on the colour chosen last
  EXPECT_EQ(w.EdgeColourPicker(), picker);
  EXPECT_EQ(picker->Selected(), 5);
  picker->Choose(kNoCell);
  EXPECT_EQ(borders(), (std::vector<int32_t>{chosen, chosen})) << "a cancel changes nothing";
  Command(CM_ALL_EDGE_COLOUR);
  // The default cell stores the marker -5 in each curve instead of a colour from the table.
  picker->Choose(kDefaultCell);
  EXPECT_EQ(borders(), (std::vector<int32_t>{-5, -5}));
  picker->ClosePopup();
}

TEST_F(PlotMenu, ContextMenuOffersDiagramChoiceOnlyWithTwoDiagramsAndZoomWithoutUndoKey) {
  // Reduces a menu to its ids for comparison: a popup becomes -1, and separators show up as 0 in
  // the expected lists.
  const auto ids = [](const Menu &m) {
    std::vector<int> out;
    for (const Menu::Item &i : m.Items())
      out.push_back(i.popup ? -1 : i.id);
    return out;
  };
  w.AddDiagram(wintest::LineDiagram("Eins"), 1, nullptr, -1);
  std::unique_ptr<Menu> one = w.BuildContextMenu({10, 10});
  EXPECT_EQ(ids(*one), (std::vector<int>{6675, 6711, 6941, 0, 6846, 6900, 6902, 0, 6888}));
  EXPECT_EQ(one->GetText(6888, MF_BYCOMMAND), "&Zoom");

  w.AddDiagram(wintest::LineDiagram("Zwei"), 1, nullptr, -1);
  // Refers to the first diagram, index 0. This mark is what puts the element popup, the leading
  // -1, into the second menu; 6891 is the item that needs two diagrams.
  ElementRef r;
  r.Init(ElemDiagram, 0, 0);
  ASSERT_TRUE(w.MarkElement(r, false));
  std::unique_ptr<Menu> two = w.BuildContextMenu({10, 10});
  EXPECT_EQ(ids(*two),
            (std::vector<int>{-1, 6675, 6711, 6941, 0, 6846, 6891, 6900, 6902, 0, 6881, 6888}));
  // The marked element's popup: its name, the element commands and its label.
  EXPECT_EQ(two->Items()[0].text, "Diagramm");
  // A reference into the menu owned by two, valid only as long as that menu lives.
  const Menu &element = *two->Items()[0].popup;
  EXPECT_GE(element.FindPosition(6671), 0);
  EXPECT_EQ(element.GetText(CM_ELEMENT_TEXT, MF_BYCOMMAND), "Eins");
}

} // namespace
