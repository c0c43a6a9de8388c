/*
 * Lets the user mark data sets and plot them into a new or existing plot. The list highlight only
 * says which entries the controls act on; the choice itself lies in the flags and colours of
 * entries_. Handlers write to the highlighted entries and then call UpdateControls, which reads
 * them back into the boxes. Plot stores the target and passes everything to plotInto_. touched_ is
 * 1 after a changed highlight, 0 after marking or a reset and -1 after an apply, and decides which
 * question Plot asks.
 */
#include "datasets/dialogs/pauswahl_dialog.h"

#include "app/client/brelix.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "datasets/dialogs/selection_lists.h"
#include "platform/controls/button.h"
#include "platform/messages.h"
#include "plot/control/diag_control.h"
#include "plot/draw/diag_window.h"
#include "ui/colour/choose_color_box.h"
#include "ui/colour/color_picker.h"
#include "ui/controls/dset_list.h"
#include "ui/controls/radio_group.h"
#include "ui/dialog/client_request.h"
#include "ui/edit/color_edit.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"

#include <memory>

using namespace platform;

namespace {

constexpr int kNameWidth = 90;
constexpr const char *kNothingDrawable =
    "Kein Datensatz ist für die grafische Darstellung geeignet!";
constexpr const char *kQuestionCaption = "Datensatzauswahl:";
// Not marked, reference axis "links", copy.
constexpr uint16_t kResetFlags = PsLeftAxis;

bool Checked(HDialog &d, int id) {
  auto *b = d.GetControlAs<Button>(id);
  return b && b->GetCheck() == BST_CHECKED;
}

void SetChecked(HDialog &d, int id, int state) {
  if (auto *b = d.GetControlAs<Button>(id))
    b->SetCheck(state);
}

} // namespace

PAuswahlDialog::PAuswahlDialog(Brelix &client, PlotIntoFunction plotInto, Window *parent)
    : PlotSelDialog(parent ? parent : &client,
                    DialogInfo{kPAuswahlHelp, RegisterPAuswahlResources()}, target_),
      client_(client), plotInto_(std::move(plotInto)), entries_(&client.dataSets) {
  // Each curve starts in the colour of its data set.
  for (uint32_t i = 0; i < entries_.size; ++i)
    if (BrelixData *set = client.DataSet(static_cast<int>(i)))
      entries_.Entry(i).color = static_cast<uint16_t>(set->colors.colorIndex);
  palette_.SetDefault();
  targetPalette_ = palette_;
  list_ = new DListBox(this, kPAuswahlListId, &client);
  colourEdit_ = new ColorEdit(this, kPAuswahlColourId, &palette_, kPAuswahlHelp);
  axis_ = new RadioGroup(this, kPAuswahlAxisGroupId, 2, false);
  preview_ = new DiagControl(this, kPAuswahlPreviewId);
  preview_->SetPageMode(1);
  // The preview gets a quarter of the client's point limit.
  preview_->SetMaxPoints(client.PreviewLimit() / 4);
  preview_->SetPaperColor(kNoColour);
  preview_->SetPalette(client.palette);
}

PAuswahlDialog::~PAuswahlDialog() = default;

void PAuswahlDialog::SetupWindow() {
  PlotSelDialog::SetupWindow();
  // Without a settings key the default colours set in the constructor remain.
  if (std::unique_ptr<SettingsKey> key{OpenSettingsKey(this, "Plot")})
    ReadCustomColors(palette_.colors, key.get(), "RGB%d");
  UseTargetPalette();
  if (list_->Fill(0, 0, true, false, kNameWidth) <= 0) {
    ErrorBox(this, kNothingDrawable);
    if (plotInto_)
      plotInto_(entries_, target_, this, palette_, 0);
    // The cancel is posted and not sent, so this method returns before the dialog closes.
    PostMessage(WM_COMMAND, CommandWParam(IDCANCEL), 0);
    return;
  }
  AttachKeyList(list_, true);
  SetKeyLabels(kKeyLabelStaticId);
  // This is the highlight OnSelectionChanged returns to when it has to refuse a change.
  list_->GetSelValues(selected_);
  UpdateControls(true);
}

void PAuswahlDialog::UpdateControls(bool preview) {
  IndexList selected;
  list_->GetSelValues(selected);
  const FoldedEntries folded = FoldEntries(entries_, selected);
  SetChecked(*this, kPAuswahlMarkId, CheckStateOf(folded.bits[0], selected.count > 0));
  // The box says "copy": the inverse of the reference bit.
  const int32_t reference = folded.bits[2];
  SetChecked(*this, kPAuswahlCopyId,
             CheckStateOf(reference == 2 ? 2 : 1 - reference, selected.count > 0));
  // Set selects button 0, unset button 1, and a mixed selection neither of them.
  axis_->Select(folded.bits[1] == 1 ? 0 : folded.bits[1] == 0 ? 1 : -1, false);
  ShowColour(*colourEdit_, folded);
  // The preview depends on the highlight alone, so handlers that only change flags or colours pass
  // false and spare the redraw.
  if (preview)
    PreviewSelection(*preview_, client_, selected);
  if (Window *mark = GetControl(kPAuswahlMarkId))
    mark->SetFocus();
}

bool PAuswahlDialog::ColourValid(bool commit) { return ColourEntryValid(*colourEdit_, commit); }

void PAuswahlDialog::OnSelectionChanged() {
  // A colour entry that is not valid belongs to the sets highlighted before, so the old highlight
  // is put back and the entry can still be corrected for them.
  if (!ColourValid(false)) {
    SelectDataSets(*list_, selected_);
    return;
  }
  list_->GetSelValues(selected_);
  touched_ = 1;
  UpdateControls(true);
}

void PAuswahlDialog::SetSelectedFlag(uint16_t bit, bool on) {
  IndexList selected;
  list_->GetSelValues(selected);
  SetEntryBit(entries_, selected, bit, on);
}

void PAuswahlDialog::MarkSelected(bool on) { SetSelectedFlag(PsSelected, on); }

void PAuswahlDialog::OnMark() {
  MarkSelected(ToggleBox(*this, kPAuswahlMarkId));
  touched_ = 0;
  UpdateControls(false);
}

void PAuswahlDialog::OnListDoubleClick() { OnMark(); }

void PAuswahlDialog::OnCopy() {
  // The box says copy while the flag says reference, hence the negation.
  SetSelectedFlag(PsReference, !ToggleBox(*this, kPAuswahlCopyId));
  UpdateControls(false);
}

void PAuswahlDialog::OnAxis() {
  // Both axis buttons lead here, and the left one alone decides the bit.
  SetSelectedFlag(PsLeftAxis, Checked(*this, kPAuswahlLeftId));
  UpdateControls(false);
}

void PAuswahlDialog::OnColourChanged() {
  IndexList selected;
  list_->GetSelValues(selected);
  SetEntryColour(entries_, selected, colourEdit_->value);
  UpdateControls(false);
}

void PAuswahlDialog::OnListHelper(int id) {
  if (id == kPAuswahlAllId)
    list_->SelectSpecial(-2);
  else if (id == kPAuswahlMarkedId)
    SelectDataSetsWhere(*list_, [&](int index) {
      // The cast turns a negative index into a large number, so one comparison covers both ends.
      return static_cast<uint32_t>(index) < entries_.size &&
             (entries_.Entry(static_cast<uint32_t>(index)).flags & PsSelected);
    });
  else
    InvertSelection(*list_);
  OnSelectionChanged();
}

// The colours of an existing target plot are its own; a new plot takes the working palette.
void PAuswahlDialog::UseTargetPalette() {
  const int plot = GetPlotList()->GetValue();
  DiagWindow *window = nullptr;
  if (plot > 0) {
    // The request lives on the stack and is filled in by the time SendMessage returns. If no plot
    // window comes back, the cast gives null and the working palette is used.
    ClientRequest request;
    request.kind = plot;
    if (Window *client = MainClientWindow())
      client->SendMessage(WM_CLIENT_REQUEST, kRequestFindWindow,
                          reinterpret_cast<LParam>(&request));
    window = dynamic_cast<DiagWindow *>(request.b.Ptr<Window>());
  }
  if (window) {
    // The colour edit is given an address, so the window's colours are copied into a member that
    // lasts as long as the dialog.
    targetPalette_ = window->Palette();
    colourEdit_->SetPalette(&targetPalette_);
  } else {
    colourEdit_->SetPalette(&palette_);
  }
}

void PAuswahlDialog::OnPlotChoice() {
  OnPlotChanged();
  UseTargetPalette();
}

bool PAuswahlDialog::StoreTarget() {
  // Both list values are stored even when one is negative; a negative value means no usable
  // target, and the callers then stop.
  target_[0] = GetPlotList()->GetValue();
  target_[1] = GetDiagramList()->GetValue();
  return target_[0] >= 0 && target_[1] >= 0;
}

bool PAuswahlDialog::Plot(bool closing) {
  if (!StoreTarget() || !ColourValid(true))
    return false;
  IndexList selected;
  list_->GetSelValues(selected);
  const bool anyMarked = entries_.CountFlagged(PsSelected) > 0;
  if (touched_ == 0 && selected.count > 0 && !Checked(*this, kPAuswahlMarkId) && !anyMarked) {
    // The lines highlighted as the dialog opened (or was reset) are the choice as it stands:
    // plotting nothing would only give an empty plot window.
    SetChecked(*this, kPAuswahlMarkId, BST_CHECKED);
    MarkSelected(true);
  } else if (touched_ > 0 && selected.count > 0 && !Checked(*this, kPAuswahlMarkId) &&
             !anyMarked) {
    // Yes marks the highlighted sets, No goes on with nothing marked, and Cancel leaves the dialog
    // open with touched_ unchanged, so the question comes again.
    const int answer =
        MsgBoxCentered(this, "Es sind keine Datensätze markiert - ausgewählte Datensätze plotten?",
                       kQuestionCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return false;
    if (answer == IDYES) {
      SetChecked(*this, kPAuswahlMarkId, BST_CHECKED);
      MarkSelected(true);
    }
    touched_ = 0;
  } else if (closing && touched_ != 0 && !anyMarked &&
             MsgBoxCentered(
                 this,
                 "Es ist kein Datensatz zum Plotten ausgewählt - Auswahl trotzdem abschließen?",
                 kQuestionCaption, MB_YESNO | MB_ICONQUESTION) == IDNO) {
    return false;
  }
  if (plotInto_)
    plotInto_(entries_, target_, this, palette_, 0);
  // The plot function may have closed the dialog, so the window is checked before it takes the
  // focus.
  if (Exists())
    SetFocus();
  return true;
}

// Closing with OK is itself a plot: the dialog stays open when Plot returns false.
bool PAuswahlDialog::CanClose() { return HDialog::CanClose() && Plot(true); }

void PAuswahlDialog::CmApply() {
  if (!HDialog::CanClose() || !Plot(false))
    return;
  RefreshLists();
  UseTargetPalette();
  // The marks are used up by the apply. With touched_ at -1 the next Plot neither marks the
  // highlighted sets by itself nor offers to, but closing without a new mark asks for
  // confirmation.
  entries_.SetFlagOnAll(PsSelected, false);
  SetChecked(*this, kPAuswahlMarkId, BST_UNCHECKED);
  touched_ = -1;
}

void PAuswahlDialog::CmFromFile() {
  if (!StoreTarget() || !ColourValid(true))
    return;
  if (entries_.CountFlagged(PsSelected) > 0 &&
      MsgBoxCentered(this, "Aktuelle Auswahl ignorieren und Plot aus einer Datei laden?",
                     kQuestionCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The last argument is 1 for a plot from a file and 0 for one from the entries.
  if (plotInto_)
    plotInto_(entries_, target_, this, palette_, 1);
  if (Exists())
    SetFocus();
}

void PAuswahlDialog::Restore() {
  // All flag words are replaced, but the colours chosen for the entries stay.
  entries_.SetAllFlagWords(kResetFlags);
  touched_ = 0;
  UpdateControls(true);
}

std::optional<LResult> PAuswahlDialog::Respond(const Message &m) {
  static const ResponseTable<PAuswahlDialog> table{
      OnNotify(kPAuswahlListId, LBN_SELCHANGE, &PAuswahlDialog::OnSelectionChanged),
      OnNotify(kPAuswahlListId, LBN_DBLCLK, &PAuswahlDialog::OnListDoubleClick),
      OnNotify(kSelListId, LBN_SELCHANGE, &PAuswahlDialog::OnPlotChoice),
      OnCommand(kPAuswahlMarkId, &PAuswahlDialog::OnMark),
      OnCommand(kPAuswahlCopyId, &PAuswahlDialog::OnCopy),
      OnCommand(kPAuswahlLeftId, &PAuswahlDialog::OnAxis),
      OnCommand(kPAuswahlNewAxisId, &PAuswahlDialog::OnAxis),
      OnNotify(kPAuswahlColourId, CPN_COLORCHANGED, &PAuswahlDialog::OnColourChanged),
      OnCommand(kPAuswahlAllId, &PAuswahlDialog::OnListHelper),
      OnCommand(kPAuswahlMarkedId, &PAuswahlDialog::OnListHelper),
      OnCommand(kPAuswahlInvertId, &PAuswahlDialog::OnListHelper),
      OnCommand(kPAuswahlFileId, &PAuswahlDialog::CmFromFile),
      OnCommand(kCmdApply, &PAuswahlDialog::CmApply),
  };
  // The table comes first, so its entry for the plot list runs OnPlotChoice, which calls
  // OnPlotChanged itself. The colour edit is asked next, and the base class sees only what both
  // leave.
  if (auto r = table.Find(*this, m))
    return r;
  if (auto r = ColourEditText(*colourEdit_, m))
    return r;
  return PlotSelDialog::Respond(m);
}
