// The editor's RTF against other programs: unrtf reads what the editor saves (text, bold,
// italic), and RTF that enscript writes opens in the editor. Skipped when a tool is missing.

#include "app/texts/edit_frame.h"

#include "app/shell/shell_fixture.h"
#include "ui/support/ui_fixture.h"

#include <cstdio>
#include <fstream>

using namespace platform;

namespace {

// What the command prints on its standard output; nullopt when it could not run.
std::optional<std::string> Output(const std::string &command) {
  FILE *p = ::popen(command.c_str(), "r");
  if (!p)
    return std::nullopt;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
    out.append(buffer, n);
  if (::pclose(p) != 0)
    return std::nullopt;
  return out;
}

bool Have(const char *tool) {
  return Output(std::string("command -v ") + tool + " >/dev/null 2>&1 && echo y") == "y\n";
}

class RtfExchangeTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    ASSERT_TRUE(Client()->RunCommand(7497));
    frame = dynamic_cast<EditFrame *>(Client()->FindChildById(5203));
    ASSERT_NE(frame, nullptr);
    uitest::Pump();
  }
  FileDialogResult Chosen(const char *name) {
    FileDialogResult r;
    r.folder = dir_.string();
    r.names = {name};
    return r;
  }
  uitest::Prompts prompts;
  EditFrame *frame = nullptr;
};

TEST_F(RtfExchangeTest, UnrtfReadsTextBoldAndItalic) {
  if (!Have("unrtf"))
    GTEST_SKIP() << "unrtf is not installed";
  FileEdit &edit = frame->Editor();
  edit.SendMessage(WM_COMMAND, CommandWParam(kCmRtfFormat), 0);
  ASSERT_TRUE(edit.IsRich());
  // Typed as a user would: text, then bold and italic over parts of it.
  edit.ReplaceSel("Sternwarte: helle Nacht, ruhige Luft.");
  edit.SetSelection(12, 23);
  edit.SendMessage(WM_COMMAND, CommandWParam(kCmBold), 0);
  edit.SetSelection(25, 36);
  edit.SendMessage(WM_COMMAND, CommandWParam(kCmItalic), 0);
  prompts.AnswerSaveFile(Chosen("nacht.rtf"));
  edit.SendMessage(WM_COMMAND, CommandWParam(kCmEditSaveAs), 0);
  const std::string file = (dir_ / "nacht.rtf").string();

  const auto text = Output("unrtf --text '" + file + "' 2>/dev/null");
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("Sternwarte: helle Nacht, ruhige Luft."), std::string::npos) << *text;
  const auto html = Output("unrtf --html '" + file + "' 2>/dev/null");
  ASSERT_TRUE(html.has_value());
  EXPECT_NE(html->find("<b>helle Nacht</b>"), std::string::npos) << *html;
  EXPECT_NE(html->find("<i>ruhige Luft</i>"), std::string::npos) << *html;
  EXPECT_EQ(html->find("<b>Sternwarte"), std::string::npos) << *html;
}

TEST_F(RtfExchangeTest, RtfFromEnscriptOpens) {
  if (!Have("enscript"))
    GTEST_SKIP() << "enscript is not installed";
  const std::string input = (dir_ / "log.txt").string();
  std::ofstream(input) << "Dunkelbild 1: 120 s\nDunkelbild 2: 120 s\nFlat: 0.5 s\n";
  const std::string rtf = (dir_ / "log.rtf").string();
  ASSERT_TRUE(Output("enscript -q -w rtf -o '" + rtf + "' '" + input + "' 2>/dev/null"));
  FileEdit &edit = frame->Editor();
  prompts.AnswerOpenFile(Chosen("log.rtf"));
  edit.SendMessage(WM_COMMAND, CommandWParam(kCmEditOpen), 0);
  EXPECT_TRUE(edit.IsRich()); // opened as RTF, no plain-text warning
  EXPECT_EQ(edit.BoundName(), rtf);
  const std::string text = edit.StreamOut(SF_TEXT);
  for (const char *line : {"Dunkelbild 1: 120 s", "Dunkelbild 2: 120 s", "Flat: 0.5 s"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
  EXPECT_EQ(text.find("fonttbl"), std::string::npos) << text;
}

} // namespace
