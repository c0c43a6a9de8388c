/*
 * Shows an array or a data set as an editable table in a modal dialog and stores the result when
 * closing is accepted. The constructors build one of two grids: an array grid over the buffer
 * values_, or a data-set grid. AllowNaN, SetupWindow and CanClose then serve whichever exists.
 * CanClose is also the step that writes back, so a true result means the caller's data have been
 * stored. The command window reaches the dialog through the hook set at the end.
 */
#include "datasets/grid/grid_input_dialog.h"

#include "app/cmdwin/grid_input_hooks.h"
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "datasets/grid/dbl_grid.h"
#include "datasets/grid/dset_grid.h"
#include "datasets/grid/tg_double_edit.h"
#include "platform/dialog.h"
#include "ui/dialog/res/grid_input_resources.h"
#include "ui/dialog/res/input_resources.h"

#include <algorithm>
#include <memory>

using namespace platform;

namespace {

// Called while the base class is being initialised, so the resources are registered before HDialog
// receives the template id.
DialogInfo InfoFor(bool help, int helpContext, const char *helpText) {
  RegisterGridInputResources();
  return DialogInfo{helpContext, help ? kGridInputHelp : kGridInput, helpText, nullptr};
}

double ElementAt(const Arry &a, uint32_t i, uint32_t j) {
  // The cast requires an array of doubles; BuildArrayGrid ensures this by reading from its
  // ArrDouble copy.
  const int32_t idx[2] = {static_cast<int32_t>(i), static_cast<int32_t>(j)};
  return *reinterpret_cast<const double *>(a.ElementPtr(idx, a.Rank() >= 2 ? 1 : 0));
}

} // namespace

GridInputDialog::GridInputDialog(Window *parent, const char *caption, const char *prompt,
                                 Arry &array, const char *helpText)
    : HDialog(parent, InfoFor(helpText != nullptr, 0, helpText)), prompt_(prompt) {
  if (caption)
    SetCaption(caption);
  BuildArrayGrid(array);
}

GridInputDialog::GridInputDialog(Window *parent, const char *caption, const char *prompt,
                                 Arry &array, int helpContext)
    : HDialog(parent, InfoFor(helpContext != 0, helpContext, nullptr)), prompt_(prompt) {
  if (caption)
    SetCaption(caption);
  BuildArrayGrid(array);
}

GridInputDialog::GridInputDialog(Window *parent, const char *caption, const char *prompt,
                                 d2DSet &dataSet, const char *helpText)
    : HDialog(parent, InfoFor(helpText != nullptr, 0, helpText)), prompt_(prompt) {
  if (caption)
    SetCaption(caption);
  BuildDataSetGrid(dataSet);
}

GridInputDialog::~GridInputDialog() = default;

void GridInputDialog::BuildArrayGrid(Arry &array) {
  array_ = &array;
  // A double working copy of what the array shows; one element for an array without data.
  Arry copy;
  if (array.Dims() && array.Data() && array.Count() > 0)
    copy = Arry(array, ArrDouble, 0);
  else
    copy = Arry(ArrDouble, 1u);
  // The substitute for an array without data starts at 0, and accepting the dialog stores it as a
  // one-element array.
  if (!array.Dims() || !array.Data() || array.Count() == 0)
    *reinterpret_cast<double *>(copy.Data()) = 0;
  rank_ = copy.Rank() >= 2 ? 2 : 1;
  counts_[0] = rank_ == 2 ? copy.DimSize(0) : copy.Length();
  counts_[1] = rank_ == 2 ? copy.DimSize(1) : 1;
  values_.resize(static_cast<size_t>(counts_[0]) * counts_[1]);
  // The first index runs fastest in values_. For a 2 x 3 array, element (1,0) goes to 0 * 2 + 1 =
  // 1 and element (0,2) to 2 * 2 + 0 = 4, which gives a table of 3 rows and 2 columns.
  for (uint32_t j = 0; j < counts_[1]; ++j)
    for (uint32_t i = 0; i < counts_[0]; ++i)
      values_[static_cast<size_t>(j) * counts_[0] + i] =
          rank_ == 2 ? ElementAt(copy, i, j) : ElementAt(copy, i, 0);
  // The grid edits values_ through this raw pointer, so the vector must not be resized while the
  // grid is in use. A 1-D array becomes a single column.
  if (rank_ == 2)
    arrayGrid_ = new DblGrid(this, kGridInputGridId, values_.data(), counts_[0],
                             static_cast<int>(counts_[1]), false, "%1d", " %1d ");
  else
    arrayGrid_ = new DblGrid(this, kGridInputGridId, values_.data(), 1,
                             static_cast<int>(counts_[0]), false, nullptr, " %1d ");
  arrayGrid_->SetPrecision(6);
}

void GridInputDialog::BuildDataSetGrid(d2DSet &dataSet) {
  // A set of plain fields without coordinates: its last two-dimensional field as a table.
  if (!dataSet.X.Dims() && !dataSet.Y.Dims()) {
    Arry *fields[3] = {&dataSet.X, &dataSet.Y, &dataSet.Z};
    for (int i = 2; i >= 0; --i)
      if (fields[i]->Dims() && fields[i]->Rank() == 2) {
        // From here the set is treated as a plain array: set_ and setGrid_ stay null, and CanClose
        // writes back to this field alone.
        BuildArrayGrid(*fields[i]);
        return;
      }
  }
  set_ = &dataSet;
  setGrid_ = new DSetGrid(this, kGridInputGridId, &dataSet, true);
  setGrid_->SetPrecision(6);
}

void GridInputDialog::AllowNaN(bool on) {
  // Acts on grids that already exist, and the constructors create them, so it can be called before
  // RunModal.
  if (arrayGrid_ && arrayGrid_->Editor())
    arrayGrid_->Editor()->SetAcceptSpecial(on);
  if (setGrid_)
    setGrid_->SetSpecialValues(on);
}

void GridInputDialog::SetupWindow() {
  // The grid's place is given in dialog units and converted to pixels, so it follows the dialog's
  // font.
  const Rect at = MapDialogRect(DluRect(kGridInputGridRect[0], kGridInputGridRect[1],
                                        kGridInputGridRect[2], kGridInputGridRect[3]));
  if (arrayGrid_)
    arrayGrid_->MoveWindow(at, false);
  if (setGrid_)
    setGrid_->MoveWindow(at, false);
  HDialog::SetupWindow();
  if (prompt_)
    SetDlgItemText(*this, kInputPromptId, prompt_);
}

bool GridInputDialog::CanClose() {
  if (setGrid_) {
    // A refusal by the grid keeps the dialog open with nothing stored.
    if (!setGrid_->CanClose())
      return false;
    Arry *arrays[3] = {&set_->X, &set_->Y, &set_->Z};
    for (int i = 0; i < 3; ++i) {
      // Arrays the grid does not have are skipped, so a set without Z keeps its Z as it was.
      if (setGrid_->HasArray(i))
        arrays[i]->Assign(*setGrid_->arrays[i], 0);
    }
    setGrid_->SetModified(false);
    return true;
  }
  // Pending edits must reach values_ before it is read below; if they cannot be committed, the
  // caller's array stays unchanged.
  if (!arrayGrid_ || !arrayGrid_->CommitEdits())
    return false;
  // Back into the array's own layout.
  Arry result = rank_ == 2 ? Arry(ArrDouble, 2, counts_) : Arry(ArrDouble, counts_[0]);
  double *d = reinterpret_cast<double *>(result.Data());
  // Undoes the transposition, with the last index fastest again. In the 2 x 3 example element
  // (1,0) is read from values_[1] and written to d[1 * 3 + 0] = d[3]. For a 1-D array counts_[1]
  // is 1, so the order stays the same.
  for (uint32_t i = 0; i < counts_[0]; ++i)
    for (uint32_t j = 0; j < counts_[1]; ++j)
      d[static_cast<size_t>(i) * counts_[1] + j] = values_[static_cast<size_t>(j) * counts_[0] + i];
  array_->Assign(result, 0);
  return true;
}

std::optional<LResult> GridInputDialog::Respond(const platform::Message &m) {
  // lParam points to the menu position; without one the message is still consumed. With an array
  // grid it goes to the base class.
  if (m.msg == kMsgGridContextMenu && setGrid_) {
    if (m.lParam)
      setGrid_->ShowContextMenu(*reinterpret_cast<const Point *>(m.lParam), nullptr);
    return 0;
  }
  return HDialog::Respond(m);
}

void RegisterGridInputHooks() {
  TheGridInputHooks().edit = [](Window *parent, const char *caption, const char *prompt,
                                Arry *array, d2DSet *set, const char *help) {
    std::unique_ptr<GridInputDialog> dialog;
    // The array takes precedence if both are given; with neither, the hook returns false without
    // opening a dialog.
    if (array)
      dialog = std::make_unique<GridInputDialog>(parent, caption, prompt, *array, help);
    else if (set)
      dialog = std::make_unique<GridInputDialog>(parent, caption, prompt, *set, help);
    if (!dialog)
      return false;
    // Empty cells and unbounded values are the script's to judge.
    dialog->AllowNaN(true);
    return dialog->RunModal() == IDOK;
  };
}
