// The start-up template: opened at start when it exists, switched off for later starts when it
// is missing, and a project named first on the command line opens instead of it.

#include "project_fixture.h"

#include "base/array/arry.h"
#include "ui/settings/settings_key.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace projtest;

namespace {

// A failed ASSERT_TRUE returns only from this helper: the test counts as failed, but its body runs
// on. The same holds for MakeProject.
void PutClient(const char *name, const std::string &text) {
  ASSERT_TRUE(
      SettingsKey("Software\\Qantrel\\Orvalis", "Client", true).WriteString(name, text.c_str()));
}

// A project with data set 1 of n points, written by a started program.
void MakeProject(Brelix &c, const std::string &file, uint32_t n) {
  // The point count is the mark by which a test later tells which file was opened: 4 for the
  // template, 6 for the project named first.
  c.DataSet(1)->Y = Arry(ArrDouble, n);
  c.DataSet(1)->Y.FillLinear(1, n);
  ASSERT_TRUE(c.SaveProject(file.c_str(), 0));
}

class StartupProjectTest : public ProjectTest {
protected:
  void Restart(std::vector<std::string> args = {}) {
    // The running program is destroyed before the next one starts. Settings and files written
    // until then stay, so the new start finds them.
    app_.reset();
    Start(std::move(args));
    Pump();
  }
};

} // namespace

TEST_F(StartupProjectTest, AMissingTemplateSwitchesTheOptionOff) {
  const std::filesystem::path before = std::filesystem::current_path();
  // No DefProject is set here, and the start runs in the test's own folder, where this test has
  // written no project.
  std::filesystem::current_path(dir_);
  Restart();
  std::filesystem::current_path(before);
  EXPECT_EQ(Dword("Client", "StartupProject"), std::optional<std::uint32_t>(0));
  EXPECT_FALSE(Client()->ProjectLoaded());
}

TEST_F(StartupProjectTest, TheTemplateOpensDetachedAtStart) {
  const std::string tmpl = PathOf("vorlage.qpr");
  MakeProject(*Client(), tmpl, 4);
  PutClient("DefProject", tmpl);
  Restart();
  Brelix &c = *Client();
  EXPECT_EQ(c.DataSet(1)->Y.Count(), 4u);
  EXPECT_FALSE(c.ProjectLoaded());
  EXPECT_EQ(c.StartupState(), 3);
  // A template that opens leaves the option unwritten, unlike the 0 stored for a missing one.
  EXPECT_FALSE(Dword("Client", "StartupProject").has_value());
}

TEST_F(StartupProjectTest, AProjectNamedFirstOpensInsteadOfTheTemplate) {
  const std::string tmpl = PathOf("vorlage.qpr");
  const std::string first = PathOf("ERSTES.QPR");
  MakeProject(*Client(), tmpl, 4);
  MakeProject(*Client(), first, 6);
  PutClient("DefProject", tmpl);
  Restart({first});
  Brelix &c = *Client();
  EXPECT_EQ(c.DataSet(1)->Y.Count(), 6u);
  EXPECT_TRUE(c.ProjectLoaded());
  EXPECT_EQ(c.StartupState(), 6);
}

TEST_F(StartupProjectTest, AnEmptyTemplateStartsAnEmptyDetachedProject) {
  const std::string tmpl = PathOf("leer.qpr");
  std::ofstream(tmpl).close();
  Client()->DataSet(1)->Y = Arry(ArrDouble, 3u);
  // Clears what could make OpenProject ask about unsaved data; the 3 points must be gone
  // afterwards.
  MarkAllSaved();
  ASSERT_TRUE(Client()->OpenProject(tmpl.c_str(), true));
  EXPECT_EQ(Client()->DataSet(1)->Y.Count(), 0u);
  EXPECT_FALSE(Client()->ProjectLoaded());
}
