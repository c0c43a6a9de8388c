// What the editor takes from the rest of the program: the recent lists and the preset folder of
// section "Edit", keyword help, printing and page set-up through the program's printer, and a
// damaged project entry.

#include "app/texts/edit_frame.h"

#include "app/print/app_printer.h"
#include "app/shell/shell_fixture.h"
#include "base/datafile/xdf_file.h"
#include "ui/files/recent_lists.h"
#include "ui/support/ui_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>

using namespace platform;

namespace {

// Runs the editor inside a started shell, with scripted answers in place of dialogs. An answer
// must be queued before the command that needs it, because SendMessage returns after the dialog
// has been answered.
class EditorServicesTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The editors' lists live for the process: let this program's first editor attach them.
    RecentLists::Instance().Detach(2);
    Start();
  }
  void TearDown() override {
    // Detached once more, so that no list stays tied to the settings of a finished test.
    RecentLists::Instance().Detach(2);
    ShellTest::TearDown();
  }
  EditFrame *NewEditor() {
    // Read before the command runs, since opening an editor advances the counter; the new window
    // gets the next number.
    const int32_t id = Client()->windowIds.editor + 1;
    EXPECT_TRUE(Client()->RunCommand(7497));
    auto *frame = dynamic_cast<EditFrame *>(Client()->FindChildById(id));
    // Reports the failure but still returns null, so callers assert on the result before using it.
    EXPECT_NE(frame, nullptr);
    return frame;
  }
  // Folder and name come apart, as a file dialog returns them; the editor has to join them into
  // the full path.
  FileDialogResult Chosen(const char *name) {
    FileDialogResult r;
    r.folder = dir_.string();
    r.names = {name};
    return r;
  }
  uitest::Prompts prompts;
};

TEST_F(EditorServicesTest, OpenedFilesGoToTheRecentListsOfSectionEdit) {
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  const std::string file = (dir_ / "lauf.qcm").string();
  std::ofstream(file) << "PRINT(1)\n";
  prompts.AnswerOpenFile(Chosen("lauf.qcm"));
  frame->Editor().SendMessage(WM_COMMAND, CommandWParam(kCmEditOpen), 0);
  ASSERT_EQ(frame->Editor().BoundName(), file);
  RecentMenu &files = RecentLists::Instance().FileMenu(2);
  ASSERT_TRUE(files.HasList());
  ASSERT_TRUE(files.Has(0));
  EXPECT_EQ(files.Entry(), file);
  // Despite its name the value holds the full path of the file, not just its folder.
  EXPECT_EQ(platform::SettingsStore().ReadString(Key("Edit"), "RcntDir"), file);
  EXPECT_EQ(platform::SettingsStore().ReadString(Key("Edit"), "MRU0File"), file);

  // The next editor's dialogs start at that file; its recent command opens it.
  EditFrame *next = NewEditor();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Editor().DialogName(), file);
  // The first recent command belongs to entry 0, the file stored as MRU0File above.
  next->OpenRecentFile(15900);
  EXPECT_EQ(next->Editor().BoundName(), file);
  EXPECT_FALSE(next->Editor().IsRich());
}

TEST_F(EditorServicesTest, KeywordHelpTakesTheWordAtTheSelection) {
  uitest::HelpCapture help;
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  frame->Editor().ReplaceSel("Größe = SQRT(x)\r\nPRINT(Größe)");
  // "Größe = " takes 8 characters, so SQRT spans 8 to 12 and the selection covers just "RT". The
  // help must still ask for the whole word.
  frame->Editor().SetSelection(10, 12); // inside SQRT
  frame->SendMessage(WM_COMMAND, CommandWParam(kCmActiveWindowHelp), 0);
  ASSERT_EQ(help.sink.Requests().size(), 1u);
  EXPECT_EQ(help.sink.Requests()[0].command, HELP_KEY);
  EXPECT_EQ(help.sink.Requests()[0].keyword, "SQRT");
  // Nothing to fetch: the editor's topic.
  frame->Editor().SetSelection(0, -1);
  // With the text gone there is no word to look up, which leads to the request by context number.
  frame->Editor().ReplaceSel("");
  frame->SendMessage(WM_COMMAND, CommandWParam(kCmActiveWindowHelp), 0);
  ASSERT_EQ(help.sink.Requests().size(), 2u);
  EXPECT_EQ(help.sink.Requests()[1].context, static_cast<uint32_t>(kEditorHelpContext));
}

TEST_F(EditorServicesTest, PrintsThroughTheProgramsPrinterAndTakesPageSetUpMargins) {
  AppPrinter *printer = GetAppPrinter(Client());
  ASSERT_NE(printer, nullptr);
  const std::string pdf = (dir_ / "druck.pdf").string();
  // Set before the settings are copied into the print answer below, so that the print goes to this
  // file.
  printer->Settings().outputFile = pdf;
  EditFrame *frame = NewEditor();
  ASSERT_NE(frame, nullptr);
  frame->Editor().ReplaceSel("Druckprobe aus dem Editor");

  PageSetupSpec answer;
  answer.margins = {1000, 1500, 1000, 1500};
  // The unit is thousandths of an inch: 1000 is one inch, 1500 one and a half.
  answer.flags = PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
  prompts.AnswerPageSetup(answer);
  frame->SendMessage(WM_COMMAND, CommandWParam(kCmPageSetup), 0);
  // The record shows the margins the dialog was opened with; the next check shows that the answer
  // replaced them.
  EXPECT_EQ(prompts.Records().back().pageSetup.margins, (Rect{2500, 2000, 2000, 2000}));
  EXPECT_EQ(frame->Editor().margins, (PageMargins{1000, 1500, 1000, 1500, 4}));

  prompts.AnswerPrintSetup(printer->Settings());
  frame->SendMessage(WM_COMMAND, CommandWParam(kCmPrint), 0);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // The text is checked where the tool is installed; elsewhere the existence of the file has to
  // do.
  if (std::filesystem::exists("/usr/bin/pdftotext")) {
    FILE *p = ::popen(("pdftotext '" + pdf + "' - 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buffer[1024];
    size_t n;
    // The output may be longer than the buffer, so the pieces are collected until a read returns
    // nothing.
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
      text.append(buffer, n);
    ::pclose(p);
    EXPECT_NE(text.find("Druckprobe aus dem Editor"), std::string::npos) << text;
  }
}

TEST_F(EditorServicesTest, ADamagedTextEntryLeavesTheEditorEmptyWithTheMessage) {
  const std::string project = (dir_ / "p.xdf").string();
  {
    xdfile file;
    ASSERT_EQ(file.Create(project.c_str(), 0x50726A01, "P"), nullptr);
    // A well-formed string entry that is no editor text: the file itself opens without error, and
    // the failure arises in LoadData.
    ASSERT_EQ(file.WriteText("kein Editortext", 0, XDF_STRING), nullptr);
  }
  EditFrame *frame = EditFrame::CreateEditor(*Client(), 5210);
  ASSERT_TRUE(frame->CreateShown(300, 200, -1));
  // Without earlier text, an empty editor after the failed load would prove nothing.
  frame->Editor().ReplaceSel("vorher");
  xdfile file;
  ASSERT_EQ(file.Open(project.c_str(), false), nullptr);
  // Null would mean success; on failure the return value is the message itself.
  const char *message = frame->LoadData(file);
  ASSERT_NE(message, nullptr);
  EXPECT_GT(std::strlen(message), 0u);
  EXPECT_EQ(frame->Editor().GetTextLength(), 0);
  EXPECT_FALSE(frame->Editor().IsModified());
}

} // namespace
