// The project description window: its caption, closing without a question into the client's
// buffer, saving its text to a file, Ctrl+S as the project's save, and command 7119 toggling
// it out of the current layer.

#include "app/texts/edit_frame.h"
#include "app/texts/pdoc_frame.h"

#include "app/shell/shell_fixture.h"
#include "base/text/block_chain.h"
#include "platform/command_enabler.h"
#include "platform/keyboard.h"
#include "ui/support/ui_fixture.h"

#include <fstream>
#include <sstream>

using namespace platform;

namespace {

// Drives the project description window of a started client and checks where its text goes: into
// the client's buffer, a separate file or a saved project. Open runs command 7119 and hands back
// the frame. The tests then edit through the frame's editor and read the result from the client.
// Closing a window and sending keys are followed by uitest::Pump, so that pending messages are
// handled before the next check.
class DescriptionTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
  }
  // Uses EXPECT because a function with a return value cannot use ASSERT. On failure it returns
  // null, so callers test the pointer before they use it.
  PDocFrame *Open() {
    EXPECT_TRUE(Client()->RunCommand(7119));
    uitest::Pump();
    PDocFrame *frame = FindProjectDescription(*Client());
    EXPECT_NE(frame, nullptr);
    return frame;
  }
  // Streams the content out as plain text and drops the trailing line ends, so that a final
  // paragraph mark does not count as a difference.
  static std::string Text(FileEdit &e) {
    std::string t = e.StreamOut(SF_TEXT);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
      t.pop_back();
    return t;
  }
  // Asks the client to fill in an enabler for 7119, as a menu would, and reads the check mark from
  // it. The command itself does not run.
  bool Checked7119() {
    CommandEnabler ce(7119);
    Client()->EnableCommand(ce);
    return ce.GetCheck() == BST_CHECKED;
  }

  uitest::Prompts prompts;
};

TEST_F(DescriptionTest, CaptionNamesTheProjectFile) {
  EXPECT_FALSE(Checked7119());
  PDocFrame *frame = Open();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWindowId(), 5101);
  EXPECT_EQ(frame->GetCaption(), "Projektbeschreibung");
  EXPECT_TRUE(frame->Editor().IsRich());
  EXPECT_TRUE(Checked7119());
  Client()->projectName.Set((dir_ / "nacht.qpr").c_str(), 0x01);
  // Setting the name is followed by an explicit caption update. The caption takes the file name
  // without its folder: dir_/nacht.qpr gives [nacht.qpr].
  UpdateDescriptionCaption(*Client());
  EXPECT_EQ(frame->GetCaption(), "Projektbeschreibung [nacht.qpr]");
}

TEST_F(DescriptionTest, ClosingAsksNothingAndKeepsTheTextInTheBuffer) {
  PDocFrame *frame = Open();
  ASSERT_NE(frame, nullptr);
  // Unmodified: closing changes nothing.
  frame->CloseWindow(IDCANCEL);
  uitest::Pump();
  EXPECT_FALSE(Client()->descriptionChanged);
  EXPECT_FALSE(IsDescriptionChanged(*Client()));

  frame = Open();
  ASSERT_NE(frame, nullptr);
  frame->Editor().ReplaceSel("Beobachtungsnacht vom 3. März");
  EXPECT_TRUE(IsDescriptionChanged(*Client()));
  EXPECT_TRUE(frame->CloseWindow(IDCANCEL)); // no prompt is scripted: none may come
  uitest::Pump();
  EXPECT_EQ(FindProjectDescription(*Client()), nullptr);
  EXPECT_TRUE(Client()->descriptionChanged);
  // The stored record starts with 36 bytes ahead of the text, so a size above 36 means that text
  // has arrived.
  EXPECT_GT(Client()->description.TotalSize(), 36u);

  frame = Open();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Text(frame->Editor()), "Beobachtungsnacht vom 3. März");
  // Refilling the editor from the buffer must not count as an edit.
  EXPECT_FALSE(frame->Editor().IsModified());
}

TEST_F(DescriptionTest, TheProjectWriterGetsTheWindowsText) {
  PDocFrame *frame = Open();
  ASSERT_NE(frame, nullptr);
  frame->Editor().ReplaceSel("Flats neu");
  // Asking for the buffer while the window is open first moves the editor's text into it. That
  // sets the client's changed flag and clears the editor's own, so the change is now tracked by
  // the client.
  BlockChain &buffer = GetProjectDescription(*Client());
  EXPECT_TRUE(Client()->descriptionChanged);
  EXPECT_FALSE(frame->Editor().IsModified());
  // The chain is copied into one contiguous string, because Load takes a single pointer and a
  // length.
  std::string bytes(static_cast<size_t>(buffer.TotalSize()), '\0');
  BlockReader(buffer).Read(bytes.data(), bytes.size());
  const auto record =
      EditorTextRecord::Load(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->rich, 1u);
  EXPECT_EQ(bytes.substr(36, 5), "{\\rtf");
  EXPECT_NE(bytes.find("Flats neu"), std::string::npos);
}

TEST_F(DescriptionTest, SavingTheTextAsAFileLeavesTheWindowModified) {
  PDocFrame *frame = Open();
  ASSERT_NE(frame, nullptr);
  frame->Editor().ReplaceSel("Text");
  FileDialogResult chosen;
  chosen.folder = dir_.string();
  chosen.names = {"beschreibung.rtf"};
  prompts.AnswerSaveFile(chosen);
  frame->Editor().SendMessage(WM_COMMAND, CommandWParam(24334), 0);
  std::ifstream in(dir_ / "beschreibung.rtf", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str().rfind("{\\rtf", 0), 0u);
  // Writing the file is an export only: the project still lacks the text, so the editor stays
  // modified, unbound and under its old caption.
  EXPECT_TRUE(frame->Editor().IsModified());
  EXPECT_EQ(frame->Editor().BoundName(), "");
  EXPECT_EQ(frame->GetCaption(), "Projektbeschreibung");
}

TEST_F(DescriptionTest, CtrlSSavesTheProject) {
  std::vector<int> projectCommands;
  // A recorder takes the place of the project service, so the test sees which command arrives
  // without a project being written.
  Client()->services.commands[static_cast<int>(CommandService::Project)] = [&](int id, int) {
    projectCommands.push_back(id);
  };
  PDocFrame *frame = Open();
  ASSERT_NE(frame, nullptr);
  // Key input goes to the focused window, so the editor needs the focus before Ctrl and S are
  // pressed.
  frame->Editor().SetFocus();
  SendKeyInput(VK_CONTROL, true);
  SendKeyInput('S', true);
  SendKeyInput('S', false);
  SendKeyInput(VK_CONTROL, false);
  uitest::Pump();
  // Comparing the whole vector also proves that the key press arrived once and not twice.
  EXPECT_EQ(projectCommands, (std::vector<int>{7117}));
}

TEST_F(DescriptionTest, Command7119TogglesTheFocusedWindowOutOfTheCurrentLayer) {
  Client()->SetCurrentLayer(2);
  PDocFrame *frame = Open();
  ASSERT_NE(frame, nullptr);
  // Layer n has bit n-1 in the mask, so layer 2 is 1 << 1 = 2.
  const uint16_t bit = 1u << 1; // layer 2
  EXPECT_TRUE(frame->GetLayerMask() & bit);
  frame->Editor().SetFocus();
  ASSERT_TRUE(Client()->RunCommand(7119));
  EXPECT_FALSE(frame->GetLayerMask() & bit);
  ASSERT_TRUE(Client()->RunCommand(7119));
  EXPECT_TRUE(frame->GetLayerMask() & bit);
  // The same pointer comes back: toggling changed the layer mask and kept the window and its text.
  EXPECT_EQ(FindProjectDescription(*Client()), frame);
}

} // namespace

namespace {

TEST_F(DescriptionTest, AProjectBringsBackTheDescriptionAndAnRtfEditor) {
  PDocFrame *description = Open();
  ASSERT_NE(description, nullptr);
  description->Editor().ReplaceSel("Nacht vom 3. März");
  ASSERT_TRUE(Client()->RunCommand(7497));
  auto *editor = dynamic_cast<EditFrame *>(Client()->FindChildById(5203));
  ASSERT_NE(editor, nullptr);
  // RTF mode comes before the text and the bold command, since character formats need it.
  editor->Editor().SendMessage(WM_COMMAND, CommandWParam(kCmRtfFormat), 0);
  editor->Editor().ReplaceSel("fett und normal");
  editor->Editor().SetSelection(0, 4);
  editor->Editor().SendMessage(WM_COMMAND, CommandWParam(kCmBold), 0);
  uitest::Pump();

  const std::string project = (dir_ / "nacht.qpr").string();
  ASSERT_TRUE(Client()->SaveProject(project.c_str(), 0));
  EXPECT_EQ(description->GetCaption(), "Projektbeschreibung [nacht.qpr]");
  EXPECT_FALSE(IsDescriptionChanged(*Client()));

  // A new project empties everything; the saved one brings both windows back.
  ASSERT_TRUE(Client()->OpenProject("", false));
  uitest::Pump();
  EXPECT_EQ(FindProjectDescription(*Client()), nullptr);
  ASSERT_TRUE(Client()->OpenProject(project.c_str(), false));
  uitest::Pump();
  // Both windows are looked up again, because the pointers from before the new project belong to
  // windows that are gone.
  description = FindProjectDescription(*Client());
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(Text(description->Editor()), "Nacht vom 3. März");
  EXPECT_EQ(description->GetCaption(), "Projektbeschreibung [nacht.qpr]");
  editor = dynamic_cast<EditFrame *>(Client()->FindChildById(5203));
  ASSERT_NE(editor, nullptr);
  FileEdit &back = editor->Editor();
  EXPECT_TRUE(back.IsRich());
  EXPECT_EQ(Text(back), "fett und normal");
  back.SetSelection(0, 4);
  EXPECT_TRUE(back.GetCharFormat().effects & CFE_BOLD);
  // In "fett und normal" the range 0 to 4 is "fett" and 5 to 8 is "und", so bold must end where it
  // was set to end.
  back.SetSelection(5, 8);
  EXPECT_FALSE(back.GetCharFormat().effects & CFE_BOLD);
}

} // namespace
