/*
 * Lets the user edit one of the client's data sets in a child window whose dialog reaches the set
 * only through owner messages. EvOwner answers these: it hands out the linked set, stores edited
 * arrays through TakeOverInto or cuts the link. That link is the set's editor field, which Linked
 * looks up on every call, so the frame keeps no pointer to the set. EvNotice receives notices
 * about data sets; a change that arrives while the focus is elsewhere waits in the dialog's sync
 * state until EvSetFocus. Once closing_ is set, closing is settled and CanClose no longer asks.
 */
#include "datasets/grid/grid_frame.h"

#include "app/client/brelix.h"
#include "base/datafile/curve_data.h"
#include "base/datafile/xdf_file.h"
#include "base/text/any_error.h"
#include "datasets/grid/dset_grid.h"
#include "datasets/grid/dset_grid_settings.h"
#include "datasets/grid/grid_dialog.h"
#include "datasets/grid/res/grid_resources.h"
#include "platform/command_enabler.h"
#include "platform/mdi_frame_menu.h"
#include "platform/menu.h"
#include "platform/response_table.h"
#include "ui/controls/dset_list.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <cstdio>
#include <new>

using namespace platform;

namespace {

constexpr const char *kWhichDataSet = "Welcher Datensatz soll bearbeitet werden?";

// "Ein Feld des bearbeiteten Datensatzes hat gemeinsame Daten ..." for n referenced arrays.
std::string SharedQuestion(int n) {
  // TakeOverInto passes 1 to 3. For 2 the text begins "Zwei Felder des bearbeiteten Datensatzes
  // haben gemeinsame Daten mit anderen Feldern"; only 1 takes the singular in both places.
  std::string text = n == 1 ? "Ein Feld" : n == 2 ? "Zwei Felder" : "Die Felder";
  text += " des bearbeiteten Datensatzes ";
  text += n == 1 ? "hat gemeinsame Daten mit einem anderen Feld"
                 : "haben gemeinsame Daten mit anderen Feldern";
  text += "\r\n\r\nSollen die referenzierten Daten überschrieben werden anstatt neue Felder zu "
          "erzeugen?";
  return text;
}

} // namespace

GridFrame::GridFrame(Brelix &client, int32_t id, d2DSet *set)
    : DMDIChild(&client, "", id ? id : NewWindowIdIn(&client, client.windowIds.dataGrid), nullptr),
      client_(&client) {
  RegisterGridResources();
  // The null caption selects the captionless child form, and kMsgGridOwner is the message that
  // Respond routes to EvOwner.
  dialog_ = new GridDialog(this, nullptr, kMsgGridOwner, set);
  dialog_->SetSpecialValues(true);
  SetClientWindow(dialog_);
  SetMenuDescr(MenuDescr(kGridFrameMenu, {0, -1, 1, 0, 0, 0}));
  SetIcon(kGridFrameIcon);
}

GridFrame::~GridFrame() = default;

// Null without a link, for instance after code 2 in EvOwner. SetTitle accepts that null; code that
// writes to the set must test for it first.
BrelixData *GridFrame::Linked(uint32_t &index) const {
  return client_->dataSets.FindByEditor(this, index);
}

void GridFrame::SetupWindow() {
  DMDIChild::SetupWindow();
  uint32_t index = 0;
  const BrelixData *set = Linked(index);
  SetTitle(set, static_cast<int>(index));
}

// The number shown is index + 1: index 2 gives "Datensatz 3" without a comment and "DS3: Probe"
// with the comment "Probe". Line breaks in the comment are dropped, not replaced by blanks,
// because a caption is a single line.
void GridFrame::SetTitle(const BrelixData *set, int index) {
  char text[32];
  std::string title;
  if (!set) {
    title = "Datensatz (?)";
  } else if (!set->comment[0]) {
    std::snprintf(text, sizeof text, "Datensatz %d", index + 1);
    title = text;
  } else {
    std::snprintf(text, sizeof text, "DS%d: ", index + 1);
    title = text;
    for (const char *c = set->comment; *c; ++c)
      if (*c != '\r' && *c != '\n')
        title += *c;
  }
  dialog_->SetTitle(title);
  dialog_->UpdateCaption(this, true);
}

// A returned text is for the caller to show. Null does not prove that the switch happened: it also
// stands for a refusal already reported here and for a SwitchData that returned false.
const char *GridFrame::SwitchDataSet(int index) {
  BrelixData *set = client_->DataSet(index);
  if (!set)
    return "Übergebenen Datensatz nicht gefunden!";
  // A set has at most one editor. If another frame holds it, that frame is restored and raised; if
  // this one does, the request becomes a reload with a question.
  if (set->editor) {
    if (set->editor != this) {
      if (set->editor->IsMinimized())
        set->editor->Show(SW_RESTORE);
      set->editor->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      return "Der ausgewählte Datensatz wird schon bearbeitet!";
    }
    dialog_->Reload(true);
    return nullptr;
  }
  if (!CanEdit(ClassifyXYZ(&set->X, &set->Y, set->noZ ? nullptr : &set->Z))) {
    ErrorBox(this, CannotEditText());
    return nullptr;
  }
  // The new link is written only after SwitchData succeeded. Code 2 of the owner protocol clears
  // the link of the set that Linked finds, so linking earlier could lose the new link or leave two
  // sets pointing to this frame.
  if (dialog_->SwitchData(set, true)) {
    set->editor = this;
    SetTitle(set, index);
  }
  return nullptr;
}

// --- the owner protocol
// ---------------------------------------------------------------------------

void GridFrame::TakeOverInto(BrelixData &set, uint32_t index, GridTransfer &record) {
  Arry *given[3] = {static_cast<Arry *>(record.a), static_cast<Arry *>(record.b),
                    static_cast<Arry *>(record.c)};
  Arry *target[3] = {&set.X, &set.Y, &set.Z};
  bool referenced[3] = {};
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    // Overwriting in place is possible only if the shapes match. A shared target of another shape
    // is not counted in the question and simply gets a new array.
    referenced[i] = given[i] && target[i]->IsShared() && target[i]->SameShape(*given[i]);
    n += referenced[i];
  }
  // IDNO is also the answer when nothing is shared, so every given array then gets a fresh copy
  // without a question.
  int answer = IDNO;
  if (n > 0) {
    answer = MsgBoxCentered(this, SharedQuestion(n).c_str(),
                            "Daten an Datensatz übertragen:", MB_ICONQUESTION | MB_YESNOCANCEL);
    if (answer == IDCANCEL) {
      record.param = -4;
      return;
    }
  }
  // Every new array is made before any is written: a memory failure leaves X, Y and Z as they
  // were, never of different lengths.
  Arry fresh[3];
  try {
    for (int i = 0; i < 3; ++i)
      if (given[i] && !(referenced[i] && answer == IDYES))
        fresh[i] = Arry(*given[i], ArrDouble, 0);
  } catch (const std::bad_alloc &) {
    client_->ShowDataSetError(this, nullptr);
    record.param = -4;
    return;
  } catch (const AnyError &e) {
    client_->ShowDataSetError(this, e.Message());
    record.param = -4;
    return;
  }
  // Example: X is shared with a matching shape, Y is not. With Yes, X's shared block receives the
  // values, so the other field sees them too, and Y is swapped for its fresh copy. With No, both
  // are swapped and the other field keeps the old values. A null entry leaves its target alone.
  for (int i = 0; i < 3; ++i) {
    if (!given[i])
      continue;
    if (referenced[i] && answer == IDYES)
      target[i]->SetValues(*given[i]); // the shared block, overwritten in place
    else
      target[i]->Swap(fresh[i]);
  }
  set.noZ = 0;
  // Sent after the last write, so that whoever handles it finds the arrays already complete.
  client_->SendMessage(WM_DATASETS_CHANGED, 22, static_cast<LParam>(index));
}

// The return value only says that the code was handled; success or failure is in record->param: 0
// done, -1 unknown code, -2 no linked set, -4 take-over cancelled or failed. Codes 4 and 5 never
// touch the record, so they may come without one.
LResult GridFrame::EvOwner(WParam code, LParam lParam) {
  auto *record = reinterpret_cast<GridTransfer *>(lParam);
  switch (code) {
  case 5:
    ShowHelpContext(this, kGridFrameHelp);
    break;
  case 4: {
    uint32_t index = 0;
    if (Linked(index))
      dialog_->UpdateCaption(this);
    break;
  }
  case 3:
    if (record) {
      const Point at = record->a ? *static_cast<const Point *>(record->a) : Point{};
      if (auto menu = Menu::Load(kGridFrameMenu))
        if (Menu *popup = menu->GetSubMenu(0))
          TrackPopupMenu(*popup, TPM_RIGHTBUTTON, at, *this);
      record->param = 0;
    }
    break;
  case 0:
  case 1:
  case 2: {
    if (!record)
      break;
    uint32_t index = 0;
    BrelixData *set = Linked(index);
    if (!set) {
      record->param = -2;
      break;
    }
    // Set before the work, since TakeOverInto writes param only when it fails.
    record->param = 0;
    // The record carries untyped pointers. The cast to d2DSet comes first so that the receiver,
    // which expects a d2DSet, gets the address of that base part.
    if (code == 1)
      record->a = static_cast<d2DSet *>(set);
    else if (code == 2)
      set->editor = nullptr;
    else
      TakeOverInto(*set, index, *record);
    break;
  }
  default:
    if (record)
      record->param = -1;
    break;
  }
  return kOwnerHandled;
}

// Kinds 3 and 4 refresh the title whatever window is named; the remaining kinds act only if the
// window is this frame. 1001 is the one objection, given when the take-over before saving fails or
// is cancelled.
LResult GridFrame::EvNotice(WParam kind, LParam window) {
  uint32_t index = 0;
  BrelixData *set = Linked(index);
  if (kind == 3) {
    SetTitle(set, static_cast<int>(index));
    return 1000;
  }
  if (kind == 4) {
    if (set && (set->flags & DsCommentChanged))
      SetTitle(set, static_cast<int>(index));
    return 1000;
  }
  if (window != reinterpret_cast<LParam>(this))
    return 1000;
  switch (kind) {
  case 0:
    // Only a dialog in step is marked, so a repeated notice neither overwrites another state nor
    // asks twice. With the focus inside the frame the question comes at once.
    if (dialog_->SyncState() == 0) {
      dialog_->SetSyncState(-9);
      Window *focus = Window::GetFocus();
      if (focus && (focus == this || focus->IsWithin(this)))
        dialog_->CheckOwnerChange();
    }
    break;
  case 1:
    // Closes without asking: the modified mark is cleared first, and closing_ keeps a second
    // notice from starting the close again.
    if (!closing_) {
      dialog_->ClearModified();
      closing_ = true;
      CloseWindow();
    }
    break;
  case 2:
    if (!dialog_->AskTakeOver("Dateneingaben vor dem Speichern in den Datensatz übertragen?"))
      return 1001;
    break;
  default:
    break;
  }
  return 1000;
}

LResult GridFrame::EvDropQuery(WParam code, LParam lParam) {
  if (code == 0)
    return 1;
  if (code != 1)
    return kDropRefused;
  const auto *record = reinterpret_cast<const DragDropRecord *>(lParam);
  if (!record || record->dragged.count == 0)
    return 1;
  // Only the first dragged set is used. With sets 4 and 7 dropped, 4 is switched to and the
  // message about a single set follows; an error from the switch itself takes precedence over that
  // message.
  const char *error = SwitchDataSet(record->dragged.At(0));
  if (!error && record->dragged.count > 1)
    error = "Dateneingaben können nur einen Datensatz aufnehmen!";
  if (error)
    ErrorBox(this, error);
  return 1;
}

// The dialog may refuse, which leaves the window open. Otherwise closing_ is set before
// CloseWindow, so that a further CanClose agrees without a second question.
LResult GridFrame::EvClose(WParam, LParam) {
  if (!closing_) {
    if (!dialog_->CanClose())
      return 0;
    dialog_->ClearModified();
    closing_ = true;
  }
  CloseWindow();
  return 0;
}

LResult GridFrame::EvSetFocus(WParam, LParam) {
  // A change marked -9 while the focus was elsewhere is settled here, before the focus passes on
  // to the dialog.
  dialog_->CheckOwnerChange();
  if (dialog_->Exists())
    dialog_->SetFocus();
  return 0;
}

// --- commands
// -------------------------------------------------------------------------------------

void GridFrame::CmGrid(int id) {
  DSetGrid &grid = *dialog_->Grid();
  // Respond sends the whole id range from kCmFrameInsertRow to kCmFrameLowerLimit here, so a new
  // command inside that range also needs a case; without one it does nothing.
  switch (id) {
  case kCmFrameInsertRow:
    grid.CmInsertRow();
    break;
  case kCmFrameInsertCol:
    grid.CmInsertCol();
    break;
  case kCmFrameDeleteRow:
    grid.CmDeleteRow();
    break;
  case kCmFrameDeleteCol:
    grid.CmDeleteCol();
    break;
  case kCmFrameRowWise:
    grid.CmRowWise();
    break;
  case kCmFrameFont:
    grid.CmFont();
    break;
  case kCmFramePrecision:
    grid.CmPrecision();
    break;
  case kCmFrameUpperLimit:
    grid.CmUpperLimit();
    break;
  case kCmFrameLowerLimit:
    grid.CmLowerLimit();
    break;
  default:
    break;
  }
}

void GridFrame::CmDataSet() {
  uint32_t index = 0;
  Linked(index);
  const int chosen = client_->AskTargetDataSet(kWhichDataSet, static_cast<int>(index), 0, nullptr);
  if (chosen < 0)
    return;
  if (const char *error = SwitchDataSet(chosen))
    ErrorBox(this, error);
}

void GridFrame::CmHelp() { ShowHelpContext(this, kGridFrameHelp); }

// Together with CeColumns: a 3-D grid allows changes to rows and columns, a 2-D grid only to rows
// when column-wise and only to columns when row-wise.
void GridFrame::CeRows(CommandEnabler &ce) {
  const DSetGrid &grid = *dialog_->Grid();
  ce.Enable(grid.Is3D() || !grid.RowWise());
}

void GridFrame::CeColumns(CommandEnabler &ce) {
  const DSetGrid &grid = *dialog_->Grid();
  ce.Enable(grid.Is3D() || grid.RowWise());
}

void GridFrame::CeRowWise(CommandEnabler &ce) {
  const DSetGrid &grid = *dialog_->Grid();
  ce.Enable(!grid.Is3D());
  ce.SetCheck(grid.RowWise() ? BST_CHECKED : BST_UNCHECKED);
}

// --- DMDIChild slots
// ------------------------------------------------------------------------------

void GridFrame::OpenRecentFile(int commandId) {
  // Posted rather than sent, so this method returns before the parent runs the command.
  if (GetParent())
    GetParent()->PostMessage(WM_COMMAND, static_cast<WParam>(commandId), 0);
}

void GridFrame::OpenRecentDir(int commandId) { OpenRecentFile(commandId); }

// Code -3 needs the consent of both the grid and the base class; -2 is answered without asking
// either.
bool GridFrame::StateQuery(int code) {
  if (code == -2)
    return true;
  if (code == -3 && !dialog_->Grid()->CanClose())
    return false;
  return DMDIChild::StateQuery(code);
}

void GridFrame::GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) {
  // With too little room nothing is written, not even the version word.
  if (capacity < DSetGridSettings::kWords)
    return;
  uint32_t index = 0;
  Linked(index);
  DSetGridSettings record;
  dialog_->Grid()->GetSettings(record);
  record.owner = index;
  // Any nonzero state is reduced to one bit, so -9 is saved like 3 and comes back as 3 in
  // ApplySavedWords. The bit must be set before ToWords and the version word, which both read the
  // flags.
  if (dialog_->SyncState() != 0)
    record.flags |= kGridSyncBit;
  record.ToWords(extra);
  version[0] = (record.flags & (DSetGridSettings::kModified | kGridSyncBit)) ? 1 : 0;
}

const char *GridFrame::SaveData(xdfile &file) {
  // Writes the grid's arrays, not those of the linked set, so edits not yet taken over are kept.
  const DSetGrid &grid = *dialog_->Grid();
  CurveData arrays(grid.arrays[0], grid.arrays[1], grid.arrays[2], d3DPtrSet::TakeBorrow);
  arrays.noZ = grid.noZ;
  return file.WriteCurveData(arrays, -1, true, nullptr, 0);
}

void GridFrame::ApplySavedWords(const int32_t *words) {
  DSetGridSettings record;
  record.FromWords(words);
  dialog_->Grid()->ApplySettings(record);
  if (record.flags & DSetGridSettings::kModified)
    DMDIChild::StateQuery(1);
  dialog_->SetSyncState((record.flags & kGridSyncBit) ? 3 : 0);
}

bool GridFrame::CanClose() { return closing_ || dialog_->CanClose(); }

void GridFrame::Destroy(int code) {
  if (Exists()) {
    // Cuts the link while the window still exists. Otherwise the set's editor would go on pointing
    // to this frame, and a later SwitchDataSet in another frame would use it. The record is needed
    // because EvOwner skips code 2 without one.
    GridTransfer record{dialog_, 0, nullptr, nullptr, nullptr};
    EvOwner(2, reinterpret_cast<LParam>(&record));
  }
  DMDIChild::Destroy(code);
}

std::optional<LResult> GridFrame::Respond(const platform::Message &m) {
  static const ResponseTable<GridFrame> table{
      OnCommandRange(kCmFrameInsertRow, kCmFrameLowerLimit, &GridFrame::CmGrid),
      OnCommand(kCmFrameDataSet, &GridFrame::CmDataSet),
      OnCommand(kCmHelpContext, &GridFrame::CmHelp),
      OnCommandEnable(kCmFrameInsertRow, &GridFrame::CeRows),
      OnCommandEnable(kCmFrameDeleteRow, &GridFrame::CeRows),
      OnCommandEnable(kCmFrameInsertCol, &GridFrame::CeColumns),
      OnCommandEnable(kCmFrameDeleteCol, &GridFrame::CeColumns),
      OnCommandEnable(kCmFrameRowWise, &GridFrame::CeRowWise),
      OnMessage(WM_SETFOCUS, &GridFrame::EvSetFocus),
      OnMessage(WM_CLOSE, &GridFrame::EvClose),
      OnMessage(kMsgDropTargetQuery, &GridFrame::EvDropQuery),
      OnMessage(kMsgGridOwner, &GridFrame::EvOwner),
      OnMessage(kMsgGridNotice, &GridFrame::EvNotice),
  };
  // The table comes first; messages it does not answer go on to the base class.
  if (auto r = table.Find(*this, m))
    return r;
  return DMDIChild::Respond(m);
}
