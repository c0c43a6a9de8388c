// The text editor in the started program: new windows and their captions, opening and saving in
// either mode, the save question, fonts, the user title, the editor's part of a project, dropped
// files and the search.

#include "app/texts/edit_frame.h"
#include "app/texts/find_dialog.h"
#include "app/texts/res/editor_resources.h"

#include "app/shell/shell_fixture.h"
#include "base/datafile/xdf_file.h"
#include "diagram/palette/color_palette.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "support/child_limits.h"
#include "support/test_window.h"
#include "ui/edit/txt_edit.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/res/cmnt_resources.h"
#include "ui/support/ui_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform;

namespace {

// Runs text editor windows inside the started program and checks their text, mode, file binding,
// caption and project data. NewEditor opens a window by command, Command sends it further
// commands, and the prompts member supplies dialog answers and records what was asked. Answers are
// queued before the command that needs them, in the order the dialogs appear. Files live below the
// fixture's dir_, and ReadAll and WriteAll reach them without the editor. The sample RTF here
// reads "Hallo fett und schräg." with one bold and one italic word.
constexpr char kRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\f0 Hallo \\b fett\\b0  und "
                        "\\i schr\\'e4g\\i0 .\\par}";

// Binary mode keeps \r\n as it is on disk. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string ReadAll(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the content is on disk
// before an editor opens the file.
void WriteAll(const std::filesystem::path &p, const std::string &text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Splits a path into folder and name, the form in which the file dialog reports a choice. The file
// need not exist, which the failure tests use.
FileDialogResult Chosen(const std::filesystem::path &p, int filterIndex = 1) {
  FileDialogResult r;
  r.folder = p.parent_path().string();
  r.names = {p.filename().string()};
  r.filterIndex = filterIndex;
  return r;
}

class TextEditorTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
  }
  // Reads the client's last editor id before the command and expects the new window at the next
  // one. The first editor of a test therefore gets 5203. A failed lookup returns null, which
  // callers must check.
  EditFrame *NewEditor() {
    const int before = static_cast<int>(Client()->windowIds.editor);
    EXPECT_TRUE(Client()->RunCommand(7497));
    auto *frame = dynamic_cast<EditFrame *>(Client()->FindChildById(before + 1));
    EXPECT_NE(frame, nullptr);
    uitest::Pump();
    return frame;
  }
  // The message is handled before the call returns, so results can be checked on the next line and
  // scripted answers must already be waiting.
  static void Command(Window &w, int id) { w.SendMessage(WM_COMMAND, CommandWParam(id), 0); }
  // Trailing line ends are removed, while those between lines stay as \r\n.
  static std::string Text(FileEdit &e) {
    std::string t = e.StreamOut(SF_TEXT);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
      t.pop_back();
    return t;
  }
  std::filesystem::path File(const char *name) const { return dir_ / name; }

  uitest::Prompts prompts;
};

TEST_F(TextEditorTest, NewEditorsAreNumberedAndCarryTheirMenu) {
  EditFrame *first = NewEditor();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWindowId(), 5203);
  EXPECT_EQ(first->GetCaption(), "Editor 1");
  EditFrame *second = NewEditor();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetCaption(), "Editor 2");
  EXPECT_FALSE(second->Editor().IsRich());

  const MenuDescr *descr = first->GetMenuDescr();
  ASSERT_NE(descr, nullptr);
  // The whole set of counts is compared, so moving a popup to another group fails here even if the
  // menu texts stay the same.
  EXPECT_EQ(descr->GetCounts(), (MenuDescr::Counts{1, 3, -1, -1, 0, 0}));
  std::vector<std::string> popups;
  for (const auto &item : descr->GetMenu().Items())
    popups.push_back(item.text);
  EXPECT_EQ(popups,
            (std::vector<std::string>{"&Datei  ", "&Bearbeiten  ", "&Suchen  ", "Forma&t  "}));
  // The client put its project submenu on top of the File popup.
  const Menu *file = descr->GetMenu().Items().front().popup.get();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Items().front().text, "Pro&jekt\tAlt-P");
}

TEST_F(TextEditorTest, OpeningFollowsTheExtensionAndAFailedReadKeepsTextAndMode) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  WriteAll(File("a.rtf"), kRtf);
  WriteAll(File("b.txt"), "Zeile eins\r\nZeile zwei\r\n");

  prompts.AnswerOpenFile(Chosen(File("a.rtf")));
  Command(edit, kCmEditOpen);
  EXPECT_TRUE(edit.IsRich());
  EXPECT_EQ(Text(edit), "Hallo fett und schräg.");
  EXPECT_EQ(edit.BoundName(), File("a.rtf").string());
  EXPECT_EQ(frame->GetCaption(), "Editor 1 - " + File("a.rtf").string());
  EXPECT_EQ(prompts.Records().back().file.title, "Text- oder RTF-Datei öffnen");
  EXPECT_EQ(prompts.Records().back().file.flags, 0x28100Cu);

  prompts.AnswerOpenFile(Chosen(File("b.txt")));
  Command(edit, kCmEditOpen);
  EXPECT_FALSE(edit.IsRich());
  EXPECT_EQ(Text(edit), "Zeile eins\r\nZeile zwei");

  // A missing .rtf or a folder: the error box, and the editor is back in plain mode with its
  // text.
  std::filesystem::create_directory(File("ordner.rtf"));
  // Both names end in .rtf, so each attempt heads for RTF mode before the read fails. The checks
  // after it show that mode, text and the binding to b.txt are all as before.
  for (const char *name : {"fehlt.rtf", "ordner.rtf"}) {
    prompts.AnswerOpenFile(Chosen(File(name)));
    prompts.AnswerMessageBox(IDOK, "Die Datei konnte nicht gelesen werden");
    Command(edit, kCmEditOpen);
    EXPECT_FALSE(edit.IsRich()) << name;
    EXPECT_EQ(edit.GetTextMode(), TM_PLAINTEXT) << name;
    EXPECT_EQ(Text(edit), "Zeile eins\r\nZeile zwei") << name;
    EXPECT_EQ(edit.BoundName(), File("b.txt").string()) << name;
  }
}

TEST_F(TextEditorTest, AnRtfFileThatIsNotRtfOpensAsTextWithAWarning) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  // Not UTF-8: read as Windows-1252.
  WriteAll(File("notiz.rtf"), "Gr\xfc\xdf"
                              "e aus dem Labor");
  prompts.AnswerOpenFile(Chosen(File("notiz.rtf")));
  prompts.AnswerMessageBox(IDOK, "Die Datei konnte nur als Text geöffnet werden");
  Command(edit, kCmEditOpen);
  EXPECT_EQ(prompts.Records().back().caption, "Datei im RTF-Format öffnen:");
  EXPECT_FALSE(edit.IsRich());
  // Bytes FC and DF are ü and ß in Windows-1252. The literal above is split because an e directly
  // after \xdf would be read as one more hex digit.
  EXPECT_EQ(Text(edit), "Grüße aus dem Labor");
  // The file is bound although it was opened as text.
  EXPECT_EQ(edit.BoundName(), File("notiz.rtf").string());
}

TEST_F(TextEditorTest, SavingInTheChosenOrTheAutomaticFormat) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  Command(edit, kCmRtfFormat);
  ASSERT_TRUE(edit.IsRich());
  ASSERT_TRUE(edit.StreamIn(kRtf, SF_RTF));

  // A write that fails keeps mode, formats and binding.
  prompts.AnswerSaveFile(Chosen(File("fehlt") / "x.txt"));
  // The folder "fehlt" does not exist, so the write fails after the dialog has already been
  // answered.
  prompts.AnswerMessageBox(IDOK, "Kann Datei nicht schreiben!");
  Command(edit, kCmEditSaveAs);
  EXPECT_TRUE(edit.IsRich());
  // "Hallo " takes six characters, so 6 to 10 is "fett". Its bold shows that the failed save did
  // not turn the text into plain text on the way.
  edit.SetSelection(6, 10);
  EXPECT_TRUE(edit.GetCharFormat().effects & CFE_BOLD);
  EXPECT_EQ(edit.BoundName(), "");

  // The chosen format keeps RTF even for a .txt name, and binds the file.
  prompts.AnswerSaveFile(Chosen(File("roh.txt"), 2));
  Command(edit, kCmSaveChosenFormat);
  EXPECT_EQ(prompts.Records().back().file.title, "RTF-Datei speichern unter... (*.rtf)");
  EXPECT_EQ(prompts.Records().back().file.filterIndex, 2);
  EXPECT_EQ(prompts.Records().back().file.flags, 0x28000Eu);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(ReadAll(File("roh.txt")).rfind("{\\rtf", 0), 0u);
  EXPECT_TRUE(edit.IsRich());
  EXPECT_EQ(edit.BoundName(), File("roh.txt").string());

  // The automatic format follows the name: plain text, and the editor stays plain.
  prompts.AnswerSaveFile(Chosen(File("text.txt"), 3));
  Command(edit, kCmEditSaveAs);
  EXPECT_EQ(prompts.Records().back().file.title, "Datei speichern unter... (*.rtf)");
  EXPECT_FALSE(edit.IsRich());
  // The final \r\n comes from the \par at the end of the sample. Bold and italic are gone, and no
  // question about that is scripted.
  EXPECT_EQ(ReadAll(File("text.txt")), "Hallo fett und schräg.\r\n");
  EXPECT_FALSE(edit.IsModified());
}

TEST_F(TextEditorTest, AFailedSaveKeepsTheOldFileAndTheText) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  WriteAll(File("alt.txt"), "alt");
  prompts.AnswerOpenFile(Chosen(File("alt.txt")));
  Command(edit, kCmEditOpen);
  ASSERT_EQ(edit.BoundName(), File("alt.txt").string());
  edit.SetSelection(0, -1);
  // The new text has 20000 characters against a limit of 4096 bytes, so the save below cannot
  // complete.
  edit.ReplaceSel(std::string(20000, 'x'));
  ASSERT_TRUE(edit.IsModified());
  EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(4096), [&] {
    // The save runs under the limit with a prompter of its own, which answers the error box there.
    ScriptedPrompter child;
    child.AnswerMessageBox(IDOK, "kann nicht auf Diskette/Festplatte geschrieben werden");
    const bool saved = edit.Save();
    // The old content must survive whole, and the folder must hold three entries: a fourth would
    // be a partly written file left behind.
    return !saved && edit.IsModified() && ReadAll(File("alt.txt")) == "alt" &&
           std::distance(std::filesystem::directory_iterator(dir_),
                         std::filesystem::directory_iterator()) == 3; // config, system, alt.txt
  });
}

TEST_F(TextEditorTest, TheSaveQuestionIsAskedOncePerNewAndCancelKeepsTheText) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  edit.ReplaceSel("Notiz");
  ASSERT_TRUE(edit.IsModified());

  prompts.AnswerMessageBox(IDCANCEL);
  Command(edit, kCmEditNew);
  EXPECT_EQ(prompts.Records().back().text,
            "Der Text in der Datei Unbenannt wurde geändert.\n\nSpeichern vor Schließen des "
            "Fensters?");
  // The low four bits of a message box type select its buttons. The mask removes the icon and
  // other flags before the comparison.
  EXPECT_EQ(prompts.Records().back().type & 0xF, MB_YESNOCANCEL);
  EXPECT_EQ(Text(edit), "Notiz");

  // The count is kept so that the checks below prove one further question for the second New and
  // none for closing an empty, unmodified editor.
  const size_t asked = prompts.Records().size();
  prompts.AnswerMessageBox(IDNO);
  Command(edit, kCmEditNew);
  EXPECT_EQ(prompts.Records().size(), asked + 1);
  EXPECT_EQ(Text(edit), "");
  // After New the caption names the untitled document, while a freshly opened window shows just
  // "Editor 1".
  EXPECT_EQ(frame->GetCaption(), "Editor 1 - Unbenannt");

  // Closing an unmodified editor asks nothing.
  EXPECT_TRUE(frame->CanClose());
  EXPECT_EQ(prompts.Records().size(), asked + 1);

  // Yes saves first: without a file through the save dialog; cancelling it stops the close.
  edit.ReplaceSel("Sichern");
  // Two answers are queued for one call: Yes to the question, then a cancelled save dialog. The
  // text stays modified, so the next CanClose asks again.
  prompts.AnswerMessageBox(IDYES).AnswerSaveFile(std::nullopt);
  EXPECT_FALSE(frame->CanClose());
  prompts.AnswerMessageBox(IDYES).AnswerSaveFile(Chosen(File("gesichert.txt")));
  EXPECT_TRUE(frame->CanClose());
  EXPECT_EQ(ReadAll(File("gesichert.txt")), "Sichern");
  EXPECT_FALSE(edit.IsModified());
}

TEST_F(TextEditorTest, FontStepsAndTheFontDialogInPlainText) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  // A negative height means character height and a positive one cell height, so a step must keep
  // the sign: 13 becomes 15 and -13 becomes -15. The last case shows that the smaller step may go
  // from 1 down to 0.
  struct Case {
    int height;
    int command;
    int expected;
  } cases[] = {{13, kCmFontLargerStep, 15},
               {5, kCmFontSmallerStep, 4},
               {-13, kCmFontLargerStep, -15},
               {1, kCmFontSmallerStep, 0}};
  for (const Case &c : cases) {
    FontDialogResult chosen;
    chosen.font.face = "Courier New";
    chosen.font.height = c.height;
    // Each round sets its starting height through the font dialog, so no case depends on the
    // result of the one before.
    prompts.AnswerFont(chosen);
    Command(edit, kCmFont);
    EXPECT_EQ(prompts.Records().back().font.flags, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
    ASSERT_NE(edit.WindowFont(), nullptr);
    EXPECT_EQ(edit.WindowFont()->GetDescription().height, c.height);
    Command(edit, c.command);
    EXPECT_EQ(edit.WindowFont()->GetDescription().height, c.expected) << c.height;
  }
}

TEST_F(TextEditorTest, FormatCommandsWorkOnlyInRtfAndSwitchingKeepsTheCharacters) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  edit.ReplaceSel("fett");
  edit.SetSelection(0, -1);
  Command(edit, kCmBold);
  EXPECT_FALSE(edit.GetCharFormat().effects & CFE_BOLD);
  CommandEnabler plainBold(kCmBold);
  // Routes the enabler to the editor as a menu would, which shows the state of the command without
  // running it.
  RouteCommandEnable(edit, plainBold);
  EXPECT_FALSE(plainBold.IsEnabled());

  Command(edit, kCmRtfFormat); // plain to RTF: no question
  EXPECT_TRUE(edit.IsRich());
  edit.SetSelection(0, -1);
  Command(edit, kCmBold);
  EXPECT_TRUE(edit.GetCharFormat().effects & CFE_BOLD);
  CommandEnabler bold(kCmBold);
  RouteCommandEnable(edit, bold);
  EXPECT_TRUE(bold.IsEnabled());
  EXPECT_EQ(bold.GetCheck(), BST_CHECKED);
  edit.SetSelection(0, 2);
  // Bold is a toggle. All of "fett" was bold, so applying it to 0 to 2 leaves "fe" normal and "tt"
  // bold, and the full selection then reports the indeterminate state.
  Command(edit, kCmBold);
  edit.SetSelection(0, -1);
  CommandEnabler mixed(kCmBold);
  RouteCommandEnable(edit, mixed);
  EXPECT_EQ(mixed.GetCheck(), BST_INDETERMINATE);

  // RTF to plain asks; No changes nothing, Yes keeps the characters only.
  prompts.AnswerMessageBox(IDNO, "Rich-Text Formatierungen verloren");
  Command(edit, kCmPlainFormat);
  EXPECT_TRUE(edit.IsRich());
  prompts.AnswerMessageBox(IDYES);
  Command(edit, kCmRtfFormat); // either command switches to the other mode
  EXPECT_EQ(prompts.Records().back().caption, "Textformat wählen:");
  EXPECT_FALSE(edit.IsRich());
  EXPECT_EQ(Text(edit), "fett");
  // Selecting everything again checks that the bold of "tt" went with the change to plain text.
  edit.SetSelection(0, -1);
  EXPECT_FALSE(edit.GetCharFormat().effects & CFE_BOLD);
}

TEST_F(TextEditorTest, PresetFilterForCommandFiles) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  // The suffix of the suggested name decides the preset: .qcm selects filter 4 and the default
  // extension qcm. The dialog is cancelled, since what it was asked to show is all that matters.
  edit.SetDialogName((dir_ / "lauf.qcm").string());
  prompts.AnswerOpenFile(std::nullopt);
  Command(edit, kCmInsertOrOpen);
  EXPECT_EQ(prompts.Records().back().file.filterIndex, 4);
  EXPECT_EQ(prompts.Records().back().file.defaultExt, "qcm");
  EXPECT_EQ(prompts.Records().back().file.title, "Textdatei öffnen");
}

TEST_F(TextEditorTest, ProjectSaveUnbindsAndRestoreKeepsTitleWithColons) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  WriteAll(File("a.rtf"), kRtf);
  prompts.AnswerOpenFile(Chosen(File("a.rtf")));
  Command(edit, kCmEditOpen);
  edit.SetSelection(6, 10);
  edit.margins = {1000, 1500, 1200, 900, PageMargins{}.units};
  // The title has a colon, which also separates the parts of the stored name entry, and a trailing
  // blank, which asks for the file name to be added to the caption. Both must survive the project.
  edit.userTitle.Assign("Mess: Reihe 2 ");

  const std::string project = File("p.xdf").string();
  {
    // The inner block ends the life of this xdfile before the same path is opened again for
    // reading. Its calls return null on success.
    xdfile file;
    ASSERT_EQ(file.Create(project.c_str(), 0x50726A01, "P"), nullptr);
    ASSERT_EQ(frame->SaveData(file), nullptr);
  }
  // The project now holds the text: the file is only remembered.
  frame->StateQuery(-4);
  EXPECT_EQ(edit.BoundName(), "");
  EXPECT_EQ(frame->GetCaption(), "Mess: Reihe 2 (~ a.rtf)");
  edit.userTitle.Assign("");
  // Assigning userTitle alone does not change the caption. This call with no name builds it again
  // from the current title and file.
  edit.SetDocTitle(nullptr, 0);
  EXPECT_EQ(frame->GetCaption(), "Editor 1 - (~ a.rtf)");
  // After a change Ctrl+S asks for a name.
  edit.ReplaceSel("!");
  prompts.AnswerSaveFile(std::nullopt);
  Command(edit, kCmEditSave);
  EXPECT_EQ(prompts.Records().back().kind, PromptKind::SaveFile);

  // A second editor with an id of its own loads the data, so nothing can be left over from the
  // first one.
  EditFrame *restored = EditFrame::CreateEditor(*Client(), 5250);
  ASSERT_TRUE(restored->CreateShown(300, 200, -1));
  xdfile file;
  ASSERT_EQ(file.Open(project.c_str(), false), nullptr);
  ASSERT_EQ(restored->LoadData(file), nullptr);
  FileEdit &back = restored->Editor();
  EXPECT_TRUE(back.IsRich());
  // The "!" typed above came after SaveData and is therefore absent here.
  EXPECT_EQ(Text(back), "Hallo fett und schräg.");
  EXPECT_EQ(back.GetSelection(), (std::pair<int, int>{6, 10}));
  EXPECT_EQ(back.margins, (PageMargins{1000, 1500, 1200, 900, 8}));
  EXPECT_STREQ(back.userTitle.text, "Mess: Reihe 2 ");
  EXPECT_TRUE(back.fromFile);
  // The path comes back only as a suggestion for dialogs: fromFile is set and DialogName is full,
  // but nothing is bound, so a save cannot silently overwrite a.rtf.
  EXPECT_EQ(back.BoundName(), "");
  EXPECT_EQ(back.DialogName(), File("a.rtf").string());
  EXPECT_EQ(restored->GetCaption(), "Mess: Reihe 2 (~ a.rtf)");
  EXPECT_FALSE(back.IsModified());
  // The same title without the blank stands alone.
  back.userTitle.Assign("Mess: Reihe 2");
  back.SetDocTitle(nullptr, 0);
  EXPECT_EQ(restored->GetCaption(), "Mess: Reihe 2");
}

TEST_F(TextEditorTest, ProjectBytesOfAPlainEditor) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  edit.ReplaceSel("abc");
  edit.SetSelection(1, 2);
  edit.SetDialogName("/x/y.qcm");
  edit.userTitle.Assign("a:b");
  const std::string project = File("p.xdf").string();
  {
    xdfile file;
    ASSERT_EQ(file.Create(project.c_str(), 0x50726A01, "P"), nullptr);
    ASSERT_EQ(frame->SaveData(file), nullptr);
  }
  xdfile file;
  ASSERT_EQ(file.Open(project.c_str(), false), nullptr);
  BlockChain chain;
  ASSERT_EQ(file.ReadBlockChain(-1, 32, chain), nullptr);
  // Steps past the text block to the entry that holds the names, which is read further down.
  file.NextEntry();
  const BlockNode &head = chain.First();
  ASSERT_GT(head.size, 36u);
  const unsigned char *r = head.data;
  // Puts four bytes together with the lowest first, independent of the host's byte order: D0 07 00
  // 00 gives 0x07D0 = 2000.
  auto i32 = [&](int at) {
    return static_cast<int32_t>(r[at] | r[at + 1] << 8 | r[at + 2] << 16 | r[at + 3] << 24);
  };
  EXPECT_EQ(r[0] | r[1] << 8, 14511);
  // The second word equals the offset at which the RTF starts, 36. Ahead of the text lie two
  // 16-bit words and eight 32-bit values: 4 + 8 * 4 = 36.
  EXPECT_EQ(r[2] | r[3] << 8, 36);
  EXPECT_EQ(i32(4), 0); // plain mode, stored as RTF all the same
  // Offsets 8 and 12 hold the start and end of the selection, here 1 and 2.
  EXPECT_EQ(i32(8), 1);
  EXPECT_EQ(i32(12), 2);
  // Stored top, left, bottom, right, units.
  EXPECT_EQ((std::vector<int32_t>{i32(16), i32(20), i32(24), i32(28), i32(32)}),
            (std::vector<int32_t>{2000, 2500, 2000, 2000, 8}));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(r) + 36, 5), "{\\rtf");
  NewStr name;
  // Starts as true, so the false expected below must come from the read.
  bool flag = true;
  ASSERT_EQ(file.ReadFileNameEntry(-1, name, flag), nullptr);
  // The entry is a colon, the title, a colon and the path. Colons inside the title are doubled, so
  // "a:b" is stored as "a::b" and a single colon marks its end.
  EXPECT_STREQ(name.text, ":a::b:/x/y.qcm");
  EXPECT_FALSE(flag);
}

TEST_F(TextEditorTest, OnlyTheFirstDroppedFileOpensAfterOneQuestion) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  WriteAll(File("eins.txt"), "eins");
  WriteAll(File("zwei.txt"), "zwei");
  edit.ReplaceSel("geändert");
  // One answer serves two dropped files. No discards the typed text and lets the first file open.
  prompts.AnswerMessageBox(IDNO, "wurde geändert");
  frame->DropFiles({File("eins.txt").string(), File("zwei.txt").string()});
  EXPECT_EQ(Text(edit), "eins");
  EXPECT_EQ(edit.BoundName(), File("eins.txt").string());
  EXPECT_EQ(prompts.Records().size(), 1u);
}

TEST_F(TextEditorTest, FindAndReplaceThroughTheDialog) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  edit.ReplaceSel("Stern Sternhaufen stern Stern");
  edit.SetSelection(0, 0);
  Command(edit, kCmEditReplace);
  FindDialog *dialog = FindDialog::Current();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsReplace());
  dynamic_cast<Edit *>(dialog->GetControl(kFindWhatId))->SetText("Stern");
  dynamic_cast<Edit *>(dialog->GetControl(kReplaceWithId))->SetText("Mond");
  // Whole word rules out "Sternhaufen" and match case rules out "stern", which leaves the first
  // and the last word as hits.
  dynamic_cast<Button *>(dialog->GetControl(kFindWholeWordId))->SetCheck(BST_CHECKED);
  dynamic_cast<Button *>(dialog->GetControl(kFindMatchCaseId))->SetCheck(BST_CHECKED);
  Command(*dialog, kFindNextButtonId);
  EXPECT_EQ(edit.GetSelection(), (std::pair<int, int>{0, 5}));
  Command(*dialog, kReplaceAllButtonId);
  EXPECT_EQ(Text(edit), "Mond Sternhaufen stern Mond");

  // F3 repeats the search; nothing left gives the notice.
  edit.SetSelection(0, 0);
  // The dialog still searches for "Stern", and after the replacement no such whole word is left.
  prompts.AnswerMessageBox(IDOK, "wurde nicht gefunden");
  Command(edit, kCmEditFindNext);
  Command(*dialog, IDCANCEL);
  // The dialog is gone only once pending messages have run, so the check for null comes after the
  // pump.
  uitest::Pump();
  EXPECT_EQ(FindDialog::Current(), nullptr);

  // Keys typed in the dialog stay there: F3 is not the editor's "search again" (which would
  // find nothing and say so).
  Command(edit, kCmEditFind);
  ASSERT_NE(FindDialog::Current(), nullptr);
  edit.SetSelection(0, 0);
  dynamic_cast<Edit *>(FindDialog::Current()->GetControl(kFindWhatId))->SetFocus();
  // Function key codes are consecutive, so VK_F1 + 2 is F3. The key goes to the dialog's field,
  // which has the focus.
  SendKeyInput(VK_F1 + 2, true);
  SendKeyInput(VK_F1 + 2, false);
  uitest::Pump();
  EXPECT_EQ(edit.GetSelection(), (std::pair<int, int>{0, 0}));
  Command(*FindDialog::Current(), IDCANCEL);
  uitest::Pump();

  // An editor that closes takes its open dialog with it.
  Command(edit, kCmEditFind);
  ASSERT_NE(FindDialog::Current(), nullptr);
  // The text was changed by the replacement. Clearing the flag keeps the save question out of a
  // test about the dialog's lifetime.
  edit.SetModified(false);
  EXPECT_TRUE(frame->CloseWindow(IDCANCEL));
  uitest::Pump();
  EXPECT_EQ(FindDialog::Current(), nullptr);
}

} // namespace

namespace {

TEST_F(TextEditorTest, ContextMenusByModeAndTheirCommandsReachTheControl) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  std::vector<std::vector<int>> shown;
  int choose = 0;
  // Stands in for showing a menu: it records the ids offered and returns the value of choose as
  // the selected command, with 0 for no selection. It refers to local variables, so the previous
  // handler is put back before the test ends.
  const PopupMenuHandler previous = SetPopupMenuHandler([&](PopupMenuSession &s) {
    std::vector<int> ids;
    for (const auto &item : s.GetMenu().Items())
      ids.push_back(item.id);
    shown.push_back(ids);
    return choose;
  });
  edit.ReplaceSel("Halo");
  // The position (-1, -1) is the convention for a context menu opened from the keyboard.
  edit.SendMessage(WM_CONTEXTMENU, edit.GetHandle(), MakeLParam(-1, -1));
  Command(edit, kCmRtfFormat);
  edit.SetSelection(0, -1);
  choose = kCmBold;
  edit.SendMessage(WM_RBUTTONDOWN, 0, MakeLParam(5, 5));
  uitest::Pump();
  // A right click on the shown text as the toolkit reports it: the editor's menu, not the
  // toolkit's own edit menu.
  choose = 0;
  // The last trigger is real input at a point in the window, so the main frame has to be visible
  // first.
  Frame()->Show(SW_SHOW);
  uitest::Pump();
  EXPECT_TRUE(SendContextMenuInput(edit, {20, 20}));
  SetPopupMenuHandler(previous);
  // Three triggers must give exactly three menus. The check is an ASSERT because the lines below
  // index the vector.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2], shown[1]);
  EXPECT_EQ(shown[0], (std::vector<int>{24322, 24323, 24324, 0, 16219, 16233}));
  EXPECT_EQ(shown[1], (std::vector<int>{24322, 24323, 24324, 0, 16233, 16220, 16221, 16222, 0,
                                        16236, 16237, 0, 16239}));
  // Bold was picked in the second menu and nothing in the third. The format therefore proves that
  // the choice reached the editor as a command.
  EXPECT_TRUE(edit.GetCharFormat().effects & CFE_BOLD);
}

TEST_F(TextEditorTest, TextColourAndHighlightFromTheirPalettes) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  Command(edit, kCmRtfFormat);
  edit.ReplaceSel("Rot");
  edit.SetSelection(0, -1);
  ColorPalette standard;
  standard.SetDefault();
  // The text and highlight colours come from different palette entries, 3 and 5, so a mix-up of
  // the two would show.
  prompts.AnswerColour(standard.colors[3]);
  Command(edit, kCmTextColour);
  EXPECT_EQ(edit.GetCharFormat().textColour, standard.colors[3]);
  prompts.AnswerColour(standard.colors[5]);
  Command(edit, kCmHighlight);
  // The mask tells whether the background colour is set at all, and the colour itself is compared
  // after that.
  EXPECT_TRUE(edit.GetCharFormat().mask & CFM_BACKCOLOR);
  EXPECT_EQ(edit.GetCharFormat().backColour, standard.colors[5]);
  // Cancelled: nothing changes.
  prompts.AnswerColour(std::nullopt);
  Command(edit, kCmTextColour);
  EXPECT_EQ(edit.GetCharFormat().textColour, standard.colors[3]);
}

} // namespace

namespace {

TEST_F(TextEditorTest, TheTitleCommandSetsAndClearsTheUserTitle) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  FileEdit &edit = frame->Editor();
  // Answers the comment dialog from inside its modal loop.
  std::function<void(CmntDialog &)> act;
  std::string shownCaption, skipText;
  // The title command does not return until its dialog closes. A timer on this helper window fires
  // inside the dialog's message loop and works the dialog from there.
  test::TestWindow driver(nullptr, 0);
  ASSERT_TRUE(driver.Create());
  driver.onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_TIMER)
      return std::nullopt;
    CmntDialog *dialog = nullptr;
    // The focus may be on a control within the dialog, so the search climbs through the parents.
    // If no dialog is found yet, the timer keeps running and the next tick tries again.
    for (Window *w = Window::GetFocus(); w && !dialog; w = w->GetParent())
      dialog = dynamic_cast<CmntDialog *>(w);
    if (dialog) {
      // The timer stops before the action, so a later tick cannot act on the dialog a second time.
      driver.KillTimer(1);
      // Both texts are copied now, because the action closes the dialog and they are checked after
      // that.
      shownCaption = dialog->GetCaption();
      skipText = dialog->GetControl(kCmntSkipId)->GetCaption();
      act(*dialog);
    }
    return 0;
  };
  auto run = [&](std::function<void(CmntDialog &)> action) {
    // The action must be in place before the timer starts, and the timer before the command, which
    // blocks.
    act = std::move(action);
    driver.SetTimer(1, 10);
    Command(edit, kCmUserTitle);
  };
  run([](CmntDialog &d) {
    d.Field(0)->SetText("Flats: Dämmerung");
    static_cast<Button *>(d.GetControl(IDOK))->Click();
  });
  EXPECT_EQ(shownCaption, "Titel für Datenansicht vorgeben (leer für automatische Titelerzeugung)");
  EXPECT_EQ(skipText, "&Automatischer Titel");
  // This title has no trailing blank, so it replaces the whole caption, colon included.
  EXPECT_EQ(frame->GetCaption(), "Flats: Dämmerung");
  CommandEnabler checked(kCmUserTitle);
  RouteCommandEnable(edit, checked);
  EXPECT_EQ(checked.GetCheck(), BST_CHECKED);

  // The skip button clears the title instead of keeping the old one, and the caption returns to
  // the automatic "Editor 1".
  run([](CmntDialog &d) { static_cast<Button *>(d.GetControl(kCmntSkipId))->Click(); });
  EXPECT_EQ(frame->GetCaption(), "Editor 1");
  EXPECT_EQ(edit.userTitle.Length(), 0u);
}

} // namespace
