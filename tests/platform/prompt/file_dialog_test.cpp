// The file dialogs: the filters they offer for a filter string, the folder they open in, and the
// real Qt dialog in German, looked at by a timer of the test while it is open.

#include "base/datafile/support/temp_dir.h"
#include "platform/prompt/timer_steps.h"
#include "platform/qt_prompter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Checks the file dialogs from the strings they are given to the result they return. The first
// tests call the helpers for filters and start folder directly, row by row from a table. The
// others open a real Qt dialog, whose Ask call returns only after the dialog has closed, so the
// Answerer must have its steps before that call; its timer then looks, types, chooses and accepts
// or cancels. The fixture's folder tree and changed HOME give these tests known places to open in.
TEST(FileDialogFilters, EachFilterCarriesItsPatternsOnce) {
  struct Case {
    const char *what;
    const char *filter;
    std::vector<std::string> offered;
  };
  // Each letter of a pattern becomes a pair of both cases and a digit stays, so *.b1 gives *.[bB]1
  // and capitals in a file name do not matter. *.* becomes a plain *, since a pattern with a dot
  // would miss a name like README. A last part without a partner (Rest) offers nothing, while an
  // empty pattern (Leer) still gives an entry, one that matches everything.
  const Case cases[] = {
      {"description naming its patterns",
       "TIFF-Dateien (*.tif, *.tiff)|*.tif;*.tiff|",
       {"TIFF-Dateien (*.tif, *.tiff) (*.[tT][iI][fF] *.[tT][iI][fF][fF])"}},
      {"plain description", "xdf-Dateien|*.xdf|", {"xdf-Dateien (*.[xX][dD][fF])"}},
      {"*.* matches names without a dot", "Alle Dateien (*.*)|*.*|", {"Alle Dateien (*.*) (*)"}},
      {"blanks and repeats in the patterns, blanks after the description",
       "Importierbare Dateien |*.txt; *.asc;;*.txt|",
       {"Importierbare Dateien (*.[tT][xX][tT] *.[aA][sS][cC])"}},
      {"no description, capitals", "|*.A;*.b1|", {"*.A *.b1 (*.[aA] *.[bB]1)"}},
      {"no pattern", "Leer||", {"Leer (*)"}},
      {"a trailing unpaired part", "Bilder|*.PNG|Rest", {"Bilder (*.[pP][nN][gG])"}},
      {"several pairs",
       "Textdateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*|",
       {"Textdateien (*.txt) (*.[tT][xX][tT])", "Alle Dateien (*.*) (*)"}},
      {"nothing", "", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FileDialogFilters(c.filter), c.offered) << c.what;
}

// Gives each test its own folder tree and a home folder inside it. HOME belongs to the whole
// process, so TearDown must put it back, or later tests would go on using this one's home.
class FileDialogFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "bilder" / "nacht");
    fs::create_directories(dir_ / "zuletzt");
    const char *home = std::getenv("HOME");
    // Copied before setenv runs, because the pointer from getenv need not stay valid after the
    // variable is changed.
    oldHome_ = home ? home : "";
    // An unset HOME differs from an empty one: this flag lets TearDown remove the variable again
    // instead of leaving it set to nothing.
    hadHome_ = home != nullptr;
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
  }
  void TearDown() override {
    if (hadHome_)
      ::setenv("HOME", oldHome_.c_str(), 1);
    else
      ::unsetenv("HOME");
  }
  std::string At(const char *relative) const { return (dir_ / relative).string(); }

  TempDir temp_;
  // Refers into temp_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  const fs::path &dir_ = temp_.path;
  std::string oldHome_;
  bool hadHome_ = false;
};

TEST_F(FileDialogFolderTest, NameFolderThenInitialFolderThenHome) {
  struct Case {
    const char *what;
    std::string initialDir;
    std::string initialName;
    std::string folder;
  };
  // A folder counts only if it exists. weg is never made, so weg/m31.fits falls back to zuletzt,
  // and with weg as the initial folder too the home folder is left. The files themselves are not
  // made either: only the folder part of a name matters, which is why a pattern like *.png can
  // stand in its place. The expected folders end without a separator, except the root, which is
  // nothing else.
  const Case cases[] = {
      {"the name's folder comes first", At("zuletzt"), At("bilder/nacht/m31.fits"),
       At("bilder/nacht")},
      {"a name without a folder", At("zuletzt"), "m31.fits", At("zuletzt")},
      {"a name in a folder that is gone", At("zuletzt"), At("weg/m31.fits"), At("zuletzt")},
      {"a pattern in a folder", "", At("bilder") + "/*.png", At("bilder")},
      {"the initial folder with a trailing separator", At("zuletzt") + "/", "", At("zuletzt")},
      {"nothing given: the home folder, not /", "", "", At("home")},
      {"only missing folders", At("weg"), At("weg/x.xdf"), At("home")},
      {"the root given", "/", "", "/"},
  };
  for (const Case &c : cases) {
    FileDialogSpec spec;
    spec.initialDir = c.initialDir;
    spec.initialName = c.initialName;
    EXPECT_EQ(FileDialogStartFolder(spec), c.folder) << c.what;
  }
  // A relative name counts from the current folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  FileDialogSpec relative;
  relative.initialName = "bilder/nacht/m31.fits";
  // EXPECT goes on after a mismatch, so the current folder is put back in either case; an ASSERT
  // would return here and leave the process in the test's folder.
  EXPECT_EQ(FileDialogStartFolder(relative), At("bilder/nacht"));
  fs::current_path(before);
}

// Exactly one match of the whole text: a label shown twice fails just like a missing one.
bool Shows(const QtPrompter::DialogView &view, const std::string &text) {
  return std::count(view.texts.begin(), view.texts.end(), text) == 1;
}

TEST_F(FileDialogFolderTest, TheQtDialogSpeaksGermanAndOpensWhereItShould) {
  QtPrompter qt;
  Answerer answerer;
  std::optional<QtPrompter::DialogView> seen;
  // The view is copied into seen while the dialog is open, for the checks that run after it has
  // closed. Until there is a dialog to view, this step returns false and is tried again on the
  // next tick.
  answerer.steps = {[&] { return (seen = QtPrompter::ViewOpenDialog()).has_value(); },
                    [] { return QtPrompter::CancelOpenDialog(); }};
  FileDialogSpec spec;
  spec.title = "Bilder auswählen";
  spec.filter = "Bilddateien (*.png, *.tif)|*.png;*.tif;*.tiff|Alle Dateien (*.*)|*.*|";
  // With the trailing slash the name part is empty, so the folder is nacht itself; without it
  // nacht would be the name and bilder the folder.
  spec.initialName = At("bilder/nacht") + "/";
  spec.flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
  EXPECT_FALSE(qt.AskOpenFile(nullptr, spec));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->title, "Bilder auswählen");
  EXPECT_EQ(seen->folder, At("bilder/nacht"));
  // The ampersands mark the shortcut letters and are part of the texts compared.
  for (const char *text : {"Suchen in:", "Datei&name:", "Dateien des Typs:", "&Öffnen", "Abbrechen",
                           "Bilddateien (*.png, *.tif)", "Alle Dateien (*.*)"})
    EXPECT_TRUE(Shows(*seen, text)) << text;
  // Patterns shown behind a description would give "(*.png, *.tif) (*.[pP]...", so ") (" in a text
  // means they were not hidden.
  for (const std::string &text : seen->texts)
    EXPECT_EQ(text.find(") ("), std::string::npos) << text;

  // Without a folder or a filter: the home folder, and Qt's own filter in German (its
  // pattern in brackets hidden like ours).
  answerer.next = 0;
  // Emptied so that the view of the first dialog cannot satisfy the checks of the second.
  seen.reset();
  EXPECT_FALSE(qt.AskSaveFile(nullptr, FileDialogSpec{}));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->title, "Speichern unter");
  EXPECT_EQ(seen->folder, At("home"));
  EXPECT_TRUE(Shows(*seen, "Alle Dateien"));
  EXPECT_TRUE(Shows(*seen, "S&peichern"));
}

// The real save dialog, answered as a person does: a type chosen in its list and a name typed.
// A name without extension gets the chosen type's; a typed extension stays, and a change of type
// after it puts the new type's in its place, as the Windows dialog does.
TEST_F(FileDialogFolderTest, TheChosenTypeGivesANameWithoutExtensionItsExtension) {
  struct Case {
    const char *what;
    const char *defaultExt;
    std::vector<std::function<bool()>> answer; // after the dialog opened
    const char *written;
    // Counted from 1 in the order of the filter: 1 is PNG, 2 is FITS, 3 is all files.
    int type;
  };
  // Builds a step to be run later: the value is captured by copy, as the step runs only when the
  // dialog is open.
  const auto choose = [](int type) { return [type] { return QtPrompter::ChooseFileType(type); }; };
  const auto typeName = [](const char *name) {
    return [name] { return QtPrompter::TypeFileName(name); };
  };
  // FITS lists *.fits before *.fit, so its first extension is added, unless the default is one of
  // the type's own: "fit" gives konvert.fit. All files has no extension to give, so the default
  // png is used. The order of the answers matters for a typed extension: konvert.tif typed after
  // the choice stays, konvert.png typed before it becomes konvert.fits.
  const Case cases[] = {
      {"FITS chosen", "png", {choose(2), typeName("konvert")}, "konvert.fits", 2},
      {"name typed first, then FITS", "png", {typeName("konvert"), choose(2)}, "konvert.fits", 2},
      {"the type shown at first", "png", {typeName("konvert")}, "konvert.png", 1},
      {"all files: the default", "png", {choose(3), typeName("konvert")}, "konvert.png", 3},
      {"a default the type lists", "fit", {choose(2), typeName("konvert")}, "konvert.fit", 2},
      {"a typed extension stays", "png", {choose(2), typeName("konvert.tif")}, "konvert.tif", 2},
      {"a typed extension follows the type", "png", {typeName("konvert.png"), choose(2)},
       "konvert.fits", 2},
      {"no default extension: nothing added", "", {choose(2), typeName("konvert")}, "konvert",
       2},
  };
  for (const Case &c : cases) {
    QtPrompter qt;
    Answerer answerer;
    answerer.steps = c.answer;
    // The case's answers are framed by a wait for the dialog and the final accept: choose and
    // typeName become four steps in all.
    answerer.steps.insert(answerer.steps.begin(),
                          [] { return QtPrompter::ViewOpenDialog().has_value(); });
    answerer.steps.push_back([] { return QtPrompter::AcceptOpenDialog(); });
    FileDialogSpec spec;
    spec.filter = "PNG (*.png)|*.png|FITS - FITS Datei (*.fits, *.fit)|*.fits;*.fit|Alle "
                  "Dateien (*.*)|*.*|";
    spec.initialDir = At("bilder");
    spec.defaultExt = c.defaultExt;
    const auto result = qt.AskSaveFile(nullptr, spec);
    // Ends the test on a missing result, since the lines below read through it.
    ASSERT_TRUE(result) << c.what;
    // next moves on only when a step returns true, so this shows that no step was left out, the
    // accept included.
    EXPECT_EQ(answerer.next, answerer.steps.size()) << c.what;
    ASSERT_EQ(result->names.size(), 1u) << c.what;
    EXPECT_EQ(result->names[0], c.written) << c.what;
    EXPECT_EQ(result->folder, At("bilder")) << c.what;
    EXPECT_EQ(result->filterIndex, c.type) << c.what;
  }
}

// The picture check a person makes: run with --gtest_also_run_disabled_tests under xvfb-run;
// the open dialog of an image window is written to ORV_FILE_DIALOG_PNG (default
// file_dialog.png in the current folder).
TEST_F(FileDialogFolderTest, DISABLED_WritesTheOpenDialog) {
  // The capitals of M31_003.FITS should not keep it out of the picture, while notiz.txt fits no
  // pattern of the first type and should be missing.
  for (const char *name : {"m31_001.fits", "m31_002.fits", "M31_003.FITS", "flat.tif", "notiz.txt"})
    std::ofstream(dir_ / "bilder" / "nacht" / name) << "x";
  const char *env = std::getenv("ORV_FILE_DIALOG_PNG");
  const std::string path = fs::absolute(env ? env : "file_dialog.png").string();
  QtPrompter qt;
  Answerer answerer;
  int ticks = 0;
  bool saved = false;
  // True from the 21st tick on, about 210 ms with the Answerer's timer of 10 ms.
  answerer.steps = {[&] { return ++ticks > 20; }, // let the folder's listing arrive
                    [&] { return saved = QtPrompter::SaveOpenDialogPng(path); },
                    [] { return QtPrompter::CancelOpenDialog(); }};
  FileDialogSpec spec;
  spec.title = "Bilder auswählen";
  spec.filter = "Bilddateien (*.bmp, *.png, *.jpg, *.tif, *.fits, *.mlv, *.avi)|*.bmp;*.png;"
                "*.jpg;*.jpeg;*.tif;*.tiff;*.fits;*.fit;*.fts;*.mlv;*.avi|RAW Formate (*.CR2, "
                "*.NEF)|*.cr2;*.nef|Alle Dateien (*.*)|*.*|";
  spec.initialName = At("bilder/nacht") + "/";
  spec.flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
  EXPECT_FALSE(qt.AskOpenFile(nullptr, spec));
  EXPECT_TRUE(saved) << path;
}

} // namespace
} // namespace platform
