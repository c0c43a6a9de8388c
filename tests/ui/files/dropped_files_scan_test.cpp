/*
 * Builds small file trees in temporary folders, drops them as platform::DroppedFiles and checks
 * which names a DroppedFiles list ends up with. The work runs in two stages: a DropScan counts the
 * files, then AddFromScan or SetFromScan fills the list from it, while AddFromDrop and SetFromDrop
 * take the drop directly. Two subclasses hook EntryAdded, one to watch the storage and one to
 * insert further entries. Names from a folder walk are sorted before they are compared, since the
 * order of a directory listing is not fixed. The last two tests use made-up paths and need no
 * files on disk.
 */
#include "ui/files/dropped_files.h"

#include "base/datafile/support/temp_dir.h"
#include "base/text/new_str.h"
#include "platform/drop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// The temporary stream closes at the end of the statement, so the one-byte file is complete on
// return. The parent folder must exist already; a failed open goes unnoticed here.
void Touch(const fs::path &p) { std::ofstream(p) << "x"; }

Names NamesOf(const DroppedFiles &list) {
  Names out;
  for (uint32_t i = 0; i < list.Count(); ++i)
    out.push_back(list.Name(i));
  return out;
}

// Takes a copy, so the caller's order survives for checks that depend on it.
Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

platform::DroppedFiles Drop(Names paths) {
  platform::DroppedFiles drop;
  drop.paths = std::move(paths);
  return drop;
}

// drop/ a.txt b.CR2 .hidden sub/{c.txt d.txt e.cr2} sub/.dots/x.txt
struct Tree {
  Tree() {
    drop = dir.path / "drop";
    // Folders first: an ofstream creates no missing parents, so Touch would leave nothing behind.
    fs::create_directories(drop / "sub" / ".dots");
    for (const char *name :
         {"a.txt", "b.CR2", ".hidden", "sub/c.txt", "sub/d.txt", "sub/e.cr2", "sub/.dots/x.txt"})
      Touch(drop / name);
  }
  std::string At(const char *name) const { return (drop / name).string(); }
  TempDir dir;
  fs::path drop;
};

// Sees the room of the list and whether adding moved its entries.
class RoomProbe : public DroppedFiles {
public:
  // Capacity rather than size, which tells one exact reservation from repeated growth.
  size_t Room() { return Items().capacity(); }
  int EntryAdded(uint32_t) override {
    if (!first)
      first = Items().data();
    // A vector that reallocates changes its data pointer. Once set, the flag stays set, so a move
    // in the middle of a long add is still seen at the end.
    moved = moved || Items().data() != first;
    return 0;
  }
  // Only compared, never dereferenced, since the storage behind it may be gone by then.
  const void *first = nullptr;
  bool moved = false;
};

// Every ".avi" expands into three entries, as the image list does with video frames.
class Frames : public DroppedFiles {
public:
  int EntryAdded(uint32_t index) override {
    const std::string name = Name(index);
    // The length test must come first: with a name of three characters, size() - 4 would wrap
    // around and compare would throw. The match is case-sensitive, so ".AVI" stays a single entry.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".avi") != 0)
      return 0;
    // Two copies beside the original make the three entries; the return value reports just the two
    // that were inserted.
    InsertCopies(index, *Item(index), 2);
    return 2;
  }
};

TEST(DroppedFilesScan, RecursionDotNamesAndSkipList) {
  Tree t;
  // Extensions stand without a dot and a null pointer ends the list. This one entry matches both
  // b.CR2 and sub/e.cr2.
  const char *const cr2[] = {"cr2", nullptr};
  struct Case {
    const char *what;
    // Below 0 leaves dropped folders out, 0 takes the files directly inside them, above 0 goes
    // down all levels.
    int recurse;
    const char *const *skip;
    // The total includes the skipped files: with all levels and the cr2 list it is 5, of which 2
    // are skipped, leaving 3 to add.
    int total, skipped;
    Names added;
  } cases[] = {
      {"files of the folder only", 0, nullptr, 2, 0, {"a.txt", "b.CR2"}},
      {"all levels", 1, nullptr, 5, 0, {"a.txt", "b.CR2", "sub/c.txt", "sub/d.txt", "sub/e.cr2"}},
      {"any value above 0",
       7,
       nullptr,
       5,
       0,
       {"a.txt", "b.CR2", "sub/c.txt", "sub/d.txt", "sub/e.cr2"}},
      {"dropped folders ignored", -1, nullptr, 0, 0, {}},
      {"skip list in any case", 1, cr2, 5, 2, {"a.txt", "sub/c.txt", "sub/d.txt"}},
      {"skip list, top level", 0, cr2, 2, 1, {"a.txt"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const platform::DroppedFiles drop = Drop({t.drop.string()});
    const DropScan scan(&drop, c.skip, c.recurse);
    // Counts the dropped paths, not the files found, so it is 1 even where the folder itself is
    // ignored.
    EXPECT_EQ(scan.names, 1u);
    EXPECT_EQ(scan.total, c.total);
    EXPECT_EQ(scan.skipped, c.skipped);
    DroppedFiles list;
    // An entry from before shows the difference between the two calls: AddFromScan must keep it,
    // SetFromScan must drop it.
    list.SetName(0, "/vorher.fit");
    EXPECT_EQ(list.AddFromScan(scan), c.added.size());
    Names want{"/vorher.fit"};
    for (const std::string &name : c.added)
      want.push_back(t.At(name.c_str()));
    EXPECT_EQ(Sorted(NamesOf(list)), Sorted(want));
    // Set clears first.
    EXPECT_EQ(list.SetFromScan(scan), c.added.size());
    EXPECT_EQ(list.Count(), c.added.size());
  }
  // Dropped files are taken whatever the recursion; missing ones leave nothing.
  const platform::DroppedFiles files = Drop({t.At("a.txt"), t.At("gone.txt"), t.At(".hidden")});
  DroppedFiles list;
  EXPECT_EQ(list.SetFromDrop(&files, -1), 2u);
  // Compared unsorted, because directly dropped files keep the order of the drop. The dot name is
  // taken too; leaving out hidden names applies to the walk inside folders.
  EXPECT_EQ(NamesOf(list), (Names{t.At("a.txt"), t.At(".hidden")}));
  EXPECT_EQ(CountPath(t.At("gone").c_str(), 1, nullptr, nullptr), 0);
}

TEST(DroppedFilesScan, OneReservationPerDropAndVanishedFilesLeaveNoEntry) {
  TempDir dir;
  for (int k = 0; k < 300; ++k)
    Touch(dir.path / ("f" + std::to_string(k) + ".fit"));
  const platform::DroppedFiles drop = Drop({dir.path.string()});
  RoomProbe list;
  EXPECT_EQ(list.AddFromDrop(&drop, 0), 300u);
  // Room equal to the number of files means one exact reservation made from the scan. Growth by
  // doubling would pass 300 and end at 512.
  EXPECT_EQ(list.Room(), 300u);
  EXPECT_FALSE(list.moved);
  // Between the scan and the adding two files go: the list ends after the last one added.
  const DropScan scan(&drop, nullptr, 0);
  fs::remove(dir.path / "f7.fit");
  fs::remove(dir.path / "f8.fit");
  DroppedFiles again;
  // The scan still counts 300 files, so the result has to come from what was really added: 300 - 2
  // = 298.
  EXPECT_EQ(again.AddFromScan(scan), 298u);
  EXPECT_EQ(again.Count(), 298u);
  for (uint32_t i = 0; i < again.Count(); ++i)
    EXPECT_NE(std::string(again.Name(i)), "") << i;
}

TEST(DroppedFilesScan, EntriesASubclassInsertsAreKept) {
  TempDir dir;
  Touch(dir.path / "clip.avi");
  const platform::DroppedFiles drop = Drop({dir.path.string(), (dir.path / "clip.avi").string()});
  Frames list;
  // The clip arrives twice, once through its folder and once by its own path, and each arrival
  // becomes three entries. The list therefore outgrows the two files that the walk can find.
  EXPECT_EQ(list.AddFromDrop(&drop, 0), 6u);
  EXPECT_EQ(list.Count(), 6u);
  EXPECT_STREQ(list.Name(5), (dir.path / "clip.avi").c_str());
}

// Symbolic links: a dropped link is its target; inside folders a link to a file is a file and a
// link to a folder is never followed, so a loop ends.
TEST(DroppedFilesScan, LinksResolveWhenDroppedAndNeverLeadIntoFolders) {
  TempDir dir;
  // The temporary folder may itself lie behind a link. Resolved targets are compared with paths
  // under this base, so the base must be free of links.
  const fs::path base = fs::canonical(dir.path);
  const fs::path real = base / "real";
  fs::create_directories(real / "deep");
  Touch(real / "deep" / "f.fit");
  Touch(real / "g.fit");
  // An ordinary file that merely has the name of a shortcut; it must come through unchanged.
  Touch(base / "shortcut.lnk");
  const fs::path tree = base / "tree";
  fs::create_directories(tree);
  fs::create_symlink(real / "g.fit", tree / "to_file.fit");
  fs::create_directory_symlink(real, tree / "to_folder");
  // Relative to the folder holding the link, so it leads to base, which contains tree again.
  fs::create_directory_symlink("..", tree / "loop");
  fs::create_symlink(base / "nowhere", tree / "dangling");
  fs::create_symlink("real", base / "rel_folder");

  // ResolveShellLink: links to their targets, everything else as it is.
  NewStr text;
  text.Assign((tree / "to_file.fit").c_str());
  EXPECT_TRUE(ResolveShellLink(text, 10));
  EXPECT_STREQ(text.text, (real / "g.fit").c_str());
  // The second argument asks for spare room behind the text: its length, the final zero and 10
  // more characters.
  EXPECT_GE(text.size, text.Length() + 1 + 10);
  // None of these resolves: an ordinary file, a link without a target and a plain file. The text
  // must stay as it was when the answer is false.
  for (const fs::path &p : {base / "shortcut.lnk", tree / "dangling", real / "g.fit"}) {
    text.Assign(p.c_str());
    EXPECT_FALSE(ResolveShellLink(text, 4)) << p;
    EXPECT_STREQ(text.text, p.c_str());
  }

  const platform::DroppedFiles drop =
      Drop({(tree / "to_file.fit").string(), (base / "rel_folder").string(),
            (base / "shortcut.lnk").string(), tree.string()});
  // Index 1 is the relative link, whose target "real" counts from the folder of the link and not
  // from the working directory.
  EXPECT_EQ(GetDroppedFile(&drop, 1, text, 20, true), 1);
  EXPECT_STREQ(text.text, real.c_str());
  const int length = GetDroppedFile(&drop, 2, text, 20, false);
  EXPECT_EQ(length, int(text.Length()));
  EXPECT_STREQ(text.text, (base / "shortcut.lnk").c_str());
  // Four paths were dropped, so index 9 is past the end: the answer is 0 and the old text is
  // cleared.
  EXPECT_EQ(GetDroppedFile(&drop, 9, text, 20, false), 0);
  EXPECT_STREQ(text.text, "");

  DroppedFiles list;
  list.SetFromDrop(&drop, 1);
  // g.fit appears twice, once as the target of the dropped link and once from the walk through
  // rel_folder. The same link met inside tree keeps its own path.
  EXPECT_EQ(Sorted(NamesOf(list)),
            Sorted({(real / "g.fit").string(), (real / "deep" / "f.fit").string(),
                    (real / "g.fit").string(), (base / "shortcut.lnk").string(),
                    (tree / "to_file.fit").string()}));
}

// The walk against find(1) on a generated tree: hidden files and folders, links to files and
// folders, a link loop, a dangling link and a pipe. find without -L does not follow links to
// folders either; -xtype f takes links that lead to files.
TEST(DroppedFilesScan, TreeAgreesWithFind) {
  if (std::system("find --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "find is missing";
  TempDir dir;
  const fs::path root = dir.path / "root";
  for (const char *d : {"a/b/c", "a/.hid/x", "d", "e f"})
    fs::create_directories(root / d);
  for (const char *f :
       {"1.fit", ".dot.fit", "a/2.tif", "a/.3.tif", "a/b/4", "a/b/c/5.CR2", "a/.hid/6.fit",
        "a/.hid/x/7", "d/8.fit", "e f/9 mit Blank.fit", "a/b/c/ä.fit"})
    Touch(root / f);
  fs::create_directory_symlink("../..", root / "a" / "b" / "up");
  fs::create_directory_symlink(root / "a", root / "d" / "to_a");
  fs::create_symlink(root / "1.fit", root / "d" / "to_1.fit");
  fs::create_symlink(root / "a" / ".3.tif", root / "d" / "to_hidden.tif");
  fs::create_symlink(root / "missing", root / "d" / "dangling");
  // A pipe is neither a folder nor a regular file, so both the walk and -xtype f must pass it
  // over.
  ASSERT_EQ(mkfifo((root / "d" / "pipe").c_str(), 0600), 0);

  auto Find = [&](const char *depth) {
    // -prune drops a dot name with everything below it, so a/.hid/6.fit goes although its own name
    // has no dot. The quotes protect blanks in the root path.
    const std::string command = "find '" + root.string() + "' -mindepth 1 " + depth +
                                " -name '.*' -prune -o -xtype f -print";
    Names out;
    if (FILE *p = popen(command.c_str(), "r")) {
      char line[4096];
      while (std::fgets(line, sizeof line, p)) {
        std::string s = line;
        if (!s.empty() && s.back() == '\n')
          s.pop_back();
        out.push_back(s);
      }
      pclose(p);
    }
    return Sorted(out);
  };
  const platform::DroppedFiles drop = Drop({root.string()});
  struct Case {
    int recurse;
    const char *depth;
  } cases[] = {{1, ""}, {0, "-maxdepth 1"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.recurse);
    const Names expected = Find(c.depth);
    // Without this check a find that failed and printed nothing would agree with an empty list.
    ASSERT_FALSE(expected.empty());
    DroppedFiles list;
    const DropScan scan(&drop, nullptr, c.recurse);
    EXPECT_EQ(scan.total, int(expected.size()));
    list.SetFromScan(scan);
    EXPECT_EQ(Sorted(NamesOf(list)), expected);
  }
}

TEST(DroppedFiles, MultiSelectAndPackedBuffers) {
  // One file: the offset follows the folder's separator.
  const char single[] = "/bilder/m31.fit\0";
  DroppedFiles list;
  // "/bilder/" has 8 characters, so offset 8 is the first letter of the name and the character
  // before it is the separator.
  EXPECT_EQ(list.SetFromMultiSel(single, 8), 1u);
  EXPECT_EQ(NamesOf(list), (Names{"/bilder/m31.fit"}));
  // A folder, a zero and two names.
  const char several[] = "/bilder\0a.fit\0b.fit\0";
  EXPECT_EQ(list.AddFromMultiSel(several, 8), 2u);
  EXPECT_EQ(NamesOf(list), (Names{"/bilder/m31.fit", "/bilder/a.fit", "/bilder/b.fit"}));
  // Offset 0 yields no names, yet Set still clears the three that were there.
  EXPECT_EQ(list.SetFromMultiSel(several, 0), 0u);
  EXPECT_EQ(list.Count(), 0u);

  // The written zero and the literal's own one together end the list. Each entry takes 9 bytes
  // with its zero, so packed + 9 below is the second name.
  const char packed[] = "/x/1.avi\0/x/2.png\0/x/3.png\0";
  Frames frames;
  EXPECT_EQ(frames.SetPacked(packed), 5u);
  EXPECT_EQ(NamesOf(frames), (Names{"/x/1.avi", "/x/1.avi", "/x/1.avi", "/x/2.png", "/x/3.png"}));
  EXPECT_EQ(frames.Set(packed + 9, 2), 2u);
  EXPECT_EQ(NamesOf(frames), (Names{"/x/2.png", "/x/3.png"}));
  // The limit of 1 counts names in the buffer, not entries made: one clip becomes 3, and with the
  // 2 already there the list holds 5.
  EXPECT_EQ(frames.AddPacked(packed, 1), 3u);
  EXPECT_EQ(frames.Count(), 5u);
  EXPECT_EQ(frames.SetPacked("\0"), 0u);
  EXPECT_EQ(frames.Count(), 0u);
}

TEST(DroppedFiles, SetDirectoryAndRemove) {
  struct Case {
    const char *old, *dir;
    // Where the kept part of the old path begins. "/a/b/" is 5 long, so 5 keeps "sub/f.fit", and 0
    // replaces the whole folder.
    int n;
    const char *name;
    // In these rows it equals the length of the new folder with its separator: 5 for "/neu/", 0
    // for an empty one.
    int result;
  } cases[] = {
      {"/a/b/f.fit", "/neu", 0, "/neu/f.fit", 5},
      {"/a/b/f.fit", "/neu/", 0, "/neu/f.fit", 5},
      {"/a/b/sub/f.fit", "/neu", 5, "/neu/sub/f.fit", 5}, // keeps the part below /a/b/
      {"/a/b/f.fit", "/neu", 6, "/neu/f.fit", 5},         // n not inside the folder part
      {"f.fit", "", 0, "f.fit", 0},
      {"C:\\alt\\f.fit", "/neu", 0, "/neu/f.fit", 5},
  };
  for (const Case &c : cases) {
    DroppedFiles list;
    list.SetName(0, c.old);
    EXPECT_EQ(list.SetDirectory(0, c.dir, c.n), c.result) << c.old << " " << c.n;
    EXPECT_STREQ(list.Name(0), c.name) << c.old << " " << c.n;
  }
  DroppedFiles list;
  EXPECT_EQ(list.SetDirectory(0, "/x", 0), -1);
  // Setting index 1 in an empty list creates entry 0 as well, so the count is 2. Remove(2) is out
  // of range and leaves it at that.
  list.SetName(1, "/b");
  EXPECT_EQ(list.Remove(2), 2u);
  EXPECT_EQ(list.Remove(0), 1u);
  EXPECT_STREQ(list.Name(0), "/b");
}

} // namespace
