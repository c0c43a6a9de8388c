/*
 * Runs the list dialog and carries its result over to the image list. Row moves and deletions
 * first collect in results while the list keeps its old order; Apply replays them, then copies
 * check marks and the master choice. Until then EntryOfRow translates a row back to the entry it
 * stands for. Command answers the control's questions and deletes files at once, so their names
 * are remembered and CmCancel can still drop the entries that name them. EditImageList is the
 * entry point and makes sure the list is active and not empty.
 */
#include "stack/imagelist/list_dialog.h"

#include "base/text/new_str.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/image_list_marking.h"
#include "stack/imagelist/res/list_dialog_resources.h"
#include "ui/dialog/res/drag_list_resources.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdlib>

using namespace platform;

namespace {

constexpr const char *kDeleteCaption = "Eintrag und Datei löschen:";
// List flags: check boxes, reordering, deleting, the menu at the mouse, one master; with a master
// it cannot be un-distinguished by toggling.
constexpr uint32_t kListFlags = 7315;
// Differs from kListFlags by the added bit 4 alone.
constexpr uint32_t kListFlagsWithMaster = 7319;

// Adapter through which the list writes its lines into the control without knowing it; a null text
// still yields a row, an empty one.
class Rows : public ImageListLines {
public:
  Rows(HDragList &list, uint32_t options) : list_(list), options_(options) {}
  int AddLine(const char *text, int state) override {
    return list_.AddItem(text ? text : "", static_cast<uint32_t>(state));
  }
  int DataOptions() const override { return static_cast<int>(options_); }

private:
  HDragList &list_;
  uint32_t options_;
};

} // namespace

ImageListData::ImageListData(ImageListHost &host) : host_(host), list_(host.HostList()) {
  flags = host.ListOptions();
}

// Pending moves and deletions have not reached the list yet, so the row number is first taken back
// to its position before them. After a drag from row 4 to row 0, row 0 still has to find the entry
// at position 4.
int ImageListData::EntryOfRow(int row) const {
  return row < 0 ? -1 : list_.FindByOrigin(IndexBeforeChanges(row));
}

void ImageListData::Fill(HDragList &list) {
  Rows rows(list, flags);
  list_.FillListBox(rows, host_.EntryTextOptions());
}

void ImageListData::StoreOptions() {
  // The host keeps 16 bits, so the comparison is made in that width; an unchanged word is not
  // stored again.
  if (host_.ListOptions() != static_cast<uint16_t>(flags))
    host_.StoreListOptions(static_cast<uint16_t>(flags));
}

// With a null list only the options are stored and the pending row changes stay pending.
bool ImageListData::Apply(HDragList *list) {
  StoreOptions();
  if (!list)
    return true;
  // The deletions are about to be applied with the other changes, so a later cancel must not drop
  // entries for these files again.
  deletedFiles_.clear();
  // With no row left there is nothing to replay or compare: the pending results are discarded and
  // the entries go in one call.
  if (list->GetCount() == 0) {
    results.count = 0;
    if (list_.Size() > 0) {
      list_.RemoveEntries(RemoveAll, 0);
      host_.ListChanged();
    }
    return true;
  }
  bool changed = false;
  // The changes are replayed in the order they were made, because each position counts in the
  // order left by the changes before it. A negative target means the row was deleted.
  for (uint64_t k = 0; k < results.count; ++k) {
    const dragresult r = results[k];
    if (r.to >= 0) {
      list_.MoveInOrder(r.from, r.to);
    } else if (const int i = list_.FindByOrigin(r.from); i >= 0) {
      // A master row can only go with every other row; its entry goes all the same.
      if (i == list_.master)
        list_.SetMasterEnabled(false);
      list_.RemoveAt(i);
    }
    changed = true;
  }
  results.count = 0;
  // With the results replayed, row and list position agree again, so the row number is looked up
  // directly, without going through EntryOfRow.
  for (int row = 0; row < list->GetCount(); ++row) {
    const int i = list_.FindByOrigin(row);
    ImageListEntry *e = list_.Entry(i);
    if (!e)
      continue;
    const uint32_t data = list->ItemData(row);
    if (((data & kDragMarked) != 0) != e->IsMarked()) {
      e->SetMarked((data & kDragMarked) != 0);
      changed = true;
    }
    // The option bit says not to ask, hence the negation. A new master does not set changed here;
    // the host carries out the choice and may refuse it.
    if ((data & kDragDistinguished) && i != list_.master)
      host_.SelectMasterEntry(i, !(flags & ListOptMasterNoConfirm));
  }
  if (changed)
    host_.ListChanged();
  return true;
}

LResult ImageListData::Command(HDragList &list, uint32_t code, LResult arg) {
  // This code carries the row number in its remaining bits, so it has to be tested and masked
  // before the switch. After a file deletion, 1 confirms that the row names the same file.
  if (code & kDragAskDelete) {
    const ImageListEntry *e = list_.Entry(EntryOfRow(static_cast<int>(code & ~kDragAskDelete)));
    const char *name = reinterpret_cast<const char *>(arg);
    return e && name && e->name == name ? 1 : 0;
  }
  switch (code) {
  case kDragSelChanged:
  case kDragSelAfterDelete: {
    const int i = EntryOfRow(*reinterpret_cast<int *>(arg));
    // The answer is inverted: 0 means the entry was shown, 1 that there was none or showing it
    // failed. After a deletion the flags are 20, which is 4 with 16 added.
    return i >= 0 && host_.ShowEntry(i, code == kDragSelChanged ? 4 : 20) ? 0 : 1;
  }
  case kDragFillMenu: {
    auto &menu = *reinterpret_cast<Menu *>(arg);
    RegisterDragListResources();
    if (auto bar = Menu::Load(kDragListMenuId))
      if (Menu *items = bar->GetSubMenu(0))
        for (int k = 0; k < items->GetItemCount(); ++k) {
          const int id = items->GetItemId(k);
          if (id == 0)
            menu.AppendSeparator();
          else
            menu.AppendItem(0, id, items->GetText(k, MF_BYPOSITION));
        }
    return kDragMenuOwnerList;
  }
  case kDragMenuCommand:
    switch (static_cast<int>(arg)) {
    case kCmListShowPaths:
    case kCmListShowIndex:
      // The bit is flipped before Apply so that the new word is stored. The refill reads the rows
      // from the list again, so pending moves must be in it by then.
      flags ^= arg == kCmListShowPaths ? ListOptPaths : ListOptIndex;
      Apply(&list);
      return kDragRefill;
    case kCmListMasterNoConfirm:
      flags ^= ListOptMasterNoConfirm;
      // This option does not alter the row texts, so storing it is enough and no refill is
      // requested.
      Apply(nullptr);
      return 1;
    case kCmListChangePaths: {
      // The pending changes first, so that rows and list order agree again.
      const int row = list.GetSelIndex();
      Apply(&list);
      host_.ChangeEntryPath(row >= 0 ? row : -1);
      return kDragRefill;
    }
    default:
      return 0;
    }
  case kDragCtrlDelete:
  case kDragShiftDelete:
    return DeleteFileOfRow(list, static_cast<int>(arg), code == kDragShiftDelete);
  case kDragEdited: {
    const int i = EntryOfRow(static_cast<int>(arg));
    Apply(&list);
    if (i >= 0)
      host_.EditEntry(i);
    return kDragRefill;
  }
  default:
    return 0;
  }
}

// Answers 0 when the row stays, kDragDeletePlainly when just this row goes, or a pointer to the
// file name when further rows naming it must go too. Shift deletes for good; Ctrl tries the trash
// first.
LResult ImageListData::DeleteFileOfRow(HDragList &list, int row, bool forGood) {
  const ImageListEntry *e = list_.Entry(EntryOfRow(row));
  if (!e)
    return 0;
  const std::string name = e->name;
  Window *owner = host_.HostWindow();
  // A switched-off master is protected as well: switching it on again needs its file.
  const ImageListEntry *master = list_.Entry(list_.DecodedMaster());
  if (master && master->name == name) {
    MsgBoxEx(owner, 0,
             "Die zum Löschen ausgewählte Datei enthält auch den Master-Frame\n und kann deshalb "
             "nicht gelöscht werden!",
             kDeleteCaption, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // Every other row naming the file, not only the neighbours: no kept entry may name a file
  // that is gone.
  bool others = false;
  for (int r = 0; r < list.GetCount() && !others; ++r)
    if (r != row)
      if (const ImageListEntry *o = list_.Entry(EntryOfRow(r)))
        others = o->name == name;
  if (others) {
    const int answer =
        MsgBoxEx(owner, 0,
                 "Aus der zum Löschen gewählten Datei befinden sich noch weitere Frames in der "
                 "Liste!\nSoll die Datei trotzdem gelöscht und die weiteren Einträge entfernt "
                 "werden?",
                 kDeleteCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    // No removes the row but keeps the file, which the other rows still need.
    if (answer == IDNO)
      return kDragDeletePlainly;
    if (answer != IDYES)
      return 0;
  }
  bool gone = false;
  if (!forGood) {
    gone = host_.TrashFile(name.c_str());
    if (!gone) {
      const NewStr q("Die Datei\n%s\nkann nicht in den Papierkorb verschoben werden!\n\nSoll sie "
                     "endgültig gelöscht werden?",
                     name.c_str());
      if (MsgBoxEx(owner, 0, q.text, kDeleteCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
      // Sends the failed move to the trash through the same permanent deletion below that Shift
      // uses.
      forGood = true;
    }
  } else {
    const NewStr q("Soll die Datei\n%s\nendgültig gelöscht werden?", name.c_str());
    if (MsgBoxEx(owner, 0, q.text, kDeleteCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
      return 0;
  }
  if (forGood)
    gone = host_.DeleteFile(name.c_str());
  if (!gone) {
    const NewStr text("Die Datei\n%s\nkonnte nicht gelöscht werden!", name.c_str());
    MsgBoxEx(owner, 0, text.text, kDeleteCaption, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // Remembered until the next Apply with a list or a cancel, since the file is gone already while
  // the entries are still in the list.
  deletedFiles_.push_back(name);
  if (!others)
    return kDragDeletePlainly;
  // The caller gets a bare pointer, so the text has to live in a member; it holds until the next
  // deletion overwrites it.
  deleted_ = name;
  return reinterpret_cast<LResult>(deleted_.c_str());
}

// Runs backwards because removing an entry moves the later ones down: once 3 is removed, the
// former 4 stands at 3 and has already been checked.
bool ImageListData::DropEntriesOfDeletedFiles() {
  bool changed = false;
  for (const std::string &name : deletedFiles_)
    for (int i = list_.Size() - 1; i >= 0; --i)
      if (list_.Entry(i)->name == name && i != list_.master) {
        list_.RemoveAt(i);
        changed = true;
      }
  deletedFiles_.clear();
  if (changed)
    host_.ListChanged();
  return changed;
}

// ---- the dialog ----

ImageListDialog::ImageListDialog(Window *parent, ImageListData &data, bool withMaster)
    : DragListDialog(parent, RegisterImageListDialogResources(),
                     withMaster ? kListFlagsWithMaster : kListFlags, &data, nullptr,
                     kImageListHelp),
      data_(data) {
  AddApplyMenuButton();
}

void ImageListDialog::SetupWindow() {
  DragListDialog::SetupWindow();
  // The dialog starts in the apply-at-once state of the option word.
  if (data_.AppliesAutomatically() != IsAutoApply())
    HDialog::ToggleAutoApply();
}

// A height of 500 and a delta of 120 give 550, as the step is limited to 50. For heights below 10
// the limit is still 1, so the clamp range stays valid and the dialog can grow again.
int WheelHeight(int h, int delta) {
  const int limit = std::max(h / 10, 1);
  return h + std::clamp(delta, -limit, limit);
}

LResult ImageListDialog::EvMouseWheel(WParam wParam, LParam) {
  const unsigned keys = LowWord(wParam);
  // Without Ctrl the list scrolls by itself (the wheel reaches the dialog from it afterwards).
  if (!(keys & MK_CONTROL) || IsKeyDown(VK_MENU))
    return 0;
  const Rect r = GetWindowRect();
  // The high word is signed: 0xFF88 means -120, and without the cast it would be 65416 and enlarge
  // the dialog.
  const int delta = static_cast<int16_t>(HighWord(wParam));
  SetWindowPos(HWND_TOP, 0, 0, r.Width(), std::max(WheelHeight(r.Height(), delta), 1),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

void ImageListDialog::CmCancel() {
  // Files deleted from the dialog take their entries with them even when the rest is dropped.
  data_.DropEntriesOfDeletedFiles();
  EndDialog(IDCANCEL);
}

// The dialog's own table is asked first, so that a cancel reaches CmCancel before the base class
// can close the dialog.
std::optional<LResult> ImageListDialog::Respond(const Message &m) {
  static const ResponseTable<ImageListDialog> table{
      OnMessage(WM_MOUSEWHEEL, &ImageListDialog::EvMouseWheel),
      OnCommand(IDCANCEL, &ImageListDialog::CmCancel),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return DragListDialog::Respond(m);
}

bool EditImageList(ImageListHost &host) {
  ImageList &list = host.HostList();
  if (!list.active && list.Size() > 0) {
    if (MsgBoxEx(host.HostWindow(), 0,
                 "Die Bilderliste enthält Dateien, ist aber deaktiviert: Soll die Liste aktiviert "
                 "werden?",
                 "Bilderliste bearbeiten:", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
      return false;
    list.active = 1;
    host.ListChanged();
  }
  // An empty list ends here without a message, whether active or not.
  if (!list.active || list.Size() == 0)
    return false;
  ImageListData data(host);
  // Whether there is a master is read once at opening and fixes the control's flags for the whole
  // run.
  ImageListDialog(host.HostWindow(), data, list.HasMaster()).RunModal();
  return true;
}
