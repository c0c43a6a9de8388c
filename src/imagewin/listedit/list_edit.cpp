// The window's side of the image-list dialogs and of the list's file commands: the list dialog
// (18129) with its entry dialog, copying and moving the entries' files (18133-18136), renaming
// entries (18131), pointing entries to another folder (18130), the list's text file (18160,
// 18161) and editing the region list in a grid (17892).

#include "base/array/arry.h"
#include "base/datafile/file_handles.h"
#include "base/text/new_str.h"
#include "datasets/grid/grid_input_dialog.h"
#include "imagewin/files/list_text_window.h"
#include "imagewin/listedit/entry_dialog.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/paint.h"
#include "stack/imagelist/file_trash.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/list_dialog.h"
#include "stack/imagelist/list_files.h"
#include "ui/dialog/button_dialog.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/input_info.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unistd.h>

using namespace platform;

namespace {

constexpr const char *kRenameCaption = "Dateinamen in der Bilderliste ändern";

// The image window as the list dialog sees it.
class ListDialogHost : public ImageListHost {
public:
  // Keeps a reference, so the host must not outlive the view; EditImageList creates it on the
  // stack for the time of one dialog.
  explicit ListDialogHost(BitmapView &view) : v_(view) {}
  // Dereferences the view's list pointer unchecked, so the view must own a list whenever this host
  // is in use.
  ImageList &HostList() override { return *v_.List(); }
  Window *HostWindow() override { return &v_; }
  uint16_t ListOptions() override { return v_.AutoApplyList(); }
  void StoreListOptions(uint16_t options) override { v_.SetAutoApplyList(options); }
  bool ShowEntry(int index, int flags) override { return v_.ShowListEntry(index, flags); }
  bool SelectMasterEntry(int index, bool ask) override { return v_.ChooseMaster(index, ask); }
  void ListChanged() override {
    v_.MarkModified();
    v_.UpdateTitle();
  }
  // Passing false leaves out the redraw and the modified mark of ChangeEntryPath; only the names
  // in the list change here.
  int ChangeEntryPath(int origin) override { return v_.ChangeEntryPath(origin, false); }
  void EditEntry(int index) override { ImageDescDialog(&v_, index).RunModal(); }
  uint32_t EntryTextOptions() override { return 0; }
  bool TrashFile(const char *path) override { return MoveFileToTrash(path); }
  // Removes the directory entry at once, whereas TrashFile moves the file; true means that unlink
  // reported success.
  bool DeleteFile(const char *path) override { return ::unlink(path) == 0; }

private:
  BitmapView &v_;
};

// The first "nicht " goes for the marked entries' texts.
std::string ForMarked(std::string text, bool unmarked) {
  // Texts are written for the unmarked case. For marked entries "Eine nicht markierte Datei "
  // becomes "Eine markierte Datei "; 6 is the length of the removed word with its blank.
  if (!unmarked)
    if (const size_t at = text.find("nicht "); at != std::string::npos)
      text.erase(at, 6);
  return text;
}

// The count goes along as a format argument for either text, and the singular text simply does not
// use it. Zero takes the plural: n = 3 with unmarked false gives "3 markierte Dateien ".
std::string CountText(int n, const char *one, const char *many, bool unmarked) {
  const NewStr s(n == 1 ? one : many, n);
  return ForMarked(s.text ? s.text : "", unmarked);
}

// The parameter is unsigned so that the bytes of UTF-8 umlauts, which are negative in a signed
// char, do not count as control characters. strchr would also find the terminating zero, but c <
// 32 has caught that value before.
bool IsBadNameCharacter(unsigned char c) {
  return c < 32 || std::strchr("<>|:/\"\\", c) != nullptr;
}

// Position of the first case-insensitive occurrence of what in text from begin to end.
size_t FindIgnoringCase(const std::string &text, size_t begin, size_t end,
                        const std::string &what) {
  // The order of the tests matters: end < begin must be ruled out before the unsigned subtraction,
  // which would otherwise wrap to a huge length. An empty search text is never found.
  if (what.empty() || end < begin || end - begin < what.size())
    return std::string::npos;
  // The whole match has to lie inside [begin, end). For "/a/Bild.tif" with begin 3 and end 8,
  // "bild" is found at 3.
  for (size_t i = begin; i + what.size() <= end; ++i) {
    size_t k = 0;
    // The casts are needed because tolower is undefined for negative values other than EOF.
    while (k < what.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                  std::tolower(static_cast<unsigned char>(what[k])))
      ++k;
    if (k == what.size())
      return i;
  }
  return std::string::npos;
}

int AskButtons(Window *owner, const char *caption, const std::string &message, const char *b1,
               const char *b2, const char *b3) {
  // The info borrows the pointer of message, which stays valid because the dialog is modal.
  // Callers read 1 to 3 as the buttons b1 to b3 and take other values as a cancelled question.
  ButtonInfo info{caption, message.c_str(), {b1, b2, b3}};
  ButtonDialog(owner, info).RunModal();
  return info.result;
}

} // namespace

void BitmapView::EditImageList() {
  // The call after this needs its leading ::, since inside the class the plain name would find
  // this member function, which takes no argument.
  ListDialogHost host(*this);
  ::EditImageList(host);
  // Messages are handled while the modal dialog is open, so the window is tested again before it
  // gets the focus.
  if (Exists()) {
    SetFocus();
    InvalidateRect(*this, nullptr, true);
  }
  RestoreFromListEntry();
}

// ---- copying and moving the files ----

void BitmapView::TransferFiles(int flags) {
  // CmListFiles passes its command number minus 18133: 0 copies the marked entries, 1 moves them,
  // 2 copies the unmarked ones and 3 moves those.
  const bool move = flags & 1, unmarked = flags & 2;
  std::vector<std::string> pool;
  int notFound = 0, same = 0, afterMove = 0;
  std::vector<std::string> others; // names that are no regular file, with what they are
  std::string target;
  bool asked = false;
  for (int i = 0; i < list_.Size(); ++i) {
    const ImageListEntry &e = *list_.Entry(i);
    // The entry is skipped when its mark is the opposite of what was asked for.
    if (e.IsMarked() == unmarked)
      continue;
    if (const char *kind = OtherFileKindText(e.name.c_str())) {
      others.push_back(e.name + " " + kind);
      continue;
    }
    if (!FileExists(e.name.c_str())) {
      ++notFound;
      continue;
    }
    // The target folder, and for a move the fate of the entries, is asked for once, at the first
    // file that exists. A list without such a file shows no file dialog, and cancelling here
    // returns before a file is touched.
    if (!asked) {
      asked = true;
      imageName_.Set(e.name.c_str(), 0);
      if (!imageName_.AskOpen("Ziel-Verzeichnis auswählen (Dateiname wird ignoriert!)"))
        return;
      target = FolderPart(imageName_.Text());
      if (move) {
        afterMove = AskButtons(this, "Bild-Dateien verschieben:",
                               "\nWas soll nach dem Verschieben einer Datei\n mit dem zugehörigen "
                               "Listen-Eintrag geschehen?",
                               "&Anpassen", "&Entfernen", "&Unverändert erhalten");
        if (afterMove < 1 || afterMove > 3)
          return;
      }
    }
    // The same folder, also under another name (a link or a bind mount).
    if (FolderPart(e.name) == target || SameFile(FolderPart(e.name), target)) {
      ++same;
      continue;
    }
    // Several entries may name the same file. It goes into the pool once, because after a move a
    // second transfer would no longer find its source.
    if (std::find(pool.begin(), pool.end(), e.name) == pool.end())
      pool.push_back(e.name);
  }
  const int n = static_cast<int>(pool.size());
  const std::string title =
      CountText(n, "Eine nicht markierte Datei ", "%d nicht markierte Dateien ", unmarked) +
      (move ? "verschieben:" : "kopieren:");
  bool failed = false;
  if (n > 0) {
    const FileTransferResult r =
        TransferFilesTo(pool, target, move, [&](const std::string &existing) {
          const NewStr q("Die Datei\n%s\nist im Zielverzeichnis bereits vorhanden!\n\nSoll sie "
                         "ersetzt werden?",
                         existing.c_str());
          // Closing the question counts as Cancel and aborts the run instead of replacing or
          // skipping this one file.
          switch (MsgBoxEx(this, 0, q.text, title.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
          case IDYES:
            return OverwriteAnswer::Replace;
          case IDNO:
            return OverwriteAnswer::Skip;
          default:
            return OverwriteAnswer::Abort;
          }
        });
    if (!r.errors.empty()) {
      std::string text = move ? "Nicht verschoben werden konnte:" : "Nicht kopiert werden konnte:";
      for (const std::string &line : r.errors)
        text += "\n" + line;
      MsgBoxEx(this, 0, text.c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    failed = r.aborted || !r.errors.empty();
  }
  int moved = 0;
  bool masterKept = false;
  // With the third answer the entries keep their old names, so the pass over the list is left out.
  const bool adjust = move && (afterMove == 1 || afterMove == 2);
  if (adjust) {
    // Runs backwards so that RemoveAt does not shift the entries still to be visited.
    for (int i = list_.Size() - 1; i >= 0; --i) {
      const std::string name = list_.Entry(i)->name;
      // The disk decides what was moved: the name was in the pool and its source is gone. This
      // also holds after an aborted run. Entries are counted, so two entries of one file count as
      // 2.
      if (std::find(pool.begin(), pool.end(), name) == pool.end() || FileExists(name.c_str()))
        continue;
      ++moved;
      if (afterMove == 1)
        list_.SetName(static_cast<uint32_t>(i), (target + "/" + NamePart(name)).c_str());
      else if (i == list_.master)
        masterKept = true;
      else
        list_.RemoveAt(i);
    }
    MarkModified();
    UpdateTitle();
  } else if (failed && n == 1) {
    // A single file that failed has already been reported, or the user cancelled it, so no summary
    // follows.
    return;
  }
  NewStr text("");
  // After a failure the pool size says nothing about how many files arrived, so a total is given
  // only when the entries were counted above or nothing failed.
  if (adjust || !failed) {
    const std::string done = CountText(adjust ? moved : n, "Eine nicht markierte Datei wurde ",
                                       "%d nicht markierte Dateien wurden ", unmarked);
    text.AppendFormat("%s", done.c_str());
    text.AppendFormat("%s", move ? "verschoben." : "zum Kopieren angewiesen.");
  }
  if (masterKept)
    text.AppendFormat("%s", "\n\nAchtung: Der Master-Eintrag wurde nicht entfernt, obwohl die "
                            "Datei verschoben wurde!");
  if (same > 0) {
    // The pattern holds singular and plural parts in turn: 1 reads "Eine Datei wurde", 3 reads "3
    // Dateien wurden".
    text.AppendCount("\n\n|Eine|%d| Datei||en| wurde||n|", same, '|');
    text.AppendFormat(" nicht %s, weil Quell- und Zielpfad identisch waren!",
                      move ? "verschoben" : "kopiert");
  }
  if (notFound > 0) {
    text.AppendCount("\n\n|Eine|%d| Datei||en| wurde||n|", notFound, '|');
    text.AppendFormat("%s", " nicht gefunden!");
  }
  if (!others.empty()) {
    text.AppendFormat("\n\nKeine Bilddatei (%s):", move ? "nicht verschoben" : "nicht kopiert");
    for (const std::string &line : others)
      text.AppendFormat("\n%s", line.c_str());
  }
  // The text stays empty when a run without adjusted entries failed and nothing was skipped; the
  // errors were then shown above or the user aborted.
  if (text.text && *text.text)
    MsgBoxEx(this, 0, text.text, title.c_str(), MB_OK | MB_ICONINFORMATION);
}

// ---- renaming ----

void BitmapView::RenameEntries() {
  // Static, so the next call offers the last texts and the last choice again, whichever window it
  // comes from.
  static NewStr search(""), replacement("");
  static bool inExtension = false;
  for (;;) {
    InputInfo info;
    info.Init(kRenameCaption, "Namensteil, der ersetzt werden soll:", 0,
              "In der Datei-Erweiterung statt im Namen ersetzen", inExtension ? kInputChecked : 0,
              "Ersetzen durch:");
    if (TxtInputDialog(this, info, search, replacement).RunModal() != IDOK)
      return;
    // Taken over before the input is checked, so that a repeated dialog shows the box as the user
    // left it.
    inExtension = (info.flags & kInputChecked) != 0;
    const std::string r = replacement.text ? replacement.text : "";
    if (!search.text || !*search.text) {
      ErrorBox(this, "Mindestens ein Zeichen muss ersetzt werden!");
      continue;
    }
    if (std::any_of(r.begin(), r.end(), [](char c) { return IsBadNameCharacter(c); })) {
      ErrorBox(this, "Die Ersetzung enthält ein für Dateinamen nicht erlaubtes Zeichen!\n     "
                     "Nicht erlaubt sind: < > : \" / \\ | und Steuerzeichen.");
      continue;
    }
    break;
  }
  // Only the names in the list are changed, no file on disk. Yes therefore tests whether a file
  // with the new name is already there, and No renames without looking.
  const int check = MsgBoxEx(this, 0,
                             "Soll vor der Änderung geprüft werden, ob eine passende Datei "
                             "existiert?",
                             kRenameCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (check == IDCANCEL)
    return;
  const std::string what = search.text, by = replacement.text ? replacement.text : "";
  bool ignoreAll = false, neverChange = false, masterRenamed = false;
  for (int i = 0; i < list_.Size(); ++i) {
    // A copy, because SetName replaces the entry's text further down.
    const std::string name = list_.Entry(i)->name;
    // For "/b/M42.x.tif" the name starts at 3 and the last dot is at 8: the name range is 3 to 9
    // with the dot, the extension 9 to 12. A dot inside a folder name lies before nameAt and does
    // not count.
    const size_t nameAt = name.size() - NamePart(name).size();
    const size_t dot = name.rfind('.');
    const bool hasDot = dot != std::string::npos && dot >= nameAt;
    // The extension after the last dot, or the name up to and including it.
    size_t begin = nameAt, end = name.size();
    // Without an extension the range is empty, so nothing can be found in it.
    if (inExtension)
      begin = hasDot ? dot + 1 : name.size();
    else if (hasDot)
      end = dot + 1;
    const size_t at = FindIgnoringCase(name, begin, end, what);
    if (at == std::string::npos) {
      if (ignoreAll)
        continue;
      const NewStr m("Der Name <%s> enthält den zu ersetzenden Teil nicht!\nWas nun?",
                     NamePart(name).c_str());
      const int a = AskButtons(this, "Dateinamen in der Bilderliste ändern:", m.text, "&Ignorieren",
                               "I&mmer ignorieren", "&Abbrechen");
      if (a == 1)
        continue;
      if (a == 2) {
        ignoreAll = true;
        continue;
      }
      // The third button and a closed question end the loop; entries renamed so far keep their new
      // names.
      break;
    }
    std::string renamed = name;
    // Replaces the first occurrence only; an empty replacement cuts the part out.
    renamed.replace(at, what.size(), by);
    if (check == IDYES && !FileExists(renamed.c_str())) {
      if (neverChange)
        continue;
      const NewStr m("Die Datei %s\nexistiert nicht!", renamed.c_str());
      const int a = AskButtons(this, "Dateinamen in der Bilderliste ändern:", m.text,
                               "&Name nicht ändern", "Nie &ändern", "&Ignorieren");
      // 1 skips this entry, 2 skips each later one whose file is missing too, and 3 renames in
      // spite of the missing file.
      if (a == 1)
        continue;
      if (a == 2) {
        neverChange = true;
        continue;
      }
      if (a != 3)
        break;
    }
    list_.SetName(static_cast<uint32_t>(i), renamed.c_str());
    MarkModified();
    masterRenamed = masterRenamed || i == list_.master;
  }
  if (masterRenamed)
    ShowMaster(true);
}

// ---- new folders ----

int BitmapView::ChangeEntryPath(int entry, bool refresh) {
  // The parameter is an origin number, not a list index, with -1 standing for the master.
  const int i = entry == -1 ? list_.DecodedMaster() : list_.FindByOrigin(entry);
  const ImageListEntry *e = list_.Entry(i);
  if (!e)
    return 0;
  // Has to be a copy: ReplacePaths renames this entry as well while it still needs the old path.
  const std::string old = e->name;
  imageName_.Set(old.c_str(), 0);
  // With a single entry the chosen file itself becomes the new name; otherwise just its folder is
  // used.
  const bool one = list_.Size() == 1;
  if (!imageName_.AskOpen(one ? "Neues Verzeichnis / Datei suchen"
                              : "Neues Verzeichnis suchen (Dateiname wird ignoriert!)"))
    return 0;
  const std::string chosen = imageName_.Text();
  int count = 0;
  if (one) {
    list_.SetName(static_cast<uint32_t>(i), chosen.c_str());
    count = 1;
  } else {
    count = ReplacePaths(old.c_str(), chosen.c_str());
  }
  imageName_.SetNamePart("");
  if (count > 0 && refresh) {
    // Showing the image may change the current sub-field, so it is noted here and put back below
    // with a redraw.
    const int current = subFields_.current;
    if (i == list_.master)
      ShowMaster(true);
    else
      ShowListEntry(i, 0x20);
    MarkModified();
    if (subFields_.current != current) {
      subFields_.current = current;
      RequestRedraw(true);
    }
  }
  return count;
}

int BitmapView::ReplacePaths(const char *oldPath, const char *newPath) {
  // The closing slash keeps "/a/M4" from matching files in "/a/M42".
  const std::string oldDir = FolderPart(oldPath) + "/", newDir = FolderPart(newPath) + "/";
  int count = 0;
  int others = 0;  // 0 not asked, 1 included, -1 skipped
  int missing = 0; // 0 not asked, 1 accepted, -1 skipped
  for (int i = 0; i < list_.Size(); ++i) {
    const std::string name = list_.Entry(i)->name;
    // Exact comparison: Linux folder names are case-sensitive.
    const bool under = name.compare(0, oldDir.size(), oldDir) == 0;
    if (!under) {
      // Both questions are asked at most once per call, when the first entry needs them, and the
      // answer holds for the rest of the list.
      if (others == 0)
        others =
            MsgBoxEx(this, 0,
                     "Die Bilderliste enthält auch Dateien aus anderen Verzeichnissen.\nSollen "
                     "auch abweichende Dateipfade ersetzt werden?",
                     oldDir.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES
                ? 1
                : -1;
      if (others < 0)
        continue;
    }
    // Subfolders below the old folder are kept: from "/a/" to "/b/", "/a/sub/x.tif" becomes
    // "/b/sub/x.tif", while "/c/x.tif" from elsewhere becomes "/b/x.tif".
    const std::string candidate = newDir + (under ? name.substr(oldDir.size()) : NamePart(name));
    if (missing != 1 && !FileExists(candidate.c_str())) {
      if (missing < 0)
        continue;
      const int a = MsgBoxEx(this, 0,
                             "Mindestens eines der Bilder ist im neuen Verzeichnisse nicht "
                             "vorhanden!\n\nSoll auch für am Zielort fehlende Dateien der Pfad "
                             "ersetzt werden?",
                             "Dateipfad ersetzen:", MB_YESNOCANCEL | MB_ICONQUESTION);
      // Cancel stops here, but names already replaced stay, and the count tells the caller about
      // them.
      if (a == IDCANCEL)
        return count;
      missing = a == IDYES ? 1 : -1;
      if (missing < 0)
        continue;
    }
    list_.SetName(static_cast<uint32_t>(i), candidate.c_str());
    ++count;
  }
  return count;
}

// ---- commands ----

void BitmapView::EditRegionList() {
  // The grid works on this exported table, so the region list stays as it is until OK imports it.
  Arry table;
  if (!ExportRegionList(table))
    return;
  GridInputDialog dialog(this, "Bereichsliste bearbeiten",
                         "\r\n           Abstand zu:\r\n         linkem Rand  Oberkante        "
                         "Breite     Höhe",
                         table);
  if (dialog.RunModal() != IDOK)
    return;
  if (ImportRegionList(table, false))
    MarkModified();
}

void BitmapView::CmListFiles(int id) {
  switch (id) {
  case 18129:
    EditImageList();
    break;
  case 18130:
    // With refresh set, ChangeEntryPath marks the window as modified itself; the title is left to
    // do.
    if (ChangeEntryPath(-1, true) > 0)
      UpdateTitle();
    break;
  case 18131:
    RenameEntries();
    UpdateTitle();
    break;
  case 18133:
  case 18134:
  case 18135:
  case 18136:
    TransferFiles(id - 18133);
    break;
  case 18160: {
    ListTextWindow window(*this);
    ExportImageList(window);
    break;
  }
  case 18161: {
    ListTextWindow window(*this);
    if (ImportImageList(window, nullptr) > 0) {
      MarkModified();
      UpdateTitle();
    }
    break;
  }
  default:
    break;
  }
}
