#pragma once
// "Datenausschnitt" of data sets: cuts a data set down to a subrange of its elements without
// copying. The user gives bounds or element numbers and a step for the X or Y array; the same
// index range goes to the data set's other arrays so that X, Y (and Z) stay aligned.
//
// Modeless and held by the main client (made on first use, reused; closing destroys only the
// window). Modes: 1 and 0 work on one data set; -1 walks the data sets a data view shows, each
// with the first range; -2 walks them with the first range on X, then with the second on Y.

#include "base/array/arry.h"
#include "ui/dialog/ausschnitt_dialog.h"

#include <cstdint>
#include <string>

class Brelix;
class BrelixData;
class PlotSelection;
class SetBox;

class BrelixSubDialog : public AusschnittDialog {
public:
  // range: the first range (lower, upper bound), none: no bounds (NaN).
  BrelixSubDialog(Brelix &client, int dataSet, int array, int mode, const char *caption,
                  const double *range);
  ~BrelixSubDialog() override;

  // Replaces data set, array, mode, first range and caption (busy flag cleared).
  void SetRequest(int dataSet, int array, int mode, const char *caption, const double *range);
  void SetSecondRange(const double *range);
  // The data sets to walk: the combo takes the selection's entries with bit 0 and starts at the
  // first of them.
  void TakeViewSelection(PlotSelection &selection);
  // Algorithms "start": the combo's data set becomes current, the mode and array are applied and
  // the first range set as bounds; without a usable data set the dialog cancels itself.
  void Start();
  // The client's data-set list changed (bit 0x10 of the dialog notices).
  void ListChanged();
  // Applies the range to the current data set (the close check); false keeps the dialog as is.
  bool ApplyRange();

  int DataSetIndex() const { return dataSet_; }
  int ArrayChoice() const { return array_; }
  int Mode() const { return mode_; }
  SetBox *Combo() const { return combo_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  BrelixData *Current();
  void ApplyMode();
  // Chooses the array c (0 X, 1 Y; Y only for a grid) of the current data set.
  void ChooseArray(int c);
  // The range as bounds when both are numbers and differ.
  void SetBoundsFrom(const double *range);
  // The view the base dialog edits follows the data set's array again.
  void RefreshEdited();
  // The next data set to walk (negative modes); false when the walk ended.
  bool NextDataSet();
  void CmSwap();
  void CmSkip();
  void CmApply();
  void OnComboChange();
  // The range applied to the data set's arrays; false when the arrays refused it.
  bool ApplyToArrays(BrelixData &set, const ArryRange &range);

  Brelix &client_;
  Arry edited_; // a view on the data set's array being edited: the base dialog works on it
  int dataSet_ = -1;
  int array_ = 0;
  int mode_ = 1;
  int32_t busy_ = 0;
  double first_[2];
  double second_[2];
  bool onSecondPass_ = false;
  bool walkPending_ = false; // a view's selection waits for the combo's window
  std::string caption_;
  SetBox *combo_;
};
