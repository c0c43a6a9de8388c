// The comment dialog: its forms, the results 1, 2 and 4, the check box (a negative state is
// kept), the skip button, the keyboard zoom of the comments' font, the layout, and its run
// after the save dialog.

#include "ui/files/cmnt_dialog.h"

#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "platform/controls/button.h"
#include "platform/dc.h"
#include "platform/keyboard.h"
#include "ui/edit/txt_edit.h"
#include "ui/files/files_fixture.h"
#include "ui/files/fname.h"
#include "ui/files/res/cmnt_resources.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using namespace platform;

// Posted by SetupWindow and handled in Respond, which carries the test's action into the modal
// loop.
constexpr std::uint32_t kAct = WM_USER + 400;

// A comment dialog that runs a test's action from inside its modal loop, in every run.
class Driven : public CmntDialog {
public:
  using CmntDialog::CmntDialog;
  // The action must end by pressing a button that closes the dialog, or RunModal does not return.
  std::function<void(Driven &)> act;
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == kAct) {
      act(*this);
      return 0;
    }
    return CmntDialog::Respond(m);
  }
  // The action stays in act after the run. A test whose dialog is started by other code sets act
  // directly instead of calling this.
  int Run(std::function<void(Driven &)> action) {
    act = std::move(action);
    return RunModal();
  }

protected:
  void SetupWindow() override {
    // The base set-up comes first so that the fields exist and are filled. The message is posted
    // rather than sent, so the action waits for the message loop. Without an action nothing is
    // posted, because calling an empty std::function throws.
    CmntDialog::SetupWindow();
    if (act)
      PostMessage(kAct);
  }

public:
  // The id must belong to a button of the form in use, as the control is used without a null
  // check; the forms differ in the buttons they have.
  void Press(int id) { static_cast<Button *>(GetControl(id))->Click(); }
};

int HeightOf(const Window &window) {
  // Font heights are negative when they mean character height, hence the absolute value. A window
  // without a known font object gives 0, which the zoom test rules out with its first assertion.
  const Font *font =
      Font::FromHandle(static_cast<Handle>(const_cast<Window &>(window).SendMessage(WM_GETFONT)));
  return font ? std::abs(font->GetDescription().height) : 0;
}

TEST(CmntDialog, FourLinesAtMostAndOkStoresThemKeepingANegativeState) {
  CommentLines lines;
  lines.Clear("erste Zeile");
  lines.Set(2, "dritte");
  lines.Set(7, "ignoriert");
  CmntCheckBox box{-1, "&Nur den aktuellen Ausschnitt speichern"};
  // Five lines are asked for, but the form has four fields, so FieldCount gives 4.
  Driven dialog(nullptr, 5, lines, &box, nullptr);
  EXPECT_EQ(dialog.FieldCount(), 4);
  const int result = dialog.Run([](Driven &d) {
    EXPECT_EQ(d.GetCaption(), "Datei-Kommentare");
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(d.GetControl(kCmntFirstEditId + i)->IsVisible()) << i;
    EXPECT_EQ(d.Field(0)->GetText(), "erste Zeile");
    EXPECT_EQ(d.Field(2)->GetText(), "dritte");
    auto *check = static_cast<Button *>(d.GetControl(kCmntCheckId));
    EXPECT_TRUE(check->IsVisible());
    // A state of -1 shows the box unticked and disabled. The tick set further down must not reach
    // box.state, which is still -1 after OK.
    EXPECT_FALSE(check->IsEnabled());
    EXPECT_EQ(check->GetCheck(), 0);
    EXPECT_EQ(check->GetCaption(), "&Nur den aktuellen Ausschnitt speichern");
    EXPECT_FALSE(d.GetControl(kCmntSkipId)->IsEnabled());
    d.Field(1)->SetText(std::string(100, 'z')); // longer than a line holds
    d.Field(3)->SetText("vierte");
    check->SetCheck(1);
    d.Press(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_STREQ(lines.line[0], "erste Zeile");
  // Of the 100 characters set in the field, 79 are stored.
  EXPECT_EQ(std::string(lines.line[1]), std::string(79, 'z'));
  EXPECT_STREQ(lines.line[3], "vierte");
  EXPECT_EQ(box.state, -1);
  // One line of a given length; no check box: it is not shown.
  char line[12] = "alt";
  // The size counts the terminator: 12 bytes hold 11 characters, so "neu und zu lang" is stored as
  // "neu und zu " with its trailing blank.
  Driven one(nullptr, line, static_cast<int>(sizeof line), nullptr, "Eigener Titel");
  EXPECT_EQ(one.Run([](Driven &d) {
    EXPECT_EQ(d.GetCaption(), "Eigener Titel");
    EXPECT_FALSE(d.GetControl(kCmntFirstEditId + 1)->IsVisible());
    EXPECT_FALSE(d.GetControl(kCmntCheckId)->IsVisible());
    d.Field(0)->SetText("neu und zu lang");
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_STREQ(line, "neu und zu ");
}

TEST(CmntDialog, CancelAndSkipStoreNothing) {
  // Both buttons leave the text and the check state as they were, although the action changes both
  // controls first. Only the result tells them apart: kCmntSkipped for skip, IDCANCEL for cancel.
  for (const int button : {static_cast<int>(IDCANCEL), kCmntSkipId}) {
    NewStr text("bleibt");
    CmntCheckBox box{0, "Option"};
    Driven dialog(nullptr, text, &box, nullptr);
    dialog.EnableSkip(true, "Ü&berspringen");
    const int result = dialog.Run([button](Driven &d) {
      EXPECT_TRUE(d.GetControl(kCmntSkipId)->IsEnabled());
      EXPECT_EQ(d.GetControl(kCmntSkipId)->GetCaption(), "Ü&berspringen");
      d.Field(0)->SetText("geändert");
      static_cast<Button *>(d.GetControl(kCmntCheckId))->SetCheck(1);
      d.Press(button);
    });
    EXPECT_EQ(result, button == kCmntSkipId ? kCmntSkipped : static_cast<int>(IDCANCEL));
    EXPECT_STREQ(text.text, "bleibt");
    EXPECT_EQ(box.state, 0);
  }
  // OK: the counted string grows to the text, the check box gives its state.
  NewStr text("kurz");
  CmntCheckBox box{0, "Option"};
  Driven dialog(nullptr, text, &box, nullptr);
  // 316 characters, far more than "kurz" takes, so the string has to grow. The line break must
  // come back as the same single \n.
  const std::string lines = "Zeile 1\nZeile 2 " + std::string(300, 'x');
  EXPECT_EQ(dialog.Run([&](Driven &d) {
    EXPECT_TRUE(d.GetControl(kCmntCheckId)->IsEnabled());
    d.Field(0)->SetText(lines);
    static_cast<Button *>(d.GetControl(kCmntCheckId))->SetCheck(1);
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_EQ(std::string(text.text), lines);
  EXPECT_EQ(box.state, 1);
}

TEST(CmntDialog, CtrlPlusAndMinusZoomTheCommentsFont) {
  CommentLines lines;
  lines.Clear("eins");
  Driven dialog(nullptr, 2, lines, nullptr, nullptr);
  int start = 0, larger = 0, end = 0, second = 0;
  // The heights are taken inside the run, while the fields have windows, and compared after it.
  dialog.Run([&](Driven &d) {
    // Key input goes to the focused window, so a field needs the focus before the first chord.
    d.Field(0)->SetFocus();
    start = HeightOf(*d.Field(0));
    auto chord = [](int vk) {
      SendKeyInput(VK_CONTROL, true);
      SendKeyInput(vk, true);
      SendKeyInput(vk, false);
      SendKeyInput(VK_CONTROL, false);
      uitest::Pump();
    };
    // The plus of the number pad and the one of the main keys both have to work. Two steps up and
    // one down leave the end height strictly between start and larger, which would fail if a key
    // did nothing.
    chord(VK_ADD);
    chord(VK_OEM_PLUS);
    larger = HeightOf(*d.Field(0));
    chord(VK_SUBTRACT);
    end = HeightOf(*d.Field(0));
    second = HeightOf(*d.Field(1));
    d.Press(IDCANCEL);
  });
  ASSERT_GT(start, 0);
  EXPECT_GT(larger, start);
  EXPECT_LT(end, larger);
  EXPECT_GT(end, start);
  EXPECT_EQ(second, end); // the other fields share the font
  // The dialog still holds the zoomed font after its window has closed.
  ASSERT_NE(dialog.CommentFont(), nullptr);
}

TEST(CmntDialog, FieldsStretchAndButtonsFollowTheBottom) {
  NewStr text("x");
  CmntCheckBox box{1, "Option"};
  // Created without a modal loop, so the test itself can move the window and measure the controls
  // between two calls of Pump.
  CmntDialog dialog(nullptr, text, &box, nullptr);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  uitest::Pump();
  auto rectOf = [&](int id) { return dialog.GetControl(id)->GetWindowRect(); };
  const Rect edit = rectOf(kCmntFirstEditId), ok = rectOf(IDOK), check = rectOf(kCmntCheckId);
  const Rect window = dialog.GetWindowRect();
  // The rectangle holds edges, not sizes: with left and top unchanged, the window grows by 200 and
  // 100. As its corner stays put, differences between screen positions come from the layout alone.
  dialog.MoveWindow(Rect{window.left, window.top, window.right + 200, window.bottom + 100}, true);
  uitest::Pump();
  const Rect edit2 = rectOf(kCmntFirstEditId), ok2 = rectOf(IDOK), check2 = rectOf(kCmntCheckId);
  EXPECT_NEAR(edit2.Width() - edit.Width(), 200, 2);
  EXPECT_NEAR(edit2.Height() - edit.Height(), 100, 2);
  EXPECT_NEAR(ok2.top - ok.top, 100, 2);
  EXPECT_GT(ok2.left, ok.left);       // kept at its share of the width
  EXPECT_GT(ok2.Width(), ok.Width()); // and widened with it
  EXPECT_NEAR(check2.top - check.top, 100, 2);
  dialog.Destroy(IDCANCEL);
}

TEST(CmntDialog, RunsAfterTheSaveDialogWithTheChosenName) {
  uitest::Scratch dir;
  uitest::Prompts prompts;
  // One answer for each of the two CreateSaveFile calls below.
  prompts.AnswerSaveFile(uitest::Chosen(dir.path.string(), {"a.xdf"}))
      .AnswerSaveFile(uitest::Chosen(dir.path.string(), {"b.xdf"}));
  NewStr text("Kommentar");
  Driven dialog(nullptr, text, static_cast<CmntCheckBox *>(nullptr), nullptr);
  std::string caption;
  // CreateSaveFile starts the dialog here, so the action is set directly instead of through Run.
  dialog.act = [&](Driven &d) {
    caption = d.GetCaption();
    d.Press(IDOK);
  };
  FName name;
  std::unique_ptr<DataFile> file = name.CreateSaveFile(0x41, "Speichern", &dialog);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(caption, dir.File("a.xdf"));
  EXPECT_EQ(file->Close(true), nullptr);
  // The caption stays for later runs (the same controls, bound as before); anything but OK
  // gives no file.
  dialog.act = [&](Driven &d) {
    caption = d.GetCaption();
    EXPECT_EQ(d.Field(0)->GetText(), "Kommentar");
    // A second run must not add the template's controls again.
    EXPECT_EQ(d.GetChildren().size(), d.GetTemplate().controls.size());
    d.Press(IDCANCEL);
  };
  EXPECT_EQ(name.CreateSaveFile(0x41, "Speichern", &dialog), nullptr);
  // The second save dialog chose b.xdf, yet the caption still names the file of the first run, and
  // no b.xdf is created.
  EXPECT_EQ(caption, dir.File("a.xdf"));
  EXPECT_FALSE(dir.Has("b.xdf"));
}

TEST(CmntDialog, FullSizeFormsWithHelpOrOkAlone) {
  uitest::HelpCapture help;
  NewStr text("Beschreibung");
  Driven withHelp(nullptr, text, "Projektbeschreibung", 5123);
  EXPECT_EQ(withHelp.Run([](Driven &d) {
    EXPECT_EQ(d.GetCaption(), "Projektbeschreibung");
    EXPECT_NE(d.GetControl(kCmdHelp), nullptr);
    EXPECT_EQ(d.GetControl(kCmntCheckId), nullptr);
    // Help leaves the dialog open: the action goes on to change the text, and OK ends the run.
    d.Press(kCmdHelp);
    d.Field(0)->SetText("neu");
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_STREQ(text.text, "neu");
  EXPECT_FALSE(help.sink.Requests().empty());
  // Runs on the same string, which now holds "neu". This form has no Cancel button, so OK is the
  // way out.
  Driven plain(nullptr, text, DialogInfo{0, kCmntPlainDialog, nullptr, nullptr}, nullptr);
  EXPECT_EQ(plain.Run([](Driven &d) {
    EXPECT_EQ(d.GetControl(IDCANCEL), nullptr);
    d.Press(IDOK);
  }),
            IDOK);
}

// Pictures for a person's check (ORV_CMNT_LINES_PNG, ORV_CMNT_TEXT_PNG).
TEST(CmntDialogPicture, DISABLED_WritesTheLineAndTextForms) {
  // The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are asked for.
  CommentLines lines;
  lines.Clear("Aufnahme: 12 x 300 s, ISO 800");
  lines.Set(1, "Teleskop: 80/480 Refraktor");
  lines.Set(2, "Ort: Sternwarte, klare Nacht");
  lines.Set(3, "Bearbeitung: Dunkelbild- und Flatkorrektur");
  CmntCheckBox box{1, "&Nur den aktuellen Ausschnitt speichern"};
  NewStr text("M 31, Andromeda-Galaxie\r\nSumme aus 48 Bildern, gestapelt mit "
              "Sigma-Clipping.");
  CmntCheckBox option{0, "&Auch die Bildliste speichern"};
  CmntDialog linesDialog(nullptr, 4, lines, &box, nullptr);
  CmntDialog textDialog(nullptr, text, &option, nullptr);
  linesDialog.EnableSkip(true);
  struct Shot {
    CmntDialog *dialog;
    const char *variable;
    const char *fallback;
  } shots[] = {{&linesDialog, "ORV_CMNT_LINES_PNG", "cmnt_15430.png"},
               {&textDialog, "ORV_CMNT_TEXT_PNG", "cmnt_15432.png"}};
  for (const Shot &s : shots) {
    ASSERT_TRUE(s.dialog->Create());
    s.dialog->Show(SW_SHOW);
    uitest::Pump(20);
    const Rect r = s.dialog->GetClientRect();
    // The bitmap has the size of the client area, so the picture leaves out the caption and frame.
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(*s.dialog, dc));
    // Without the environment variable the picture goes to the fallback name in the working
    // directory.
    const char *path = std::getenv(s.variable);
    EXPECT_TRUE(dc.SavePng(path ? path : s.fallback));
    s.dialog->Destroy(IDCANCEL);
  }
}

} // namespace
