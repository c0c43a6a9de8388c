// Saving through FName: the save modes 0-7 (and 0x20), the save question, backups, numbered
// names, a failed save that leaves file and backup as they were, and documents that remember
// their file's write time.

#include "ui/files/fname.h"

#include "base/datafile/ascii_file.h"
#include "base/datafile/random_file.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "platform/messages.h"
#include "support/child_limits.h"
#include "support/ordinary_user.h"
#include "ui/files/files_fixture.h"
#include "ui/files/fname_counter.h"
#include "ui/files/res/save_app_resources.h"
#include "ui/files/save_app_answers.h"
#include "ui/files/tracked_fname.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using uitest::Chosen;
using uitest::SaveAppAnswers;
using uitest::Scratch;

// One button id serves both templates, so what it means depends on the dialog shown: 5 from the
// numbering one, 2 from the appending one.
constexpr int kNumber = kSaveAppFirstId; // "&Durchnummerieren" or "&Anhängen"
constexpr int kOverwrite = kSaveAppOverwriteId;

// Saves "NEW" as a text file in the mode; the text of the file afterwards is checked by the
// caller. False when OpenForSave refused.
bool SaveText(FName &name, uint32_t flags, const std::string &text = "NEW") {
  name.SetFormat(FNameText);
  name.SetSaveFlags(flags);
  AsciiFile file;
  if (!name.OpenForSave(file))
    return false;
  // WriteMsg and Close answer null on success and an error text otherwise.
  EXPECT_EQ(file.WriteMsg(text.data(), text.size()), nullptr);
  // Closing is part of the save: until then the old file still stands under its name, so this
  // result matters as much as that of the write.
  EXPECT_EQ(file.Close(false), nullptr);
  return true;
}

TEST(SaveAppDialog, TemplateByTheWordAndTheAnswerInTheWord) {
  struct Case {
    // Goes in as the save mode and is overwritten with the answer, the same value the call
    // returns. In the last row the low bits are also 6, yet the extra 0x40 leads to the appending
    // template and the answer 2.
    uint32_t word;
    int button;
    int templateId;
    uint32_t answer;
  } cases[] = {
      {6, kNumber, kSaveAppNumberDialog, 5},
      {6, kOverwrite, kSaveAppNumberDialog, 1},
      {6, platform::IDCANCEL, kSaveAppNumberDialog, 0},
      {3, kNumber, kSaveAppAppendDialog, 2},
      {3, kOverwrite, kSaveAppAppendDialog, 1},
      {0x46, kNumber, kSaveAppAppendDialog, 2},
  };
  for (const Case &c : cases) {
    SaveAppAnswers answers({c.button});
    uint32_t word = c.word;
    EXPECT_EQ(AskSaveApp(&answers.owner, word, "/d/bild.fit"), c.answer);
    EXPECT_EQ(word, c.answer);
    // Exactly one dialog per call, with the full path as its caption.
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].templateId, c.templateId);
    EXPECT_EQ(answers.seen[0].caption, "/d/bild.fit");
  }
}

// Each row sets the flags, resolves them once and reads them back. Modes 3 and 6 ask when the file
// exists, 4 and 7 decide without asking, and 0x20 suppresses the question. For a missing file 3, 6
// and 7 stay as they are, while 4 becomes 1.
TEST(FNameSave, ResolveSaveModeAsksOnlyForExistingFiles) {
  Scratch dir;
  dir.Write("da.txt");
  struct Case {
    uint32_t flags;
    bool exists;
    int button; // 0: no question
    // The flags after resolving. Bits outside the mode survive an answer: 0x2006 with overwrite
    // becomes 0x2001. Cancel clears the whole word, so 0x43 ends as 0.
    uint32_t result;
    bool resolved;
  } cases[] = {
      {0, true, 0, 0, true},
      {1, true, 0, 1, true},
      {2, true, 0, 2, true},
      {3, true, kNumber, 2, true},
      {3, true, kOverwrite, 1, true},
      {3 | 0x40, true, platform::IDCANCEL, 0, false},
      {3, false, 0, 3, true},
      {4, true, 0, 2, true},
      {4, false, 0, 1, true},
      {5, true, 0, 5, true},
      {6, true, kNumber, 5, true},
      {6 | 0x2000, true, kOverwrite, 0x2001, true},
      {6, false, 0, 6, true},
      {7, true, 0, 5, true},
      {7, false, 0, 7, true},
      {3 | 0x20, true, 0, 3 | 0x20, true},
      {6 | 0x20, true, 0, 6 | 0x20, true},
  };
  for (const Case &c : cases) {
    SaveAppAnswers answers;
    if (c.button)
      answers.Add(c.button);
    FName name;
    name.SetOwner(&answers.owner);
    // The second name is never created, which makes it the missing file of the table.
    name.Set(dir.File(c.exists ? "da.txt" : "fehlt.txt").c_str(), 0);
    name.SetSaveFlags(c.flags);
    EXPECT_EQ(name.ResolveSaveMode(), c.resolved) << c.flags;
    EXPECT_EQ(name.SaveFlags(), c.result) << c.flags;
  }
}

// Every mode against an existing file "f.txt" holding "old-content", and against none.
TEST(FNameSave, SavesInEveryMode) {
  struct Case {
    uint32_t flags;
    int button;
    bool saved;
    // Mode 0 replaces bytes in place, so three letters over "old-content" leave "NEW-content";
    // mode 1 starts afresh and leaves just "NEW".
    const char *file;    // what f.txt holds afterwards (null: none)
    const char *written; // the file that got the text, when not f.txt
  } withFile[] = {
      {0, 0, true, "NEW-content", nullptr}, // into the existing file, from its start
      {1, 0, true, "NEW", nullptr},
      {2, 0, true, "old-contentNEW", nullptr},
      {3, kNumber, true, "old-contentNEW", nullptr},
      {3, kOverwrite, true, "NEW", nullptr},
      {3, platform::IDCANCEL, false, "old-content", nullptr},
      {4, 0, true, "old-contentNEW", nullptr},
      {5, 0, true, "old-content", "f001.txt"},
      {6, kNumber, true, "old-content", "f001.txt"},
      {6, kOverwrite, true, "NEW", nullptr},
      {6, platform::IDCANCEL, false, "old-content", nullptr},
      {7, 0, true, "old-content", "f001.txt"},
  };
  for (const Case &c : withFile) {
    SCOPED_TRACE(testing::Message() << "mode " << c.flags << " button " << c.button);
    // A new folder for each row, so a numbered file from one mode cannot push the next one on to
    // f002.txt.
    Scratch dir;
    dir.Write("f.txt", "old-content");
    SaveAppAnswers answers;
    if (c.button)
      answers.Add(c.button);
    FName name;
    name.SetOwner(&answers.owner);
    name.Set(dir.File("f.txt").c_str(), 0);
    EXPECT_EQ(SaveText(name, c.flags), c.saved);
    EXPECT_EQ(dir.Read("f.txt"), c.file);
    if (c.written) {
      EXPECT_EQ(dir.Read(c.written), "NEW");
    }
    // One file, or two where a numbered one was added. A leftover temporary would raise the count.
    EXPECT_EQ(dir.Names().size(), c.written ? 2u : 1u); // no temporary left
  }
  // No file yet: the creating modes make it, modes 0 and 2 report the missing file.
  for (uint32_t mode = 0; mode < 8; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode << " without a file");
    Scratch dir;
    uitest::Prompts prompts;
    // These two modes work on a file that must be there already, so they end in a message box and
    // create nothing.
    const bool opens = mode == 0 || mode == 2;
    if (opens)
      prompts.AnswerMessageBox(platform::IDOK, "f.txt :\n\n");
    FName name;
    name.Set(dir.File("f.txt").c_str(), 0);
    EXPECT_EQ(SaveText(name, mode), !opens);
    if (opens) {
      EXPECT_EQ(prompts.Records()[0].caption, "Fehler beim Öffnen der Datei!");
      EXPECT_TRUE(dir.Names().empty());
    } else {
      // Mode 5 numbers even though the plain name is free. Mode 7 numbers when the file exists and
      // so keeps f.txt here.
      EXPECT_EQ(dir.Read(mode == 5 ? "f001.txt" : "f.txt"), "NEW");
      EXPECT_EQ(dir.Names().size(), 1u);
    }
  }
}

// Covers what the text modes above do not: 0x20 gives a file that can be read but not written, raw
// files append, xdf files gain an entry, and a format without a data file succeeds with nothing
// open.
TEST(FNameSave, ChooseExistingOpensReadOnlyAndOtherFormats) {
  Scratch dir;
  dir.Write("f.txt", "old-content");
  FName name;
  name.Set(dir.File("f.txt").c_str(), 0);
  name.SetFormat(FNameText);
  name.SetSaveFlags(0x20);
  AsciiFile text;
  ASSERT_TRUE(name.OpenForSave(text));
  // A refused write shows as a returned text, and the content read back afterwards confirms that
  // nothing got through.
  EXPECT_NE(text.WriteMsg("X", 1), nullptr); // read-only
  text.Close(false);
  EXPECT_EQ(dir.Read("f.txt"), "old-content");

  // Raw files append at the end in mode 2; xdf files in mode 2 are only opened.
  name.Set(dir.File("f.txt").c_str(), 0);
  name.SetFormat(FNameRaw);
  name.SetSaveFlags(2);
  RandomFile raw;
  ASSERT_TRUE(name.OpenForSave(raw));
  EXPECT_EQ(raw.WriteMsg("!", 1), nullptr);
  EXPECT_EQ(raw.Close(false), nullptr);
  EXPECT_EQ(dir.Read("f.txt"), "old-content!");

  name.Set(dir.File("d.xdf").c_str(), 0);
  name.SetFormat(FNameXdf);
  name.SetSaveFlags(1);
  {
    // The block ends the life of this object before the same file is opened for the second entry.
    XtdDataFile xdf;
    ASSERT_TRUE(name.OpenForSave(xdf));
    ASSERT_EQ(xdf.WriteText("eins", 0, XDF_STRING), nullptr);
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  name.Set(dir.File("d.xdf").c_str(), 0);
  name.SetSaveFlags(2);
  {
    XtdDataFile xdf;
    ASSERT_TRUE(name.OpenForSave(xdf));
    ASSERT_EQ(xdf.WriteText("zwei", 0, XDF_STRING), nullptr);
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  XtdDataFile xdf;
  ASSERT_EQ(xdf.Open(dir.File("d.xdf").c_str(), false), nullptr);
  // Two entries prove that mode 2 kept "eins" when it added "zwei"; creating the file anew would
  // have left one.
  EXPECT_EQ(xdf.CountEntries(XDF_STRING), 2u);
  // Formats without a data file succeed without one.
  name.SetFormat(9);
  name.SetSaveFlags(1);
  RandomFile none;
  EXPECT_TRUE(name.OpenForSave(none));
  EXPECT_FALSE(none.IsOpen());
}

TEST(FNameSave, BackupsTakeTheOldFileOnlyWhenTheNewOneIsComplete) {
  struct Case {
    const char *file;
    const char *ext;
    // How the name is formed: the extension is replaced, or added when there is none. If it is
    // already the backup extension, its last character becomes "~", and "ba~" goes back to "bak".
    // The five characters of "jpeg2" are kept and ".bak" is added behind them, while the four of
    // "jpeg" are replaced.
    const char *backup;
  } cases[] = {
      {"f.xdf", "bak", "f.bak"},         {"f.bak", "bak", "f.ba~"},      {"f.ba~", "bak", "f.bak"},
      {"f.jpeg2", "bak", "f.jpeg2.bak"}, {"f.jpeg", "bakup", "f.bakup"}, {"f", "bak", "f.bak"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Scratch dir;
    dir.Write(c.file, "old");
    // A backup from an earlier save is in the way on purpose; the new one has to take its place.
    dir.Write(c.backup, "older backup");
    FName name;
    name.SetBackupExt(c.ext);
    name.Set(dir.File(c.file).c_str(), 0);
    name.SetFormat(FNameText);
    name.SetSaveFlags(1);
    AsciiFile file;
    ASSERT_TRUE(name.OpenForSave(file));
    ASSERT_EQ(file.WriteMsg("NEW", 3), nullptr);
    // Nothing has moved while the new file is being written.
    EXPECT_EQ(dir.Read(c.file), "old");
    EXPECT_EQ(dir.Read(c.backup), "older backup");
    // Closing makes both moves: the old file becomes the backup and the finished one takes its
    // name. Before this point a failure costs neither.
    ASSERT_EQ(file.Close(false), nullptr);
    EXPECT_EQ(dir.Read(c.file), "NEW");
    EXPECT_EQ(dir.Read(c.backup), "old");
    EXPECT_EQ(dir.Names().size(), 2u);
  }
  // A save that is dropped (Discard) leaves both as they were.
  Scratch dir;
  dir.Write("g.xdf", "old");
  dir.Write("g.bak", "older backup");
  FName name;
  name.SetBackupExt("bak");
  name.Set(dir.File("g.xdf").c_str(), 0);
  name.SetFormat(FNameText);
  name.SetSaveFlags(1);
  AsciiFile file;
  ASSERT_TRUE(name.OpenForSave(file));
  file.WriteMsg("NEW", 3);
  // Discard ends the save without those moves and removes the temporary, as the listing of exactly
  // two names shows.
  file.Discard();
  EXPECT_EQ(dir.Read("g.xdf"), "old");
  EXPECT_EQ(dir.Read("g.bak"), "older backup");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"g.bak", "g.xdf"}));
}

// Writers that make their file by name (image libraries) go the same way.
TEST(FNameSave, WriteFileReplacesOnlyWithACompleteFile) {
  Scratch dir;
  dir.Write("bild.png", "old");
  dir.Write("bild.bak", "older");
  FName name;
  name.Set(dir.File("bild.png").c_str(), 0);
  name.SetBackupExt("bak");
  name.SetSaveFlags(SaveCreate);
  // Makes a writer that fills the path it is given and then reports the given result, null for
  // success. Text and result are captured by value because the inner function is used after the
  // outer one has returned.
  auto writes = [](const std::string &text, const char *result) {
    return [text, result](const char *temp) -> const char * {
      std::ofstream(temp, std::ios::binary) << text;
      return result;
    };
  };
  // The writer leaves half a file and an error. WriteFile hands the error on and keeps the half
  // file away from both bild.png and its backup.
  EXPECT_STREQ(name.WriteFile(writes("halb", "Fehler beim Schreiben der Bilddatei!"), "F"),
               "Fehler beim Schreiben der Bilddatei!");
  EXPECT_EQ(dir.Read("bild.png"), "old");
  EXPECT_EQ(dir.Read("bild.bak"), "older");
  EXPECT_EQ(name.WriteFile(writes("NEW", nullptr), "F"), nullptr);
  EXPECT_EQ(dir.Read("bild.png"), "NEW");
  EXPECT_EQ(dir.Read("bild.bak"), "old");
  // Another mode keeps no backup; a folder in the way cannot be replaced.
  name.SetSaveFlags(SaveNumbered);
  // The picture is replaced here too, as the last check of this test shows with "NEWER", but
  // bild.bak keeps the content of the earlier save.
  EXPECT_EQ(name.WriteFile(writes("NEWER", nullptr), "F"), nullptr);
  EXPECT_EQ(dir.Read("bild.bak"), "old");
  // The inner folder makes ordner.png a directory that is not empty, which no file can be renamed
  // over.
  std::filesystem::create_directories(dir.File("ordner.png/inner"));
  name.Set(dir.File("ordner.png").c_str(), 0);
  EXPECT_STREQ(name.WriteFile(writes("x", nullptr), "F"),
               "Die Datei konnte nicht gelöscht werden!");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bild.bak", "bild.png", "ordner.png"}));
  // A backup that cannot be made: asked; No writes nothing and answers "".
  std::filesystem::remove(dir.File("bild.bak"));
  std::filesystem::create_directories(dir.File("bild.bak/inner"));
  name.Set(dir.File("bild.png").c_str(), 0);
  name.SetSaveFlags(SaveCreate);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(platform::IDNO, "Die Backup-Datei  bild.bak");
  // Three outcomes must be kept apart: null for a finished save, a text for an error, and "" when
  // the user declined and needs no further message.
  EXPECT_STREQ(name.WriteFile(writes("x", nullptr), "F"), "");
  EXPECT_EQ(dir.Read("bild.png"), "NEWER");
}

TEST(FNameSave, BackupThatCannotBeMadeIsAsked) {
  // The same obstacle with both answers: No keeps the old file, Yes saves without a backup. The
  // folder in the way is left alone in either case.
  for (const int answer : {platform::IDNO, platform::IDYES}) {
    Scratch dir;
    dir.Write("f.xdf", "old");
    std::filesystem::create_directories(dir.File("f.bak/inner")); // no file can take its place
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(answer);
    FName name;
    name.SetBackupExt("bak");
    name.Set(dir.File("f.xdf").c_str(), 0);
    EXPECT_EQ(SaveText(name, 1), answer == platform::IDYES);
    // The question comes once per save, and a Yes is not followed by a second box.
    ASSERT_EQ(prompts.Records().size(), 1u);
    EXPECT_EQ(prompts.Records()[0].text,
              "Die Backup-Datei  f.bak\n\nkonnte nicht angelegt werden! Trotzdem fortfahren?");
    EXPECT_EQ(prompts.Records()[0].caption, "Fehler:");
    EXPECT_EQ(prompts.Records()[0].icon, platform::MB_ICONQUESTION);
    EXPECT_EQ(dir.Read("f.xdf"), answer == platform::IDYES ? "NEW" : "old");
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("f.bak/inner")));
    EXPECT_EQ(dir.Names().size(), 2u);
  }
}

TEST(FNameSave, LockedFileIsNeitherRenamedNorReplaced) {
  Scratch dir;
  dir.Write("f.xdf", "old");
  ::chmod(dir.File("f.xdf").c_str(), 0444);
  // Root passes over permission bits, so the mode 0444 has an effect only for an ordinary user.
  // The folder itself stays writable, and renaming needs no more than that on POSIX systems; the
  // refusal therefore has to come from looking at the file's own mode.
  EXPECT_AS_ORDINARY_USER([&] {
    // With a backup extension the old file would be renamed, without one it would be deleted, and
    // the message names the step that was refused.
    for (const char *ext : {"bak", ""}) {
      uitest::Prompts prompts;
      prompts.AnswerMessageBox(platform::IDOK);
      FName name;
      name.SetBackupExt(ext);
      name.Set(dir.File("f.xdf").c_str(), 0);
      EXPECT_FALSE(SaveText(name, 1));
      const auto &box = prompts.Records()[0];
      if (*ext) {
        EXPECT_EQ(box.text, dir.File("f.xdf") + " :\n\nDie Datei kann nicht umbenannt werden "
                                                "(Schreibzugriff nicht erlaubt)!");
        EXPECT_EQ(box.caption, "Fehler beim Umbenennen der Datei!");
      } else {
        EXPECT_EQ(box.text, dir.File("f.xdf") + " :\n\nDie Datei konnte nicht gelöscht werden!");
        EXPECT_EQ(box.caption, "Fehler!");
      }
      EXPECT_EQ(dir.Read("f.xdf"), "old");
      // The refused save leaves no temporary beside the file either.
      EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.xdf"});
    }
  });
}

// A save that meets a full disk (the file-size limit) leaves file and backup byte-identical.
TEST(FNameSave, FailedSaveLeavesFileAndBackupUntouched) {
  Scratch dir;
  // Two different lengths and patterns, zero bytes included, so a mix-up of file and backup or a
  // cut at a zero would show.
  std::string old(3000, '\0'), older(2000, '\0');
  for (std::size_t i = 0; i < old.size(); ++i)
    old[i] = static_cast<char>(i * 7);
  for (std::size_t i = 0; i < older.size(); ++i)
    older[i] = static_cast<char>(i * 13 + 1);
  // The limit holds for the child process alone. Both old files fit below 8192 bytes, while the
  // 20000 bytes written later do not.
  EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(8192), [&] {
    bool ok = true;
    for (const uint32_t format : {FNameXdf, FNameText}) {
      dir.Write("f.xdf", old);
      dir.Write("f.bak", older);
      // Untouched copies for the cmp comparison below; with them the folder holds four files,
      // which is also the count expected after the failed save.
      dir.Write("f.xdf.orig", old);
      dir.Write("f.bak.orig", older);
      FName name;
      name.SetBackupExt("bak");
      name.Set(dir.File("f.xdf").c_str(), 0);
      name.SetFormat(format);
      std::unique_ptr<DataFile> file;
      // SaveOpenAtOnce makes CreateDataFile hand back an object that is already open for writing.
      name.SetSaveFlags(SaveCreate | SaveOpenAtOnce);
      ok = ok && name.CreateDataFile(file) && file;
      // Nothing to write to; ok is false by now, so the loop can go on to the other format without
      // hiding the failure.
      if (!file)
        continue;
      const std::string big(20000, 'b');
      const char *error = nullptr;
      // The two formats differ in how they are filled and closed: an xdf file takes the text as an
      // entry, the other as plain bytes.
      if (auto *xdf = dynamic_cast<xdfile *>(file.get())) {
        error = xdf->WriteText(big.c_str(), 0, XDF_STRING);
        // Closed even after a failed write, and the first error wins. Buffered bytes may reach the
        // disk only here, so the close can be the first step to fail.
        const char *closed = xdf->Close(true);
        error = error ? error : closed;
      } else {
        error = file->WriteMsg(big.data(), big.size());
        const char *closed = file->Close(false);
        error = error ? error : closed;
      }
      // The content is compared in memory and once more by cmp, and the count of four shows that
      // no temporary is left.
      const bool same =
          dir.Read("f.xdf") == old && dir.Read("f.bak") == older &&
          std::system(("cmp -s '" + dir.File("f.xdf") + "' '" + dir.File("f.xdf.orig") +
                       "' && cmp -s '" + dir.File("f.bak") + "' '" + dir.File("f.bak.orig") + "'")
                          .c_str()) == 0 &&
          dir.Names().size() == 4;
      // The child hands back just a yes or no, so the details go to stderr.
      if (!error || !same)
        std::fprintf(stderr, "format %u: %s, same %d\n", format, error ? error : "(saved)", same);
      // A missing error counts as a failure too: a save that claims success with a full disk is
      // what this test guards against.
      ok = ok && error && same;
    }
    return ok;
  });
}

TEST(FNameCounter, NumbersABatchInModeOne) {
  // The first call keeps the name as it is and each further one counts up. Three digits at the end
  // are taken as the number, so img005 goes on to img006. The two digits of "12" are not, so the
  // number is added and gives 12001.
  struct Case {
    const char *first;
    std::vector<std::string> names; // null message expected for each
    const char *overflowAfter;      // the name when the overflow comes, or null
  } cases[] = {
      {"img.fit", {"img.fit", "img001.fit", "img002.fit"}, nullptr},
      {"img005.fit", {"img005.fit", "img006.fit", "img007.fit"}, nullptr},
      {"img", {"img", "img001", "img002"}, nullptr},
      {"12.fit", {"12.fit", "12001.fit"}, nullptr},
      {"img999.fit", {"img999.fit"}, "img999.fit"},
  };
  for (const Case &c : cases) {
    FName name;
    // The folder need not exist, because mode 1 forms names without looking at the disk.
    name.Set((std::string("/nirgends/") + c.first).c_str(), 0);
    name.SetSaveFlags(SaveCreate);
    FNameCounter counter;
    // The counter works on the caller's name: each Next changes it in place, and 3 is the number
    // of digits.
    counter.Init(name, 3);
    for (const std::string &expected : c.names) {
      EXPECT_EQ(counter.Next(), nullptr) << expected;
      EXPECT_EQ(std::string(name.NamePart()), expected);
    }
    if (c.overflowAfter) {
      // After 999 there is no three-digit number left. The call returns a message and the name
      // stays at the last valid one.
      EXPECT_STREQ(counter.Next(), "Überlauf bei der Nummerierung der Dateinamen!");
      EXPECT_STREQ(name.NamePart(), c.overflowAfter);
    }
  }
}

TEST(FNameCounter, ModeSixAsksOnceThenNumbersOn) {
  Scratch dir;
  for (const char *file : {"img.fit", "img001.fit", "img002.fit"})
    dir.Write(file);
  // A single answer is queued for three calls of Next, since the choice made once has to hold for
  // the rest of the batch.
  SaveAppAnswers answers({kNumber});
  FName name;
  name.SetOwner(&answers.owner);
  name.Set(dir.File("img.fit").c_str(), 0);
  name.SetSaveFlags(SaveAskNumber);
  FNameCounter counter;
  counter.Init(name, 3);
  EXPECT_EQ(counter.Next(), nullptr); // the name as resolved by the save dialog
  EXPECT_STREQ(name.NamePart(), "img.fit");
  // Tries img001.fit first, finds it there and asks. The answer turns mode 6 into 5, which then
  // passes over 001 and 002 to the first free number.
  EXPECT_EQ(counter.Next(), nullptr);
  EXPECT_STREQ(name.NamePart(), "img003.fit");
  dir.Write("img003.fit");
  EXPECT_EQ(counter.Next(), nullptr);
  EXPECT_STREQ(name.NamePart(), "img004.fit");
  ASSERT_EQ(answers.seen.size(), 1u);
  EXPECT_EQ(answers.seen[0].templateId, kSaveAppNumberDialog);
  // The question names the file that was in the way, not the one the batch began with.
  EXPECT_EQ(answers.seen[0].caption, dir.File("img001.fit"));
  EXPECT_EQ(name.SaveFlags(), 5u);
}

TEST(FNameCounter, ModeSixOverwriteAndCancel) {
  Scratch dir;
  // Only the second name of the batch exists, so the first Next passes without a question and the
  // second one asks.
  dir.Write("img001.fit");
  {
    SaveAppAnswers answers({kOverwrite});
    FName name;
    name.SetOwner(&answers.owner);
    name.Set(dir.File("img.fit").c_str(), 0);
    name.SetSaveFlags(SaveAskNumber);
    FNameCounter counter;
    counter.Init(name, 3);
    EXPECT_EQ(counter.Next(), nullptr);
    EXPECT_EQ(counter.Next(), nullptr); // overwrite img001.fit
    EXPECT_STREQ(name.NamePart(), "img001.fit");
    EXPECT_EQ(name.SaveFlags(), 1u);
    // The answer has switched the name to mode 1, so files met later in the batch are overwritten
    // without asking.
    EXPECT_EQ(counter.Next(), nullptr); // mode 1 from now on: no question
    EXPECT_STREQ(name.NamePart(), "img002.fit");
  }
  SaveAppAnswers answers({platform::IDCANCEL});
  FName name;
  name.SetOwner(&answers.owner);
  name.Set(dir.File("img.fit").c_str(), 0);
  name.SetSaveFlags(SaveAskNumber);
  FNameCounter counter;
  counter.Init(name, 3);
  EXPECT_EQ(counter.Next(), nullptr);
  // Cancel comes back as "", neither null nor an error text, so a caller can end the batch without
  // showing a message. The flags are cleared with it.
  EXPECT_STREQ(counter.Next(), "");
  EXPECT_EQ(name.SaveFlags(), 0u);
}

TEST(FNameCounter, NumberedNamesSkipExistingFiles) {
  struct Case {
    uint32_t mode;
    // A numbered start name is kept while it is free, as img007 is; n005 is taken and moves on to
    // n006. In mode 5 a plain name gets a number at once, in mode 7 it is used first.
    const char *first;
    std::vector<std::string> names;
  } cases[] = {
      {SaveNumbered, "img.fit", {"img003.fit", "img004.fit"}},
      {SaveNumbered, "img007.fit", {"img007.fit", "img008.fit"}},
      {SaveNumbered, "n005.fit", {"n006.fit", "n007.fit"}},
      // Mode 7 (the first file did not exist) numbers past existing files as well.
      {SaveNumberIfExists, "img.fit", {"img.fit", "img003.fit", "img004.fit"}},
  };
  for (const Case &c : cases) {
    Scratch dir;
    for (const char *file : {"img001.fit", "img002.fit", "n005.fit"})
      dir.Write(file);
    FName name;
    name.Set(dir.File(c.first).c_str(), 0);
    name.SetSaveFlags(c.mode);
    FNameCounter counter;
    counter.Init(name, 3);
    std::vector<std::string> made;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(counter.Next(), nullptr);
      made.push_back(name.NamePart());
      // Each name is turned into a real file, so the following call has to look past it as in a
      // real batch.
      dir.Write(made.back());
    }
    EXPECT_EQ(made, c.names) << c.first;
  }
  Scratch dir;
  for (const char *file : {"img001.fit", "img002.fit"})
    dir.Write(file);
  // NumberName: the first free name for mode 5, and only a copy into the buffer otherwise.
  FName name;
  name.Set(dir.File("img007.fit").c_str(), 0x04);
  name.SetSaveFlags(SaveNumbered);
  EXPECT_EQ(name.NumberName(3), nullptr);
  EXPECT_STREQ(name.NamePart(), "img007.fit");
  // img.fit itself is free, yet mode 5 still numbers it: 001 and 002 are taken, which leaves 003.
  name.Set(dir.File("img.fit").c_str(), 0);
  EXPECT_EQ(name.NumberName(3), nullptr);
  EXPECT_STREQ(name.NamePart(), "img003.fit");
  const std::string outside = dir.File("x.fit");
  // In a mode without numbering, NumberName copies the external name into the buffer and drops the
  // reference. The string is a named local, so its text outlives these calls.
  name.SetExternal(outside.c_str());
  name.SetSaveFlags(SaveCreate);
  EXPECT_EQ(name.NumberName(3), nullptr);
  EXPECT_EQ(name.External(), nullptr);
  EXPECT_EQ(std::string(name.Buffer()), outside);
}

TEST(TrackedFName, EmptyProjectIsNoErrorAndDamageIsReported) {
  Scratch dir;
  dir.Write("leer.qpr", "");
  dir.Write("kaputt.qpr", std::string(40, 'k'));
  uitest::Prompts prompts;
  TrackedFName name;
  std::unique_ptr<DataFile> file;
  // An empty project counts as opened although no file object comes back, so a caller has to test
  // the pointer as well as the result.
  EXPECT_TRUE(name.OpenForRead(file, dir.File("leer.qpr").c_str(), true, "Projekt laden"));
  EXPECT_EQ(file, nullptr);
  EXPECT_TRUE(prompts.Records().empty());

  prompts.AnswerMessageBox(platform::IDOK);
  // Forty equal letters are no valid xdf file: the result is false, one box is shown and no object
  // remains.
  EXPECT_FALSE(name.OpenForRead(file, dir.File("kaputt.qpr").c_str(), true, "Projekt laden"));
  EXPECT_EQ(file, nullptr);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Fehler beim Öffnen der Datei!");

  // A good one opens read-only and its time is taken.
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Create(dir.File("gut.qpr").c_str(), 0, ""), nullptr);
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  EXPECT_TRUE(name.OpenForRead(file, dir.File("gut.qpr").c_str(), true, "Projekt laden"));
  ASSERT_NE(dynamic_cast<xdfile *>(file.get()), nullptr);
  EXPECT_TRUE(file->IsOpen());
  // The write time taken at this point is what a later save compares with to notice a change from
  // outside.
  EXPECT_TRUE(name.TimeKnown());
  // Without the xdf check the open dialog's route opens it at once (here: a preset name).
  name.SetFormat(FNameText);
  // With the xdf check off, the format decides the type of the object, and the same empty file
  // that gave none before now gives an AsciiFile.
  EXPECT_TRUE(name.OpenForRead(file, dir.File("leer.qpr").c_str(), false, "Laden"));
  EXPECT_NE(dynamic_cast<AsciiFile *>(file.get()), nullptr);
}

TEST(TrackedFName, SavingOverAFileChangedMeanwhileAsksFirst) {
  Scratch dir;
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Create(dir.File("p.qpr").c_str(), 0, ""), nullptr);
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  TrackedFName name;
  std::unique_ptr<DataFile> file;
  ASSERT_TRUE(name.OpenForRead(file, dir.File("p.qpr").c_str(), true, "Laden"));
  // Lets go of the object used for reading before the same path is opened for writing.
  file.reset();
  // Tells OpenForWrite that the name is in use, so it saves there directly. With false, as at the
  // end of this test, it goes through the save dialog.
  name.loaded = true;
  // Unchanged: saved without a dialog or question.
  {
    uitest::Prompts prompts;
    ASSERT_TRUE(name.OpenForWrite(file, nullptr, "Projekt speichern", nullptr));
    ASSERT_EQ(file->Close(true), nullptr);
    EXPECT_TRUE(prompts.Records().empty());
    // The save has changed the write time itself. Without taking it again the next save would
    // mistake its own work for that of another program.
    ASSERT_TRUE(name.RememberWriteTime());
  }
  // Another program writes the file (a different write time).
  dir.Write("p.qpr", "fremd");
  // Leaves the access time alone and sets the write time 100 seconds ahead, so it differs even
  // when all the steps fall within one tick of the file system's clock.
  const timespec later[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(std::time(nullptr) + 100), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.File("p.qpr").c_str(), later, 0), 0);
  const std::string question = dir.File("p.qpr") +
                               " :\n\nDie Datei wurde seit dem letzten Zugriff geändert! Trotzdem "
                               "überschreiben?";
  {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(platform::IDNO);
    // No ends the save before anything is touched: the foreign content is still there.
    EXPECT_FALSE(name.OpenForWrite(file, nullptr, "Projekt speichern", nullptr));
    EXPECT_EQ(prompts.Records()[0].text, question);
    EXPECT_EQ(prompts.Records()[0].caption, "Projekt speichern");
    EXPECT_EQ(dir.Read("p.qpr"), "fremd");
  }
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(platform::IDYES);
  ASSERT_TRUE(name.OpenForWrite(file, nullptr, "Projekt speichern", nullptr));
  ASSERT_EQ(file->Close(true), nullptr);
  // Yes goes ahead, and the foreign text has given way to a newly written project.
  EXPECT_NE(dir.Read("p.qpr"), "fremd");
  // Not loaded: the save dialog asks for the name.
  name.loaded = false;
  prompts.AnswerSaveFile(Chosen(dir.path.string(), {"neu.qpr"}));
  ASSERT_TRUE(name.OpenForWrite(file, nullptr, "Projekt speichern", nullptr));
  file->Close(true);
  EXPECT_TRUE(dir.Has("neu.qpr"));
}

TEST(FNameSave, CreateSaveFileAsksAndOpens) {
  Scratch dir;
  dir.Write("vorhanden.txt", "zeile\n");
  uitest::Prompts prompts;
  // Answers are queued in the order in which the dialogs come: a save dialog, an open dialog for
  // the existing file, then a save dialog that is cancelled.
  prompts.AnswerSaveFile(Chosen(dir.path.string(), {"neu.xdf"}))
      .AnswerOpenFile(Chosen(dir.path.string(), {"vorhanden.txt"}))
      .AnswerSaveFile(std::nullopt);
  FName name;
  std::unique_ptr<DataFile> file = name.CreateSaveFile(0x41, "Speichern unter");
  ASSERT_NE(dynamic_cast<XtdDataFile *>(file.get()), nullptr);
  EXPECT_TRUE(file->IsOpen());
  EXPECT_EQ(name.External(), nullptr);
  EXPECT_EQ(file->Close(true), nullptr);
  EXPECT_TRUE(dir.Has("neu.xdf"));
  name.SetFormat(FNameText);
  // 0x60 joins 0x20, which asks with the open dialog for an existing file, and 0x40, which opens
  // it at once.
  ASSERT_TRUE(name.PrepareSaveFile(file, 0x60, "Laden"));
  char line[16] = {};
  // The cast relies on the text format set above, for which the object made is an AsciiFile.
  static_cast<AsciiFile *>(file.get())->ReadLineInto(line, sizeof line);
  EXPECT_STREQ(line, "zeile");
  // Without 0x40 the object is made but not opened; cancel gives none.
  EXPECT_FALSE(name.PrepareSaveFile(file, 0x01, "Speichern"));
  EXPECT_EQ(file, nullptr);
  // An external name stands in for the dialog, and no queued answer is left for one.
  name.SetExternal(dir.File("z.txt").c_str());
  ASSERT_TRUE(name.PrepareSaveFile(file, 0x01, "Speichern"));
  EXPECT_FALSE(file->IsOpen());
}

} // namespace

// A save into a folder the user may not write, the file itself writable: the temporary cannot
// be made beside the file, the box says that the folder is not writable, and the file stays.
TEST(FNameSave, UnwritableFolderKeepsTheFileAndSaysSo) {
  Scratch dir;
  dir.Write("f.txt", "old");
  ::chmod(dir.File("f.txt").c_str(), 0666);
  EXPECT_AS_ORDINARY_USER([&] {
    // Mode 0555 takes away the right to create entries in the folder, which the temporary beside
    // the file needs, although the file itself could be written.
    const ordinaryuser::FileMode locked(dir.path.string(), 0555);
    // Mode 0 fails in the same way as mode 1, so writing into an existing file depends on a
    // writable folder too.
    for (const uint32_t mode : {1u, 0u}) { // create anew, and write into the existing file
      SCOPED_TRACE(mode);
      uitest::Prompts prompts;
      prompts.AnswerMessageBox(platform::IDOK);
      FName name;
      name.Set(dir.File("f.txt").c_str(), 0);
      EXPECT_FALSE(SaveText(name, mode));
      ASSERT_EQ(prompts.Records().size(), 1u);
      EXPECT_EQ(prompts.Records()[0].text,
                dir.File("f.txt") +
                    " :\n\nDer Ordner ist nicht beschreibbar, die Datei bleibt unverändert");
    }
    EXPECT_EQ(dir.Read("f.txt"), "old");
    // Neither attempt may leave a new name in the folder.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.txt"});
  });
}
