/*
 * Starts the whole shell on a settings folder each test prepares, then compares what the start and
 * the shut-down leave in that folder with what the live frame and client report. The factory
 * settings have to be written before Start, because the start is what imports them; Dword then
 * reads the stored values back. Tests that delete a section after the start do so to tell values
 * written at closing from those of the start. The help tests send messages and commands to a
 * running shell and count the requests that reach a recording sink. Product name and clipboard
 * formats are tested without a shell.
 */
#include "shell_fixture.h"

#include "app/client/product_name.h"
#include "base/datafile/clip_formats.h"
#include "platform/clipboard.h"
#include "platform/command_enabler.h"
#include "platform/help.h"
#include "platform/mdi_child.h"
#include "platform/mouse.h"
#include "support/cleared_plot_hooks.h"
#include "support/rename_counter.h"
#include "ui/help/help.h"
#include "ui/shell/shell_ids.h"

#include <iterator>
#include <set>

using namespace platform;

TEST_F(ShellTest, FirstStartImportsFactorySettingsAndRestoresTheFrame) {
  // Z=0 goes with the normal show command expected below; with no factory settings the same start
  // comes up maximised.
  WriteIni("[Frame]\r\nX=10\r\nY=20\r\nW=800\r\nH=600\r\nZ=0\r\n"
           "[Client]\r\nStatusbar=0\r\nPreviewLimit=500\r\n"
           "[Links]\r\nfits=70\r\n");
  Start();
  EXPECT_EQ(Dword("Links", "fits"), 70u);
  EXPECT_EQ(app_->GetShowCommand(), SW_SHOWNORMAL);
  const Rect r = Frame()->GetRestoredRect();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  // W and H are sizes, not corners: with X=10 the right edge lies at 810.
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 600);
  EXPECT_EQ(Client()->StatusbarFlag(), 0);
  EXPECT_EQ(Client()->PreviewLimit(), 500);
  EXPECT_EQ(Client()->DataSetCount(), 3u);
  EXPECT_EQ(Client()->ActiveDataSet(), 0);
  EXPECT_EQ(Frame()->GetCaption(), "Orvalis");
  // The menu bar in its groups, German captions.
  const Menu &bar = Frame()->GetMenuDescr().GetMenu();
  // Asserted, not just expected, because the checks below reach up to position 7.
  ASSERT_EQ(bar.GetItemCount(), 8);
  EXPECT_EQ(bar.GetText(0, MF_BYPOSITION), "&Datei  ");
  EXPECT_EQ(bar.GetText(5, MF_BYPOSITION), "&Fenster");
  EXPECT_EQ(bar.GetText(7, MF_BYPOSITION), "     &Ebene");
  EXPECT_EQ(bar.GetSubMenu(0)->GetText(0, MF_BYPOSITION), "Pro&jekt\tAlt-P");
}

// The program's start-up sets every hook of the plot windows itself; the test programs' own
// set-up is cleared first.
TEST_F(ShellTest, StartUpSetsThePlotWindowsHooks) {
  ClearedPlotHooks cleared;
  Start();
  const PlotGridHooks &g = ThePlotGridHooks();
  const PlotFileHooks &f = ThePlotFileHooks();
  // The hooks have different signatures, so a generic lambda reduces each to a bool for one array.
  // A failure names the index there: 0 to 11 are grid hooks, 12 to 14 file hooks.
  const auto on = [](auto *hook) { return hook != nullptr; };
  const bool set[] = {on(g.openEditor),     on(g.isEditor),       on(g.editorWindow),
                      on(g.confirmDiscard), on(g.reload),         on(g.syncState),
                      on(g.setSyncState),   on(g.makeNumberGrid), on(g.showNumbers),
                      on(g.setRowTitles),   on(g.commitNumbers),  on(g.plotFromSelection),
                      on(f.showFileInfo),   on(f.curvesFromText), on(f.curvesFromSheet)};
  for (size_t i = 0; i < std::size(set); ++i)
    EXPECT_TRUE(set[i]) << "hook " << i;
}

TEST_F(ShellTest, FirstStartWithoutFactorySettingsIsMaximisedAtDefaults) {
  Start();
  EXPECT_EQ(app_->GetShowCommand(), SW_SHOWMAXIMIZED);
  const Rect r = Frame()->GetRestoredRect();
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 480);
  // The mark of a finished first start is stored even when there was nothing to import.
  EXPECT_EQ(Dword("Frame", "X"), 0u);
}

// The import, its mark and the sections the frame and the client open reach a new settings
// folder in one rewrite.
TEST_F(ShellTest, FirstStartWritesTheSettingsOnce) {
  WriteIni("[Frame]\r\nW=800\r\n[Links]\r\nfits=70\r\nxdf=1\r\n[Client]\r\nStatusbar=0\r\n");
  // Set up before the application exists, so that a rewrite during InitInstance is counted.
  uitest::RenameCounter rewrites(dir_ / "config", "registry.ini");
  // The application receives pointers to these and, as a fixture member, outlives the test body;
  // locals on the stack would be gone by then.
  static int argc = 1;
  static char name[] = "orvalis";
  static char *argv[] = {name, nullptr};
  app_ = std::make_unique<BrelixApp>(&argc, argv);
  app_->SetShowCommand(SW_SHOWNORMAL);
  app_->InitInstance();
  UnregisterWindowKind(WindowKind::Image);
  EXPECT_EQ(rewrites.Take(), 1);
  // Binary mode keeps the line ends as they are, so the comparison below is byte for byte.
  std::ifstream in(dir_ / "config" / "registry.ini", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Sections and values keep the order of the imported text. The ini has no X, so the first-start
  // mark follows W inside [Frame].
  EXPECT_EQ(text, "; Orvalis settings\n\n[Frame]\nW=dword:800\nX=dword:0\n\n[Links]\n"
                  "fits=dword:70\nxdf=dword:1\n\n[Client]\nStatusbar=dword:0\n");
  EXPECT_EQ(Client()->StatusbarFlag(), 0);
}

TEST_F(ShellTest, HiddenStartIgnoresTheMaximisedFlag) {
  for (int show : {SW_HIDE, SW_SHOWMINNOACTIVE}) {
    Start({}, show);
    EXPECT_EQ(app_->GetShowCommand(), show);
    // Ends this run before the next Start, so that two applications never overlap.
    app_.reset();
  }
}

TEST_F(ShellTest, ShutDownSavesClientThenChildrenThenFrame) {
  WriteIni("[Client]\r\nStatusbar=0\r\n");
  Start();
  // Removed after the start, both sections are written anew, nothing of them as it was read.
  platform::SettingsStore().DeleteKey(Key("Client"));
  platform::SettingsStore().DeleteKey(Key("Frame"));
  // A child window checks at its save what was written before it.
  struct Child : MdiChild {
    using MdiChild::MdiChild;
    // Counted, not just flagged, because a second save message in one closing would be an error
    // too.
    int saves = 0;
    bool clientBefore = false, frameBefore = false;
    // Looks into the store at the moment the save message arrives. Toolbar and Z stand for their
    // whole sections: both keys were deleted after the start, so a value found here was written
    // during this closing. Other messages go on to the base class.
    std::optional<LResult> Respond(const Message &m) override {
      if (m.msg == WM_SAVE_SETTINGS) {
        ++saves;
        clientBefore = Dword("Client", "Toolbar").has_value();
        frameBefore = Dword("Frame", "Z").has_value();
        return 0;
      }
      return MdiChild::Respond(m);
    }
  };
  auto *child = new Child(Client(), "Kind", 20302);
  ASSERT_TRUE(child->Create());
  ASSERT_TRUE(app_->CanClose());
  EXPECT_EQ(child->saves, 1);
  EXPECT_TRUE(child->clientBefore);
  EXPECT_FALSE(child->frameBefore);
  // The imported value was deleted with its key, so this 0 comes from the client's live flag.
  EXPECT_EQ(Dword("Client", "Statusbar"), 0u);
  EXPECT_TRUE(Dword("Frame", "Z").has_value());
  // The ini has no [Frame] section, so the frame kept its default width of 640, and that is what
  // the closing stores.
  EXPECT_EQ(Dword("Frame", "W"), 640u);
}

TEST_F(ShellTest, RefusedCloseWritesNoSettings) {
  Start();
  // Without this, values stored during the start could pass for ones written by the refused close.
  platform::SettingsStore().DeleteKey(Key("Client"));
  struct Stubborn : MdiChild {
    using MdiChild::MdiChild;
    // The refusal of a single child is enough to keep the whole application open.
    bool CanClose() override { return false; }
  };
  auto *child = new Stubborn(Client(), "Bleibt", 20303);
  ASSERT_TRUE(child->Create());
  EXPECT_FALSE(app_->CanClose());
  EXPECT_FALSE(Dword("Client", "Toolbar").has_value());
}

TEST(ProductName, EveryOccurrenceIsRewritten) {
  struct Case {
    const char *in;
    bool rewritten;
    const char *out;
  };
  // The match respects case but not word ends: "BrelixApp" changes and keeps its "App", while
  // "brelix" stays. Result holds the text even where nothing was replaced.
  const Case cases[] = {
      {"Brelix und Brelix", true, "Orvalis und Orvalis"},
      {"BrelixApp", true, "OrvalisApp"},
      {"brelix bleibt", false, "brelix bleibt"},
      {"", false, ""},
  };
  for (const Case &c : cases) {
    // A new holder for each case, so that no earlier result can stand in for a missing one.
    ProductNameHolder h;
    EXPECT_EQ(SubstituteProductName(h, c.in), c.rewritten) << c.in;
    EXPECT_STREQ(h.Result(), c.out);
  }
  ProductNameHolder h;
  // Null differs from the empty string: both return false, but here Result is null instead of "".
  EXPECT_FALSE(SubstituteProductName(h, nullptr));
  EXPECT_EQ(h.Result(), nullptr);
}

TEST(ClipFormats, TwentyOneDistinctFormatsAreRegistered) {
  RegisterClipFormats();
  // A number given to two kinds would collapse in the set and leave it short of 21.
  std::set<ClipFormat> numbers;
  for (int k = 0; k < kClipKinds; ++k) {
    const ClipFormat f = GetClipFormat(k);
    EXPECT_NE(f, 0u);
    EXPECT_EQ(Clipboard::Get().FormatName(f), ClipFormatRegName(k));
    numbers.insert(f);
  }
  EXPECT_EQ(numbers.size(), 21u);
  // Programs find a shared clipboard format by its registered name, so these names stay fixed and
  // do not follow the product name.
  EXPECT_STREQ(ClipFormatRegName(0), "Brelix-Achse");
  EXPECT_STREQ(ClipFormatRegName(20), "Brelix-Bitmapansicht");
  // Valid kinds run from 0 to 20; one past the end gives 0, the value the loop rules out for valid
  // kinds.
  EXPECT_EQ(GetClipFormat(21), 0u);
}

namespace {

// Restores the help sink and the HTML help after a test that switched them.
class HelpSinkScope {
public:
  // Members are initialised in the order of their declaration, so sink has to stay above
  // previous_: it must be built before its address is handed over.
  HelpSinkScope() : previous_(SetHelpSink(&sink)) {}
  ~HelpSinkScope() {
    // Runs while the recording sink is still installed, so that requests made by switching back do
    // not reach the previous one.
    if (ShowHelp(Handle{0}, kHelpSwitchSystem, uint32_t{0}))
      ShowHelp(Handle{0}, kHelpSwitchSystem, uint32_t{1});
    SetHelpSink(previous_);
  }
  RecordingHelpSink sink;

private:
  HelpSink *previous_;
};

} // namespace

TEST_F(ShellTest, ContextHelpModeOpensTheNextCommandsTopicInstead) {
  constexpr int kManage = 7192; // "Datensatz&verwaltung"
  Start();
  HelpSinkScope help;
  // A reference to the live list: later requests show up in it without asking the sink again.
  const auto &asked = help.sink.Requests();
  Window &frame = *Frame();
  // True means the shell consumed the message; false lets the command run as usual.
  auto command = [&](int id) {
    return app_->ProcessAppMsg(frame, {WM_COMMAND, CommandWParam(id), 0});
  };
  auto key = [&](int vk) { return app_->ProcessAppMsg(frame, {WM_KEYDOWN, WParam(vk), 0}); };
  EXPECT_FALSE(command(kManage));
  EXPECT_TRUE(command(CM_HELP_CONTEXT_MODE));
  EXPECT_TRUE(command(kManage)); // its topic, not the command
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].command, HELP_CONTEXT);
  EXPECT_EQ(asked[0].context, uint32_t(kManage));
  EXPECT_FALSE(command(kManage)); // the mode ended with it
  // Esc leaves the mode without a topic; outside the mode Esc is not the shell's.
  EXPECT_TRUE(command(CM_HELP_CONTEXT_MODE));
  EXPECT_TRUE(key(VK_ESCAPE));
  // Passing through again proves that Esc ended the mode.
  EXPECT_FALSE(command(kManage));
  EXPECT_FALSE(key(VK_ESCAPE));
  EXPECT_EQ(asked.size(), 1u);
  // F1 alone opens the contents.
  EXPECT_TRUE(key(VK_F1));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].command, HELP_CONTENTS);
  // While a window holds the mouse, F1 asks the active window for its topic and commands run,
  // except the one that enters the mode.
  SetCapture(frame);
  EXPECT_TRUE(key(VK_F1));
  EXPECT_TRUE(command(CM_HELP_CONTEXT_MODE));
  EXPECT_FALSE(command(kManage));
  ReleaseCapture();
  // Neither F1 nor the command asked the sink for anything under the capture. The mode outlasted
  // it and is used up by the next command, which makes the third request.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(command(kManage)); // the mode entered under the capture
  EXPECT_EQ(asked.size(), 3u);
}

TEST_F(ShellTest, OldHelpCommandSwitchesTheHelpSystemAndChecksItsItem) {
  Start();
  HelpSinkScope help;
  // Builds a new enabler for each question, so the answer follows the current help system.
  auto checked = [&] {
    CommandEnabler ce(CM_HELP_OLD_SYSTEM);
    EXPECT_TRUE(RouteCommandEnable(*Frame(), ce));
    return ce.GetCheck() == BST_CHECKED;
  };
  EXPECT_FALSE(checked());
  ASSERT_TRUE(RouteCommand(*Frame(), CM_HELP_OLD_SYSTEM));
  EXPECT_TRUE(UseOldHelp());
  EXPECT_TRUE(checked());
  // Switching opens the contents at once, and the .hlp file shows which system was asked. The list
  // must not be empty before back() is called.
  ASSERT_FALSE(help.sink.Requests().empty());
  EXPECT_EQ(help.sink.Requests().back().command, HELP_CONTENTS);
  EXPECT_TRUE(help.sink.Requests().back().file.ends_with(".hlp"));
  ASSERT_TRUE(RouteCommand(*Frame(), CM_HELP_OLD_SYSTEM));
  EXPECT_FALSE(UseOldHelp());
  EXPECT_FALSE(checked());
}
