/*
 * Shows the parameters of a frame's fit model in a fixed number of rows and hands the user's
 * changes back. Refresh and ShowRows bind the row controls directly to the model's storage from
 * firstRow_ on; ApplyEdits commits them and has to succeed before the rows scroll, a fit starts or
 * the dialog closes with OK. Commands mark pending work on the FitFrame and ask it to recompute.
 * Separately, offset_ holds the dialog's distance from the frame, and kFitDlgMoving tells the
 * dialog's own moves from the user's.
 */
#include "fit/dialogs/fit_dialog.h"

#include "fit/dialogs/fit_run_data.h"
#include "fit/dialogs/res/fit_dialog_resources.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_window.h"
#include "platform/accelerator.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/range_controls.h"
#include "platform/dc.h"
#include "platform/dialog_menu.h"
#include "platform/mdi_client.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "ui/edit/edit_companions.h"

#include <cfloat>
#include <cstdio>
#include <string>

using namespace platform;

namespace {

// The value and check box ids run on from kValue0 and kFree0, one per row, so the dialog resource
// must number them without gaps.
constexpr int kCompute = 9621, kVariation = 9623, kVariationScroll = 9622, kRowsScroll = 9624,
              kModelBox = 9625, kIterate = 9626, kIterations = 9627, kChiSquare = 9628,
              kStyleLine = 9629, kStyleCrosses = 9631, kRestore = 9632, kDigits = 9633,
              kValue0 = 9640, kFree0 = 9660;
// Controls that pass the focus on, see EvCatcherFocus. The two "Before" ids lie one below the
// first row's id, so adding a row count gives the last of those rows: 9639 + 3 = 9642, the third
// value field.
constexpr int kCatchBeforeValues = 9639, kCatchAfterValues = 9647, kCatchLastValue = 9648,
              kCatchFirstCheck = 9658, kCatchBeforeChecks = 9659, kCatchAfterChecks = 9667;
constexpr int kChooseModel = 9610, kDifference = 9613, kRescale = 9614, kPlot = 9616,
              kAutoHide = 9617, kFixPosition = 9618, kDock = 9619, kHelpMenu = 11707;
// Curve styles: symbol and size of dots and crosses.
constexpr int kStyleSymbol[3] = {0, 14, 21};
constexpr int kStyleSize[3] = {0, 30, 50};

// The cast to int16_t brings back the sign of a packed half: 0xFFFB becomes -5.
int16_t LowWord(int32_t v) { return static_cast<int16_t>(v & 0xFFFF); }
int16_t HighWord(int32_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

} // namespace

FitDialog::FitDialog(FitFrame &frame)
    : HDialog(&frame, DialogInfo{8205, RegisterFitDialogResources()}), frame_(frame) {
  // The variation field is created first because the value fields below receive a pointer to it.
  variation_ = new DblEditSPwr(this, kVariation, kVariationScroll);
  variation_->precision = 4;
  iterations_ = new IntEdit(this, kIterations);
  digits_ = new IntEdit(this, kDigits);
  digits_->flags |= EF_NOTIFYCOMMIT;
  for (int i = 0; i < kFitDialogRows; ++i) {
    values_[i] = new DblEditSFac(this, kValue0 + i, 0, variation_);
    values_[i]->precision = 3;
    values_[i]->flags |= EF_NOTIFYCOMMIT;
    free_[i] = new Check16(this, kFree0 + i);
  }
  new ScrollBar(this, kRowsScroll);
}

bool FitDialog::PreProcessMessage(const Message &m) {
  // The accelerator table is loaded on the first call and then shared by the dialogs of this
  // class.
  static const AcceleratorTable keys = AcceleratorTable::Load(kFitDialogMenuBarId);
  if (Exists() && keys.Translate(*this, m))
    return true;
  return HDialog::PreProcessMessage(m);
}

// A click into the dialog brings its fit window forward as well.
LResult FitDialog::EvMouseActivate(WParam, LParam) {
  frame_.Show(SW_SHOW);
  // A frame whose parent is no MDI client is merely shown. MA_ACTIVATE lets the click activate the
  // dialog and still reach the control under it.
  if (auto *client = dynamic_cast<MdiClient *>(frame_.GetParent()))
    client->ActivateChild(&frame_);
  return MA_ACTIVATE;
}

void FitDialog::SetupWindow() {
  // Before the controls, which are placed below it.
  SetDialogMenuBar(*this, Menu::Load(kFitDialogMenuBarId, ApplicationModule()));
  HDialog::SetupWindow();
  SetCaption(frame_.Window().Title());
  Refresh(-1);
}

// ---- rows ----

void FitDialog::Refresh(int mode) {
  // mode -1 sets the dialog up for the current model, a mode from 0 up scrolls to that first row,
  // -2 shows chi-square, and -3, as used by CmRestore, just renews the rows. Modes other than -2
  // clear the chi-square text.
  FitModel *model = frame_.Model();
  if (!model || !GetHandle())
    return;
  const int count = model->ParameterCount();
  if (mode == -1) {
    // The fields are bound to addresses inside the model, so a different model object calls for
    // another Refresh(-1).
    variation_->Bind(&model->variation, 1.00001, 100);
    iterations_->Bind(&model->iterationsPerRun, 1, 9999);
    digits_->Bind(&model->digits, 1, 13);
    firstRow_ = 0;
    auto *bar = dynamic_cast<ScrollBar *>(GetControl(kRowsScroll));
    bar->Show(count > kFitDialogRows ? SW_SHOW : SW_HIDE);
    if (count > kFitDialogRows) {
      // The position is the index of the first visible parameter; three parameters more than rows
      // give positions 0 to 3.
      bar->SetRange(0, count - kFitDialogRows);
      bar->SetPosition(0);
    }
    const bool iterative = model->NonLinearEngine() != nullptr;
    GetControl(kIterate)->SetCaption(iterative ? "x  &Iterieren" : "F&it");
    GetControl(kIterations)->Show(iterative ? SW_SHOW : SW_HIDE);
    auto *box = dynamic_cast<ComboBox *>(GetControl(kModelBox));
    box->ClearList();
    box->AddString(std::string(model->Entry() ? model->Entry()->name : "") + ":");
    const std::string text = model->Function().formula.text ? model->Function().formula.text : "";
    // Splits the formula at line ends and drops empty pieces, so "a\r\nb" gives two entries: the
    // pass between CR and LF finds nothing to add. An empty formula goes round once and adds none.
    for (size_t at = 0; at <= text.size();) {
      size_t end = text.find_first_of("\r\n", at);
      if (end == std::string::npos)
        end = text.size();
      if (end > at)
        box->AddString(text.substr(at, end - at));
      at = end + 1;
    }
    box->SetSelIndex(0);
  } else if (mode >= 0) {
    // The visible edits must reach the model before the rows are bound to other parameters. A
    // refused entry leaves the rows where they are.
    if (ApplyEdits() < 0)
      return;
    firstRow_ = std::clamp(mode, 0, std::max(0, count - kFitDialogRows));
    if (auto *bar = dynamic_cast<ScrollBar *>(GetControl(kRowsScroll)))
      bar->SetPosition(firstRow_);
  }
  std::string chi;
  if (mode == -2) {
    char text[40];
    std::snprintf(text, sizeof text, "%.4g", model->ChiSquare());
    chi = text;
  }
  GetControl(kChiSquare)->SetCaption(chi);
  // Restoring is offered only while the record holds something and was taken with the present
  // number of parameters.
  EnableDlgItem(*this, kRestore,
                model->Function().undo.filled > 0 && model->Function().undo.recordedCount == count);
  ShowRows(firstRow_);
}

void FitDialog::ShowRows(int first) {
  FitModel *model = frame_.Model();
  const int count = model ? model->ParameterCount() : 0;
  for (int r = 0; r < kFitDialogRows; ++r) {
    const int i = first + r;
    const bool exists = i < count;
    // Digits are limited to 1 to 13 and reduced by one, so 5 digits give a precision of 4.
    values_[r]->precision = static_cast<int16_t>(std::clamp(model ? model->digits : 5, 1, 13) - 1);
    if (exists) {
      values_[r]->Bind(&model->Values()[i], -DBL_MAX, DBL_MAX);
      free_[r]->SetCaption(model->ParameterName(i));
      free_[r]->SetChecked(static_cast<int16_t>(model->Mask()[i]));
    } else {
      // A row beyond the last parameter is bound to the dialog's own shown_, so its field does not
      // keep pointing at a value of the model.
      values_[r]->Bind(&shown_[r], -DBL_MAX, DBL_MAX);
      values_[r]->SetCaption("");
    }
    values_[r]->Enable(exists);
    free_[r]->Show(exists ? SW_SHOW : SW_HIDE);
    free_[r]->Enable(exists && model->IsFittable(i));
  }
}

// Commits the visible rows: -1 when a value is refused, 1 when something changed, otherwise 0.
// Callers test for a negative result to stop.
int FitDialog::ApplyEdits() {
  FitModel *model = frame_.Model();
  if (!model || !GetHandle())
    return 0;
  const int count = model->ParameterCount();
  int changed = 0;
  for (int r = 0; r < kFitDialogRows && firstRow_ + r < count; ++r) {
    if (values_[r]->IsModified()) {
      // Rows above a refused one have been committed by then and keep their new values.
      if (!values_[r]->Commit())
        return -1;
      frame_.PendingWork() |= kFitModelStale;
      changed = 1;
    }
    // Freeing or fixing a parameter counts as a change but does not mark the curve stale, since
    // the values stay the same.
    if (model->SetFree(firstRow_ + r, free_[r]->IsChecked()))
      changed = 1;
  }
  if (changed)
    frame_.MarkModelChanged();
  return changed;
}

// ---- commands ----

void FitDialog::CmIterate() {
  if (ApplyEdits() < 0)
    return;
  frame_.RunFit(-1, true, 1e-8);
}

void FitDialog::CmRestore() {
  // Pending entries are not committed first. Refresh(-3) binds the rows again, so that they show
  // the restored values before the frame is told.
  if (FitModel *model = frame_.Model(); model && model->Restore() > 0) {
    Refresh(-3);
    frame_.ParametersChanged(0);
    frame_.RequestRecompute(false);
  }
}

void FitDialog::CmCompute() {
  if (ApplyEdits() >= 0) {
    // The stale mark is set even if ApplyEdits found no change, so the command forces a new
    // computation.
    frame_.PendingWork() |= kFitModelStale;
    frame_.RequestRecompute(false);
  }
}

void FitDialog::CmStyle(int id) {
  style_ = id - kStyleLine;
  frame_.Window().SetSlotStyle(style_ == 0 ? 0 : kStyleSymbol[style_] * 1000 + kStyleSize[style_],
                               kFitSlotModel);
  frame_.Window().Redraw(false);
}

void FitDialog::CmFrameCommand(int id) {
  switch (id) {
  case kChooseModel:
    if (frame_.ChooseModel(false) && !frame_.ParameterDialogOpen())
      frame_.OpenParameterDialog(true, false);
    break;
  case kDifference:
    // The curve is toggled before the entries are checked, so a refused entry holds back the
    // recomputation but not the toggle.
    frame_.ToggleDifferenceCurve();
    if (ApplyEdits() >= 0)
      frame_.RequestRecompute(false);
    break;
  case kRescale:
    frame_.RescaleNow();
    break;
  case kPlot:
    frame_.FitPlotDialog();
    break;
  default: // weights, data range, grid: the frame's own commands
    // The id is sent on as a menu command, so the frame's own handlers do the work.
    frame_.SendMessage(WM_COMMAND, CommandWParam(id, 0), 0);
    break;
  }
}

void FitDialog::CmAutoHide() { flags_ ^= kFitDlgAutoHide; }

void FitDialog::CmFixPosition() {
  if (flags_ & kFitDlgDocked) {
    flags_ &= ~kFitDlgDocked;
  } else {
    // The present distance is stored before the flag is set, so the dialog becomes fixed at the
    // place where it stands.
    StoreOffset();
    flags_ |= kFitDlgDocked;
  }
}

void FitDialog::Dock() {
  // The offset is saved to previous_ unless the dialog is being moved by Place. An offset of {0,
  // 0} then stands for the frame's upper right corner.
  if (!(flags_ & kFitDlgMoving))
    previous_ = offset_;
  offset_ = {0, 0};
  flags_ |= kFitDlgDocked;
  Place(true);
}

void FitDialog::CeAutoHide(CommandEnabler &ce) { ce.SetCheck(flags_ & kFitDlgAutoHide ? 1 : 0); }
void FitDialog::CeFixPosition(CommandEnabler &ce) { ce.SetCheck(flags_ & kFitDlgDocked ? 1 : 0); }
void FitDialog::CeDifference(CommandEnabler &ce) {
  // The entry stays enabled without a model while the curve is shown, so that it can still be
  // switched off.
  ce.Enable(frame_.Model() || frame_.DifferenceShown());
  ce.SetCheck(frame_.DifferenceShown() ? 1 : 0);
}

void FitDialog::EvValueChanged(int) {
  // ApplyEdits can return 0 when the field is no longer marked as modified, so the model is marked
  // changed and stale here regardless of that result.
  frame_.MarkModelChanged();
  if (ApplyEdits() >= 0) {
    frame_.PendingWork() |= kFitModelStale;
    frame_.RequestRecompute(false);
  }
}

void FitDialog::EvDigitsChanged() {
  if (digits_->IsModified() && !digits_->Commit())
    return;
  // ShowRows passes the new number of digits to the value fields; a refused entry leaves them as
  // they were.
  ShowRows(firstRow_);
}

void FitDialog::EvScroll(WParam wParam, LParam) {
  FitModel *model = frame_.Model();
  if (!model)
    return;
  const int last = std::max(0, model->ParameterCount() - kFitDialogRows);
  int row = firstRow_;
  // The low word of wParam is the scroll code and the high word the thumb position, which counts
  // for the two thumb codes alone.
  switch (static_cast<int>(wParam & 0xFFFF)) {
  case SB_LINEUP:
    --row;
    break;
  case SB_LINEDOWN:
    ++row;
    break;
  case SB_PAGEUP:
    row -= kFitDialogRows;
    break;
  case SB_PAGEDOWN:
    row += kFitDialogRows;
    break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK:
    row = static_cast<int>((wParam >> 16) & 0xFFFF);
    break;
  default:
    return;
  }
  row = std::clamp(row, 0, last);
  // At either end the row does not change, and the refresh is spared; it would commit entries and
  // clear the chi-square text.
  if (row != firstRow_)
    Refresh(row);
}

void FitDialog::EvCatcherFocus(int id) {
  FitModel *model = frame_.Model();
  if (!model)
    return;
  // n is the number of rows in use, which is smaller than kFitDialogRows for a model with few
  // parameters.
  const int n = std::min(kFitDialogRows, model->ParameterCount());
  const bool below = firstRow_ + kFitDialogRows < model->ParameterCount();
  const bool above = firstRow_ > 0;
  auto focus = [&](int control) {
    if (Window *w = GetControl(control))
      w->SetFocus();
  };
  switch (id) {
  case kCatchAfterValues:
    // Leaving the last row while parameters remain below scrolls by one and puts the focus on the
    // last row again, so tabbing walks through the whole list. At its end the focus moves on to
    // the next group.
    if (below) {
      Refresh(firstRow_ + 1);
      focus(kValue0 + kFitDialogRows - 1);
    } else {
      focus(kVariation);
    }
    break;
  case kCatchAfterChecks:
    if (below) {
      Refresh(firstRow_ + 1);
      focus(kFree0 + kFitDialogRows - 1);
    } else {
      focus(kValue0);
    }
    break;
  case kCatchBeforeValues:
    if (above) {
      Refresh(firstRow_ - 1);
      focus(kValue0);
    } else {
      // Going backwards from the first value leads to the last check box in use: with n = 3 this
      // is 9659 + 3 = 9662, the third one.
      focus(kCatchBeforeChecks + n);
    }
    break;
  case kCatchBeforeChecks:
    if (above) {
      Refresh(firstRow_ - 1);
      focus(kFree0);
    } else {
      focus(kModelBox);
    }
    break;
  case kCatchLastValue:
    focus(kCatchBeforeValues + n);
    break;
  case kCatchFirstCheck:
    focus(kFree0);
    break;
  }
}

// ---- placing ----

void FitDialog::Place(bool force) {
  // A dialog that is neither docked nor due to reopen stays where it is, and its distance from the
  // frame is measured anew.
  if (!force && !(flags_ & (kFitDlgDocked | kFitDlgReopen))) {
    StoreOffset();
    return;
  }
  const Rect frame = frame_.GetWindowRect();
  const Rect self = GetWindowRect();
  const Point at =
      ParameterDialogPlace(frame, offset_, {self.Width(), self.Height()},
                           {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  // SetWindowPos delivers WM_MOVE before it returns. Without the flag EvMove would store the place
  // computed here as if the user had chosen it.
  flags_ |= kFitDlgMoving;
  SetWindowPos(HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  flags_ &= ~kFitDlgMoving;
}

void FitDialog::StoreOffset() {
  const Rect frame = frame_.GetWindowRect();
  const Rect self = GetWindowRect();
  previous_ = offset_;
  // The distance is taken from the frame's upper right corner to the dialog's upper left: frame
  // right 800 and top 100 with the dialog at 810, 120 give {10, 20}.
  offset_ = {self.left - frame.right, self.top - frame.top};
}

LResult FitDialog::EvMove(WParam, LParam) {
  if (!(flags_ & kFitDlgMoving) && GetHandle())
    StoreOffset();
  return 0;
}

void FitDialog::SaveState(int32_t &state, int32_t &offset) const {
  // Bits 0 to 15 hold the flags, 16 and 17 the curve style, and bit 31 tells that the dialog is
  // open or due to reopen.
  state = (flags_ & 0xFFFF) | ((style_ & 3) << 16);
  if (GetHandle() || (flags_ & kFitDlgReopen))
    state |= static_cast<int32_t>(0x80000000u);
  // x goes into the upper half and y into the lower. The casts to uint16_t keep a negative y from
  // spilling into x: {-5, 20} becomes 0xFFFB0014.
  offset = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(offset_.x)) << 16) |
                                static_cast<uint16_t>(offset_.y));
}

void FitDialog::RestoreState(int32_t state, int32_t offset) {
  // The moving flag is dropped because no move is under way after loading. Bit 31 is not evaluated
  // here, so the caller has to look at it.
  flags_ = state & 0xFFFF & ~kFitDlgMoving;
  style_ = (state >> 16) & 3;
  offset_ = {HighWord(offset), LowWord(offset)};
}

// ---- closing ----

bool FitDialog::CanClose() { return ApplyEdits() >= 0; }

void FitDialog::CloseApplying() {
  if (ApplyEdits() < 0)
    return;
  // Reached only with the entries committed; a refused one returns above and leaves the dialog
  // open.
  Destroy(IDOK);
  frame_.ShowParameterText(false);
}

void FitDialog::CmCancel() {
  // Entries not yet committed are dropped, but values committed earlier stay, because the fields
  // write straight into the model.
  Destroy(IDCANCEL);
  frame_.ShowParameterText(false);
}

std::optional<LResult> FitDialog::Respond(const Message &m) {
  static const ResponseTable<FitDialog> table{
      OnMessage(WM_MOVE, &FitDialog::EvMove),
      OnMessage(WM_MOUSEACTIVATE, &FitDialog::EvMouseActivate),
      OnMessage(WM_VSCROLL, &FitDialog::EvScroll),
      OnCommand(IDOK, &FitDialog::CloseApplying),
      OnCommand(IDCANCEL, &FitDialog::CmCancel),
      OnCommand(kIterate, &FitDialog::CmIterate),
      OnCommand(kRestore, &FitDialog::CmRestore),
      OnCommand(kCompute, &FitDialog::CmCompute),
      OnCommandRange(kStyleLine, kStyleCrosses, &FitDialog::CmStyle),
      OnCommandRange(kChooseModel, kPlot, &FitDialog::CmFrameCommand),
      OnCommand(kAutoHide, &FitDialog::CmAutoHide),
      OnCommand(kFixPosition, &FitDialog::CmFixPosition),
      OnCommand(kDock, &FitDialog::CmDock),
      OnCommand(kHelpMenu, &FitDialog::CmHelpMenu),
      OnCommandEnable(kAutoHide, &FitDialog::CeAutoHide),
      OnCommandEnable(kFixPosition, &FitDialog::CeFixPosition),
      OnCommandEnable(kDifference, &FitDialog::CeDifference),
  };
  // Closing by the title bar acts like OK: entries are applied, and a refused one keeps the dialog
  // open.
  if (m.msg == WM_CLOSE) {
    CloseApplying();
    return 0;
  }
  if (m.msg == WM_COMMAND) {
    const int id = static_cast<int>(m.wParam & 0xFFFF);
    const int code = static_cast<int>((m.wParam >> 16) & 0xFFFF);
    // Notices from the fields carry their code in the high word of wParam and are picked out
    // before the command table is searched.
    if (code == HEN_CHANGED && id >= kValue0 && id < kValue0 + kFitDialogRows) {
      EvValueChanged(id);
      return 0;
    }
    if (code == HEN_CHANGED && id == kDigits) {
      EvDigitsChanged();
      return 0;
    }
    if (code == EN_SETFOCUS &&
        (id == kCatchBeforeValues || id == kCatchAfterValues || id == kCatchLastValue ||
         id == kCatchFirstCheck || id == kCatchBeforeChecks || id == kCatchAfterChecks)) {
      EvCatcherFocus(id);
      return 0;
    }
  }
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
