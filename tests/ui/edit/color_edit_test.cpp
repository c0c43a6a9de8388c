// Colour-index edits: text in the palette colour, the palette button, the check box in the sign
// of the value and the colour notice only for scroll steps, the button and changed leaves.

#include "ui/edit/color_edit.h"

#include "diagram/palette/color_palette.h"
#include "platform/dc.h"
#include "platform/paint.h"
#include "platform/resources.h"
#include "ui/colour/color_picker.h"
#include "ui/dialog/hdialog.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>

namespace {

using namespace platform;

constexpr int kDialogId = 9372;
constexpr int kColor = 1440;  // button 1441
constexpr int kColChk = 1444; // button 1445, box 1446
constexpr int kOther = 1448;

constexpr std::uint32_t kEditStyle = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

const ControlSpec kControls[] = {
    {ControlKind::Static, 1450, "&Linienfarbe:", DluRect(7, 9, 50, 8), 0},
    {ControlKind::Edit, kColor, "", DluRect(60, 7, 30, 12), kEditStyle},
    {ControlKind::Button, kColor + 1, "<< &Palette", DluRect(94, 6, 50, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::Static, 1451, "&Füllfarbe:", DluRect(7, 27, 50, 8), 0},
    {ControlKind::Edit, kColChk, "", DluRect(60, 25, 30, 12), kEditStyle},
    {ControlKind::Button, kColChk + 1, "<< Palette", DluRect(94, 24, 50, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, kColChk + 2, "Farbe wie K&urve", DluRect(150, 26, 70, 10),
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Static, 1452, "&Name:", DluRect(7, 45, 50, 8), 0},
    {ControlKind::Edit, kOther, "", DluRect(60, 43, 84, 12), kEditStyle},
    {ControlKind::Button, IDOK, "OK", DluRect(116, 64, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(170, 64, 50, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
};

void RegisterDialog() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{
        kDialogId, "Farben", {}, {228, 86}, WS_POPUP | WS_CAPTION | WS_SYSMENU, kControls});
    return true;
  }();
  (void)done;
}

class ColourDialog : public HDialog {
public:
  ColourDialog()
      : HDialog(nullptr, (RegisterDialog(), DialogInfo{0, kDialogId, nullptr, nullptr})) {
    palette.SetDefault();
    palette.SetRGB(0, 255, 0, 0);
    palette.SetRGB(1, 0, 0, 255);
    colour = new ColorEdit(this, kColor, nullptr, 5020);
    colChk = new ColChkEdit(this, kColChk, &palette, 5021);
    other = new Edit(this, kOther);
  }
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_CTLCOLOREDIT) {
      auto *dc = reinterpret_cast<DeviceContext *>(m.wParam);
      const auto h = static_cast<Handle>(m.lParam);
      colour->ColorText(*dc, h);
      colChk->ColorText(*dc, h);
      return 0;
    }
    if (m.msg == WM_COMMAND)
      commands.push_back(m);
    return HDialog::Respond(m);
  }
  int Count(int id, int code) const {
    int n = 0;
    for (const Message &m : commands)
      n += m.wParam == CommandWParam(id, code);
    return n;
  }

  ColorPalette palette;
  ColorEdit *colour;
  ColChkEdit *colChk;
  Edit *other;
  std::vector<Message> commands;
};

class ColourEdits : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    uitest::Pump();
  }
  void TearDown() override { dialog.Destroy(0); }
  Window &Child(int id) { return *dialog.GetChild(id); }
  void Leave(Window &edit) {
    edit.SetFocus();
    uitest::Pump(2);
    dialog.other->SetFocus();
    uitest::Pump(2);
  }
  // Pixels of the edit's text that are clearly of colour c (the text is antialiased).
  int PixelsNear(Window &edit, Colour c) {
    InvalidateRect(edit);
    UpdateWindow(edit);
    const Rect r = edit.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    EXPECT_TRUE(RenderWindow(edit, dc));
    int n = 0;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) {
        const Colour p = dc.GetPixel({x, y});
        n += std::abs(RedOf(p) - RedOf(c)) < 60 && std::abs(GreenOf(p) - GreenOf(c)) < 60 &&
             std::abs(BlueOf(p) - BlueOf(c)) < 60;
      }
    return n;
  }

  uitest::Prompts prompts;
  ColourDialog dialog;
};

TEST_F(ColourEdits, TheTextTakesThePaletteColourOfItsIndex) {
  ColorEdit &e = *dialog.colour;
  // Without a palette the button stays disabled and nothing is coloured.
  EXPECT_FALSE(Child(kColor + 1).IsEnabled());
  e.ShowClean(1);
  MemoryDC probe({1, 1});
  EXPECT_FALSE(e.ColorText(probe, e.GetHandle()));
  EXPECT_EQ(PixelsNear(e, MakeColour(255, 0, 0)), 0);

  e.SetPalette(&dialog.palette);
  EXPECT_TRUE(Child(kColor + 1).IsEnabled());
  EXPECT_GT(PixelsNear(e, MakeColour(255, 0, 0)), 3);
  e.ShowClean(2);
  EXPECT_EQ(PixelsNear(e, MakeColour(255, 0, 0)), 0);
  EXPECT_GT(PixelsNear(e, MakeColour(0, 0, 255)), 3);
  // Index 0 is no palette colour: the normal text colour.
  e.ShowClean(0);
  EXPECT_EQ(PixelsNear(e, MakeColour(0, 0, 255)), 0);
  EXPECT_FALSE(e.ColorText(probe, e.GetHandle()));
  // The question is answered for this edit only.
  e.ShowClean(2);
  EXPECT_FALSE(e.ColorText(probe, dialog.colChk->GetHandle()));
  EXPECT_TRUE(e.ColorTextById(probe, kColor));
  EXPECT_EQ(probe.SetTextColor(0), MakeColour(0, 0, 255));

  e.SetPalette(nullptr);
  EXPECT_FALSE(Child(kColor + 1).IsEnabled());
}

TEST_F(ColourEdits, OnlyScrollStepsTheButtonAndChangedLeavesSendTheColourNotice) {
  ColorEdit &e = *dialog.colour;
  e.SetPalette(&dialog.palette);
  e.ShowClean(15);
  e.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  e.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(e.Value(), 16);
  e.SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
  EXPECT_EQ(dialog.Count(kColor, CPN_COLORCHANGED), 2);
  e.ShowClean(0);
  e.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(e.Value(), 0);

  // Key steps send the typed edits' own notice only; leaving then finds nothing changed.
  dialog.commands.clear();
  e.ShowClean(4);
  e.SendMessage(HEM_KEY, VK_UP, 0);
  EXPECT_EQ(e.Value(), 5);
  EXPECT_EQ(dialog.Count(kColor, HEN_CHANGED), 1);
  Leave(e);
  EXPECT_EQ(dialog.Count(kColor, CPN_COLORCHANGED), 0);

  // Leaving a typed change is noticed; leaving an unchanged text is not.
  e.SetText("9");
  Leave(e);
  EXPECT_EQ(e.Value(), 9);
  EXPECT_EQ(dialog.Count(kColor, CPN_COLORCHANGED), 1);
  e.SetText("9");
  Leave(e);
  EXPECT_EQ(dialog.Count(kColor, CPN_COLORCHANGED), 1);

  // A bad text shows the input-error box although no flag asks for a check on leaving.
  e.flags = 0;
  prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
  e.SetText("17");
  Leave(e);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(dialog.Count(kColor, CPN_COLORCHANGED), 1);
  e.ShowClean(9);
}

TEST_F(ColourEdits, TheButtonPicksFromThePaletteColourDialog) {
  ColorEdit &e = *dialog.colour;
  e.SetPalette(&dialog.palette);
  e.ShowClean(1);
  prompts.AnswerColour(dialog.palette.GetColor(6));
  static_cast<Button &>(Child(kColor + 1)).Click();
  uitest::Pump();
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(e.Value(), 7);
  EXPECT_EQ(e.GetText(), "7");
  EXPECT_FALSE(e.IsModified());
  EXPECT_EQ(dialog.Count(kColor, CPN_COLORCHANGED), 1);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].colour.custom[1], MakeColour(0, 0, 255));

  // A colour that is none of the 16 leaves the index.
  prompts.AnswerColour(MakeColour(3, 2, 1));
  static_cast<Button &>(Child(kColor + 1)).Click();
  uitest::Pump();
  EXPECT_EQ(e.Value(), 7);
  EXPECT_EQ(dialog.Count(kColor, CPN_COLORCHANGED), 1);
}

TEST_F(ColourEdits, TheBoxTravelsInTheSignAndDisablesTheField) {
  ColChkEdit &e = *dialog.colChk;
  auto &box = static_cast<Button &>(Child(kColChk + 2));
  e.ShowClean(-3);
  EXPECT_EQ(e.GetText(), "3");
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);
  EXPECT_FALSE(e.IsEnabled());
  EXPECT_FALSE(Child(kColChk + 1).IsEnabled());
  EXPECT_TRUE(box.IsEnabled());
  // The checked box keeps its colour out of the text.
  EXPECT_EQ(PixelsNear(e, dialog.palette.GetColor(2)), 0);

  // A scroll step leaves the inherited colour first: 3, then 4, and the notice.
  e.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(e.Value(), 4);
  EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
  EXPECT_TRUE(e.IsEnabled());
  EXPECT_TRUE(Child(kColChk + 1).IsEnabled());
  EXPECT_EQ(dialog.Count(kColChk, CPN_COLORCHANGED), 1);

  // A click on the box disables the field; its text now reads as a negative value.
  box.Click();
  EXPECT_FALSE(e.IsEnabled());
  EXPECT_TRUE(e.CheckInput(true));
  EXPECT_EQ(e.Value(), -4);
  box.Click();
  EXPECT_TRUE(e.IsEnabled());
  EXPECT_EQ(e.ParseText(), 4);

  // Check mode 0: the box does not disable.
  e.checkMode = 0;
  e.ShowClean(-2);
  EXPECT_TRUE(e.IsEnabled());
  e.checkMode = 1; // enabled while checked
  e.ShowClean(-2);
  EXPECT_TRUE(e.IsEnabled());
  e.ShowClean(2);
  EXPECT_FALSE(e.IsEnabled());
  e.checkMode = -1;
}

TEST_F(ColourEdits, EnablingTakesTheButtonAndTheBoxAlong) {
  ColChkEdit &e = *dialog.colChk;
  auto &box = static_cast<Button &>(Child(kColChk + 2));
  e.ShowClean(5);
  e.Enable(false);
  EXPECT_FALSE(box.IsEnabled());
  EXPECT_FALSE(Child(kColChk + 1).IsEnabled());
  e.ShowClean(-5);
  e.Enable(true);
  // The box comes back; the field and its button wait for the box to go off.
  EXPECT_TRUE(box.IsEnabled());
  EXPECT_FALSE(e.IsEnabled());
  EXPECT_FALSE(Child(kColChk + 1).IsEnabled());

  // A plain colour edit without a palette never enables its button.
  ColorEdit &plain = *dialog.colour;
  plain.Enable(false);
  plain.Enable(true);
  EXPECT_TRUE(plain.IsEnabled());
  EXPECT_FALSE(Child(kColor + 1).IsEnabled());
}

TEST(ColourEditPicture, DISABLED_WritesColourIndexEdits) {
  uitest::Prompts prompts;
  ColourDialog dialog;
  ASSERT_TRUE(dialog.Create());
  dialog.colour->SetPalette(&dialog.palette);
  dialog.colour->ShowClean(2);
  dialog.colChk->ShowClean(1);
  dialog.other->SetText("Spektrum");
  dialog.Show(SW_SHOW);
  dialog.other->SetFocus();
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  const char *path = std::getenv("ORV_COLOUR_EDIT_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "colour_edits.png"));
  dialog.Destroy(IDCANCEL);
}

} // namespace
