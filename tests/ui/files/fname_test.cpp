// File names: setting and completing names, extensions, folders, the backup name, the open and
// save dialogs with their flags, names in xdf files, and file times.

#include "ui/files/fname.h"

#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "platform/messages.h"
#include "ui/files/files_fixture.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using uitest::Chosen;
using uitest::Scratch;

TEST(FName, SetCopiesIntoTheBuffer) {
  FName name;
  EXPECT_STREQ(name.Text(), "");
  EXPECT_TRUE(name.Set("/data/night/a.xdf", 0));
  EXPECT_STREQ(name.Text(), "/data/night/a.xdf");
  EXPECT_EQ(name.External(), nullptr);
  EXPECT_STREQ(name.NamePart(), "a.xdf");
  EXPECT_STREQ(name.Ext(), "xdf");

  EXPECT_FALSE(name.Set(nullptr, 1));
  EXPECT_FALSE(name.Set("", 0)); // an empty text only with flag 1
  EXPECT_STREQ(name.Text(), "/data/night/a.xdf");
  EXPECT_TRUE(name.Set("", 1));
  EXPECT_STREQ(name.Text(), "");

  const std::string longName(400, 'n');
  EXPECT_TRUE(name.Set(longName.c_str(), 1));
  EXPECT_EQ(name.Text(), longName);
  EXPECT_EQ(name.Capacity(), 401);
  // The name in use set again from itself.
  EXPECT_TRUE(name.Set(name.Text(), 0));
  EXPECT_EQ(name.Text(), longName);
}

TEST(FName, ExternalNames) {
  FName name;
  name.Set("C:\\old\\f.x", 0);
  EXPECT_STREQ(name.NamePart(), "f.x"); // names stored on Windows still split

  const char *outside = "/tmp/outside.txt";
  EXPECT_FALSE(name.Set(outside, 0x08));
  EXPECT_EQ(name.External(), outside);
  EXPECT_STREQ(name.Text(), outside);
  EXPECT_STREQ(name.Ext(), "txt");
  name.SetExternal(nullptr);
  EXPECT_STREQ(name.Text(), "C:\\old\\f.x");

  EXPECT_FALSE(name.Set(outside, 0x02)); // the text itself, the buffer stays
  EXPECT_EQ(name.External(), outside);
  EXPECT_TRUE(name.Set("/in/buffer", 0x04)); // the buffer becomes the external name
  EXPECT_STREQ(name.External(), "/in/buffer");
  EXPECT_TRUE(name.Set("/a/b*.xdf", 0x06)); // wildcards drop both
  EXPECT_EQ(name.External(), nullptr);
  EXPECT_STREQ(name.Text(), "/a/b*.xdf");
  EXPECT_STREQ(name.Ext(), "xdf");
  name.Set("/a.b/noext", 0);
  EXPECT_STREQ(name.Ext(), "");
  // A copy's external name that was its buffer is the copy's own buffer.
  name.Set("/own/buffer", 0x04);
  FName copy(name);
  EXPECT_STREQ(copy.External(), "/own/buffer");
  EXPECT_NE(copy.External(), name.External());
}

// Completion by 0x10 and 0x20 with the wildcard rule, against the folder of the name in use.
TEST(FName, SetCompletesNamesAgainstTheFolderInUse) {
  const std::string cwd = fs::current_path().string();
  struct Case {
    const char *text;
    unsigned how;
    std::string buffer;
    bool externalIsBuffer;
  } cases[] = {
      {"b.xdf", 0x10, "/data/b.xdf", false},
      {"sub/b.xdf", 0x10, "/data/b.xdf", false}, // only the name part is kept
      {"x*.xdf", 0x34, "/data/x*.xdf", false},   // only 0x20 completes a wildcard name
      {"x*.xdf", 0x14, "x*.xdf", false},
      {"b.xdf", 0x14, "/data/b.xdf", true},
      {"b.xdf", 0x12, "/data/b.xdf", false}, // completion drops 0x02: the buffer is written
      {"/abs/./x/../c.xdf", 0x10, "/abs/c.xdf", false}, // '/' makes it absolute
      {"/abs/c.xdf", 0x00, "/abs/c.xdf", false},
      {"", 0x21, "/data/", false},
  };
  for (const Case &c : cases) {
    FName name;
    name.Set("/data/a.xdf", 0);
    EXPECT_TRUE(name.Set(c.text, c.how)) << c.text;
    EXPECT_EQ(std::string(name.Buffer()), c.buffer) << c.text << " " << c.how;
    EXPECT_EQ(name.External() != nullptr, c.externalIsBuffer) << c.text;
  }
  // Without a folder in use, relative names complete against the current folder.
  FName bare;
  bare.Set("a.xdf", 0);
  bare.Set("b.xdf", 0x10);
  EXPECT_EQ(std::string(bare.Text()), cwd + "/b.xdf");
  // The name in use itself is completed against the current folder.
  bare.Set("rel/c.xdf", 0);
  bare.Set(std::string(bare.Text()).c_str(), 0x10);
  EXPECT_EQ(std::string(bare.Text()), cwd + "/rel/c.xdf");
  NewStr out;
  EXPECT_STREQ(bare.FullPath(out, "../q.x", true), "q.x");
  EXPECT_EQ(std::string(out.text), fs::path(cwd).parent_path().string() + "/q.x");
  // SetOrDefault: an empty text takes the default (or the name in use) completed.
  FName d;
  d.Set("/data/a.xdf", 0);
  d.SetOrDefault("", "z.xdf");
  EXPECT_STREQ(d.Text(), "/data/z.xdf");
  d.SetOrDefault("y*.xdf", nullptr);
  EXPECT_STREQ(d.Text(), "/data/y*.xdf");
  EXPECT_EQ(d.External(), nullptr);
}

TEST(FName, ExtensionsFoldersAndNameParts) {
  struct Case {
    const char *start;
    const char *ext; // null: removed
    const char *result;
  } cases[] = {
      {"/d/f.xdf", "txt", "/d/f.txt"}, {"/d/f", "txt", "/d/f.txt"},
      {"/d.e/f", "txt", "/d.e/f.txt"}, {"/d/f.tar.gz", "zip", "/d/f.tar.zip"},
      {"/d/f.xdf", nullptr, "/d/f"},   {"C:\\d\\f.xdf", "txt", "C:\\d\\f.txt"},
  };
  for (const Case &c : cases) {
    FName name;
    name.Set(c.start, 0);
    EXPECT_EQ(name.SetExtension(c.ext), nullptr);
    EXPECT_STREQ(name.Text(), c.result) << c.start;
  }
  FName name;
  name.Set("/d/", 0);
  EXPECT_NE(name.SetExtension("x"), nullptr); // no name part: nothing to change
  EXPECT_STREQ(name.Text(), "/d/");

  name.Set("/old/f.x", 0);
  name.SetDirectory("/new");
  EXPECT_STREQ(name.Text(), "/new/f.x");
  name.ChangeDirectory("/other/");
  EXPECT_STREQ(name.Text(), "/other/f.x");
  name.SetNamePart("g.y");
  EXPECT_STREQ(name.Text(), "/other/g.y");
  name.SetNamePart(nullptr);
  EXPECT_STREQ(name.Text(), "/other/");
}

TEST(FName, StripForeignExtKeepsTheFilterAndDefaultExtensions) {
  struct Case {
    const char *file;
    int index;
    bool stripped;
    const char *result;
  } cases[] = {
      {"/d/f.dat", 1, false, "/d/f.dat"}, {"/d/f.XDF", 1, false, "/d/f.XDF"},
      {"/d/f.txt", 1, true, "/d/f"},      {"/d/f.txt", 2, false, "/d/f.txt"},
      {"/d/f.qcm", 1, false, "/d/f.qcm"},                                // the default extension
      {"/d/f", 1, false, "/d/f"},         {"/d/f.txt", 5, true, "/d/f"}, // no such filter
  };
  for (const Case &c : cases) {
    FName name;
    name.SetFilter("Daten (*.xdf, *.dat)|*.xdf;*.dat|Text|*.txt|");
    name.SetDefaultExt("qcm");
    name.SetFilterIndex(c.index);
    name.Set(c.file, 0);
    EXPECT_EQ(name.StripForeignExt(), c.stripped) << c.file;
    EXPECT_STREQ(name.Text(), c.result);
  }
  FName external;
  external.Set("/d/f.txt", 0x04);
  EXPECT_FALSE(external.StripForeignExt());
}

TEST(FName, BackupNames) {
  struct Case {
    const char *file;
    const char *ext;
    const char *backup;
  } cases[] = {
      {"/d/f.xdf", "bak", "/d/f.bak"},
      {"/d/f.bak", "bak", "/d/f.ba~"},
      {"/d/f.ba~", "bak", "/d/f.bak"},
      {"/d/f.BAK", "bak", "/d/f.BA~"},
      {"/d/f.jpeg2", "bak", "/d/f.jpeg2.bak"},
      {"/d/f.jpeg", "bakup", "/d/f.bakup"},
      {"/d/f", "bak", "/d/f.bak"},
      {"/d.x/f", "bak", "/d.x/f.bak"},
      {"/d/f.xdf", "", ""},
      {"/d/f.ab~", "ab~", "/d/f.ab_"},
      {"/d/f.xdf", "toolongext", "/d/f.toolong"},
  };
  for (const Case &c : cases) {
    FName name;
    name.Set(c.file, 0);
    name.SetBackupExt(c.ext);
    EXPECT_EQ(name.BackupName(), c.backup) << c.file << " " << c.ext;
  }
}

TEST(FName, AskSaveNameSetsTheDialogFlagsOfTheSaveMode) {
  struct Case {
    uint32_t flags;
    bool open;
    uint32_t dlgFlags;
  } cases[] = {
      {1, false, 0x28000E},   {2, false, 0x28100C},    {3, false, 0x28000C},
      {0x20, true, 0x28100C}, {0x120, true, 0x28000C}, {0xA0, true, 0x28120C},
  };
  Scratch dir;
  dir.Write("a.xdf");
  for (const Case &c : cases) {
    uitest::Prompts prompts;
    if (c.open)
      prompts.AnswerOpenFile(Chosen(dir.path.string(), {"a.xdf"}, 2));
    else
      prompts.AnswerSaveFile(Chosen("/nonexistent-folder-of-the-test", {"a.xdf"}, 2));
    FName name;
    name.SetFilter("A|*.a|B|*.b|");
    name.Set("/start/s.xdf", 0);
    // Several files: the offset of the first name.
    const int result = c.flags & 0x80 ? static_cast<int>(dir.path.string().size()) + 1 : 1;
    EXPECT_EQ(name.AskSaveName(c.flags, "Titel"), result) << c.flags;
    EXPECT_EQ(name.DlgFlags(), c.dlgFlags);
    ASSERT_EQ(prompts.Records().size(), 1u);
    const auto &spec = prompts.Records()[0].file;
    // The platform dialog gets every flag; the existence check of a single open is ours.
    const uint32_t must = c.open && !(c.flags & 0x80) ? platform::OFN_FILEMUSTEXIST : 0;
    EXPECT_EQ(spec.flags, c.dlgFlags & ~must);
    EXPECT_EQ(spec.title, "Titel");
    EXPECT_EQ(spec.initialName, "/start/s.xdf");
    EXPECT_EQ(spec.filter, "A|*.a|B|*.b|");
    EXPECT_EQ(name.FilterIndex(), 2);
    EXPECT_EQ(name.SaveFlags(), c.flags);
  }
}

TEST(FName, AskSaveNameTakesAPresetNameAndReportsCancel) {
  uitest::Prompts prompts;
  const std::string cwd = fs::current_path().string();
  FName name;
  name.SetExternal("preset.xdf");
  EXPECT_EQ(name.AskSaveName(1, "T"), 1);
  EXPECT_EQ(std::string(name.Text()), cwd + "/preset.xdf");
  EXPECT_EQ(name.External(), name.Buffer()); // points to the buffer now
  name.SetExternal("kept.xdf");
  EXPECT_EQ(name.AskSaveName(0x201, "T"), 1);
  EXPECT_STREQ(name.Text(), "kept.xdf");
  EXPECT_TRUE(prompts.Records().empty());

  prompts.AnswerSaveFile(std::nullopt).AnswerOpenFile(std::nullopt);
  name.SetExternal(nullptr);
  EXPECT_EQ(name.AskSaveName(1, "T"), 0);
  EXPECT_EQ(name.AskSaveName(0x20, "T"), 0);
  EXPECT_EQ(name.External(), nullptr);
}

TEST(FName, MultiSelectBufferHoldsTheFolderAndTheNames) {
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(Chosen("/d", {"a.x", "b.x"}))
      .AnswerOpenFile(Chosen("/d/sub", {"only.x"}))
      .AnswerOpenFile(Chosen("/d", {}));
  FName name;
  const int offset = name.AskSaveName(0xA0, "Mehrere");
  ASSERT_EQ(offset, 3);
  const std::string expected("/d/a.x\0b.x\0\0", 12);
  ASSERT_EQ(name.BufferSize(), expected.size());
  EXPECT_EQ(std::string(name.Buffer(), name.BufferSize()), expected);
  EXPECT_STREQ(name.Text(), "/d/a.x");
  EXPECT_EQ(name.Buffer()[offset - 1], '/');
  // One file: the full path, the offset at its name part.
  EXPECT_EQ(name.AskSaveName(0xA0, "Mehrere"), 7);
  EXPECT_EQ(std::string(name.Buffer(), name.BufferSize()), std::string("/d/sub/only.x\0\0", 15));
  EXPECT_EQ(name.AskSaveName(0xA0, "Mehrere"), 0); // none reported
  // No 105000-character limit: the buffer holds what was chosen.
  std::vector<std::string> many;
  for (int i = 0; i < 9000; ++i)
    many.push_back("a_rather_long_file_name_" + std::to_string(i) + ".fits");
  prompts.AnswerOpenFile(Chosen("/d", many));
  EXPECT_EQ(name.AskSaveName(0xA0, "Mehrere"), 3);
  EXPECT_GT(name.BufferSize(), 200000u);
  EXPECT_EQ(name.Capacity(), static_cast<int>(name.BufferSize()));
}

TEST(FName, OpenDialogAsksAgainUntilTheFileExists) {
  Scratch dir;
  dir.Write("da.xdf");
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(Chosen(dir.path.string(), {"fehlt.xdf"}))
      .AnswerMessageBox(platform::IDOK, "Die Datei wurde nicht gefunden!")
      .AnswerOpenFile(Chosen(dir.path.string(), {"da.xdf"}));
  FName name;
  EXPECT_EQ(name.AskSaveName(0x20, "Datei laden"), 1);
  EXPECT_EQ(std::string(name.Text()), dir.File("da.xdf"));
  const auto &box = prompts.Records()[1];
  EXPECT_EQ(box.text, dir.File("fehlt.xdf") +
                          " :\n\nDie Datei wurde nicht gefunden!\nÜberprüfen Sie, ob der "
                          "Dateiname richtig ist.");
  EXPECT_EQ(box.caption, "Datei laden");
  EXPECT_EQ(box.icon, platform::MB_ICONEXCLAMATION);
  // The second dialog starts at the name that was missing.
  EXPECT_EQ(prompts.Records()[2].file.initialName, dir.File("fehlt.xdf"));
  // A folder as initial name opens the dialog in it.
  prompts.AnswerOpenFile(std::nullopt);
  name.Set((dir.path.string() + "//").c_str(), 0);
  EXPECT_EQ(name.AskOpen(nullptr), 0);
  EXPECT_EQ(prompts.Records().back().file.initialDir, dir.path.string());
  EXPECT_EQ(prompts.Records().back().file.initialName, "");
}

TEST(FName, NamesInXdfFiles) {
  Scratch dir;
  const std::string path = dir.File("names.xdf");
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Create(path.c_str(), 0, ""), nullptr);
    FName a, b;
    a.Set("/data/Bild ä.fits", 0);
    b.Set("/data/zweite.xdf", 0);
    ASSERT_EQ(a.WriteTo(xdf, false), nullptr);
    ASSERT_EQ(b.WriteTo(xdf, true), nullptr);
    ASSERT_EQ(xdf.WriteText("kein Dateiname", 0, XDF_STRING), nullptr);
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  XtdDataFile xdf;
  ASSERT_EQ(xdf.Open(path.c_str(), false), nullptr);
  EXPECT_EQ(xdf.GetEntryAux(0, 1), 33056);
  EXPECT_EQ(xdf.GetEntryAux(1, 1), 33057);
  FName name;
  bool flag = true;
  ASSERT_EQ(name.ReadFrom(0, xdf, flag), nullptr);
  EXPECT_STREQ(name.Text(), "/data/Bild ä.fits");
  EXPECT_FALSE(flag);
  ASSERT_EQ(name.ReadFrom(1, xdf, flag), nullptr);
  EXPECT_STREQ(name.Text(), "/data/zweite.xdf");
  EXPECT_TRUE(flag);
  EXPECT_STREQ(name.ReadFrom(2, xdf, flag), "Dateinamenseintrag nicht gefunden!");
  EXPECT_NE(name.ReadFrom(7, xdf, flag), nullptr);
  EXPECT_STREQ(name.Text(), "/data/zweite.xdf");
}

TEST(FName, ErrorBoxNamesTheFile) {
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(platform::IDOK).AnswerMessageBox(platform::IDOK);
  FName name;
  name.Set("/d/f.xdf", 0);
  name.Error(nullptr); // nothing to report
  name.Error("");
  name.Error("Schlecht!");
  name.ErrorBox("Schlecht!", "Fehler beim Öffnen der Datei!");
  ASSERT_EQ(prompts.Records().size(), 2u);
  EXPECT_EQ(prompts.Records()[0].text, "/d/f.xdf :\n\nSchlecht!");
  EXPECT_EQ(prompts.Records()[0].caption, "Fehler:");
  EXPECT_EQ(prompts.Records()[1].caption, "Fehler beim Öffnen der Datei!");
}

// Against the system's own reading of the times: seconds since 1970 from stat(1).
TEST(FileTimes, AgreeWithStat) {
  Scratch dir;
  dir.Write("t.txt");
  const std::string path = dir.File("t.txt");
  const std::string command = "stat -c '%Y %X %W' '" + path + "' 2>/dev/null";
  FILE *pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  long long modified = -1, accessed = -1, born = -1;
  const int got = std::fscanf(pipe, "%lld %lld %lld", &modified, &accessed, &born);
  ::pclose(pipe);
  if (got != 3)
    GTEST_SKIP() << "stat(1) gives no times here";
  constexpr double k1970 = 11644473600.0;
  double seconds[3] = {};
  for (int which = 0; which < 3; ++which)
    ASSERT_TRUE(GetFileTimeSec(path.c_str(), seconds[which], which)) << which;
  EXPECT_EQ(static_cast<long long>(seconds[2] - k1970), modified);
  EXPECT_EQ(static_cast<long long>(seconds[1] - k1970), accessed);
  // %W is 0 where the file system records no creation: then the last write stands in.
  EXPECT_EQ(static_cast<long long>(seconds[0] - k1970), born > 0 ? born : modified);
  double none = 0;
  EXPECT_FALSE(GetFileTimeSec(dir.File("missing").c_str(), none, 2));
  EXPECT_FALSE(GetFileTimeSec(nullptr, none, 2));
  // The conversion of a time already read: 2^32 units of 100 ns are 429.4967296 seconds.
  EXPECT_DOUBLE_EQ(FileTimeToSec(0, 1), 429.4967296);
  EXPECT_DOUBLE_EQ(FileTimeToSec(10000000, 0), 1.0);
  uint64_t raw = 0;
  ASSERT_TRUE(GetFileTime(path.c_str(), raw, 2));
  EXPECT_DOUBLE_EQ(FileTimeToSec(static_cast<uint32_t>(raw), static_cast<uint32_t>(raw >> 32)),
                   seconds[2]);
}

} // namespace
