// The commands a project carries (tool buttons and event bindings) run only once the person
// allowed them for that project file; the program's own saves count as allowed.

#include "project_fixture.h"

#include "app/project/project_command_consent.h"
#include "app/tools/user_tool_buttons.h"
#include "platform/command_enabler.h"
#include "platform/file_digest.h"
#include "platform/scripted_prompter.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace projtest;
using namespace platform;

namespace {

constexpr const char kQuestion[] =
    "Das Projekt enthält Befehle, die bei Ereignissen ausgeführt werden. Befehle zulassen?";

class ProjectCommandsTest : public ProjectTest {
protected:
  void SetUp() override {
    ProjectTest::SetUp();
    SetToolRunHook([this](UserToolEntry &e) { ran.push_back(e.commandLine); });
  }
  void TearDown() override {
    SetToolRunHook({});
    ProjectTest::TearDown();
  }

  // Tool button 1 and a binding to the events of every fit window, saved by the program.
  std::string SaveOwn() {
    Brelix &c = *Client();
    c.toolButtons.list.Define(0, "Knopf", "PRINT(1)", 1);
    const int32_t fits = static_cast<int32_t>(WindowKind::Fit);
    BindingDefinition binding{1, 0, &fits};
    c.toolButtons.list.DefineBinding(-1, &binding, "PRINT(2)", 1);
    const std::string file = PathOf("eigen.qpr");
    EXPECT_TRUE(c.SaveProject(file.c_str(), 0));
    return file;
  }

  // Clicks the button and reports a fit window's event; answers the commands that ran.
  std::vector<std::string> ClickAndReport() {
    Brelix &c = *Client();
    ran.clear();
    c.toolButtons.Click(kToolButtonBase);
    const double event[] = {5, 10303, 1, 0, 0};
    c.QueueEvent(event);
    while (c.toolButtons.RunNext()) {
    }
    return ran;
  }

  bool ButtonEnabled() {
    CommandEnabler ce(kToolButtonBase);
    Client()->EnableCommand(ce);
    return ce.IsEnabled();
  }

  void Open(const std::string &file) {
    MarkAllSaved();
    ASSERT_TRUE(Client()->OpenProject(file.c_str(), false));
  }

  std::vector<std::string> ran;
};

const std::vector<std::string> kBoth = {"PRINT(1)", "PRINT(2)"};

// The stored tool-button and binding records of a project file, in order.
std::vector<std::string> ToolRecords(const std::string &file) {
  std::vector<std::string> out;
  XtdDataFile xdf;
  if (xdf.Open(file.c_str(), false))
    return out;
  for (uint32_t i = 0; i <= xdf.LastEntry() && xdf.Entry(i).type != XDF_FREE; ++i) {
    if (xdf.Entry(i).type != XDF_USER_BUTTON)
      continue;
    uint32_t size = 0;
    NewStr raw;
    xdf.SetCurrentEntry(i);
    if (xdf.ReadEntrySize(-1, XDF_USER_BUTTON, size))
      break;
    xdf.SetCurrentEntry(i);
    if (xdf.ReadBlob(-1, XDF_USER_BUTTON, raw))
      break;
    out.emplace_back(raw.text, size);
  }
  xdf.Close(false);
  return out;
}

// Writes the project file from to target with "PRINT(1)" changed to "PRINT(7)" (same length).
bool WriteWithChangedCommand(const std::string &from, const std::string &target) {
  std::string bytes;
  {
    std::ifstream in(from, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t at = bytes.rfind("PRINT(1)");
  if (at == std::string::npos)
    return false;
  bytes.replace(at, 8, "PRINT(7)");
  std::ofstream(target, std::ios::binary) << bytes;
  return true;
}

} // namespace

TEST_F(ProjectCommandsTest, OwnProjectsRunTheirCommandsWithoutAQuestion) {
  const std::string own = SaveOwn();
  Open(own);
  EXPECT_EQ(ClickAndReport(), kBoth);
  EXPECT_TRUE(ButtonEnabled());
  // A project written without any commands asks nothing either.
  Client()->toolButtons.list.RemoveKinds(3);
  const std::string plain = PathOf("ohne.qpr");
  ASSERT_TRUE(Client()->SaveProject(plain.c_str(), 0));
  Open(plain);
  EXPECT_TRUE(Client()->toolButtons.list.Empty());
}

TEST_F(ProjectCommandsTest, AnotherFileAsksAndNoKeepsTheCommandsInactive) {
  const std::string own = SaveOwn();
  const std::string foreign = PathOf("fremd.qpr");
  std::filesystem::copy_file(own, foreign);
  const auto before = ToolRecords(foreign);
  ASSERT_EQ(before.size(), 2u);

  Prompts().AnswerMessageBox(IDNO, kQuestion);
  Open(foreign);
  EXPECT_EQ(Client()->toolButtons.list.Entries().size(), 2u);
  EXPECT_TRUE(ClickAndReport().empty());
  EXPECT_FALSE(ButtonEnabled());
  EXPECT_EQ(Client()->toolButtons.queue.Size(), 0u);

  // Saved back with its commands as they were, and still not allowed.
  ASSERT_TRUE(Client()->SaveProject(nullptr, 0));
  EXPECT_EQ(ToolRecords(foreign), before);
  Prompts().AnswerMessageBox(IDNO, kQuestion);
  Open(foreign);
  const auto &entries = Client()->toolButtons.list.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].commandLine, "PRINT(2)");
  EXPECT_EQ(entries[1].commandLine, "PRINT(1)");
  EXPECT_EQ(entries[1].Label(), MakeToolButtonLabel(0, "Knopf", "PRINT(1)"));

  // "Ja" is remembered for the file: the next open asks nothing.
  Prompts().AnswerMessageBox(IDYES, kQuestion);
  Open(foreign);
  EXPECT_EQ(ClickAndReport(), kBoth);
  Open(foreign);
  EXPECT_EQ(ClickAndReport(), kBoth);
}

TEST_F(ProjectCommandsTest, AChangedOrDamagedFileDoesNotCountAsAllowed) {
  const std::string own = SaveOwn();
  // Someone else changes a command line in the file, keeping its length.
  ASSERT_TRUE(WriteWithChangedCommand(own, own));
  Prompts().AnswerMessageBox(IDNO, kQuestion);
  Open(own);
  EXPECT_TRUE(ClickAndReport().empty());

  // Layer names announced but missing: the load fails after the commands were read. Nothing
  // is asked and they stay inactive.
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Open(own.c_str(), true), nullptr);
    ASSERT_GE(xdf.Seek(xdf.Entry(0).offset + 158), 0);
    const unsigned char mark[2] = {kLayerNamesMark & 0xFF, kLayerNamesMark >> 8};
    ASSERT_EQ(xdf.WriteCode(mark, sizeof mark), 0);
    xdf.Close(false);
  }
  MarkAllSaved();
  Prompts().AnswerMessageBox(IDOK);
  EXPECT_FALSE(Client()->OpenProject(own.c_str(), false));
  EXPECT_EQ(Client()->toolButtons.list.Entries().size(), 2u);
  EXPECT_TRUE(ClickAndReport().empty());
}

namespace {
// Answers as scripted, but first runs a change on the disk, as if another process acted while
// the question was shown.
class SwappingPrompter : public ScriptedPrompter {
public:
  std::function<void()> before;
  int MessageBox(Window *owner, std::string_view text, std::string_view caption,
                 unsigned type) override {
    if (before)
      std::exchange(before, nullptr)();
    return ScriptedPrompter::MessageBox(owner, text, caption, type);
  }
};
} // namespace

TEST_F(ProjectCommandsTest, TheAnswerHoldsForTheBytesReadNotForAFileSwappedInMeanwhile) {
  const std::string own = SaveOwn();
  const std::string foreign = PathOf("fremd.qpr"), other = PathOf("anders.qpr");
  std::filesystem::copy_file(own, foreign);
  ASSERT_TRUE(WriteWithChangedCommand(own, other));
  {
    SwappingPrompter swapping;
    swapping.before = [&] { std::filesystem::rename(other, foreign); };
    swapping.AnswerMessageBox(IDYES, kQuestion);
    Open(foreign);
    EXPECT_EQ(ClickAndReport(), kBoth); // what was read and allowed
    EXPECT_EQ(swapping.PendingAnswers(), 0u);
  }
  // The file now under that name was never shown to the person: it asks again.
  Prompts().AnswerMessageBox(IDNO, kQuestion);
  Open(foreign);
  EXPECT_TRUE(ClickAndReport().empty());
}

namespace {
// The digest of the file now under the name.
std::string DigestOfName(const std::string &name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  std::string digest = fd > 0 ? HandleSha256(fd) : std::string();
  if (fd > 0)
    ::close(fd);
  return digest;
}
} // namespace

TEST(ProjectReadDigest, IsOfTheBytesReadThroughTheDescriptor) {
  std::string dir = (std::filesystem::temp_directory_path() / "orv_digest_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string name = std::string(dir) + "/p.qpr", other = std::string(dir) + "/q.qpr";
  std::ofstream(name, std::ios::binary) << "read bytes";
  std::ofstream(other, std::ios::binary) << "other bytes";
  const std::string read = DigestOfName(name);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GT(fd, 0);
  const ProjectReadStamp stamp = StampOpenedProject(fd);
  // Another file renamed into its place after reading: the digest stays that of the bytes read.
  std::filesystem::rename(other, name);
  EXPECT_EQ(DigestOfReadProject(stamp), read);
  EXPECT_NE(DigestOfName(name), read);
  ::close(fd);

  // The file read changed in place meanwhile: nothing can be vouched for. (Its time is set
  // back first, so that the write changes it within the clock's coarse ticks too.)
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), old, 0), 0);
  const int again = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GT(again, 0);
  const ProjectReadStamp before = StampOpenedProject(again);
  ASSERT_EQ(::pwrite(again, "X", 1, 0), 1);
  EXPECT_EQ(DigestOfReadProject(before), "");
  ::close(again);
  EXPECT_EQ(DigestOfReadProject(StampOpenedProject(-1)), "");
  std::filesystem::remove_all(dir);
}
