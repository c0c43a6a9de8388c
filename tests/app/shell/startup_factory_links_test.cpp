// A new user's first start: the settings folder is empty, the factory settings the program ships
// beside itself are imported, and files named on the command line open by their extensions
// through the start-up step, as the message loop runs it.

#include "app/cmdwin/cmd_frame.h"
#include "app/shell/shell_fixture.h"
#include "base/array/arry.h"
#include "base/datafile/xdf_file.h"
#include "fit/window/fit_frame.h"
#include "image/files/image_save.h"
#include "image/raw/raw_reader_install.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "imagewin/view/image_window_fixture.h"
#include "script/symbol_table.h"
#include "support/dng_writer.h"
#include "ui/settings/ini_import.h"
#include "ui/support/ui_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char *kCannotOpen =
    "Dateien dieser Art können in dieser Version noch nicht geöffnet werden!";

class FactoryLinksTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The factory settings are the ones the build put beside the test program.
    ::unsetenv("ORVALIS_SYSTEM_DIR");
    SymbolTable::ClearAll();
    InstallRawFileReader(); // as the program's main does
  }
  void TearDown() override {
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    UnregisterWindowKind(WindowKind::Image);
    ShellTest::TearDown();
  }

  // Starts with an empty settings folder and these files on the command line, in a current
  // folder without a start-up template, and lets the start-up step run.
  void StartWith(std::vector<std::string> files) {
    app_.reset();
    fs::remove_all(dir_ / "config");
    fs::create_directory(dir_ / "config");
    struct InFolder {
      fs::path before = fs::current_path();
      explicit InFolder(const fs::path &folder) { fs::current_path(folder); }
      ~InFolder() { fs::current_path(before); }
    } inFolder(dir_);
    Start(std::move(files));
    RegisterImageWindowKind();
    const bool done = uitest::PumpUntil(
        [&] { return Client()->StartupState() == 2 || Client()->StartupState() == 6; }, 10000);
    uitest::Pump();
    ASSERT_TRUE(done) << "start-up state " << Client()->StartupState();
  }

  std::string PathOf(const char *name) const { return (dir_ / name).string(); }

  std::string Image(const char *name, int type) {
    const std::string path = PathOf(name);
    EXPECT_EQ(SaveImageFile(type, path.c_str(), imagewintest::RampImage(12, 8), false, 90, 0, ""),
              nullptr)
        << name;
    return path;
  }

  std::vector<BitmapView *> ImageViews() {
    std::vector<BitmapView *> views;
    for (platform::Window *w : Client()->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(w))
        views.push_back(f->View());
    return views;
  }

  uitest::Prompts prompts;
};

TEST_F(FactoryLinksTest, TheProgramShipsItsFactorySettingsBesideItself) {
  std::string holder;
  const char *ini = WindowsDirPath(holder, "Orvalis.ini");
  ASSERT_NE(ini, nullptr);
  ASSERT_TRUE(fs::is_regular_file(ini)) << ini;
  StartWith({});
  struct Case {
    const char *extension;
    std::optional<uint32_t> code;
  };
  const Case cases[] = {
      {"png", 80},           {"JPG", 80},           {"jpeg", 80},          {"tif", 80},
      {"tiff", 80},          {"fits", 80},          {"fit", 80},           {"fts", 80},
      {"bmp", 80},           {"avi", 80},           {"mlv", 80},           {"cr2", 80},
      {"nef", 80},           {"dng", 80},           {"qim", 70},           {"qcm", 60},
      {"fmo", 50},           {"qgm", 40},           {"txt", std::nullopt}, {"xdf", std::nullopt},
      {"qpr", std::nullopt}, {"csv", std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Dword("Links", c.extension), c.code) << c.extension;
  // The first start ended: the import never runs again.
  EXPECT_EQ(Dword("Frame", "X"), 0u);
}

TEST_F(FactoryLinksTest, ImagesNamedAtFirstStartOpenInOneImageWindow) {
  SynthDng dng;
  dng.Resize(32, 24, 2000);
  ASSERT_TRUE(WriteSynthDng(PathOf("roh.dng"), dng));
  struct Case {
    std::string file;
  };
  const Case cases[] = {
      {Image("foto.png", ImgSavePng16)},
      {Image("foto.jpg", ImgSaveJpeg)},
      {Image("foto.tif", ImgSaveTiff16)},
      {Image("foto.fits", ImgSaveFits)},
      {PathOf("roh.dng")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    StartWith({c.file});
    const std::vector<BitmapView *> views = ImageViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->List()->Size(), 1);
    EXPECT_NE(views[0]->CurrentImage(), nullptr);
    EXPECT_TRUE(prompts.Records().empty());
  }
  // Further images of the same run join the first one's list.
  StartWith({cases[0].file, cases[3].file, cases[1].file});
  const std::vector<BitmapView *> views = ImageViews();
  ASSERT_EQ(views.size(), 1u);
  ASSERT_EQ(views[0]->List()->Size(), 3);
  EXPECT_EQ(views[0]->List()->Entry(1)->name, cases[3].file);
  EXPECT_NE(views[0]->CurrentImage(), nullptr);
}

TEST_F(FactoryLinksTest, ImageEditsOpenEachInAWindowOfItsOwn) {
  StartWith({Image("foto.png", ImgSavePng16)});
  ASSERT_EQ(ImageViews().size(), 1u);
  BitmapView &view = *ImageViews()[0];
  std::vector<std::string> edits;
  for (const char *name : {"abends.qim", "morgens.qim"}) {
    edits.push_back(PathOf(name));
    XtdDataFile f;
    ASSERT_EQ(f.Create(edits.back().c_str(), 0, ""), nullptr);
    view.Description().Assign(name);
    ASSERT_EQ(view.WriteEdit(f, false), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  StartWith(edits);
  const std::vector<BitmapView *> views = ImageViews();
  ASSERT_EQ(views.size(), 2u);
  std::vector<std::string> shown;
  for (BitmapView *v : views) {
    shown.emplace_back(v->Description().text ? v->Description().text : "");
    EXPECT_NE(v->CurrentImage(), nullptr);
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"abends.qim", "morgens.qim"}));
}

TEST_F(FactoryLinksTest, CommandFilesRunAndProjectsOpenAtFirstStart) {
  const std::string qcm = PathOf("lauf.qcm");
  std::ofstream(qcm) << "PRINT(6*7)\n";
  StartWith({qcm});
  auto *cmd = dynamic_cast<CmdFrame *>(Client()->FindCommandWindow());
  ASSERT_NE(cmd, nullptr);
  EXPECT_TRUE(
      uitest::PumpUntil([&] { return cmd->Edit().Text().find("42") != std::string::npos; }, 5000))
      << cmd->Edit().Text();
  EXPECT_TRUE(ImageViews().empty());

  // A project first on the command line, and one saved under the extension of data files.
  Client()->DataSet(1)->Y = Arry(ArrDouble, 5u);
  Client()->DataSet(1)->Y.FillLinear(1, 5);
  const std::string project = PathOf("nacht.qpr");
  const std::string asData = PathOf("nacht.xdf");
  const std::string asPlot = PathOf("nacht.qgm"); // linked to the plot windows
  ASSERT_TRUE(Client()->SaveProject(project.c_str(), 0));
  fs::copy_file(project, asData);
  fs::copy_file(project, asPlot);
  for (const std::string &file : {project, asData, asPlot}) {
    SCOPED_TRACE(file);
    StartWith({file});
    EXPECT_TRUE(Client()->ProjectLoaded());
    EXPECT_EQ(Client()->DataSet(1)->Y.Count(), 5u);
    EXPECT_TRUE(prompts.Records().empty());
  }
  EXPECT_EQ(Client()->StartupState(), 2); // a data file named first: no project-first run
}

// What cannot be opened says so, by name, and the run goes on with the next file.
TEST_F(FactoryLinksTest, FilesWhoseWindowsAreMissingAreReportedOneByOne) {
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Create(PathOf("messung.xdf").c_str(), 0, ""), nullptr);
    Arry values(ArrDouble, 4u);
    values.FillLinear(1, 4);
    ASSERT_EQ(xdf.WriteArray(values, false, 0), nullptr);
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  std::ofstream(PathOf("kurve.qgm")) << "x";
  // A fit model has its window, which reports the damaged file itself.
  std::ofstream(PathOf("modell.fmo")) << "x";
  const std::string png = Image("danach.png", ImgSavePng8);
  const std::vector<std::string> files = {PathOf("messung.xdf"), PathOf("kurve.qgm"),
                                          PathOf("modell.fmo"), png};
  // The data file goes to the general import, which finds no data sets in it.
  prompts.AnswerMessageBox(platform::IDOK, "Die Datei enthält keine geeigneten Datensätze!");
  const std::size_t missing = 1;
  // Plot and fit windows report their damaged files themselves.
  prompts.AnswerMessageBox(platform::IDOK, "Dateiende");
  prompts.AnswerMessageBox(platform::IDOK, "Dateiende");
  StartWith(files);
  ASSERT_EQ(prompts.Records().size(), missing + 2);
  for (std::size_t i = 0; i < missing + 1; ++i)
    EXPECT_NE(prompts.Records()[i].text.find(files[i]), std::string::npos) << files[i];
  EXPECT_EQ(prompts.Records()[missing + 1].caption, "Kurvenfit 1, Fehler:");
  std::size_t fits = 0;
  for (platform::Window *w : Client()->GetChildren())
    fits += dynamic_cast<FitFrame *>(w) != nullptr;
  EXPECT_EQ(fits, 1u);
  EXPECT_EQ(ImageViews().size(), 1u);
  EXPECT_EQ(Client()->FindCommandWindow(), nullptr);
}

} // namespace
