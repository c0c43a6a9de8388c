// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run for
// the real look). The main frame with an editor holding formatted RTF is written to
// ORV_EDITOR_PNG (default editor_rtf.png), the editor's "Forma&t" popup as it opens over that
// text to ORV_EDITOR_FORMAT_PNG (default editor_format_menu.png), the replace dialog to
// ORV_REPLACE_PNG (default replace_dialog.png) and the project description beside an editor to
// ORV_DESCRIPTION_PNG (default project_description.png).

#include "app/texts/edit_frame.h"
#include "app/texts/find_dialog.h"
#include "app/texts/pdoc_frame.h"
#include "app/texts/res/editor_resources.h"

#include "app/shell/shell_fixture.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>

using namespace platform;

namespace {

// The colour table starts with an empty entry 0, so \cf2 is the red and \cf3 the blue. Sizes count
// half points: \fs32 is 16 points, \fs20 is 10. Changes to the text before "Rauschen" move the
// selection used below.
constexpr char kText[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}"
    "{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;\\red0\\green0\\blue160;}"
    "\\pard\\qc\\f1\\fs32\\b Beobachtungsnacht 12. M\\'e4rz\\b0\\par"
    "\\pard\\f0\\fs20 Objekt: \\cf3 M 42\\cf1 , Belichtung 40 \\'d7 120 s\\par"
    "\\pard\\f0\\fs20 Kalibrierung: \\i Bias, Dunkelbilder, Flats\\i0\\par"
    "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-250\\li250 Fokus nach "
    "jeder Stunde pr\\'fcfen\\par"
    "{\\pntext\\'b7\\tab}Taupunkt beachten\\par"
    "\\pard\\f0\\fs20\\ul Ergebnis:\\ulnone  \\cf2\\b Rauschen halbiert\\b0\\cf1\\par"
    "\\pard\\f0 LOAD(\"nacht.qcm\")\\par}";

class EditorPicture : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
  }

  // An editor with text, "dunkel" selected, and the search dialog command opens.
  FindDialog *OpenSearch(const char *text, int command) {
    // A fixed size keeps the pictures comparable from run to run.
    Frame()->MoveWindow({0, 0, 820, 560});
    Frame()->Show(SW_SHOW);
    // A function that returns a value cannot use ASSERT, so each failed step returns null and the
    // caller asserts on it.
    if (!Client()->RunCommand(7497))
      return nullptr;
    auto *editor = dynamic_cast<EditFrame *>(Client()->FindChildById(5203));
    if (!editor)
      return nullptr;
    editor->Editor().ReplaceSel(text);
    // LOAD(" takes the first six characters in both callers' texts, so the word spans 6 to 12.
    editor->Editor().SetSelection(6, 12); // "dunkel"
    // Sent, not posted: the command has been handled on return, so the dialog can be fetched right
    // away.
    editor->Editor().SendMessage(WM_COMMAND, CommandWParam(command), 0);
    return FindDialog::Current();
  }

  static void WriteDialog(FindDialog &dialog, const char *variable, const char *fallback) {
    // Lets pending messages settle, so that the dialog is drawn in its final state.
    uitest::Pump(20);
    const Rect d = dialog.GetClientRect();
    MemoryDC dc({d.Width(), d.Height()});
    ASSERT_TRUE(RenderWindow(dialog, dc));
    const char *path = std::getenv(variable);
    EXPECT_TRUE(dc.SavePng(path ? path : fallback));
  }
};

TEST_F(EditorPicture, DISABLED_WritesTheEditorWithRtfAndItsFormatMenu) {
  Frame()->MoveWindow({0, 0, 820, 560});
  Frame()->Show(SW_SHOW);
  ASSERT_TRUE(Client()->RunCommand(7497));
  auto *frame = dynamic_cast<EditFrame *>(Client()->FindChildById(5203));
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  // Comes before the stream, so that the text meets an editor already set to RTF.
  edit.SendMessage(WM_COMMAND, CommandWParam(kCmRtfFormat), 0);
  ASSERT_TRUE(edit.StreamIn(kText, SF_RTF));
  frame->Show(SW_SHOWMAXIMIZED);
  edit.SetFocus();
  // Positions count characters, with one for each paragraph end and none for the bullets. The five
  // paragraphs before take 27, 36, 40, 31 and 18, together 152; "Ergebnis: " adds 10, which gives
  // 162, and the 17 characters of the phrase end at 179.
  edit.SetSelection(162, 179); // "Rauschen halbiert", bold
  uitest::Pump(30);

  const Rect r = Frame()->GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(*Frame(), dc));
  const char *path = std::getenv("ORV_EDITOR_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "editor_rtf.png"));

  const MenuDescr *descr = frame->GetMenuDescr();
  ASSERT_NE(descr, nullptr);
  // Takes the last entry of the editor's menu, so an entry added behind the format popup would be
  // pictured in its place. Rendering works on a copy and leaves the descriptor's menu alone.
  Menu format(*descr->GetMenu().Items().back().popup);
  const Size size = PopupMenuSize(format, edit);
  ASSERT_GT(size.cx, 0);
  MemoryDC popup(size);
  ASSERT_TRUE(RenderPopupMenu(format, edit, popup));
  const char *menuPath = std::getenv("ORV_EDITOR_FORMAT_PNG");
  EXPECT_TRUE(popup.SavePng(menuPath ? menuPath : "editor_format_menu.png"));
}

TEST_F(EditorPicture, DISABLED_WritesTheFindDialog) {
  FindDialog *dialog = OpenSearch("LOAD(\"dunkel.qcm\")\r\n", kCmEditFind);
  ASSERT_NE(dialog, nullptr);
  WriteDialog(*dialog, "ORV_FIND_PNG", "find_dialog.png");
  // The dialog is modeless and stays open after its command, so the test has to end it.
  dialog->CloseModeless(IDCANCEL);
}

TEST_F(EditorPicture, DISABLED_WritesTheReplaceDialogAndTheDescription) {
  FindDialog *dialog = OpenSearch("LOAD(\"dunkel.qcm\")\r\nSUM = SUM + dunkel\r\n", kCmEditReplace);
  ASSERT_NE(dialog, nullptr);
  // Filled in after opening, so that the picture shows the controls in use.
  dynamic_cast<Edit *>(dialog->GetControl(kReplaceWithId))->SetText("flach");
  dynamic_cast<Button *>(dialog->GetControl(kFindWholeWordId))->SetCheck(BST_CHECKED);
  WriteDialog(*dialog, "ORV_REPLACE_PNG", "replace_dialog.png");
  // Closed before the second picture, which shows the editor it belonged to beside the
  // description.
  dialog->CloseModeless(IDCANCEL);

  // The name has to be set before the caption is updated below.
  Client()->projectName.Set("/home/astro/nacht.qpr", 0x01);
  ASSERT_TRUE(Client()->RunCommand(7119));
  PDocFrame *description = FindProjectDescription(*Client());
  ASSERT_NE(description, nullptr);
  ASSERT_TRUE(description->Editor().StreamIn(kText, SF_RTF));
  UpdateDescriptionCaption(*Client());
  // Vertical tiling puts the two windows side by side.
  Client()->Tile(MDITILE_VERTICAL);
  uitest::Pump(30);
  const Rect r = Frame()->GetClientRect();
  MemoryDC frame({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(*Frame(), frame));
  const char *framePath = std::getenv("ORV_DESCRIPTION_PNG");
  EXPECT_TRUE(frame.SavePng(framePath ? framePath : "project_description.png"));
}

} // namespace
