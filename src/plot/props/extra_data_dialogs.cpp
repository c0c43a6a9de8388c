/*
 * Edits the additional data arrays and modes of a curve's channels, which hold its error bars or
 * vector components. FehlerbDialog shows one slot per tab and writes it back before the tab,
 * display or curve changes. Its fetch button opens ExtraDataDialog on the same slot, which fills
 * it from a data set or the clipboard and works directly on the curve. Both dialogs share the slot
 * helpers, where even slots are the minus and odd slots the plus direction of X, Y and Z. Array
 * changes take an undo snapshot first and mark the window changed afterwards.
 */
#include "plot/props/extra_data_dialogs.h"

#include "base/array/arry.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/curve_data.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/tab_control.h"
#include "plot/draw/diag_window.h"
#include "plot/props/element_pickers.h"
#include "plot/props/res/extra_data_resources.h"
#include "ui/controls/menu_button.h"
#include "ui/controls/radio_group.h"
#include "ui/dialog/client_request.h"
#include "ui/edit/typed_edit.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

constexpr const char *kChoiceCaption = "Fehler bei der Datenauswahl:";
constexpr const char *kCopyFailedCaption = "Fehler beim Kopieren der Daten!";
constexpr const char *kShapeMismatch = "Die Form der Daten passt nicht zu dieser Kurve!";
constexpr const char *kNoTransfer = "Datentransfer nicht möglich!";
constexpr const char *kFetchCaption = "Vektor- und Fehler-Datenfelder verwalten";
constexpr int kAskAllFieldsWithReference = 263;
constexpr int kSlots = Curve::kChannels;
constexpr uint32_t kTitleRoom = 80;

// An array object without dimensions or elements counts as no data, just like null.
bool Filled(const Arry *a) { return a && a->Dims() && a->Count() > 0; }

int CurveDims(const Curve &c) { return c.kind == 3 ? 3 : 2; }

// The dialog's slot into the curve's: X and Y exchanged under the curve's exchange flag.
int ArrayNumber(const Curve &c, int slot) { return c.ChannelArraySlot(slot); }

void ShowChoiceError(Window *w, const char *text) {
  MsgBoxEx(w, 0, text, kChoiceCaption, MB_OK | MB_ICONSTOP);
}

// Lists the filled fields with their dimensions, for example "X [100], Z [20] [30]".
std::string FieldsText(const CurveData &data) {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    const Arry *a = data.arrays[i];
    if (!Filled(a))
      continue;
    out += out.empty() ? "" : ", ";
    out += "XYZ"[i];
    for (int d = 0; d < a->Rank(); ++d)
      out += " [" + std::to_string(a->DimSize(d)) + "]";
  }
  return out.empty() ? "(keine Daten)" : out;
}

} // namespace

// Error bars need a minus and a plus tab for each direction, a vector one component: a 2-D curve
// has four tabs or two.
int ErrorBarTabCount(int display, int dims) {
  return display == FehlerbDialog::VectorField ? dims : 2 * dims;
}

// A vector component is kept in the plus slot of its direction, so vector tab 1 (Y) edits slot 3.
// In the other displays the tab number is the slot number.
int ErrorBarTabSlot(int display, int tab) {
  return display == FehlerbDialog::VectorField ? 2 * tab + 1 : tab;
}

int ErrorBarTabAfterSwitch(int tab, int from, int to) {
  // Also passes on -1, the state without a selected tab.
  if (from == to || tab < 0)
    return tab;
  // Both tabs of a direction lead to its one component: tab 3, "+ Y", becomes 3 / 2 = 1, the Y
  // component.
  if (to == FehlerbDialog::VectorField)
    return tab / 2;
  // Leaving the vector field: the plus tab of the same direction.
  return from == FehlerbDialog::VectorField ? 2 * tab : tab;
}

// The result is borrowed from the curve and ends with the next replacement of the slot's array.
// Slot numbers out of range give null, so callers can pass the -1 of a dialog without a selected
// tab.
Arry *ExtraSlotArray(const Curve &curve, int slot) {
  if (slot < 0 || slot >= kSlots)
    return nullptr;
  Arry *a = curve.channels[ArrayNumber(curve, slot)].array.get();
  return Filled(a) ? a : nullptr;
}

const Arry *ExtraSlotDataArray(const Curve &curve, int slot) {
  if (slot < 0 || slot >= kSlots)
    return nullptr;
  // Two slots belong to each data dimension, so array number 3 is compared with dimension 1. The
  // exchange of X and Y has to be applied before the division.
  return curve.GetDataArray(ArrayNumber(curve, slot) / 2);
}

bool ExtraArrayFits(const Curve &curve, int slot, const Arry &array, bool orEmpty) {
  const Arry *data = ExtraSlotDataArray(curve, slot);
  // Without curve data there is no shape to compare with, and the caller decides: the source lists
  // pass true and offer everything, the final check of the choice passes false and asks the user.
  if (!Filled(data))
    return orEmpty;
  if (array.SameShape(*data))
    return true;
  // For curves of kind 3 an X or Y array may also have the shape of the Z data. With X [20] and Z
  // [20] [30], an X error array of [20] [30] is accepted as well.
  const int dimension = ArrayNumber(curve, slot) / 2;
  const Arry *z = curve.GetDataArray(2);
  return curve.kind == 3 && dimension < 2 && Filled(z) && array.SameShape(*z);
}

// Returns null on success, otherwise the error text to show.
const char *CopyExtraArray(Window *window, const Arry &array) {
  XtdClipbdFile clip;
  if (const char *error = clip.WriteArray(array, false, 0))
    return error;
  return clip.PutOnClipboard(window, nullptr, CLIP_ARRAY);
}

// Stores the slot's array as a data field through the main window. The slot keeps its own array
// unless the user asks for a reference; then it is replaced by one that shares the stored data.
// True means the field was stored; an empty slot, a cancelled question and a failed transfer give
// false.
bool MoveExtraArrayOut(Window *window, Diagram &diagram, Curve &curve, int slot,
                       const char *format) {
  Arry *array = ExtraSlotArray(curve, slot);
  if (!array)
    return false;
  const int answer = AskDataField(window, kAskAllFieldsWithReference, 1);
  if (answer < 0)
    return false;
  // The answer carries the reference wish in bit 0x100 and the field in its low byte: 0x102 is the
  // Z field with a reference.
  const bool reference = answer & 0x100;
  const int field = answer & 0xFF;
  if (field > 2)
    return false;
  std::string title(256, '\0');
  // snprintf returns the length it needed, or a negative value on failure, which becomes an empty
  // title here. Long legends are shortened by the cut that follows.
  title.resize(static_cast<size_t>(
      std::max(0, std::snprintf(title.data(), title.size(), format, curve.legend))));
  CutUtf8(title, kTitleRoom - 1);
  TransferRequest r;
  TransferRequest::Clear(r);
  // Serves as a marker: if it is still below -1 after the request, nobody processed it. The value
  // -1 stands for a cancelled choice, and zero or above for success.
  r.source = -2;
  Arry **target = field == 0 ? &r.X : field == 1 ? &r.Y : &r.Z;
  *target = array;
  r.name = title.c_str();
  const LResult handled = SendToMainWindow(window, WM_CLIENT_REQUEST, kRequestStore,
                                           reinterpret_cast<LParam>(&r), kToClient);
  if (handled != kRequestHandled || r.source < -1) {
    ErrorBox(window, kNoTransfer);
    return false;
  }
  if (r.source < 0)
    return false; // the choice was cancelled
  // A reference is possible only if the receiver has put its own stored array in place of the one
  // sent.
  if (reference && *target && *target != array) {
    diagram.TakeUndoSnapshot();
    curve.ReplaceChannelArray(slot, new Arry(**target, (*target)->Type(), Arry::CopyShare));
    diagram.MarkWindowChanged();
  }
  return true;
}

// ---- FehlerbDialog ----------------------------------------------------------------------

FehlerbDialog::FehlerbDialog(Window *parent, DiagWindow *owner, Diagram *diagram, int curve,
                             const char *caption)
    : DiagPropDialog(parent, owner, diagram, ChangeErrorBars,
                     DialogInfo{kErrorBarHelp, RegisterErrorBarResources()}),
      caption_(caption ? caption : ""), first_(std::max(curve, 0)) {
  curves_ = new CrvBox(this, kErrorBarCurveId);
  display_ = new RadioGroup(this, kErrorBarDisplayGroupId, 3, true);
  mode_ = new RadioGroup(this, kErrorBarModeGroupId, 5, true);
  value_ = new DblEdit(this, kErrorBarValueId);
  size_ = new U16Edit(this, kErrorBarSizeId);
  tabs_ = new TabControl(this, kErrorBarTabId);
  auto *menu = new MenuButton(this, kErrorBarMenuId);
  menu->SetMenuAlign(Menu::Load(kErrorBarMenuId, ApplicationModule()), 0);
}

FehlerbDialog::~FehlerbDialog() = default;

// Uses the display the tabs were built for, not the one selected in the radio group. During a
// switch the two differ, and the tab number still belongs to the old layout.
int FehlerbDialog::CurrentSlot() const {
  const int tab = tabs_->GetSel();
  return tab < 0 ? -1 : ErrorBarTabSlot(shownDisplay_, tab);
}

void FehlerbDialog::SetupWindow() {
  if (!caption_.empty())
    SetCaption(caption_);
  DiagPropDialog::SetupWindow();
  // The mode group's box only keeps the buttons together.
  ShowDlgItem(*this, kErrorBarModeGroupId, false);
  AttachKeyList(curves_, true);
}

void FehlerbDialog::BindControls() {
  Diagram &d = *Target();
  size_->Bind(&d.errorBarSize, 0, 32767);
  // A box that is already filled keeps its curve when the controls are bound again; first_ counts
  // only as long as nothing is selected.
  const int keep = curves_->IsFilled() && curves_->GetSelIndex() >= 0 ? curves_->GetValue() : first_;
  curves_->Refill(&d, keep);
  // The remembered position is what CurveChanged compares with to recognise a real change.
  curves_->RememberSel();
  LoadCurve();
}

void FehlerbDialog::LoadCurve() {
  curve_ = Target()->GetCurve(curves_->GetValue());
  // Marks the tabs as belonging to no loaded curve. Without this DisplayChanged would store the
  // controls of the previous curve into the new one.
  shownDisplay_ = -1;
  // An error mode other than 0 and 1 is shown as hidden, and so is a missing curve; WriteSlot
  // stores hidden as -1.
  const int display = !curve_ ? Hidden : curve_->errorMode == 0 ? ErrorBars
                                     : curve_->errorMode == 1   ? VectorField
                                                                : Hidden;
  display_->Select(display, false);
  display_->Enable(curve_ != nullptr);
  DisplayChanged();
}

void FehlerbDialog::DisplayChanged() {
  const int display = std::max(display_->Selected(), 0);
  int tab = tabs_->GetSel();
  // The old slot has to be stored while its tab and shownDisplay_ still match. WriteSlot takes the
  // error mode from the newly selected button, so the new display reaches the curve here too. With
  // an invalid value the button goes back and the tabs stay.
  if (shownDisplay_ >= 0 && tab >= 0 && !StoreSlot()) {
    display_->Select(shownDisplay_, false);
    return;
  }
  if (shownDisplay_ >= 0)
    tab = ErrorBarTabAfterSwitch(tab, shownDisplay_, display);
  shownDisplay_ = display;
  RebuildTabs();
  const int count = tabs_->GetCount();
  // Another curve may have fewer tabs: coming from tab 5 of a 3-D curve, a 2-D curve with four
  // tabs opens at tab 3.
  tabs_->SetSel(count ? std::clamp(tab, 0, count - 1) : -1);
  LoadSlot();
}

void FehlerbDialog::RebuildTabs() {
  tabs_->DeleteAllItems();
  if (!curve_)
    return;
  const int dims = CurveDims(*curve_);
  for (int d = 0; d < dims; ++d) {
    // The dialog's slots follow the drawn axes.
    const char letter = "XYZ"[d];
    char text[32];
    if (shownDisplay_ == VectorField) {
      std::snprintf(text, sizeof text, "%c-Komponente", letter);
      tabs_->AddItem(text);
    } else {
      // Minus comes before plus, so that the tab number equals the slot number. CurrentSlot
      // depends on this order.
      std::snprintf(text, sizeof text, "- %c", letter);
      tabs_->AddItem(text);
      text[0] = '+';
      tabs_->AddItem(text);
    }
  }
}

void FehlerbDialog::LoadSlot() {
  const int slot = CurrentSlot();
  const bool any = curve_ && slot >= 0;
  if (!any) {
    // Ties the edit to a variable of the dialog, so it no longer points at a value inside a curve.
    value_->BindVar(&spareValue_);
    mode_->Select(0, false);
    mode_->Enable(false);
    EnableDlgItem(*this, kErrorBarValueId, false);
    EnableDlgItem(*this, kErrorBarFetchId, false);
    EnableDlgItem(*this, kErrorBarMenuId, false);
    return;
  }
  mode_->Enable(true);
  EnableDlgItem(*this, kErrorBarFetchId, true);
  value_->Bind(curve_->ChannelValuePtr(slot), DblEdit::kMin, DblEdit::kMax);
  // Stored modes outside the known range are shown as the nearest known one, as the radio group
  // has no button for them.
  int mode = std::clamp<int>(curve_->ChannelModeRaw(slot), ChannelOff, ChannelOpposite);
  // A vector component has no opposite direction to copy from, so this mode is shown as off.
  if (shownDisplay_ == VectorField && mode == ChannelOpposite)
    mode = ChannelOff;
  mode_->Select(mode, false);
  // Set before ModeChanged, which then sees no transition and does not check the value that was
  // just loaded.
  shownMode_ = mode;
  ModeChanged();
  EnableArrayButtons();
}

void FehlerbDialog::EnableArrayButtons() {
  const bool has = curve_ && ExtraSlotArray(*curve_, CurrentSlot());
  mode_->EnableRange(ChannelArray, has);
  mode_->EnableRange(ChannelOpposite, shownDisplay_ != VectorField);
  EnableDlgItem(*this, kErrorBarMenuId, has);
}

void FehlerbDialog::ModeChanged() {
  const int mode = mode_->Selected();
  // These modes use the number field: as the value itself or, with an array, as its scaling
  // factor.
  const auto withValue = [](int m) { return m >= ChannelAbsolute && m <= ChannelArray; };
  // A mode without a value disables the field, and disabled fields are neither checked nor stored.
  // An invalid entry is therefore caught here, and the previous mode is selected again.
  if (withValue(shownMode_) && !withValue(mode) && value_->IsEnabled() &&
      !value_->CheckInput(false)) {
    mode_->Select(shownMode_, false);
    return;
  }
  shownMode_ = mode;
  EnableDlgItem(*this, kErrorBarValueId, withValue(mode));
  EnableDlgItem(*this, kErrorBarValueLabelId, withValue(mode));
  SetDlgItemText(*this, kErrorBarValueLabelId, mode == ChannelArray ? "&Skalierung:" : "&Wert:");
}

bool FehlerbDialog::CheckInputs() {
  if (curve_ && value_->IsEnabled() && !value_->CheckInput(false))
    return false;
  return size_->CheckInput(false);
}

void FehlerbDialog::StoreControls() {
  WriteSlot();
  size_->Store();
}

// Writes the controls without checking them and without an undo snapshot; StoreSlot does both
// before it calls this.
void FehlerbDialog::WriteSlot() {
  if (!curve_)
    return;
  const int display = display_->Selected();
  curve_->errorMode = static_cast<int16_t>(display == ErrorBars     ? 0
                                           : display == VectorField ? 1
                                                                    : -1);
  const int slot = CurrentSlot();
  if (slot >= 0) {
    curve_->SetChannelMode(slot, static_cast<int16_t>(std::max(mode_->Selected(), 0)));
    if (value_->IsEnabled())
      value_->Store();
  }
}

// False means an invalid value, and the caller has to stay on the present tab, display or curve.
// Without a curve there is nothing to store, which counts as success.
bool FehlerbDialog::StoreSlot() {
  if (!curve_)
    return true;
  if (value_->IsEnabled() && !value_->CheckInput(false))
    return false;
  Target()->TakeUndoSnapshot();
  WriteSlot();
  Target()->MarkWindowChanged();
  return true;
}

void FehlerbDialog::CurveChanged() {
  // One choice in the box can send both CBN_SELCHANGE and CBN_SELENDOK; the second one ends here
  // because the position is already remembered.
  if (curves_->GetSelIndex() == curves_->position)
    return;
  // curve_ is still the previous curve at this point, so its slot is stored before LoadCurve
  // replaces the pointer. If an entry is invalid, the box returns to that curve.
  if (!StoreSlot() || !size_->CheckInput(false)) {
    curves_->Reselect();
    return;
  }
  size_->Store();
  Target()->MarkWindowChanged();
  curves_->RememberSel();
  LoadCurve();
}

void FehlerbDialog::FetchArray() {
  const int slot = CurrentSlot();
  if (!curve_ || slot < 0)
    return;
  // A slot of zero or above fixes the slot in the dialog that opens. That dialog overwrites
  // choice.slot when it closes, so the local slot is used afterwards.
  ExtraDataChoice choice{slot, Target()->CurveIndex(curve_),
                         ExtraChoiceCheckFit | ExtraChoiceFillMode};
  ExtraDataDialog(this, Owner(), Target(), &choice, kFetchCaption).RunModal();
  const bool has = ExtraSlotArray(*curve_, slot) != nullptr;
  EnableArrayButtons();
  // The dialog has changed the array in the curve, but the mode buttons here still show the
  // earlier state. An array that is now present selects the array mode, and one that is gone turns
  // the mode off.
  const int mode = mode_->Selected();
  if (mode == ChannelArray && !has) {
    mode_->Select(ChannelOff, false);
    ModeChanged();
  } else if (mode != ChannelArray && has) {
    mode_->Select(ChannelArray, false);
    ModeChanged();
  }
}

void FehlerbDialog::DeleteArray() {
  const int slot = CurrentSlot();
  if (!curve_ || slot < 0)
    return;
  Target()->TakeUndoSnapshot();
  // The mode is turned off before the array goes, so the curve is not left asking for an array it
  // no longer has.
  if (curve_->ChannelModeRaw(slot) == ChannelArray)
    curve_->SetChannelMode(slot, ChannelOff);
  if (mode_->Selected() == ChannelArray) {
    mode_->Select(ChannelOff, false);
    ModeChanged();
  }
  curve_->ReplaceChannelArray(slot, nullptr);
  EnableArrayButtons();
  Target()->MarkWindowChanged();
}

void FehlerbDialog::CopyArray() {
  const Arry *array = curve_ ? ExtraSlotArray(*curve_, CurrentSlot()) : nullptr;
  if (!array)
    return;
  if (const char *error = CopyExtraArray(this, *array))
    MsgBoxEx(this, 0, error, kCopyFailedCaption, MB_OK | MB_ICONSTOP);
}

void FehlerbDialog::MoveOutArray() {
  if (curve_)
    MoveExtraArrayOut(this, *Target(), *curve_, CurrentSlot(), "Fehlerdaten %s");
}

std::optional<LResult> FehlerbDialog::Respond(const Message &m) {
  if (m.msg == WM_NOTIFY && m.lParam) {
    const auto *n = reinterpret_cast<const NotifyHeader *>(m.lParam);
    if (static_cast<int>(n->idFrom) == kErrorBarTabId) {
      // A nonzero answer keeps the old tab. This is the last moment at which CurrentSlot still
      // names the slot whose values the controls show.
      if (n->code == TCN_SELCHANGING)
        return StoreSlot() ? 0 : 1;
      if (n->code == TCN_SELCHANGE) {
        LoadSlot();
        return 0;
      }
    }
  }
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam), code = HighWord(m.wParam);
    switch (id) {
    case kErrorBarCurveId:
      if (code == CBN_SELCHANGE || code == CBN_SELENDOK)
        CurveChanged();
      return 0;
    // Only a button that differs from the shown state counts, so repeated notifications change
    // nothing.
    case kErrorBarDisplayGroupId:
      if (display_->Selected() != shownDisplay_)
        DisplayChanged();
      return 0;
    case kErrorBarModeGroupId:
      if (mode_->Selected() != shownMode_)
        ModeChanged();
      return 0;
    case kErrorBarFetchId:
      FetchArray();
      return 0;
    case kErrorBarDeleteId:
      DeleteArray();
      return 0;
    case kErrorBarCopyId:
      CopyArray();
      return 0;
    case kErrorBarMoveOutId:
      MoveOutArray();
      return 0;
    default:
      break;
    }
  }
  return DiagPropDialog::Respond(m);
}

// ---- ExtraDataDialog --------------------------------------------------------------------

ExtraDataDialog::ExtraDataDialog(Window *parent, DiagWindow *owner, Diagram *diagram,
                                 ExtraDataChoice *choice, const char *caption)
    : DiagPropDialog(parent, owner, diagram, ChangeErrorBars,
                     DialogInfo{kExtraDataHelp, RegisterExtraDataResources()}),
      caption_(caption ? caption : ""), choice_(choice),
      first_(choice ? (choice->curve < 0 ? ~choice->curve : choice->curve) : 0) {
  // first_ is decoded from the choice above: a negative curve number is the complement of an
  // index, so -3 stands for curve 2.
  curves_ = new CrvBox(this, kExtraCurveId);
  slots_ = new RadioGroup(this, kExtraSlotGroupId, kSlots, true);
  setFields_ = new RadioGroup(this, kExtraSetGroupId, 3, false);
  clipFields_ = new RadioGroup(this, kExtraClipGroupId, 3, false);
  set_ = new S32Edit(this, kExtraDataSetId);
  matching_ = new Check16(this, kExtraMatchingId);
}

ExtraDataDialog::~ExtraDataDialog() = default;

// No selected button counts as slot 0, so the result is a valid slot number at all times.
int ExtraDataDialog::CurrentSlot() const { return std::max(slots_->Selected(), 0); }

void ExtraDataDialog::SetupWindow() {
  if (!caption_.empty())
    SetCaption(caption_);
  DiagPropDialog::SetupWindow();
  ShowDlgItem(*this, kKeyLabelStaticId, false);
  AttachKeyList(curves_, false);
}

void ExtraDataDialog::BindControls() {
  Diagram &d = *Target();
  const bool fixed = choice_ && choice_->slot >= 0;
  const int keep = curves_->IsFilled() && curves_->GetSelIndex() >= 0 ? curves_->GetValue() : first_;
  curves_->Refill(&d, keep);
  curves_->RememberSel();
  EnableDlgItem(*this, kExtraCurveId, !fixed);
  const bool picker = choice_ && (choice_->options & ExtraChoicePicker);
  if (picker)
    SetDlgItemText(*this, IDOK, "Als &Quelle auswählen");
  // Filling and deleting slots change the curve at once; Cancel is offered only when the dialog
  // serves to pick a source.
  ShowDlgItem(*this, IDCANCEL, picker);
  setFields_->Select(0, false);
  clipFields_->Select(0, false);
  // Done on the first binding only, so that binding again keeps the user's setting of the check
  // box.
  if (!setUp_) {
    // Only matching fields are offered at first.
    matching_->SetChecked(1);
    setUp_ = true;
  }
  const int count = CountDataSets(0);
  binding_ = true; // the value shown is no input to read
  // The upper limit is at least 1, which keeps the range valid without data sets; the field is
  // disabled in that case.
  set_->Bind(&setNumber_, 1, std::max(count, 1));
  binding_ = false;
  EnableDlgItem(*this, kExtraDataSetId, count > 0);
  curve_ = d.GetCurve(curves_->GetValue());
  // A slot of zero or above in the choice is fixed, and the other buttons are disabled. A negative
  // one is only a proposal, given as the complement of the curve's array number: -4 stands for
  // array 3, which is turned into the dialog's slot here.
  int slot = 0;
  if (fixed)
    slot = std::min(choice_->slot, kSlots - 1);
  else if (choice_ && curve_)
    slot = ArrayNumber(*curve_, std::min(~choice_->slot, kSlots - 1));
  slots_->Select(slot, false);
  if (fixed)
    slots_->EnableButtons(1u << slot);
  LoadCurve();
}

void ExtraDataDialog::LoadCurve() {
  curve_ = Target()->GetCurve(curves_->GetValue());
  for (int s = 0; s < kSlots; ++s) {
    char text[64];
    const bool minus = (s & 1) == 0;
    // The precision prints one or no blank, giving the minus sign a leading blank that the plus
    // sign lacks: "{ - X}" beside "{+ X}". The ending " <...>" marks slots that hold data.
    std::snprintf(text, sizeof text, "&%d. Datenfeld {%.*s%c %c}%s", s + 1, minus ? 1 : 0, " ",
                  minus ? '-' : '+', "XYZ"[s / 2],
                  curve_ && ExtraSlotArray(*curve_, s) ? " <...>" : "");
    SetDlgItemText(*this, kExtraSlotGroupId + 1 + s, text);
  }
  ShowContent();
}

void ExtraDataDialog::ShowContent() {
  const Arry *array = curve_ ? ExtraSlotArray(*curve_, CurrentSlot()) : nullptr;
  std::string text = "(leer)";
  if (array) {
    text = array->IsShared() ? "Referenz auf " : "";
    text += std::to_string(array->Rank()) + "D Datenfeld";
    for (int d = 0; d < array->Rank(); ++d)
      text += " [" + std::to_string(array->DimSize(d)) + "]";
  }
  SetDlgItemText(*this, kExtraContentId, text);
  for (int id : {kExtraDeleteId, kExtraCopyId, kExtraMoveOutId})
    EnableDlgItem(*this, id, array != nullptr);
  // The sources are read again because the fields that match depend on the selected slot.
  ReadSources(true);
}

void ExtraDataDialog::ReadSources(bool quiet) {
  ReadSource(0, quiet);
  // The clipboard is read without messages in every case, since it may simply hold no suitable
  // data.
  ReadSource(1, true);
}

// Reads a source to update its text, field buttons and command buttons, and returns the offered
// fields as bits: X and Z give 1 + 4 = 5. The data read is dropped at the end, and FillSlot
// fetches it again.
uint32_t ExtraDataDialog::ReadSource(int source, bool quiet) {
  // Keeps a read from starting inside another one. Respond also ignores activation and edits of
  // the data set number while this flag is set.
  if (reading_)
    return 0;
  reading_ = true;
  CurveData data;
  NewStr name;
  const char *error = nullptr;
  bool read = false;
  if (source == 0) {
    if (set_->IsEnabled() && set_->CheckInput(true)) {
      // Zero and negative modes select a data set, so number 3 gives -2, while 1 selects the
      // clipboard.
      int mode = 1 - set_->value; // data set number n is index n - 1
      error = FetchTransferData(this, data, name, mode);
      read = true;
    }
  } else {
    int mode = 1;
    error = FetchTransferData(this, data, name, mode);
    read = true;
  }
  reading_ = false;
  uint32_t offered = 0;
  // With the matching check box set, a field is offered only if it fits the selected slot, or if
  // the curve has no data there to compare with.
  if (read && !error && curve_)
    for (int i = 0; i < 3; ++i)
      if (data.HasArray(i) &&
          (!matching_->IsChecked() || ExtraArrayFits(*curve_, CurrentSlot(), *data.arrays[i], true)))
        offered |= 1u << i;
  std::string text;
  if (read && !error) {
    text = name.text && *name.text ? std::string(name.text) + ": " : "";
    text += FieldsText(data);
  } else if (error && *error && source == 0 && !quiet) {
    ShowChoiceError(this, error);
  }
  RadioGroup *fields = source == 0 ? setFields_ : clipFields_;
  fields->ApplyMask(1, offered);
  if (!offered)
    fields->EnableRange(-1, false);
  SetDlgItemText(*this, source == 0 ? kExtraSetSourceId : kExtraClipSourceId, text);
  if (source == 0) {
    EnableDlgItem(*this, kExtraSetCopyId, offered != 0);
    EnableDlgItem(*this, kExtraSetReferenceId, offered != 0);
  } else {
    EnableDlgItem(*this, kExtraPasteId, offered != 0);
  }
  return offered;
}

// Kind 1 copies a field of the data set, 2 makes a reference to it and 3 pastes from the
// clipboard. The slot stays unchanged if reading or the check of the field fails.
void ExtraDataDialog::FillSlot(int kind) {
  if (!curve_)
    return;
  const int source = kind == 3 ? 1 : 0;
  CurveData data;
  NewStr name;
  int mode = source == 1 ? 1 : 1 - setNumber_;
  if (source == 0) {
    if (!set_->CheckInput(false))
      return;
    mode = 1 - set_->value;
  }
  // Set by hand, as this fetch does not go through ReadSource but needs the same protection from
  // messages that arrive meanwhile.
  reading_ = true;
  const char *error = FetchTransferData(this, data, name, mode);
  reading_ = false;
  if (error) {
    // An empty error text ends the action without a message.
    if (*error)
      ShowChoiceError(this, error);
    return;
  }
  const int field = (source == 0 ? setFields_ : clipFields_)->Selected();
  const int slot = CurrentSlot();
  // Checked again on the freshly fetched data, which can differ from what was there when the
  // buttons were enabled.
  if (field < 0 || field > 2 || !data.HasArray(field) ||
      (matching_->IsChecked() && !ExtraArrayFits(*curve_, slot, *data.arrays[field], true))) {
    ShowChoiceError(this, kShapeMismatch);
    return;
  }
  // Taken after the last check, so that a refused action leaves no undo step behind.
  Target()->TakeUndoSnapshot();
  Arry *array = nullptr;
  // A reference shares the elements. Otherwise an array that the fetched data owns alone is taken
  // over without copying, and anything else is copied as double, because the fetched data is
  // released when this method returns.
  if (kind == 2)
    array = new Arry(*data.arrays[field], data.arrays[field]->Type(), Arry::CopyShare);
  else if (data.IsOwned(field) && !data.arrays[field]->IsShared())
    array = data.Detach(field); // handed over as curve data: taken over
  else
    array = new Arry(*data.arrays[field], ArrDouble, 0);
  if (choice_ && (choice_->options & ExtraChoiceFillMode))
    curve_->SetChannelArray(slot, array, true);
  else
    curve_->ReplaceChannelArray(slot, array);
  // Refreshes the marks on the slot buttons, the content text and the offered fields.
  LoadCurve();
  Target()->MarkWindowChanged();
}

void ExtraDataDialog::DeleteArray() {
  if (!curve_ || !ExtraSlotArray(*curve_, CurrentSlot()))
    return;
  Target()->TakeUndoSnapshot();
  curve_->ReplaceChannelArray(CurrentSlot(), nullptr);
  LoadCurve();
  Target()->MarkWindowChanged();
}

// Asks the user about an empty or unsuitable slot if the caller wants that, then writes the result
// into the choice. False means the user declined, and the choice stays as it was.
bool ExtraDataDialog::CheckChoice() {
  if (!choice_)
    return true;
  const int slot = CurrentSlot();
  const Arry *array = curve_ ? ExtraSlotArray(*curve_, slot) : nullptr;
  const char *question = nullptr;
  // Only callers that need data fitting the curve are asked about the choice.
  if (!(choice_->options & ExtraChoiceCheckFit))
    question = nullptr;
  else if (!array)
    question = "Der gewählte Datenspeicher enthält (noch) keine Daten! Auswahl trotzdem "
               "abschließen?";
  else if (!ExtraArrayFits(*curve_, slot, *array, false))
    question = "Die gewählten Daten passen nicht zu den Kurvendaten!\n(Achtung: Ggf. "
               "Achsenrichtung beachten.)\nAuswahl trotzdem abschließen?";
  if (question && MsgBoxEx(this, 0, question, "Datenauswahl", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  // The slot is returned in the curve's numbering, so it can differ from the selected button when
  // X and Y are exchanged.
  choice_->slot = curve_ ? ArrayNumber(*curve_, slot) : slot;
  if (curve_)
    choice_->curve = Target()->CurveIndex(curve_);
  return true;
}

// The arrays are already in the curve, so closing only settles the choice and tells the owner
// about the change.
bool ExtraDataDialog::CanClose() {
  if (!CheckChoice())
    return false;
  if (Owner())
    Owner()->NotifyChanged(ChangeErrorBars);
  return true;
}

std::optional<LResult> ExtraDataDialog::Respond(const Message &m) {
  // While another window was active, the clipboard or the data sets may have changed, so both
  // sources are read again on return. Activation during a read is left out, as it would start the
  // next one.
  if (m.msg == WM_ACTIVATE && LowWord(m.wParam) != WA_INACTIVE && !reading_ && curve_) {
    ReadSources(true);
    return HDialog::Respond(m);
  }
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam), code = HighWord(m.wParam);
    switch (id) {
    case kExtraCurveId:
      if ((code == CBN_SELCHANGE || code == CBN_SELENDOK) &&
          curves_->GetSelIndex() != curves_->position) {
        curves_->RememberSel();
        LoadCurve();
      }
      return 0;
    case kExtraSlotGroupId:
      ShowContent();
      return 0;
    case kExtraDataSetId:
      // Only input by the user counts; changes of the text while binding or reading are ignored.
      if (code == EN_CHANGE && !reading_ && !binding_ && set_->IsEnabled()) {
        ReadSource(0, false);
        // Reading can show a message box, so the focus is put back for further typing.
        if (Window *w = GetControl(kExtraDataSetId))
          w->SetFocus();
      }
      return 0;
    case kExtraMatchingId:
      ReadSources(true);
      return 0;
    case kExtraSetCopyId:
      FillSlot(1);
      return 0;
    case kExtraSetReferenceId:
      FillSlot(2);
      return 0;
    case kExtraPasteId:
      FillSlot(3);
      return 0;
    case kExtraDeleteId:
      DeleteArray();
      return 0;
    case kExtraCopyId:
      if (const Arry *a = curve_ ? ExtraSlotArray(*curve_, CurrentSlot()) : nullptr) {
        if (const char *error = CopyExtraArray(this, *a))
          MsgBoxEx(this, 0, error, kCopyFailedCaption, MB_OK | MB_ICONSTOP);
        // The clipboard now holds the copied array, so its fields and the paste button are updated
        // at once.
        ReadSource(1, true);
      }
      return 0;
    case kExtraMoveOutId:
      if (curve_ && MoveExtraArrayOut(this, *Target(), *curve_, CurrentSlot(),
                                      "Extra-/Fehlerdaten %s")) {
        // Storing the array may have added a data set, so the range of numbers and the state of
        // the field are set anew before the sources are read.
        const int count = CountDataSets(0);
        set_->SetRange(1, std::max(count, 1));
        EnableDlgItem(*this, kExtraDataSetId, count > 0);
        LoadCurve();
      }
      return 0;
    default:
      break;
    }
  }
  return DiagPropDialog::Respond(m);
}
