/*
 * Lets the user choose which data sets a plot view shows, with their lines, symbols, labels and
 * colours. Editing works on entries_ and palette_, which SetupWindow takes from the view and Apply
 * hands back. Two states must be kept apart: the rows selected in the list, on which the boxes and
 * the colour field act, and the entries marked PsSelected, which are the ones to be shown.
 * Handlers change the entries of the selected rows and then let UpdateControls set the controls
 * from them again.
 */
#include "datasets/dialogs/diagr_dialog.h"

#include "app/client/brelix.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "datasets/dialogs/selection_lists.h"
#include "platform/controls/button.h"
#include "platform/messages.h"
#include "plot/control/diag_control.h"
#include "ui/colour/color_picker.h"
#include "ui/controls/dset_list.h"
#include "ui/edit/color_edit.h"
#include "ui/progress/msg_box.h"

using namespace platform;

namespace {

constexpr int kNameWidth = 90;
constexpr const char *kNothingDrawable =
    "Kein Datensatz ist für die grafische Darstellung geeignet!";
constexpr const char *kQuestionCaption = "Datensatzauswahl:";

// Entry bits of the three display boxes.
struct FlagBox {
  int id;
  int bit;
};
// The number serves twice: as index into the folded bits and as shift for the entry mask, so 3
// stands for 1 << 3 = 8.
constexpr FlagBox kFlagBoxes[] = {{kDiagrLineId, 3}, {kDiagrSymbolId, 4}, {kDiagrLabelsId, 5}};

int CountShown(PlotSelection &selection) {
  int n = 0;
  for (uint32_t i = 0; i < selection.size; ++i)
    if (selection.Entry(i).flags & PsSelected)
      ++n;
  return n;
}

} // namespace

DiagrDialog::DiagrDialog(DiagrDialogHost &view, Brelix &client)
    : HDialog(&view.ViewWindow(), DialogInfo{kDiagrHelp, RegisterDiagrResources()}), view_(view),
      client_(client), entries_(&client.dataSets) {
  palette_.SetDefault();
  list_ = new DListBox(this, kDiagrListId, &client);
  colourEdit_ = new ColorEdit(this, kDiagrColourId, &palette_, kDiagrHelp);
  preview_ = new DiagControl(this, kDiagrPreviewId);
  preview_->SetPageMode(1);
  preview_->SetMaxPoints(client.PreviewLimit() / 2);
  preview_->SetPaperColor(kNoColour);
}

DiagrDialog::~DiagrDialog() = default;

void DiagrDialog::SetupWindow() {
  HDialog::SetupWindow();
  // Remembered so that OnOwnSettings knows whether the view has settings of its own to go back to.
  ownAtStart_ = view_.ViewHasOwnSettings();
  if (auto *own = GetControlAs<Button>(kDiagrOwnId))
    own->SetCheck(ownAtStart_ ? BST_CHECKED : BST_UNCHECKED);
  entries_ = view_.ViewSelection();
  palette_ = view_.ViewPalette();
  preview_->SetPalette(view_.ViewPalette());
  touched_ = 0;
  if (list_->Fill(0, 0, true, false, kNameWidth) <= 0) {
    ErrorBox(this, kNothingDrawable);
    PostMessage(WM_COMMAND, CommandWParam(IDCANCEL), 0);
    return;
  }
  AttachKeyList(list_, true);
  SetKeyLabels(kKeyLabelStaticId);
  // Holds the last accepted selection, to which OnSelectionChanged returns when the colour entry
  // is invalid.
  list_->GetSelValues(selected_);
  UpdateControls(true);
}

void DiagrDialog::UpdateControls(bool preview, bool markBox) {
  IndexList selected;
  list_->GetSelValues(selected);
  const FoldedEntries folded = FoldEntries(entries_, selected);
  if (markBox)
    if (auto *b = GetControlAs<Button>(kDiagrMarkId))
      b->SetCheck(CheckStateOf(folded.bits[0], false));
  for (const FlagBox &f : kFlagBoxes)
    if (auto *b = GetControlAs<Button>(f.id))
      b->SetCheck(selected.count ? CheckStateOf(folded.bits[f.bit], true) : BST_UNCHECKED);
  ShowColour(*colourEdit_, folded);
  // The preview is given the client and the selected rows but not entries_, so handlers that
  // change only marks, bits or colours pass false.
  if (preview)
    PreviewSelection(*preview_, client_, selected);
}

void DiagrDialog::OnSelectionChanged() {
  // The colour text belongs to the rows selected before, so an invalid one has to be corrected
  // before other rows are taken.
  if (!ColourValid(false)) {
    SelectDataSets(*list_, selected_);
    return;
  }
  list_->GetSelValues(selected_);
  // 1 means rows were selected since the last marking; ApplyResult uses it to decide whether to
  // ask.
  touched_ = 1;
  UpdateControls(true);
}

bool DiagrDialog::ColourValid(bool commit) { return ColourEntryValid(*colourEdit_, commit); }

void DiagrDialog::MarkSelected(bool on) {
  IndexList selected;
  list_->GetSelValues(selected);
  SetEntryBit(entries_, selected, PsSelected, on);
}

void DiagrDialog::OnMark() {
  auto *box = GetControlAs<Button>(kDiagrMarkId);
  MarkSelected(box && box->GetCheck() == BST_CHECKED);
  touched_ = 0;
  UpdateControls(false);
}

void DiagrDialog::OnListDoubleClick() {
  // A double click on the list does not change the box, so it is flipped here before OnMark reads
  // it. A box in the mixed state becomes checked.
  if (auto *box = GetControlAs<Button>(kDiagrMarkId))
    box->SetCheck(box->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  OnMark();
}

void DiagrDialog::OnFlagBox(int id) {
  const bool on = ToggleBox(*this, id);
  for (const FlagBox &f : kFlagBoxes)
    if (f.id == id) {
      IndexList selected;
      list_->GetSelValues(selected);
      SetEntryBit(entries_, selected, static_cast<uint16_t>(1u << f.bit), on);
    }
  UpdateControls(false);
}

void DiagrDialog::OnColourChanged() {
  IndexList selected;
  list_->GetSelValues(selected);
  SetEntryColour(entries_, selected, colourEdit_->value);
  UpdateControls(false);
}

void DiagrDialog::OnOwnSettings() {
  auto *own = GetControlAs<Button>(kDiagrOwnId);
  // Unticking goes over to the layouts' entries and the client's palette. Ticking brings back the
  // view's own settings if it had them at the start; otherwise the current entries stay as the
  // basis.
  if (own && own->GetCheck() != BST_CHECKED) {
    entries_.SyncWithLayouts(false);
    palette_ = client_.palette;
  } else if (ownAtStart_) {
    entries_ = view_.ViewSelection();
    palette_ = view_.ViewPalette();
  }
  // The pointer is the same as before, but the palette behind it has new contents.
  colourEdit_->SetPalette(&palette_);
  UpdateControls(false, false);
}

void DiagrDialog::OnListHelper(int id) {
  switch (id) {
  case kDiagrAllId:
    list_->SelectSpecial(-2);
    break;
  case kDiagrShownId: {
    PlotSelection &shown = view_.ViewSelection();
    SelectDataSetsWhere(*list_, [&](int index) {
      // The cast also keeps out a negative index: -1 becomes 4294967295 and fails the size test.
      return static_cast<uint32_t>(index) < shown.size &&
             (shown.Entry(static_cast<uint32_t>(index)).flags & PsSelected);
    });
    break;
  }
  case kDiagrMarkedId:
    SelectDataSetsWhere(*list_, [&](int index) {
      return static_cast<uint32_t>(index) < entries_.size &&
             (entries_.Entry(static_cast<uint32_t>(index)).flags & PsSelected);
    });
    break;
  // Reached by kDiagrInvertId, the remaining button that Respond routes here.
  default:
    InvertSelection(*list_);
    break;
  }
  // A list box sends no LBN_SELCHANGE when code changes its selection, so the handler is called
  // directly.
  OnSelectionChanged();
}

void DiagrDialog::Restore() {
  entries_ = view_.ViewSelection();
  touched_ = 0;
  UpdateControls(true);
}

void DiagrDialog::Apply() {
  auto *own = GetControlAs<Button>(kDiagrOwnId);
  ownResult_ = own && own->GetCheck() == BST_CHECKED;
  touched_ = 0;
  view_.ApplySelection(entries_, palette_, ownResult_);
}

// Settles what to do when rows are selected but nothing is marked, then applies. False keeps the
// dialog open; closing is false for the apply button, which skips the question about an empty
// choice.
bool DiagrDialog::ApplyResult(bool closing) {
  if (!ColourValid(true))
    return false;
  IndexList selected;
  list_->GetSelValues(selected);
  auto *markBox = GetControlAs<Button>(kDiagrMarkId);
  const bool boxChecked = markBox && markBox->GetCheck() == BST_CHECKED;
  const bool anyMarked = CountShown(entries_) > 0;
  // Counted in the view, not in entries_, to tell whether applying would empty a plot that shows
  // something now.
  const bool viewShows = CountShown(view_.ViewSelection()) > 0;
  // No doubt about the intention: nothing is selected, something is marked, or the view has
  // content and the list selection was not touched.
  if (selected.count == 0 || boxChecked || anyMarked || (viewShows && touched_ < 1)) {
    if (closing && !anyMarked &&
        MsgBoxCentered(this,
                       "Es ist kein Datensatz zur Anzeige markiert - Auswahl trotzdem abschließen?",
                       kQuestionCaption, MB_YESNO | MB_ICONQUESTION) == IDNO)
      return false;
    Apply();
    return true;
  }
  // The view is empty and rows are selected, so these are taken as the ones to show without
  // asking.
  if (!viewShows) {
    MarkSelected(true);
    Apply();
    return true;
  }
  // Left over is a view with content, no marked entry and a fresh selection. Yes marks the
  // selected rows, No applies the unmarked entries as they are, Cancel returns to the dialog.
  const int answer =
      MsgBoxCentered(this, "Es sind keine Datensätze markiert - ausgewählte Datensätze anzeigen?",
                     kQuestionCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL)
    return false;
  if (answer == IDYES)
    MarkSelected(true);
  Apply();
  return true;
}

bool DiagrDialog::CanClose() { return HDialog::CanClose() && ApplyResult(true); }

void DiagrDialog::CmApply() {
  if (HDialog::CanClose() && ApplyResult(false))
    UpdateControls(false);
}

std::optional<LResult> DiagrDialog::Respond(const Message &m) {
  static const ResponseTable<DiagrDialog> table{
      OnNotify(kDiagrListId, LBN_SELCHANGE, &DiagrDialog::OnSelectionChanged),
      OnNotify(kDiagrListId, LBN_DBLCLK, &DiagrDialog::OnListDoubleClick),
      OnCommand(kDiagrMarkId, &DiagrDialog::OnMark),
      OnCommand(kDiagrLineId, &DiagrDialog::OnFlagBox),
      OnCommand(kDiagrSymbolId, &DiagrDialog::OnFlagBox),
      OnCommand(kDiagrLabelsId, &DiagrDialog::OnFlagBox),
      OnNotify(kDiagrColourId, CPN_COLORCHANGED, &DiagrDialog::OnColourChanged),
      OnCommand(kDiagrOwnId, &DiagrDialog::OnOwnSettings),
      OnCommand(kDiagrAllId, &DiagrDialog::OnListHelper),
      OnCommand(kDiagrShownId, &DiagrDialog::OnListHelper),
      OnCommand(kDiagrMarkedId, &DiagrDialog::OnListHelper),
      OnCommand(kDiagrInvertId, &DiagrDialog::OnListHelper),
      OnCommand(kCmdApply, &DiagrDialog::CmApply),
  };
  if (auto r = table.Find(*this, m))
    return r;
  // The colour field sees messages the table did not take, before the base class gets them.
  if (auto r = ColourEditText(*colourEdit_, m))
    return r;
  return HDialog::Respond(m);
}
