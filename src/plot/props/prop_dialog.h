#pragma once
// The protocol every property dialog of a diagram follows: it finds the diagram it edits (with a
// diagram picker when opened from a plot window), loads the diagram's values into its controls
// (Refresh) and writes them back as a whole (the store step of CanClose, run by OK and Apply):
// all inputs are validated first, then the diagram's undo snapshot is taken, the values are
// written, the diagram's window is marked changed and the owner window is told with the
// dialog's change code. "Rü&ckgängig" shows the stored values again.
//
// A dialog derives from DiagPropDialog, builds its controls in its constructor, binds them in
// BindControls and registers its number edits with AddCheckedEdit in the order they are to be
// validated; StoreControls writes what the edits do not.

#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <vector>

class DiagBox;
class DiagWindow;
class Diagram;
class DiagramList;
class ValueEdit;

// Change codes of NotifyChanged after a store.
enum : int {
  ChangeErrorBars = 1,
  ChangeFreeTexts = 2,
  ChangeCurve = 6,
  ChangePolynomial = 8,
  ChangeAxis = 9,
  ChangeCurveGroups = 10,
  ChangeAxesCreated = 11,
  ChangeLegend = 12,
  ChangeTitles = 13,
  ChangeLayout = 14,
  ChangePlotLayout = 15,
  ChangeRefreshDialog = 0x100, // the open dialog of that kind reloads its values
  ChangeLimitsByHand = 0x200,  // with ChangeAxis: limits were set by hand
};

class DiagPropDialog : public HDialog {
public:
  // owner shows the diagram and hears of the change; target is edited. With a plot (opened from
  // a plot window) the dialog's combo box pickerId chooses among the plot's diagrams and the
  // target follows it.
  DiagPropDialog(DiagWindow *owner, Diagram *target, DiagramList *plot, int pickerId,
                 int changeCode, const DialogInfo &info);
  // Without a diagram picker, shown over parent (another dialog that opened it, or the owner).
  DiagPropDialog(platform::Window *parent, DiagWindow *owner, Diagram *target, int changeCode,
                 const DialogInfo &info);
  ~DiagPropDialog() override;

  Diagram *Target() const { return target_; }
  DiagWindow *Owner() const { return owner_; }
  DiagBox *Picker() const { return picker_; }
  int ChangeCode() const { return changeCode_; }
  void SetChangeCode(int code) { changeCode_ = code; }
  // The control that gets the focus after the next Refresh (-1 none).
  void RequestFocus(int controlId) { focusRequest_ = controlId; }
  // Whether a store wrote into a diagram since the dialog was made.
  bool Stored() const { return stored_; }

  // Shows the stored values of the target (with a picker: of the diagram it selects).
  void Refresh();
  // Validates, takes the snapshot, writes and marks the window changed; false (nothing
  // written) when an input was rejected.
  bool StoreToTarget();
  // The store step with the change notice.
  bool CanClose() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  // Binds every control to its field of Target() and shows the value.
  virtual void BindControls() = 0;
  // Validates the registered edits in order, each with its own message; the first failure
  // ends the check.
  virtual bool CheckInputs();
  // Writes the registered edits' values; dialogs add what other controls hold.
  virtual void StoreControls();
  void AddCheckedEdit(ValueEdit *edit) { edits_.push_back(edit); }

  void SetupWindow() override;
  void Restore() override { Refresh(); }

private:
  void EvPickerChange();

  DiagWindow *owner_;
  Diagram *target_;
  DiagramList *plot_;
  DiagBox *picker_ = nullptr;
  int pickerId_;
  int changeCode_;
  int focusRequest_ = -1;
  bool stored_ = false;
  std::vector<ValueEdit *> edits_;
};

// Before a property dialog of a plot window: every diagram's pending snapshot is dropped and
// snapshots are on exactly when undo is.
void BeginDialogChange(DiagramList &plot);
// Runs a property dialog of a plot window: nothing without a current diagram; snapshots reset,
// the dialog run modally, then one undo entry per changed diagram, and the owner repainted when
// a store wrote. The dialog's end code, 0 when nothing ran.
int RunPlotPropertyDialog(DiagPropDialog &dialog, DiagramList &plot, DiagramList &undo);
