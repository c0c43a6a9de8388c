// The Script menu of the image window: a tool's command file runs in the command window, taken
// from the program's tool folder and never from the current folder under the same name.

#include "app/cmdwin/cmd_frame.h"
#include "base/datafile/clipboard_file.h"
#include "imagewin/tools/image_tools.h"
#include "imagewin/transfer/transfer_fixture.h"
#include "support/key_input.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace transfertest;
namespace fs = std::filesystem;

constexpr const char *kFileDialogTitle = "Befehldatei ausführen (*.qcm)";

class ImageToolsTest : public TransferTest {
protected:
  void SetUp() override {
    TransferTest::SetUp();
    // A downloaded folder is the current folder; its files bear the tools' names.
    std::error_code ec;
    before_ = fs::current_path(ec);
    Write(dir_ / "download" / "Bild-Lupe.qcm", "PRINT(\"fremde Lupe\")\n");
    Write(dir_ / "download" / "Flatkombination.qcm", "PRINT(\"fremde Kombination\")\n");
    fs::current_path(dir_ / "download");
  }
  void TearDown() override {
    std::error_code ec;
    fs::current_path(before_, ec);
    TransferTest::TearDown();
  }
  static void Write(const fs::path &path, const char *text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  CmdFrame *CommandWindow() { return dynamic_cast<CmdFrame *>(Client()->FindCommandWindow()); }
  std::string Output() {
    CmdFrame *cmd = CommandWindow();
    return cmd ? cmd->Edit().Text() : std::string();
  }

  fs::path before_;
};

TEST_F(ImageToolsTest, ScriptMenuRunsTheToolFolderFileInANewCommandWindow) {
  Write(dir_ / "system" / "tools" / "Bild-Lupe.qcm", "PRINT(\"Lupe aus dem Werkzeugordner\")\n");
  BitmapView *v = OpenImage(imagewintest::RampImage(8, 6));
  ASSERT_TRUE(v);
  ASSERT_EQ(CommandWindow(), nullptr);

  v->RunCommand(18471); // "&Lupe"
  ASSERT_TRUE(
      uitest::PumpUntil([&] { return Output().find("Werkzeugordner") != std::string::npos; }, 5000))
      << Output();
  EXPECT_EQ(Output().find("fremde"), std::string::npos);
  // A command window that did not exist before comes up minimised.
  EXPECT_TRUE(CommandWindow()->IsMinimized());

  // The tool runs from its folder again after a command file of the downloaded folder ran (the
  // command window then looks plain names up beside that file).
  CommandWindow()->RunCommandFile((dir_ / "download" / "Flatkombination.qcm").c_str(), true, true);
  ASSERT_NE(Output().find("fremde Kombination"), std::string::npos);
  v->RunCommand(18471);
  uitest::Pump(20);
  EXPECT_EQ(Output().find("fremde Lupe"), std::string::npos) << Output();
  EXPECT_EQ(prompts.Records().size(), 0u);
}

// The window shows its prompt when it comes up; a tool's output starts on a line of its own,
// the first time and when the window is there already, and ends on a prompt line of its own:
// a line pasted next runs by itself.
TEST_F(ImageToolsTest, ToolOutputStandsOnItsOwnLines) {
  Write(dir_ / "system" / "tools" / "Bild-Lupe.qcm", "PRINT(300)\n");
  BitmapView *v = OpenImage(imagewintest::RampImage(8, 6));
  ASSERT_TRUE(v);
  for (const size_t runs : {1u, 2u}) {
    SCOPED_TRACE(runs);
    v->RunCommand(18471); // "&Lupe"
    const auto count = [&] {
      size_t n = 0;
      for (size_t at = Output().find("300"); at != std::string::npos;
           at = Output().find("300", at + 1))
        ++n;
      return n;
    };
    ASSERT_TRUE(uitest::PumpUntil([&] { return count() == runs; }, 5000)) << Output();
    const std::string out = Output();
    const size_t at = out.rfind("300");
    EXPECT_TRUE(at > 0 && out[at - 1] == '\n') << out;
    EXPECT_TRUE(out.ends_with("\n300\n>")) << out;
  }
  CmdFrame &cmd = *CommandWindow();
  cmd.BringToView();
  ASSERT_EQ(PutClipboardText(nullptr, "PRINT(6*7)\n", true), nullptr);
  cmd.Edit().SetFocus();
  uitest::Pump();
  uitest::TypeKey('V', {VK_CONTROL});
  uitest::Pump();
  uitest::TypeKey(VK_RETURN);
  ASSERT_TRUE(uitest::PumpUntil([&] { return Output().ends_with("\n>"); }, 5000)) << Output();
  EXPECT_TRUE(Output().ends_with("\n300\n>PRINT(6*7)\n42\n>")) << Output();
  EXPECT_EQ(prompts.Records().size(), 0u);
}

TEST_F(ImageToolsTest, MissingToolAndFreeChoiceAskForTheFile) {
  BitmapView *v = OpenImage(imagewintest::RampImage(8, 6));
  ASSERT_TRUE(v);
  // "Flat-Kombinatio&n" is not in the tool folder, though the current folder holds the name;
  // "S&cript-Datei auswählen" always asks.
  for (const int id : {18472, 18494}) {
    SCOPED_TRACE(id);
    const size_t asked = prompts.Records().size();
    prompts.AnswerOpenFile(std::nullopt);
    v->RunCommand(id);
    ASSERT_TRUE(uitest::PumpUntil([&] { return prompts.Records().size() > asked; }, 5000));
    EXPECT_EQ(prompts.Records().back().kind, PromptKind::OpenFile);
    EXPECT_EQ(prompts.Records().back().file.title, kFileDialogTitle);
    uitest::Pump();
    EXPECT_EQ(Output().find("fremde"), std::string::npos) << Output();
  }
  // A chosen file runs.
  FileDialogResult chosen;
  chosen.folder = (dir_ / "download").string();
  chosen.names = {"Flatkombination.qcm"};
  prompts.AnswerOpenFile(chosen);
  v->RunCommand(18494);
  EXPECT_TRUE(uitest::PumpUntil(
      [&] { return Output().find("fremde Kombination") != std::string::npos; }, 5000));
}

TEST(ImageTools, PathsComeOnlyFromTheToolFolderAndStayValid) {
  const fs::path folder = fs::temp_directory_path() / ("orv-tools-" + std::to_string(::getpid()));
  fs::create_directories(folder / "tools");
  std::ofstream(folder / "tools" / "Blink.qcm") << "\n";
  ::setenv("ORVALIS_SYSTEM_DIR", folder.c_str(), 1);
  const char *first = ImageToolPath(18495);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(fs::path(first), folder / "tools" / "Blink.qcm");
  EXPECT_EQ(ImageToolPath(18495), first);   // the same text every time
  EXPECT_EQ(ImageToolPath(18496), nullptr); // not installed
  EXPECT_EQ(ImageToolPath(18494), nullptr); // the user chooses
  EXPECT_EQ(ImageToolPath(18475), nullptr); // no tool
  ::unsetenv("ORVALIS_SYSTEM_DIR");
  std::error_code ec;
  fs::remove_all(folder, ec);
}

} // namespace
