// The working pages of the management dialog: "&Layout" (shape and comment of the current set),
// " &Bearbeiten" (arrays from the source set), " &Grafik" (preview and curve layout) and
// " &Eingabe" (the grid).

#include "datasets/dialogs/manage/zuws_dialog.h"

#include "app/client/brelix.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/child_query.h"
#include "base/text/any_error.h"
#include "datasets/dialogs/manage/res/zuws_resources.h"
#include "datasets/grid/dset_grid.h"
#include "datasets/model/plot_selection.h"
#include "diagram/diagram.h"
#include "platform/controls/button.h"
#include "platform/keyboard.h"
#include "platform/mdi_child.h"
#include "platform/paint.h"
#include "platform/shell.h"
#include "plot/control/diag_control.h"
#include "plot/props/new_diagram.h"
#include "ui/colour/color_pick_button.h"
#include "ui/controls/dset_list.h"
#include "ui/controls/radio_group.h"
#include "ui/edit/hedit.h"
#include "ui/edit/typed_edit.h"
#include "ui/progress/msg_box.h"

#include <cstdio>
#include <cstring>
#include <new>

using namespace platform;

namespace {

// Upper limit both for a single length field and for the product of the two Z dimensions.
constexpr uint32_t kMaxElements = 0x1FFFFFFF; // 536870911

bool HoldsArray(const BrelixData &set) { return set.X.Count() || set.Y.Count() || set.Z.Count(); }

// X or Y as n zeros; one that already is 1-D of that length keeps its values.
void ResizeCleared(Arry &a, uint32_t n) {
  if (a.Rank() == 1 && a.DimSize(0) == n && a.Count() == n)
    return;
  a.Clear();
  a.Resize1D(n);
  a.SetZero();
}

// The first element of a as a double (0 for an empty array).
double FirstValue(const Arry &a) {
  if (!a.Count())
    return 0;
  // The elements are read through a double version of the array, so the pointer cast fits whatever
  // element type a has.
  const Arry d(a, ArrDouble, 0);
  return *reinterpret_cast<const double *>(d.FirstElementPtr());
}

// Notification of a changed curve layout to every window, then the dialog's own preview.
void TellLayoutChanged(Brelix &client, int index) {
  // Only the query goes out here; the callers follow it with CurveChanged for their own preview.
  ChildQuery q{kNoticeLayout, index};
  client.QueryChildren(q);
}

} // namespace

// --- page "&Layout" -----------------------------------------------------------------------------

void ZuwsDialog::SetForm(int form, bool byUser) {
  // The forms as ApplyDimensions carries them out: 0 gives X and Y one length and no Z, 1 adds a Z
  // of the same length, 2 makes Z a grid of X length by Y length, 3 sets the lengths of X, Y and
  // the Z pair independently.
  form_ = form;
  formValue_ = static_cast<int16_t>(form);
  if (formGroup_->Selected() != form)
    formGroup_->Select(form, false);
  // Only a choice by the user counts as pending input. ShowLayoutPage also comes through here to
  // refresh the fields, and that must not lead to the question in CheckPendingInput.
  if (byUser)
    dimensionsChanged_ = true;
  // Length 0 is admitted only in form 3, where each array has its own length.
  const uint32_t low = form == 3 ? 0 : 1;
  xLength_->SetRange(low, kMaxElements);
  yLength_->SetRange(low, kMaxElements);
  // tabs_ is tested first, so ShownPage is not asked while it is null.
  const bool onLayout = tabs_ && !collapsed_ && ShownPage() == kZuwsPageLayout;
  EnableDlgItem(*this, kZuwsXLength, onLayout);
  EnableDlgItem(*this, kZuwsYLength, onLayout && form >= 2);
  EnableDlgItem(*this, kZuwsZFirst, onLayout && form == 3);
  EnableDlgItem(*this, kZuwsZSecond, onLayout && form == 3);
}

void ZuwsDialog::ShowLayoutPage() {
  SetForm(form_, false);
  const BrelixData *set = client_->DataSet(current_);
  // z is null for a set without Z, so the DimSize tests below must stay behind the surface test.
  // The reduction to 2D is offered when one side of the grid is 1, such as 50 x 1 or 1 x 50.
  const Arry *z = set && set->HasZ() ? &set->Z : nullptr;
  const bool grid = set && (ClassifyXYZ(&set->X, &set->Y, z) & XyzSurface);
  EnableDlgItem(*this, kZuwsTo2D, grid && (z->DimSize(0) == 1 || z->DimSize(1) == 1));
  EnableDlgItem(*this, kZuwsSort, set && set->X.Count() > 0);
  UpdateFileState();
}

void ZuwsDialog::UpdateFileState() {
  const BrelixData *set = client_ ? client_->DataSet(current_) : nullptr;
  ShowDlgItem(*this, kZuwsUnsaved,
              set && (set->flags & DsModified) && !collapsed_ && ShownPage() == kZuwsPageLayout);
}

bool ZuwsDialog::InputPending() const {
  // A changed form has its own flag because choosing one does not mark any length field as
  // modified.
  return dimensionsChanged_ || xLength_->IsModified() || yLength_->IsModified() ||
         zFirst_->IsModified() || zSecond_->IsModified();
}

void ZuwsDialog::ClearInputMarks() {
  dimensionsChanged_ = false;
  for (ASTEdit *e : {xLength_, yLength_, zFirst_, zSecond_})
    e->SetModified(false);
}

bool ZuwsDialog::CheckPendingInput() {
  // The result says whether the caller may leave the present page or set. With no client, set or
  // window there is nothing to lose, so the answer is yes.
  if (!client_ || current_ >= static_cast<int>(client_->DataSetCount()) || !Exists())
    return true;
  const int page = ShownPage();
  if (page == kZuwsPageLayout) {
    if (InputPending()) {
      // Cancel and a failed apply keep the marks and hold the user here. No drops the marks
      // without touching the arrays, so the same input is not asked about again.
      const int answer =
          MsgBoxCentered(this, kZuwsApplyQuestion, kZuwsCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL)
        return false;
      if (answer == IDYES && !ApplyDimensions())
        return false;
      ClearInputMarks();
    }
    // The comment is stored without a question, also when the new dimensions were declined.
    StoreComment();
    return true;
  }
  if (page == kZuwsPageInput)
    return grid_->CanClose();
  return true;
}

bool ZuwsDialog::ApplyDimensions() {
  uint32_t nx = 0, ny = 0, z1 = 0, z2 = 0;
  // Form 3 changes only the arrays whose fields were edited, but editing one Z field brings in
  // both, since the two together give the shape. The other forms read every length they use,
  // edited or not.
  const bool zPair = form_ == 3 && (zFirst_->IsModified() || zSecond_->IsModified());
  const bool takeX = form_ < 3 || xLength_->IsModified();
  const bool takeY = form_ == 2 || (form_ == 3 && yLength_->IsModified());
  auto take = [](ASTEdit *e, uint32_t &v) {
    if (!e->CheckInput(false))
      return false;
    v = e->value;
    return true;
  };
  // All needed fields are read and checked before the set is touched, so invalid input leaves the
  // arrays as they were. Fields the form does not use are not checked.
  if ((takeX && !take(xLength_, nx)) || (takeY && !take(yLength_, ny)) ||
      (zPair && (!take(zFirst_, z1) || !take(zSecond_, z2))))
    return false;
  BrelixData *set = client_ ? client_->DataSet(current_) : nullptr;
  if (!set)
    return false;
  // DataSetUpdated is called before the first array changes; CmSwapXY and ReduceGridTo2D keep the
  // same order.
  client_->DataSetUpdated(current_);
  try {
    if (form_ <= 1) {
      ResizeCleared(set->X, nx);
      ResizeCleared(set->Y, nx);
      if (form_ == 1) {
        ResizeCleared(set->Z, nx);
        set->noZ = 0;
      } else {
        set->Z.Clear();
      }
    } else if (form_ == 2 || zPair) {
      // b and d are the first and second dimension of Z: the X and Y lengths in form 2, the two Z
      // fields in form 3.
      const uint32_t b = form_ == 2 ? nx : z1, d = form_ == 2 ? ny : z2;
      if (b == 0 || d == 0) {
        // A zero in the pair makes Z one-dimensional with the other length: 0 and 5, or 5 and 0,
        // give 5 elements, and 0 and 0 give an empty Z.
        ResizeCleared(set->Z, b == 0 ? d : b);
      } else if (d > kMaxElements / b) {
        // The limit is tested by division because b * d could wrap in 32 bits. With b = 100000 the
        // quotient is 5368, so d = 6000 is refused and the text proposes 100000 x 5368 or 89478 x
        // 6000. Neither divisor can be 0 here, and no array has been changed yet.
        char text[200];
        std::snprintf(text, sizeof text,
                      "Die maximale Zahl von Elementen eines Arrays beträgt %u:\n   z.B. %u x %u  "
                      "oder  %u x %u.",
                      kMaxElements, b, kMaxElements / b, kMaxElements / d, d);
        MsgBoxCentered(this, text, kZuwsErrorCaption, MB_OK | MB_ICONERROR);
        zFirst_->SetFocus();
        client_->NotifyDataSetChange(true, current_);
        return false;
      } else {
        const uint32_t counts[2] = {b, d};
        // Unlike the one-dimensional arrays, a grid is always cleared, even when its dimensions
        // stay the same.
        set->Z.Clear();
        set->Z.Resize(2, counts);
        set->Z.SetZero();
      }
      set->noZ = 0;
      if (form_ == 2 || xLength_->IsModified())
        ResizeCleared(set->X, nx);
      if (form_ == 2 || yLength_->IsModified())
        ResizeCleared(set->Y, ny);
    } else {
      // Form 3 without Z input: Z and noZ stay as they are.
      if (xLength_->IsModified())
        ResizeCleared(set->X, nx);
      if (yLength_->IsModified())
        ResizeCleared(set->Y, ny);
    }
  } catch (const AnyError &) {
    // The input marks remain set after a failure, so CheckPendingInput still treats the dimensions
    // as pending.
    client_->ShowDataSetError(this, nullptr);
    return false;
  } catch (const std::bad_alloc &) {
    client_->ShowDataSetError(this, nullptr);
    return false;
  }
  ClearInputMarks();
  client_->SetDataSetModified(current_, false);
  client_->DataSetRedraw(current_, true);
  return true;
}

void ZuwsDialog::CmApply() {
  // Exists is asked again because message boxes and client notices may have run in between.
  if (ApplyDimensions() && Exists()) {
    ShowSetShape();
    UpdateFileState();
  }
}

void ZuwsDialog::CmSwapXY() {
  BrelixData *set = client_ ? client_->DataSet(current_) : nullptr;
  if (!set)
    return;
  client_->DataSetUpdated(current_);
  set->SwapXY();
  // Lengths typed but not applied were meant for the arrays before the exchange, so they are
  // dropped.
  ClearInputMarks();
  client_->DataSetChanged(current_, false);
}

void ZuwsDialog::CmSort() {
  if (client_ && client_->DataSet(current_))
    client_->RunDataSetCommand(7143, current_);
}

void ZuwsDialog::StoreComment() {
  if (!comment_->IsModified() || !client_)
    return;
  std::string text = comment_->GetText();
  // The mark goes before the set is looked up, so a text without a set is not tried again.
  comment_->SetModified(false);
  BrelixData *set = client_->DataSet(current_);
  if (!set)
    return;
  // The text is compared in its shortened form, at most kCommentRoom - 1 bytes. A difference that
  // lies wholly beyond that length does not mark the set as modified.
  char cut[kCommentRoom];
  std::snprintf(cut, sizeof cut, "%s", text.c_str());
  if (std::strcmp(cut, set->comment) == 0)
    return;
  client_->SetDataSetModified(current_, true);
  client_->SetDataSetComment(current_, text.c_str());
}

void ZuwsDialog::ReduceGridTo2D() {
  // Turns a grid with one side of length 1 into a plain curve: the Z values become Y and Z is
  // emptied. A single row is first made a column by SwapXY, so that both cases end with the same
  // steps. Any other shape is left alone.
  BrelixData *set = client_ ? client_->DataSet(current_) : nullptr;
  if (!set || !(ClassifyXYZ(&set->X, &set->Y, set->HasZ() ? &set->Z : nullptr) & XyzSurface))
    return;
  char letter;
  // A 1 x 1 grid meets both conditions and takes this first branch.
  if (set->Z.DimSize(1) == 1)
    letter = 'X';
  else if (set->Z.DimSize(0) == 1)
    letter = 'Y';
  else
    return;
  client_->DataSetUpdated(current_);
  try {
    double constant;
    if (letter == 'X') {
      // The constant coordinate has to be read now, since Y is overwritten with the Z values
      // below. The other branch reads X before the exchange for the same reason.
      constant = FirstValue(set->Y);
      set->Z.FixIndex(0, 1); // the single column
    } else {
      constant = FirstValue(set->X);
      set->SwapXY();
      set->Z.FixIndex(0, 1); // the single row, a column after the exchange
    }
    set->Y.Assign(set->Z, Arry::CopyWholeBlock);
    set->Z.Clear();
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%c=%lg", letter, constant);
    client_->AppendDataSetComment(current_, suffix);
  } catch (const AnyError &) {
    client_->ShowDataSetError(this, nullptr);
  } catch (const std::bad_alloc &) {
    client_->ShowDataSetError(this, nullptr);
  }
  // This is also reached after an error: the arrays may have been changed in part by then, so the
  // client is told in either case.
  ClearInputMarks();
  client_->DataSetChanged(current_, false);
}

// --- page " &Bearbeiten" ------------------------------------------------------------------------

int ZuwsDialog::SourceIndex() const { return sourceList_->GetValue(); }

uint32_t ZuwsDialog::CopyFlags() const {
  // Store brings transferMode_ up to date with the radio buttons before it is used as an index. A
  // value outside 0 to 2, such as -1 for no choice, is treated like mode 1 and gives no flags.
  copyGroup_->Store();
  static constexpr uint32_t kFlags[3] = {Arry::CopyWholeBlock, 0, Arry::CopyShare};
  return kFlags[transferMode_ >= 0 && transferMode_ <= 2 ? transferMode_ : 1];
}

void ZuwsDialog::UpdateTransferButtons() {
  if (!client_ || collapsed_ || ShownPage() != kZuwsPageEdit)
    return;
  const BrelixData *s = client_->DataSet(SourceIndex());
  const bool any = s && HoldsArray(*s);
  const bool x = s && s->X.Count(), y = s && s->Y.Count(), z = s && s->Z.Count();
  // Each button depends on the array it reads from, not on the one it writes to. The three buttons
  // for a whole set need at least one filled array in the source.
  const std::pair<int, bool> rules[] = {
      {kZuwsSourceClear, any}, {kZuwsSwapSets, any}, {kZuwsAssignAll, any}, {kZuwsXFromX, x},
      {kZuwsYFromX, x},        {kZuwsZFromX, x},     {kZuwsYFromY, y},      {kZuwsXFromY, y},
      {kZuwsZFromY, y},        {kZuwsZFromZ, z},     {kZuwsXFromZ, z},      {kZuwsYFromZ, z},
  };
  for (const auto &[id, on] : rules)
    EnableDlgItem(*this, id, on);
}

void ZuwsDialog::CmSourceCommand(int id) {
  const int source = SourceIndex();
  if (!client_ || source < 0)
    return;
  // Every id other than copy and paste ends in clearing the source set, so only the three source
  // buttons may be routed here.
  if (id == kZuwsSourceCopy)
    client_->CopyDataSetToClipboard(source);
  else if (id == kZuwsSourcePaste)
    client_->PasteIntoDataSet(source, 1);
  else
    client_->ClearDataSet(source);
}

void ZuwsDialog::CmArrayButton(int id) {
  const int source = SourceIndex();
  if (!client_ || source < 0 || !client_->DataSet(current_))
    return;
  if (id == kZuwsSwapSets) {
    client_->SwapDataSets(source, current_);
    return;
  }
  if (id == kZuwsAssignAll) {
    client_->AssignArrays(current_, source, 7, -1, CopyFlags());
    return;
  }
  // Arrays are numbered X 0, Y 1, Z 2, so the button for Z from X passes 0 and 2. An id missing
  // from the table does nothing.
  struct Pair {
    int id, from, to;
  };
  static const Pair kPairs[] = {
      {kZuwsXFromX, 0, 0}, {kZuwsYFromX, 0, 1}, {kZuwsZFromX, 0, 2},
      {kZuwsYFromY, 1, 1}, {kZuwsXFromY, 1, 0}, {kZuwsZFromY, 1, 2},
      {kZuwsZFromZ, 2, 2}, {kZuwsXFromZ, 2, 0}, {kZuwsYFromZ, 2, 1},
  };
  for (const Pair &p : kPairs)
    if (p.id == id)
      client_->AssignArrays(current_, source, p.from, p.to, CopyFlags());
}

// --- page " &Grafik" ----------------------------------------------------------------------------

void ZuwsDialog::ShowPreview() {
  BrelixData *set = client_ ? client_->DataSet(current_) : nullptr;
  auto *fix = GetControlAs<CheckBox>(kZuwsFix);
  Diagram *first = preview_->Diagrams().Count() ? preview_->Diagrams().GetAt(0) : nullptr;
  // With the box checked, the first diagram is kept and only its curves are exchanged. Without a
  // set it remains, but empty. Otherwise the preview is built anew.
  if (fix && fix->GetCheck() == BST_CHECKED && first) {
    // Curves are deleted from the end until the count is 0, so no index shifts under the loop.
    while (first->curveCount > 0)
      first->DeleteCurve(first->curveCount - 1);
    if (set)
      AddDataSetCurves(*first, *set, set, set->comment);
    InvalidateRect(*preview_, nullptr, false);
    return;
  }
  preview_->Clear();
  if (!set)
    return;
  Diagram *d = preview_->PreviewDataSet(*set, set, set->comment);
  auto check = [this](int id, bool on) {
    if (auto *b = GetControlAs<CheckBox>(id))
      b->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
  };
  check(kZuwsDataLabels, set->HasDataLabels());
  check(kZuwsLine, set->line.density > 0);
  check(kZuwsSymbol, set->symbol > 0);
  // The set counts colours from 1 and the button from 0: colorIndex 1 selects entry 0. CmColour
  // adds the 1 again.
  colour_->SetIndex(static_cast<int16_t>(set->colors.colorIndex - 1));
  if (d)
    SetDateLabelFormat(d->GetAxis(0, 0));
}

void ZuwsDialog::CmCurveChecks(int id) {
  BrelixData *set = client_ ? client_->DataSet(current_) : nullptr;
  auto *box = GetControlAs<CheckBox>(id);
  if (!set || !box)
    return;
  const bool on = box->GetCheck() == BST_CHECKED;
  if (id == kZuwsLine)
    set->ShowLine(on);
  else if (id == kZuwsSymbol)
    set->ShowSymbols(on);
  else
    set->EnableDataLabels(on);
  TellLayoutChanged(*client_, current_);
  CurveChanged(current_);
}

void ZuwsDialog::CmColour() {
  BrelixData *set = client_ ? client_->DataSet(current_) : nullptr;
  if (!set)
    return;
  set->colors.colorIndex = static_cast<int16_t>(colour_->GetIndex() + 1);
  // The client and the preview get the palette before the layout notice, so that windows redrawn
  // by it find the new colours.
  client_->SetClientPalette(palette_);
  preview_->SetPalette(palette_);
  TellLayoutChanged(*client_, current_);
  CurveChanged(current_);
}

// --- page " &Eingabe" ---------------------------------------------------------------------------

void ZuwsDialog::ShowGrid() {
  BrelixData *set = client_ ? client_->DataSet(current_) : nullptr;
  const bool editable =
      set && CanEdit(ClassifyXYZ(&set->X, &set->Y, set->HasZ() ? &set->Z : nullptr));
  // A set whose shape cannot be edited gives the grid a null set, the same as no set at all.
  grid_->SetDataSet(editable ? set : nullptr, false, true);
  PlaceGrid();
}

// --- plot
// -----------------------------------------------------------------------------------------

void ZuwsDialog::PlotSelected() {
  const int index = setList_->GetValue();
  BrelixData *set = client_ ? client_->DataSet(index) : nullptr;
  if (!set || GetPlotDim(*set) == 0) {
    Beep();
    return;
  }
  if (!plotMaker_) {
    client_->NotAvailable();
    return;
  }
  // The selection covers all data sets of the client. The mark is therefore first taken from all
  // of them, so that exactly the one chosen in the list is plotted.
  PlotSelection selection(&client_->dataSets);
  selection.Allocate();
  selection.SetFlagOnAll(PsSelected, false);
  PlotEntry &e = selection.Entry(static_cast<uint32_t>(index));
  e.flags |= PsSelected;
  // Holding Ctrl plots the set by reference; without it the reference bit is removed and the plot
  // gets a copy.
  if (IsKeyDown(VK_CONTROL))
    e.flags |= PsReference;
  else
    e.flags &= static_cast<uint16_t>(~PsReference);
  e.color = static_cast<uint16_t>(set->colors.colorIndex);
  // Without a frame the timer keeps running and the dialog stays as it is.
  if (DMDIChild *plot = plotMaker_(selection, this)) {
    KillTimer(2);
    client_->ActivateChild(plot);
  }
}
