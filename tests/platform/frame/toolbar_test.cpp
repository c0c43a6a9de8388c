// Toolbars (commands, enablers, tooltips, hints, layout in the settings) and the status bar.

#include "platform/command_enabler.h"
#include "platform/controls/combo_box.h"
#include "platform/frame/frame_fixture.h"
#include "platform/settings_store.h"

#include <filesystem>
#include <functional>

namespace platform {
namespace {

using namespace test;

constexpr int kOpen = 7493;
constexpr int kPlot = 7192;
constexpr int kTool = 15970;
constexpr int kCombo = 7197;

const StringSpec kStrings[] = {
    {kOpen, "Öffnet eine Datei\nDatei öffnen"},
    {kPlot, "Neuer Plot"},
};

class ToolbarTest : public FrameTest {
protected:
  void SetUp() override {
    ApplicationModule().Add(kStrings);
    auto &reg = GadgetRegistry::Get();
    reg.Add({GadgetKind::BitmapButton, kOpen, 11100, {}, {}, 0, {}});
    reg.Add({GadgetKind::BitmapButton, kPlot, 11016, {}, {}, 0, {}});
    reg.Add({GadgetKind::TextButton, kTool, 0, "", "", 0, {}});
    reg.Add({GadgetKind::Combo, kCombo, 0, {}, {}, 80, {}});
    FrameTest::SetUp();
    general->SetLayout({kOpen, 0, kPlot, 4711}); // 4711 has no descriptor
    child = MakeChild("Daten");
    ViewOf(child)->SetFocus();
  }
  RecordingChild *child = nullptr;
};

// A frame that makes its bars on their first need, as the program's does.
class BarsOnNeedFrame : public MdiFrame {
public:
  using MdiFrame::MdiFrame;
  int made = 0;

protected:
  void MakeBars() override {
    ++made;
    auto *status = new StatusBar(this);
    status->AddTextGadget(kStatusGadget, 12);
    status->Create();
    (new Toolbar(this, 0, "Anwendungen"))->Create();
  }
};

// What the idle time, the bar switches and hiding do leaves the bars unmade; the first question
// for a bar or the first showing makes them, once.
TEST(FrameBars, AreMadeOnceOnTheirFirstNeed) {
  struct Case {
    const char *need;
    std::function<void(MdiFrame &)> ask;
  };
  const Case cases[] = {
      {"status bar", [](MdiFrame &f) { f.GetStatusBar(); }},
      {"toolbars", [](MdiFrame &f) { f.GetToolbars(); }},
      {"one toolbar", [](MdiFrame &f) { f.GetToolbar(0); }},
      {"showing", [](MdiFrame &f) { f.Show(SW_SHOW); }},
      {"menu hint", [](MdiFrame &f) { f.ShowHint(0); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.need);
    auto *frame = new BarsOnNeedFrame("Orvalis", new MdiClient);
    EXPECT_EQ(frame->GetStatusBar(), nullptr); // not set up: nothing is due yet
    ASSERT_TRUE(frame->Create());
    frame->UpdateToolbarButtons();
    frame->SetFlatStyle(false);
    frame->SetGrippers(false);
    frame->Show(SW_HIDE);
    EXPECT_EQ(frame->made, 0);
    EXPECT_EQ(frame->GetChildren().size(), 1u); // the client alone
    c.ask(*frame);
    EXPECT_EQ(frame->made, 1);
    ASSERT_NE(frame->GetStatusBar(), nullptr);
    EXPECT_GT(frame->GetStatusBar()->GetGadgetWidth(kStatusGadget), 0);
    ASSERT_EQ(frame->GetToolbars().size(), 1u);
    EXPECT_TRUE(frame->GetToolbar(0)->Exists());
    frame->Show(SW_SHOW);
    EXPECT_EQ(frame->made, 1);
    delete frame;
    Application::Current()->PumpWaitingMessages();
  }
}

TEST_F(ToolbarTest, ButtonsPostCommandsToTheFrameThatGoTheCommandRoute) {
  EXPECT_EQ(general->GetShownIds(), (std::vector<int>{kOpen, 0, kPlot}));
  // Nobody handles the command yet: the button is disabled.
  EXPECT_FALSE(general->PressButton(kOpen));
  ViewOf(child)->onMessage = [](const Message &m) -> std::optional<LResult> {
    if (m.msg == MSG_COMMAND_PROBE && m.wParam == kOpen)
      return 1;
    if (m.msg == WM_COMMAND && LowWord(m.wParam) == kOpen)
      return 0;
    return std::nullopt;
  };
  frame->UpdateToolbarButtons();
  ViewOf(child)->received.clear();
  frame->received.clear();
  ASSERT_TRUE(general->PressButton(kOpen));
  EXPECT_TRUE(ViewOf(child)->Of(WM_COMMAND).empty()); // posted, not sent
  Pump();
  // The focus window takes it first; the frame's table is not asked once it is handled.
  const auto got = ViewOf(child)->Of(WM_COMMAND);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, CommandWParam(kOpen));
  EXPECT_EQ(got[0].lParam, 0);
  EXPECT_TRUE(frame->Of(WM_COMMAND).empty());
  EXPECT_FALSE(general->PressButton(4711));
}

TEST_F(ToolbarTest, EnablersDecideTheButtonsWhenTheProgramIsIdle) {
  bool plotAllowed = false;
  ViewOf(child)->onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == MSG_COMMAND_ENABLE) {
      auto &e = *reinterpret_cast<CommandEnabler *>(m.lParam);
      if (e.GetId() == kPlot) {
        e.Enable(plotAllowed);
        return 1;
      }
      if (e.GetId() == kOpen) {
        e.SetCheck(BST_CHECKED);
        return 1;
      }
    }
    return std::nullopt;
  };
  // The loop runs out of messages: the frame's idle handler runs first, ours ends the loop.
  Application &app = *Application::Current();
  const int id = app.AddIdleHandler([&] { app.EndModalLoop(1); });
  {
    RecordingView loopWindow(nullptr);
    app.RunModalLoop(&loopWindow);
  }
  app.RemoveIdleHandler(id);
  EXPECT_FALSE(general->IsButtonEnabled(kPlot));
  EXPECT_FALSE(general->PressButton(kPlot));
  EXPECT_TRUE(general->IsButtonChecked(kOpen));
  plotAllowed = true;
  frame->UpdateToolbarButtons();
  EXPECT_TRUE(general->IsButtonEnabled(kPlot));
  // Without an enabler, a command is enabled when some table on the route handles it.
  general->SetLayout({kTool});
  frame->UpdateToolbarButtons();
  EXPECT_FALSE(general->IsButtonEnabled(kTool));
}

TEST_F(ToolbarTest, TipsAndHintsComeFromTheStringsOrTheTextButton) {
  EXPECT_EQ(general->GetTip(kOpen), "Datei öffnen");
  EXPECT_EQ(general->GetTip(kPlot), "Neuer Plot");
  general->HoverButton(kOpen);
  EXPECT_EQ(status->GetShownText(), "Öffnet eine Datei");
  general->HoverButton(0);
  EXPECT_EQ(status->GetHintText(), "");
  // A bar rebuilt under the pointer takes the hint of the button that went.
  general->HoverButton(kOpen);
  general->SetLayout({kPlot});
  EXPECT_EQ(status->GetHintText(), "");
  general->SetLayout({kOpen, 0, kPlot});
  frame->SetHintMode(MdiFrame::kHintsNone);
  general->HoverButton(kOpen);
  EXPECT_EQ(status->GetHintText(), "");
  frame->SetHintMode(MdiFrame::kHintsInStatusBar);
  frame->SetTooltips(false);
  EXPECT_EQ(general->GetTip(kOpen), "");
  frame->SetTooltips(true);
  // A text button carries its own label and hint.
  ASSERT_TRUE(GadgetRegistry::Get().SetText(kTool, "Stack", "ToolButton 1: stack.qcm"));
  specific->SetLayout({kTool, 0, kCombo});
  EXPECT_EQ(specific->GetShownIds(), (std::vector<int>{kTool, 0, kCombo}));
  EXPECT_EQ(specific->GetTip(kTool), "ToolButton 1: stack.qcm");
  specific->HoverButton(kTool);
  EXPECT_EQ(status->GetHintText(), "ToolButton 1: stack.qcm");
  auto *combo = dynamic_cast<ComboBox *>(specific->GetGadgetWindow(kCombo));
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->Exists());
  // The switches reach the bars.
  frame->SetGrippers(false);
  frame->SetFlatStyle(false);
  EXPECT_FALSE(frame->GetGrippers());
  // A point on a docked bar lies in the docking area; one in the client does not.
  const Rect bar = general->GetWindowRect();
  EXPECT_TRUE(frame->IsInDockArea({bar.left + 2, bar.top + 2}));
  EXPECT_FALSE(frame->IsInDockArea(Client().ClientToScreen({50, 50})));
}

TEST_F(ToolbarTest, MenuHintsAndStatusTexts) {
  status->SetText("Bereit");
  frame->SendMessage(WM_MENUSELECT, MakeWParam(kOpen, 0), 0);
  EXPECT_EQ(status->GetShownText(), "Öffnet eine Datei");
  EXPECT_EQ(status->GetText(), "Bereit");
  frame->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
  frame->SendMessage(WM_MENUSELECT, MakeWParam(0, MF_POPUP), 0);
  EXPECT_EQ(status->GetShownText(), "Bereit");
  frame->SendMessage(WM_MENUSELECT, MakeWParam(kPlot, 0), 0);
  frame->SendMessage(WM_MENUSELECT, MakeWParam(0, 0xFFFF), 0);
  EXPECT_EQ(status->GetShownText(), "Bereit");
  status->SetHintText("Stapeln #####");
  EXPECT_EQ(status->GetShownText(), "Stapeln #####");
  status->SetHintText("");
  EXPECT_EQ(status->GetShownText(), "Bereit");
  EXPECT_TRUE(status->SetGadgetText(kStatusGadget, "20302"));
  EXPECT_EQ(status->GetGadgetText(kStatusGadget), "20302");
  EXPECT_FALSE(status->SetGadgetText(99, "x"));
  EXPECT_FALSE(status->GetFont().face.empty());
}

TEST_F(ToolbarTest, TextGadgetsWidenToTheirLongestTextAndKeepThatWidth) {
  const int start = status->GetGadgetWidth(kStatusGadget);
  ASSERT_GT(start, 0);
  EXPECT_TRUE(status->SetGadgetText(kStatusGadget, "20302"));
  EXPECT_TRUE(status->GadgetFitsText(kStatusGadget));
  EXPECT_EQ(status->GetGadgetWidth(kStatusGadget), start); // a short text keeps the width
  const char *longest = "12345 : 23456 [12345 x 23456, / 26505]";
  EXPECT_TRUE(status->SetGadgetText(kStatusGadget, longest));
  EXPECT_TRUE(status->GadgetFitsText(kStatusGadget));
  const int wide = status->GetGadgetWidth(kStatusGadget);
  EXPECT_GT(wide, start);
  status->SetGadgetText(kStatusGadget, "1 : 2");
  EXPECT_EQ(status->GetGadgetWidth(kStatusGadget), wide); // no jumping back and forth
  // A gadget can start as wide as the longest text it will show.
  status->AddTextGadget(7, 2, StatusBar::Border::Recessed, StatusBar::Align::Left, longest);
  status->SetGadgetText(7, longest);
  EXPECT_TRUE(status->GadgetFitsText(7));
  EXPECT_EQ(status->GetGadgetWidth(7), wide);
  EXPECT_EQ(status->GetGadgetWidth(99), 0);
}

TEST_F(ToolbarTest, TheLayoutIsKeptInTheSettings) {
  namespace fs = std::filesystem;
  const fs::path file =
      fs::temp_directory_path() / ("orv-toolbars-" + std::to_string(::getpid()) + ".ini");
  fs::remove(file);
  SettingsStore store(file);
  specific->SetLayout({kPlot, 0, kOpen});
  specific->SetCaption("Plots");
  specific->Show(SW_HIDE);
  frame->SetFlatStyle(false);
  frame->SetHintMode(MdiFrame::kHintsNone);
  ASSERT_TRUE(SaveToolbarLayout(*frame, store));
  EXPECT_EQ(store.ReadDword(std::string(kSettingsRoot) + "\\Toolbars", "Count"), 2u);
  EXPECT_EQ(store.ReadDword(std::string(kSettingsRoot) + "\\Toolbars\\Toolbar1", "GadgetCount"),
            3u);

  specific->SetLayout({kOpen});
  specific->SetCaption("Datenansicht");
  specific->Show(SW_SHOW);
  frame->SetFlatStyle(true);
  frame->SetHintMode(MdiFrame::kHintsInStatusBar);
  ASSERT_TRUE(LoadToolbarLayout(*frame, store));
  EXPECT_EQ(specific->GetLayout(), (std::vector<int>{kPlot, 0, kOpen}));
  EXPECT_EQ(specific->GetCaption(), "Plots");
  EXPECT_FALSE(specific->IsVisible());
  EXPECT_TRUE(general->IsVisible());
  EXPECT_FALSE(frame->GetFlatStyle());
  EXPECT_EQ(frame->GetHintMode(), MdiFrame::kHintsNone);
  fs::remove(file);
  SettingsStore empty(file);
  EXPECT_FALSE(LoadToolbarLayout(*frame, empty));
  fs::remove(file);
}

} // namespace
} // namespace platform
