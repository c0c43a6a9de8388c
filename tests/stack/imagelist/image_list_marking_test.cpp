/*
 * Checks how an image list marks entries by criteria and removes them, with or without sending
 * their files to the desktop trash. Each test fills a list, sets the alignment, mismatch or mark
 * fields by hand, runs one call and compares the marks or the names left. The removal tests also
 * follow the master index and the spare index, since both are positions that shift when entries
 * go. Tests that trash files work in a temporary folder and redirect the trash through
 * XDG_DATA_HOME, which has to be in place before the removal runs.
 */
#include "stack/imagelist/image_list_marking.h"

#include "list_test_util.h"
#include "platform/messages.h"
#include "platform/scripted_prompter.h"
#include "stack/imagelist/file_trash.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/list_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using platform::IDYES;

// Pi / 180: the tests state angles in degrees, the entries hold them in radians.
constexpr double kRadPerDeg = 0.017453292519943295;

// Passes the failures the prompter reports on as non-fatal test failures, so the test runs on and
// its other checks still report.
struct Prompts : platform::ScriptedPrompter {
  Prompts() {
    SetFailureHandler([](const std::string &what) { ADD_FAILURE() << what; });
  }
};

// Points the desktop trash at a folder of the test while it lives.
class TrashHome {
public:
  // Sets the variable for the whole process, so an instance has to outlive every call that may
  // trash a file. It creates no folder itself, which lets a test check that no trash came into
  // being.
  explicit TrashHome(const fs::path &data) {
    const char *old = std::getenv("XDG_DATA_HOME");
    had_ = old != nullptr;
    // The text is copied before setenv, because the pointer from getenv may no longer be valid
    // once the variable changes.
    if (had_)
      old_ = old;
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    files = data / "Trash" / "files";
    info = data / "Trash" / "info";
  }
  // A variable that was unset before is removed again, not set to an empty string.
  ~TrashHome() {
    if (had_)
      setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  fs::path files, info;

private:
  // Tells an unset variable from one set to an empty value, which old_ alone could not.
  bool had_ = false;
  std::string old_;
};

// Cuts the folder off, so entries listed by a temporary path compare with plain names.
std::vector<std::string> Names(const ImageList &list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Size(); ++i)
    out.push_back(fs::path(list.Entry(i)->name).filename().string());
  return out;
}

std::vector<bool> Marks(const ImageList &list) {
  std::vector<bool> out;
  for (int i = 0; i < list.Size(); ++i)
    out.push_back(list.Entry(i)->IsMarked());
  return out;
}

} // namespace

TEST(ImageListMarking, KindsWithLimits) {
  ImageList list;
  FillList(list, 5);
  auto angle = [&](int i, double deg) {
    list.Entry(i)->alignment.angle = static_cast<float>(deg * kRadPerDeg);
  };
  // Angles count by their distance from zero after whole turns are taken off: 350 is 10 and just
  // meets the limit, 729 is 9, while 190 is 170 and stays out.
  angle(0, 350);
  angle(1, -5);
  angle(2, 11);
  angle(3, 190);
  angle(4, 720 + 9);
  list.MarkByCriteria(MarkRotationBelow, 10, false);
  EXPECT_EQ(Marks(list), (std::vector<bool>{true, true, false, false, true}));
  // Of the marked 10, 5 and 9 degrees, just the 5 lies within 6 and keeps its mark.
  list.MarkByCriteria(UnmarkRotationAbove, 6, false);
  EXPECT_EQ(Marks(list), (std::vector<bool>{false, true, false, false, false}));

  ImageList shift;
  FillList(shift, 3);
  shift.Entry(0)->alignment.dx = 512;
  shift.Entry(1)->alignment.dx = 513;
  shift.Entry(2)->alignment.dx = 300;
  shift.Entry(2)->alignment.dy = -400; // 500² / 65536 = 3.81
  // The limit is compared with the squared shift, with dx and dy in 1/256 units: 512 gives 2² = 4
  // and is still marked, 513 gives about 4.016 and is not.
  shift.MarkByCriteria(MarkShiftBelow, 4, false);
  EXPECT_EQ(Marks(shift), (std::vector<bool>{true, false, true}));
  shift.MarkByCriteria(UnmarkShiftAbove, 3.9, false);
  EXPECT_EQ(Marks(shift), (std::vector<bool>{false, false, true}));

  ImageList mismatch;
  FillList(mismatch, 3);
  // Mismatch is held in 1/256 units, so 256 is exactly the limit 1.0 and 257 lies just over it.
  // The third entry keeps its initial value, which passes both this limit and 0.5.
  mismatch.Entry(0)->mismatch = 256;
  mismatch.Entry(1)->mismatch = 257;
  mismatch.MarkByCriteria(MarkMismatchBelow, 1.0, false);
  EXPECT_EQ(Marks(mismatch), (std::vector<bool>{true, false, true}));
  mismatch.MarkByCriteria(UnmarkMismatchAbove, 0.5, false);
  EXPECT_EQ(Marks(mismatch), (std::vector<bool>{false, false, true}));
  mismatch.MarkByCriteria(MarkToggle, 0, false);
  EXPECT_EQ(Marks(mismatch), (std::vector<bool>{true, true, false}));
  mismatch.MarkByCriteria(MarkClear, 0, false);
  EXPECT_EQ(Marks(mismatch), (std::vector<bool>{false, false, false}));
  mismatch.MarkByCriteria(99, 0, false); // unknown: nothing
  EXPECT_EQ(Marks(mismatch), (std::vector<bool>{false, false, false}));
}

TEST(ImageListMarking, BlockAndBulkChanges) {
  ImageList list;
  FillList(list, 7);
  // The range counts from 1 and includes both ends, so 3 to 5 covers indexes 2 to 4. The last
  // argument of MarkByCriteria confines the change to it; with false the range is ignored.
  list.SetRange(3, 5);
  list.MarkByCriteria(MarkSet, 0, true);
  EXPECT_EQ(Marks(list), (std::vector<bool>{false, false, true, true, true, false, false}));
  list.MarkByCriteria(MarkSet, 0, false);
  EXPECT_EQ(Marks(list), std::vector<bool>(7, true));

  ImageListEntry &e = *list.Entry(4);
  e.alignment.dx = 9;
  e.width = 100;
  e.height = 50;
  e.starCount = 3;
  list.MoveInOrder(0, 6);
  // Forgetting the size leaves the alignment alone; the reset further down clears alignment, mark
  // and star count but keeps the name.
  list.MarkByCriteria(MarkForgetSize, 0, false);
  EXPECT_EQ(e.width, 0);
  EXPECT_EQ(e.alignment.dx, 9);
  list.MarkByCriteria(MarkRenumber, 0, false);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(list.Entry(i)->origin, i);
  list.MoveInOrder(0, 6);
  list.MarkByCriteria(MarkReset, 0, false);
  EXPECT_TRUE(e.alignment.IsIdentity());
  EXPECT_FALSE(e.IsMarked());
  EXPECT_EQ(e.starCount, 0);
  EXPECT_EQ(e.origin, 4);
  EXPECT_EQ(e.name, "/data/f4.png");
}

TEST(ImageListRemove, Criteria) {
  ListTempDir dir;
  // One removal on a fresh list of a to e, with the master index before and after. In the first
  // case a and c are marked and d is spared as master; with b gone, d moves from index 3 to 2.
  struct Case {
    const char *what;
    uint32_t flags;
    double limit;
    int masterBefore;
    std::vector<std::string> kept;
    int masterAfter;
  } cases[] = {
      {"unmarked, not the master", RemoveUnmarked, 0, 3, {"a", "c", "d"}, 2},
      {"mismatch", RemoveMismatch, 1.5, -1, {"a", "b", "c", "e"}, -1},
      {"unaligned, not the master", RemoveUnaligned, 0, 4, {"c", "d", "e"}, 2},
      {"missing files", RemoveMissing, 0, 0, {"a", "c"}, 0},
      {"all, the master too", RemoveAll, 0, 2, {}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ImageList list;
    // Files are made for a and c alone; the others are bare names, which the missing-files case
    // relies on.
    for (const char *n : {"a", "b", "c", "d", "e"})
      list.AppendEntry((n[0] == 'a' || n[0] == 'c') ? dir.Touch(n).c_str() : n);
    list.Entry(0)->SetMarked(true);
    list.Entry(2)->SetMarked(true);
    // A shift makes c count as aligned, and the mismatch of 2.0 does the same for d. The unaligned
    // case therefore drops a and b and spares e as master, now at index 2.
    list.Entry(2)->alignment.dx = 5;
    list.Entry(3)->mismatch = 2 * 256;
    list.master = c.masterBefore;
    // Any removal has to reset this index to -1, as the old position may now name another entry.
    list.spareIndex = 7;
    EXPECT_EQ(list.RemoveEntries(c.flags, c.limit), 0);
    EXPECT_EQ(Names(list), c.kept);
    EXPECT_EQ(list.master, c.masterAfter);
    EXPECT_EQ(list.spareIndex, -1);
  }
}

TEST(ImageListRemove, MasterMovesToTheNextEntry) {
  ImageList list;
  FillList(list, 3);
  // When the master itself goes, its index stays and so names the entry that followed. If it was
  // the last one, no successor exists and the index becomes -1.
  list.master = 1;
  list.Entry(1)->mismatch = 9 * 256;
  EXPECT_EQ(list.RemoveEntries(RemoveMismatch, 1), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"f0.png", "f2.png"}));
  EXPECT_EQ(list.master, 1);
  EXPECT_STREQ(list.MasterFileName(), "/data/f2.png");

  ImageList last;
  FillList(last, 3);
  last.master = 2;
  last.Entry(2)->mismatch = 9 * 256;
  last.RemoveEntries(RemoveMismatch, 1);
  EXPECT_EQ(last.master, -1);

  ImageList off;
  FillList(off, 3);
  // A complemented index, here ~1 = -2, differs from the -1 of no master. It has to keep this form
  // through a removal, and position 1 then names f2.
  off.master = ~1;
  off.Entry(1)->mismatch = 9 * 256;
  off.RemoveEntries(RemoveMismatch, 1);
  EXPECT_EQ(off.master, ~1);
  EXPECT_STREQ(off.Name(1), "/data/f2.png");

  ImageList empty;
  // The spare index is reset even if there is nothing to remove.
  empty.spareIndex = 3;
  EXPECT_EQ(empty.RemoveEntries(RemoveAll, 0), 0);
  EXPECT_EQ(empty.spareIndex, -1);
}

TEST(ImageListRemove, DuplicatesKeepTheMastersEntry) {
  ImageList list;
  // Paths are compared without regard to case. The second entry survives although the first came
  // earlier, because it is the master, whose index then drops from 1 to 0.
  list.AppendEntry("/d/x.png");
  list.AppendEntry("/D/X.PNG");
  list.master = 1;
  list.RemoveEntries(RemoveDuplicates, 0);
  ASSERT_EQ(list.Size(), 1);
  EXPECT_EQ(list.Entry(0)->name, "/D/X.PNG");
  EXPECT_EQ(list.master, 0);
  EXPECT_EQ(list.Entry(0)->origin, 0);

  // The same path with another frame number is no duplicate: of five entries, frames 0 and 1 of
  // the video and the one picture remain.
  ImageList frames;
  frames.AppendEntry("/v/a.avi");
  frames.AppendEntry("/v/a.avi").frame = 1;
  frames.AppendEntry("/v/b.png");
  frames.AppendEntry("/v/a.avi").frame = 1;
  frames.AppendEntry("/v/a.avi");
  frames.master = 0;
  frames.RemoveEntries(RemoveDuplicates, 0);
  EXPECT_EQ(frames.Size(), 3);
  EXPECT_EQ(frames.master, 0);
}

TEST(ImageListRemove, FilesGoToTheTrashWithoutAskingAgain) {
  ListTempDir dir;
  TrashHome trash(dir.path / "data");
  // The comma in the second name tests the escaping: the trash record writes it as %2C in its
  // path, while the record's own file name keeps it.
  const std::string a = dir.Touch("a.png", "A"), b = dir.Touch("b,c.png", "B"),
                    keep = dir.Touch("keep.png");
  ImageList list;
  list.AppendEntry(keep.c_str());
  list.AppendEntry(a.c_str()).mismatch = 3 * 256;
  list.AppendEntry(b.c_str()).mismatch = 3 * 256;
  list.master = 0;
  {
    // The commands ask before they remove; the removal itself asks nothing.
    Prompts prompts;
    EXPECT_EQ(list.RemoveEntries(RemoveMismatch | RemoveToTrash, 1.5), 0);
    EXPECT_TRUE(prompts.Records().empty());
  }
  EXPECT_EQ(list.Size(), 1);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::exists(keep));
  EXPECT_EQ(ReadFileText((trash.files / "a.png").string()), "A");
  const std::string info = ReadFileText((trash.info / "b,c.png.trashinfo").string());
  // A search from the end limited to position 0 matches at the start alone, so this is a prefix
  // test that leaves the varying deletion date out.
  EXPECT_EQ(
      info.rfind("[Trash Info]\nPath=" + (dir.path / "b%2Cc.png").string() + "\nDeletionDate=", 0),
      0u);

  // A second file of the same name gets a name of its own in the trash.
  const std::string again = dir.Touch("a.png", "A2");
  EXPECT_TRUE(MoveFileToTrash(again.c_str()));
  EXPECT_EQ(ReadFileText((trash.files / "a.png.2").string()), "A2");
  EXPECT_TRUE(fs::exists(trash.info / "a.png.2.trashinfo"));
}

TEST(ImageListRemove, UnalignedRemovalAsksOnceAboutTheTrash) {
  ListTempDir dir;
  TrashHome trash(dir.path / "data");
  const std::string m = dir.Touch("m.png"), a = dir.Touch("a.png"), b = dir.Touch("b.png");
  ImageList list;
  list.AppendEntry(m.c_str());
  list.AppendEntry(a.c_str());
  // A shift of one unit is enough to count as aligned, and m is spared as master, so a is the one
  // entry to go.
  list.AppendEntry(b.c_str()).alignment.dx = 256;
  list.master = 0;
  Prompts prompts;
  // The answer is queued before the command runs, since the question comes up inside it.
  prompts.AnswerMessageBox(IDYES, "Soll die Datei des nicht ausgerichteten Bildes in den "
                                  "Papierkorb verschoben werden, wenn sein Eintrag gelöscht wird?");
  EXPECT_EQ(listcommands::Run(nullptr, list, listcommands::CmRemoveUnaligned),
            listcommands::Changed);
  EXPECT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"m.png", "b.png"}));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(trash.files / "a.png"));
}

TEST(ImageListRemove, WithoutTheTrashFlagFilesStay) {
  ListTempDir dir;
  TrashHome trash(dir.path / "data");
  const std::string a = dir.Touch("a.png");
  ImageList list;
  list.AppendEntry(a.c_str());
  list.AppendEntry(a.c_str()).frame = 1;
  list.spareIndex = 4;
  Prompts prompts;
  EXPECT_EQ(list.RemoveEntries(RemoveAll, 0), 0);
  EXPECT_TRUE(fs::exists(a));
  EXPECT_EQ(list.Size(), 0);
  EXPECT_EQ(list.spareIndex, -1);
  // Not even the trash folder may be created when the flag is missing.
  EXPECT_FALSE(fs::exists(trash.files));
}

TEST(ImageListRemove, NeverTrashesAFileAKeptEntryNames) {
  ListTempDir dir;
  TrashHome trash(dir.path / "data");
  const std::string v = dir.Touch("clip.avi"), p = dir.Touch("p.png");
  ImageList list;
  list.AppendEntry(v.c_str()).mismatch = 9 * 256; // removed, but frame 1 stays
  list.AppendEntry(v.c_str()).frame = 1;
  list.AppendEntry(p.c_str());
  list.AppendEntry(p.c_str()); // duplicate: its file is the kept entry's
  Prompts prompts;
  // Leaving a file in place because another entry names it is no failure, so the result is still
  // 0.
  EXPECT_EQ(list.RemoveEntries(RemoveMismatch | RemoveToTrash, 1), 0);
  EXPECT_EQ(list.RemoveEntries(RemoveDuplicates | RemoveToTrash, 0), 0);
  EXPECT_EQ(list.Size(), 2);
  EXPECT_TRUE(fs::exists(v));
  EXPECT_TRUE(fs::exists(p));
}

TEST(ImageListRemove, AFileThatCannotBeTrashedKeepsItsEntry) {
  ListTempDir dir;
  // The trash cannot be made: its place is taken by a plain file.
  const std::string blocked = dir.Touch("data");
  TrashHome trash(blocked);
  const std::string a = dir.Touch("a.png");
  ImageList list;
  list.AppendEntry(a.c_str()).mismatch = 3 * 256;
  // This file is never made. Its entry goes without counting as a failure, so the result 1 stands
  // for a.png, which could not be moved and stays listed.
  list.AppendEntry(dir.File("schon-weg.png").c_str()).mismatch = 3 * 256;
  Prompts prompts;
  EXPECT_EQ(list.RemoveEntries(RemoveMismatch | RemoveToTrash, 1.5), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.png"}));
  EXPECT_TRUE(fs::exists(a));
}
