// The image window's list dialogs and the list's file commands, driven headless with their
// texts: files are real and checked by checksum.

#include "datasets/grid/dbl_grid.h"
#include "datasets/grid/grid_input_dialog.h"
#include "image/files/image_writers.h"
#include "imagewin/listedit/entry_dialog.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/list_dialog.h"
#include "stack/imagelist/res/list_dialog_resources.h"
#include "support/file_checksum.h"
#include "ui/dialog/res/drag_list_resources.h"
#include "ui/dialog/res/input_resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace imagewintest;
namespace fs = std::filesystem;

// Splits the path as a file dialog returns it: the folder apart from a list with a single name.
FileDialogResult Chosen(const fs::path &p) {
  FileDialogResult r;
  r.folder = p.parent_path().string();
  r.names = {p.filename().string()};
  return r;
}

// Button ids of the button dialog: result n is button 1285 + n.
constexpr int kButton1 = 1286;

class ListEditTest : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "orv_listedit_XXXXXX").string();
    root = mkdtemp(pattern.data());
    for (const char *d : {"src", "dst", "data"})
      fs::create_directory(root / d);
    // The trash lies under this directory, so deleted files land inside the test's own folder and
    // not in the user's trash. It is set before any window is opened.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  }
  void TearDown() override {
    // The windows go first and the files after them, the reverse of the set-up.
    ImageWindowTest::TearDown();
    fs::remove_all(root);
  }
  // A PNG of its own size, so that checksums differ.
  fs::path Png(const char *dir, const char *name, int w = 40) {
    const fs::path p = root / dir / name;
    EXPECT_EQ(WritePng(p.c_str(), RampImage(w, 30), true, false, false), nullptr);
    return p;
  }
  // A window whose list holds the paths (entry 0 the master), all marked.
  BitmapView *WithList(const std::vector<fs::path> &paths) {
    // Gives null when no window opens, which each caller checks before using it. The settings are
    // made plain and all entries added before StartList, so the list starts complete with entry 0
    // as master.
    BitmapView *v = OpenEmpty();
    if (!v)
      return nullptr;
    PlainSettings(v->OwnSettings());
    for (const fs::path &p : paths)
      v->List()->AppendEntry(p.c_str()).SetMarked(true);
    v->StartList();
    return v;
  }
  static std::vector<std::string> Names(const ImageList &l) {
    // The names come in index order, which is not the order of the rows once entries have been
    // moved with MoveInOrder.
    std::vector<std::string> v;
    for (int i = 0; i < l.Size(); ++i)
      v.push_back(l.Entry(i)->name);
    return v;
  }
  fs::path root;
};

} // namespace

// ---- copying and moving ----

TEST_F(ListEditTest, CopyingTheMarkedFilesReportsSamePathAndMissingFiles) {
  uitest::Prompts prompts;
  const fs::path m = Png("src", "m.png", 40), a = Png("src", "a.png", 41),
                 here = Png("dst", "here.png"), u = Png("src", "u.png", 43);
  // Six entries cover every outcome: m and a are copied, the second a is another frame of the same
  // file, the next already lies in the target folder, one does not exist and u is unmarked. That
  // makes two copies, one identical path and one missing file.
  BitmapView *v = WithList({m, a, a, here, root / "src" / "gone.png", u});
  ASSERT_NE(v, nullptr);
  v->List()->Entry(2)->frame = 1; // a second frame of a.png: copied once
  v->List()->Entry(5)->SetMarked(false);
  prompts.AnswerOpenFile(Chosen(root / "dst" / "ignored.png"))
      .AnswerMessageBox(IDOK, "2 markierte Dateien wurden zum Kopieren angewiesen.\n\nEine Datei "
                              "wurde nicht kopiert, weil Quell- und Zielpfad identisch waren!\n\n"
                              "Eine Datei wurde nicht gefunden!");
  v->RunCommand(18133);
  // One folder choice and one closing message: no further question may appear.
  ASSERT_EQ(prompts.Records().size(), 2u);
  EXPECT_EQ(prompts.Records()[0].caption, "Ziel-Verzeichnis auswählen (Dateiname wird ignoriert!)");
  EXPECT_EQ(prompts.Records()[1].caption, "2 markierte Dateien kopieren:");
  // The target is compared with the source itself, which a copy leaves in place.
  EXPECT_EQ(FileChecksum(root / "dst" / "m.png"), FileChecksum(m));
  EXPECT_EQ(FileChecksum(root / "dst" / "a.png"), FileChecksum(a));
  EXPECT_FALSE(fs::exists(root / "dst" / "u.png"));
  EXPECT_TRUE(fs::exists(a)); // a copy leaves the source
}

TEST_F(ListEditTest, MovingWithRemoveKeepsTheMasterAndNeverReplacesSilently) {
  uitest::Prompts prompts;
  const fs::path m = Png("src", "m.png", 40), a = Png("src", "a.png", 41),
                 b = Png("src", "b.png", 42), old = Png("dst", "b.png", 50);
  // Taken before the command, because the sources are gone afterwards. The four widths differ, so
  // a mixed-up or replaced file shows in its checksum.
  const uint64_t mSum = FileChecksum(m), aSum = FileChecksum(a), oldSum = FileChecksum(old);
  BitmapView *v = WithList({m, a, b});
  ASSERT_NE(v, nullptr);
  prompts.AnswerOpenFile(Chosen(root / "dst" / "x.png"))
      .AnswerMessageBox(IDNO, "ist im Zielverzeichnis bereits vorhanden!")
      .AnswerMessageBox(IDOK, "2 markierte Dateien wurden verschoben.\n\nAchtung: Der "
                              "Master-Eintrag wurde nicht entfernt, obwohl die Datei verschoben "
                              "wurde!");
  {
    // Result 2 of the button dialog, whose ids count on from kButton1. It opens while the command
    // runs, so the handler must be alive around RunCommand.
    DialogAnswer answer({{"Bild-Dateien verschieben:", {}, {}, kButton1 + 1}}); // "&Entfernen"
    v->RunCommand(18134);
  }
  EXPECT_EQ(FileChecksum(root / "dst" / "m.png"), mSum);
  EXPECT_EQ(FileChecksum(root / "dst" / "a.png"), aSum);
  // No was the answer to the question about the existing file, so the old target must survive and
  // b.png stays in its folder and in the list.
  EXPECT_EQ(FileChecksum(root / "dst" / "b.png"), oldSum); // skipped: the old target stays
  EXPECT_TRUE(fs::exists(b));
  EXPECT_FALSE(fs::exists(m));
  // a went with its file; the master stays; b was not moved and stays.
  EXPECT_EQ(Names(*v->List()), (std::vector<std::string>{m.string(), b.string()}));
}

TEST_F(ListEditTest, MovingWithAdjustPointsTheEntriesToTheTarget) {
  uitest::Prompts prompts;
  const fs::path m = Png("src", "m.png"), a = Png("src", "a.png", 41);
  BitmapView *v = WithList({m, a});
  ASSERT_NE(v, nullptr);
  // Leaves a.png as the one marked file, so the messages use the singular and the master's entry
  // must keep its path.
  v->List()->Entry(0)->SetMarked(false);
  prompts.AnswerOpenFile(Chosen(root / "dst" / "x.png"))
      .AnswerMessageBox(IDOK, "Eine markierte Datei wurde verschoben.");
  {
    DialogAnswer answer({{"Bild-Dateien verschieben:", {}, {}, kButton1}}); // "&Anpassen"
    v->RunCommand(18134);
  }
  EXPECT_EQ(prompts.Records().back().caption, "Eine markierte Datei verschieben:");
  // With this choice the entry stays in the list and follows its file to the new folder.
  EXPECT_EQ(v->List()->Entry(1)->name, (root / "dst" / "a.png").string());
  EXPECT_EQ(v->List()->Entry(0)->name, m.string());
}

// ---- renaming ----

TEST_F(ListEditTest, RenamingRefusesBadTextsAndSearchesOnlyTheExtensionWhenAsked) {
  uitest::Prompts prompts;
  const fs::path m = Png("src", "frame_1.png"), a = Png("src", "frame_2.png");
  BitmapView *v = WithList({m, a});
  ASSERT_NE(v, nullptr);
  // The answers belong to the three rounds below in order: an empty search text, a tab in the
  // replacement, and a valid input that leads to the question about checking for files.
  prompts.AnswerMessageBox(IDOK, "Mindestens ein Zeichen muss ersetzt werden!")
      .AnswerMessageBox(IDOK, "Die Ersetzung enthält ein für Dateinamen nicht erlaubtes Zeichen!")
      .AnswerMessageBox(IDNO, "Soll vor der Änderung geprüft werden");
  {
    // The steps are used up in order, one for each dialog. A refused input opens the same dialog
    // again, hence three input steps before the button dialog.
    DialogAnswer answer(std::vector<uitest::DialogStep>{
        {"Dateinamen in der Bilderliste ändern", {{kInputEditId, ""}, {kInputEdit2Id, "x"}}, {}},
        {"Dateinamen in der Bilderliste ändern",
         {{kInputEditId, "png"}, {kInputEdit2Id, "x\t"}},
         {}},
        {"Dateinamen in der Bilderliste ändern",
         {{kInputEditId, "FRAME"}, {kInputEdit2Id, "x"}},
         {{kInputCheckId, true}}},
        {"Dateinamen in der Bilderliste ändern:", {}, {}, kButton1 + 2}, // "&Abbrechen"
    });
    v->RunCommand(18131);
  }
  ASSERT_GE(prompts.Records().size(), 3u);
  // Two inputs were refused and the third was cancelled, so no name may have changed.
  EXPECT_EQ(Names(*v->List()), (std::vector<std::string>{m.string(), a.string()}));
  // Now in the name, case-insensitive; the check finds no file and the name is taken anyway.
  prompts.AnswerMessageBox(IDYES, "Soll vor der Änderung geprüft werden");
  {
    // The search ignores case, so FRAME_ in frame_1.png is replaced and gives bild1.png. The first
    // file's new name is taken though the file is missing, the second keeps its old name. A button
    // id stands for a position only: the third button cancels in the round before and ignores
    // here.
    DialogAnswer answer(std::vector<uitest::DialogStep>{
        {"Dateinamen in der Bilderliste ändern",
         {{kInputEditId, "FRAME_"}, {kInputEdit2Id, "bild"}},
         {{kInputCheckId, false}}},
        {"Dateinamen in der Bilderliste ändern:", {}, {}, kButton1 + 2}, // "&Ignorieren"
        {"Dateinamen in der Bilderliste ändern:", {}, {}, kButton1},     // "&Name nicht ändern"
    });
    // The renamed master is read again: its file does not exist.
    prompts.AnswerMessageBox(IDOK, "bild1.png");
    v->RunCommand(18131);
  }
  EXPECT_EQ(Names(*v->List()),
            (std::vector<std::string>{(root / "src" / "bild1.png").string(), a.string()}));
}

// ---- new folders ----

TEST_F(ListEditTest, PathReplacementAsksForOtherFoldersAndMissingFiles) {
  uitest::Prompts prompts;
  const fs::path m = Png("src", "m.png"), a = Png("src", "a.png");
  // Relies on a file system that tells src from SRC; only there are these two folders.
  fs::create_directory(root / "SRC");
  const fs::path other = Png("SRC", "o.png"); // another folder: names differ in case
  fs::create_directory(root / "new");
  // Only m.png exists in the new folder, so a.png is the one that raises the question about
  // missing files.
  const fs::path moved = Png("new", "m.png");
  BitmapView *v = WithList({m, a, other});
  ASSERT_NE(v, nullptr);
  // a.png is missing there (No: skipped, as later missing ones); o.png is in another folder.
  prompts.AnswerOpenFile(Chosen(root / "new" / "m.png"))
      .AnswerMessageBox(IDNO, "Mindestens eines der Bilder ist im neuen Verzeichnisse nicht "
                              "vorhanden!")
      .AnswerMessageBox(IDYES, "Die Bilderliste enthält auch Dateien aus anderen Verzeichnissen.");
  v->RunCommand(18130);
  ASSERT_EQ(prompts.Records().size(), 3u);
  EXPECT_EQ(prompts.Records()[0].caption, "Neues Verzeichnis suchen (Dateiname wird ignoriert!)");
  EXPECT_EQ(prompts.Records()[1].caption, "Dateipfad ersetzen:");
  EXPECT_EQ(prompts.Records()[2].caption, (root / "src").string() + "/");
  // Only the file that was found gets the new path. The missing one and the one from the other
  // folder keep theirs.
  EXPECT_EQ(Names(*v->List()),
            (std::vector<std::string>{moved.string(), a.string(), other.string()}));
}

TEST_F(ListEditTest, TheMissingMasterQuestionLeadsToThePathReplacement) {
  uitest::Prompts prompts;
  const fs::path m = Png("src", "m.png");
  BitmapView *v = WithList({m});
  ASSERT_NE(v, nullptr);
  fs::create_directory(root / "new");
  // Moved without the list's knowledge, so its entry now names a file that does not exist.
  fs::rename(m, root / "new" / "m.png");
  prompts.AnswerMessageBox(IDYES, "Möchten Sie jetzt den Pfad der Bilddateien suchen und ersetzen?")
      .AnswerOpenFile(Chosen(root / "new" / "m.png"));
  EXPECT_TRUE(v->RelocateListMaster(""));
  // Record 0 is the question, record 1 the file dialog that Yes leads to.
  EXPECT_EQ(prompts.Records()[1].caption, "Neues Verzeichnis / Datei suchen");
  EXPECT_EQ(v->List()->Entry(0)->name, (root / "new" / "m.png").string());
  // Cancelled: nothing changes and the master stays unshown.
  fs::rename(root / "new" / "m.png", m);
  // An empty result stands for a cancelled file dialog. The file was moved back just before, so
  // the entry's path is stale again and the call must report failure.
  prompts.AnswerMessageBox(IDYES).AnswerOpenFile(std::nullopt);
  EXPECT_FALSE(v->RelocateListMaster(""));
}

// ---- the list dialog ----

TEST_F(ListEditTest, AnInactiveListAsksFirstAndAnEmptyOneOpensNothing) {
  uitest::Prompts prompts;
  BitmapView *v = WithList({Png("src", "m.png"), Png("src", "a.png")});
  ASSERT_NE(v, nullptr);
  // An inactive list with entries makes the command ask before it opens the dialog.
  v->List()->active = 0;
  prompts.AnswerMessageBox(IDCANCEL, "Die Bilderliste enthält Dateien, ist aber deaktiviert: Soll "
                                     "die Liste aktiviert werden?");
  {
    DialogAnswer answer([](HDialog &d) { uitest::Click(d, IDCANCEL); });
    v->RunCommand(18129);
    // The handler was ready but never called, so Cancel on the question keeps the dialog from
    // opening.
    EXPECT_EQ(answer.answered, 0);
  }
  EXPECT_EQ(prompts.Records().back().caption, "Bilderliste bearbeiten:");
  EXPECT_EQ(v->List()->active, 0);
  // OK on the same question activates the list, and this time the dialog opens with both rows.
  prompts.AnswerMessageBox(IDOK);
  std::vector<std::string> rows;
  {
    DialogAnswer answer([&](HDialog &d) {
      HDragList &list = *dynamic_cast<DragListDialog &>(d).GetList();
      for (int i = 0; i < list.GetCount(); ++i)
        rows.push_back(list.GetString(i));
      uitest::Click(d, IDCANCEL);
    });
    v->RunCommand(18129);
  }
  EXPECT_EQ(v->List()->active, 1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[1].find("a.png"), std::string::npos);
  v->List()->Clear();
  DialogAnswer none([](HDialog &d) { uitest::Click(d, IDCANCEL); });
  v->RunCommand(18129);
  // Without entries there is neither a dialog nor a question.
  EXPECT_EQ(none.answered, 0);
}

TEST_F(ListEditTest, RemovingEveryRowAndOkEmptiesTheList) {
  uitest::Prompts prompts;
  BitmapView *v = WithList({Png("src", "m.png"), Png("src", "a.png")});
  ASSERT_NE(v, nullptr);
  {
    DialogAnswer answer([&](HDialog &d) {
      HDragList &list = *dynamic_cast<DragListDialog &>(d).GetList();
      // Sent to the list control as its menu would do. Every row goes, the master's included, and
      // the empty result is taken over by OK.
      list.SendMessage(WM_COMMAND, kCmDragRemoveAll, 0);
      uitest::Click(d, IDOK);
    });
    v->RunCommand(18129);
  }
  EXPECT_EQ(v->List()->Size(), 0);
}

TEST_F(ListEditTest, DeletingFilesAsksAndTakesEveryEntryNamingTheFile) {
  uitest::Prompts prompts;
  const fs::path m = Png("src", "m.png"), a = Png("src", "a.png"), b = Png("src", "b.png");
  // The file a.png stands in the list twice, as entries 1 and 3 with different frames, so deleting
  // it has to remove both.
  BitmapView *v = WithList({m, a, b, a});
  ASSERT_NE(v, nullptr);
  v->List()->Entry(3)->frame = 1; // not a neighbour of entry 1
  // The answers match the three DeleteItems calls in order: the refusal for the master, No for
  // b.png and Yes for the further frames of a.png.
  prompts
      .AnswerMessageBox(IDOK, "Die zum Löschen ausgewählte Datei enthält auch den Master-Frame\n "
                              "und kann deshalb nicht gelöscht werden!")
      .AnswerMessageBox(IDNO, "Soll die Datei\n" + b.string() + "\nendgültig gelöscht werden?")
      .AnswerMessageBox(IDYES, "Aus der zum Löschen gewählten Datei befinden sich noch weitere "
                               "Frames in der Liste!");
  int rowsAfter = -1;
  {
    DialogAnswer answer([&](HDialog &d) {
      HDragList &list = *dynamic_cast<DragListDialog &>(d).GetList();
      // The first argument is the kind of deletion, 1 for the trash and 3 for good; the second is
      // the row.
      list.DeleteItems(1, 0); // Ctrl+Del on the master: refused
      list.DeleteItems(3, 2); // Ctrl+Shift+Del, answered No: nothing happens
      list.DeleteItems(1, 1); // Ctrl+Del on a.png: to the trash with both of its rows
      rowsAfter = list.GetCount();
      uitest::Click(d, IDCANCEL); // the entries go all the same
    });
    v->RunCommand(18129);
  }
  // Four rows less the two of a.png. The refused and the declined deletion removed none.
  EXPECT_EQ(rowsAfter, 2);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(root / "data" / "Trash" / "files" / "a.png"));
  EXPECT_TRUE(fs::exists(m));
  EXPECT_TRUE(fs::exists(b));
  // The dialog was cancelled, yet the entries of a deleted file are gone, since they would name a
  // file that no longer exists.
  EXPECT_EQ(Names(*v->List()), (std::vector<std::string>{m.string(), b.string()}));
}

TEST_F(ListEditTest, OptionsWheelAndTheNameQuery) {
  uitest::Prompts prompts;
  const fs::path m = Png("src", "m.png"), a = Png("src", "a.png");
  BitmapView *v = WithList({m, a});
  ASSERT_NE(v, nullptr);
  // Starts without list options, so the value checked at the end can come only from the menu
  // command in the dialog.
  v->SetAutoApplyList(0);
  int before = 0, after = 0, small = 0, plain = 0;
  LResult query[2] = {-1, -1};
  std::string row;
  {
    DialogAnswer answer([&](HDialog &d) {
      auto &dialog = dynamic_cast<DragListDialog &>(d);
      HDragList &list = *dialog.GetList();
      list.SendMessage(WM_COMMAND, kCmListShowPaths, 0);
      row = list.GetString(1);
      DragListData &data = *dialog.GetModel();
      const std::string name = a.string();
      // The row goes in the low part of the word beside the query's flag. Row 1 holds this name
      // and answers 1, row 0 does not and answers 0. Only the pointer is passed, so the string
      // must live through both calls.
      query[0] = data.Command(list, 1 | kDragAskDelete, reinterpret_cast<LResult>(name.c_str()));
      query[1] = data.Command(list, 0 | kDragAskDelete, reinterpret_cast<LResult>(name.c_str()));
      before = d.GetWindowRect().Height();
      // The low word carries the keys and the high word the wheel's way. A turn of 2000 is held to
      // a tenth of the current height.
      d.SendMessage(WM_MOUSEWHEEL, MakeWParam(MK_CONTROL, 2000), 0);
      after = d.GetWindowRect().Height();
      // The cast keeps the bits of the negative turn in the high word. A small turn counts in
      // full, here 3 pixels less.
      d.SendMessage(WM_MOUSEWHEEL, MakeWParam(MK_CONTROL, static_cast<uint16_t>(-3)), 0);
      small = d.GetWindowRect().Height();
      d.SendMessage(WM_MOUSEWHEEL, MakeWParam(0, 120), 0); // without Ctrl: the list's
      plain = d.GetWindowRect().Height();
      uitest::Click(d, IDCANCEL);
    });
    v->RunCommand(18129);
  }
  // The option outlives the Cancel that closed the dialog.
  EXPECT_EQ(v->AutoApplyList(), ListOptPaths);
  EXPECT_NE(row.find(a.string()), std::string::npos) << row;
  EXPECT_EQ(query[0], 1);
  EXPECT_EQ(query[1], 0);
  EXPECT_EQ(after - before, before / 10);
  EXPECT_EQ(after - small, 3);
  EXPECT_EQ(plain, small);
  // A tenth of 400 is 40, so 120 is cut to 40; -30 lies within that limit and is taken as it is.
  EXPECT_EQ(WheelHeight(400, 120), 440);
  EXPECT_EQ(WheelHeight(400, -30), 370);
}

TEST_F(ListEditTest, EditingARowOpensTheEntryDialogForItsEntry) {
  uitest::Prompts prompts;
  BitmapView *v = WithList({Png("src", "m.png"), Png("src", "a.png"), Png("src", "b.png")});
  ASSERT_NE(v, nullptr);
  // Changes only the order of the rows. The entry keeps index 2, so the test can tell a row
  // number, 0, from an entry index.
  v->List()->MoveInOrder(2, 0); // b.png is the first row
  int shown = -1;
  bool offered = false;
  // "Eintrag &bearbeiten" from the context menu of the first row.
  const PopupMenuHandler previous = SetPopupMenuHandler([&](PopupMenuSession &s) {
    // A menu without this command answers 0xFFFFFFFF, so any other state means that the item was
    // offered.
    offered = s.GetMenu().GetState(kCmListChangePaths, MF_BYCOMMAND) != 0xFFFFFFFFu;
    return kCmDragEdit;
  });
  {
    DialogAnswer answer([&](HDialog &d, int n) {
      if (n == 0) {
        HDragList &list = *dynamic_cast<DragListDialog &>(d).GetList();
        const Rect r = list.GetItemRect(0);
        const Point at = list.ClientToScreen({r.left + 5, (r.top + r.bottom) / 2});
        // Posted and not sent, so this handler returns before the menu and the entry dialog open
        // on top of the list dialog. The list dialog stays open, and the later calls cancel
        // whichever dialog is asking. The position has to be in screen coordinates.
        list.PostMessage(WM_CONTEXTMENU, static_cast<WParam>(list.GetHandle()),
                         MakeLParam(at.x, at.y));
        return;
      }
      if (auto *entry = dynamic_cast<ImageDescDialog *>(&d))
        shown = entry->CurrentIndex();
      uitest::Click(d, IDCANCEL);
    });
    v->RunCommand(18129);
  }
  // The handler refers to locals of this test and must not stay installed after it.
  SetPopupMenuHandler(previous);
  EXPECT_TRUE(offered);
  EXPECT_EQ(shown, 2);
}

// ---- the entry dialog ----

TEST_F(ListEditTest, EntryDialogShowsTheMatchAndStoresWithoutTheMissingFile) {
  uitest::Prompts prompts;
  const fs::path m = Png("src", "m.png"), a = Png("src", "a.png"), b = Png("src", "b.png");
  BitmapView *v = WithList({m, a, b});
  ASSERT_NE(v, nullptr);
  PolyTransform &ta = v->List()->Entry(1)->alignment.transform;
  // The report gives N_ok as the identified pairs and N_match as the stars used, so 7 and 5 must
  // not be swapped.
  ta.order = 4;
  ta.N_match = 5;
  ta.N_ok = 7;
  v->List()->Entry(1)->starCount = 12;
  PolyTransform &tb = v->List()->Entry(2)->alignment.transform;
  tb.order = 9; // shown as 4 ...
  tb.N_match = 2;
  std::vector<std::string> texts;
  int orderShown = -1;
  prompts.AnswerMessageBox(IDNO, "Die angegebene Bilddatei ist nicht vorhanden!");
  {
    DialogAnswer answer([&](HDialog &h) {
      auto &d = dynamic_cast<ImageDescDialog &>(h);
      texts.push_back(d.MatchText());
      // Moves on from entry 1 to entry 2. Nothing was edited, so nothing is asked, and the steps
      // that follow change entry 2.
      uitest::Click(d, kEdNextId); // unchanged: no question
      texts.push_back(d.MatchText());
      // The buttons follow the group's id, order 0 at +1 up to order 4 at +5. The stored 9 is
      // beyond them and checks the last one.
      for (int k = 0; k < 5; ++k)
        if (IsDlgButtonChecked(d, kEdOrderGroupId + 1 + k) == BST_CHECKED)
          orderShown = k;
      SetDlgItemText(d, kEdFileId, (root / "src" / "none.png").string());
      uitest::Click(d, kEdOrderGroupId + 3); // "&2. Ordnung"
      // The file entered just before does not exist and the question is answered No. The old name
      // stays, but the chosen order 2 is stored all the same.
      uitest::Click(d, IDOK);
    });
    ImageDescDialog(v, 1).RunModal();
  }
  ASSERT_EQ(texts.size(), 2u);
  // A search from the end that may only match at position 0 is a test for the beginning: more text
  // may follow.
  EXPECT_EQ(texts[0].rfind("Sternfeld-Match Ergebnis:\r\n 12 Sterne gefunden\r\n 7 Sternpaare "
                           "identifiert\r\n 5 Sterne verwendet",
                           0),
            0u)
      << texts[0];
  EXPECT_EQ(texts[1], ""); // order 4 with 2 stars: neither text
  EXPECT_EQ(orderShown, 4);
  EXPECT_EQ(v->List()->Entry(2)->name, b.string());
  EXPECT_EQ(tb.order, 2);
  // Order 1 with fewer than 3 stars: the manual text.
  ta.order = 1;
  // Two matched stars with order 1 count as aligned by hand, while the same two with order 4 gave
  // no text above.
  ta.N_match = 2;
  std::string manual;
  {
    DialogAnswer answer([&](HDialog &h) {
      manual = dynamic_cast<ImageDescDialog &>(h).MatchText();
      uitest::Click(h, IDCANCEL);
    });
    ImageDescDialog(v, 1).RunModal();
  }
  EXPECT_EQ(manual, "\r\nManuell ausgerichtet\r\n(linear, isotrop");
}

// ---- region list, list text file ----

TEST_F(ListEditTest, RegionListIsEditedInAGridAndReplacedOnOk) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(80, 60));
  ASSERT_NE(v, nullptr);
  SubField r;
  r.axis[0] = {10, 20, 1};
  r.axis[1] = {5, 15, 1};
  ASSERT_TRUE(v->AddRegion(r));
  std::string caption;
  {
    DialogAnswer answer([&](HDialog &h) {
      caption = h.GetCaption();
      const double width = 7;
      // The cell is the region's width, third after x and y. Column 3 here is element 2 of the
      // exported table, which counts from 0.
      dynamic_cast<GridInputDialog &>(h).ArrayGrid()->StoreCell(0, 3,
                                                                &width); // columns count from 1
      uitest::Click(h, IDOK);
    });
    v->RunCommand(17892);
  }
  EXPECT_EQ(caption, "Bereichsliste bearbeiten");
  // Read back from the window after OK, so the check covers the stored regions and not only the
  // grid.
  Arry table;
  ASSERT_TRUE(v->ExportRegionList(table));
  EXPECT_EQ(reinterpret_cast<const double *>(table.Data())[2], 7.0);
}

TEST_F(ListEditTest, ListTextExportAndImportCommands) {
  uitest::Prompts prompts;
  const fs::path m = Png("src", "m.png"), a = Png("src", "a.png");
  BitmapView *v = WithList({m, a});
  ASSERT_NE(v, nullptr);
  const fs::path text = root / "dst" / "liste.txt";
  prompts.AnswerSaveFile(Chosen(text));
  v->RunCommand(18160);
  std::ifstream in(text);
  std::string first;
  std::getline(in, first);
  // getline takes off the line feed only, so the carriage return left at the end shows that the
  // file is written with both.
  EXPECT_EQ(first, "##Morvek_Image_List_Version_1_1\r");
  // Leaves only the master in the list. No to keeping the old entries makes the import replace
  // them; otherwise m.png would be listed twice.
  v->List()->Clear();
  v->List()->AppendEntry(m.c_str());
  prompts.AnswerMessageBox(IDNO, "Sollen die bisher ausgewählten Bilder erhalten bleiben?")
      .AnswerOpenFile(Chosen(text));
  v->RunCommand(18161);
  EXPECT_EQ(Names(*v->List()), (std::vector<std::string>{m.string(), a.string()}));
}

// ---- pictures ----

TEST_F(ListEditTest, DISABLED_WritesTheListAndEntryDialogs) {
  uitest::Prompts prompts;
  std::vector<fs::path> paths;
  for (const char *n : {"m31_001.png", "m31_002.png", "m31_003.png", "m31_004.png"})
    paths.push_back(Png("src", n));
  BitmapView *v = WithList(paths);
  ASSERT_NE(v, nullptr);
  // One unmarked entry, one with a mismatch value and one with match results give the pictures
  // different row states to show.
  v->List()->Entry(2)->SetMarked(false);
  v->List()->Entry(1)->mismatch = 300;
  PolyTransform &t = v->List()->Entry(1)->alignment.transform;
  t.SetLinear(3.5, -1.25, 1.0, 0.01);
  t.N_match = 23;
  t.N_ok = 31;
  v->List()->Entry(1)->starCount = 48;
  // Draws the client area into a bitmap in memory, so no screenshot tool is needed. The pump
  // before it lets the dialog finish its pending messages. The environment variable names the
  // file; without it the fallback goes into the working directory.
  const auto save = [](Window &w, const char *env, const char *fallback) {
    uitest::Pump(10);
    const Rect r = w.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(w, dc));
    const char *path = std::getenv(env);
    EXPECT_TRUE(dc.SavePng(path ? path : fallback));
  };
  {
    DialogAnswer answer([&](HDialog &d) {
      save(d, "ORV_LIST_PNG", "imagelist_18740.png");
      uitest::Click(d, IDCANCEL);
    });
    v->RunCommand(18129);
  }
  DialogAnswer answer([&](HDialog &d) {
    save(d, "ORV_ENTRY_PNG", "entry_19370.png");
    uitest::Click(d, IDCANCEL);
  });
  ImageDescDialog(v, 1).RunModal();
}
