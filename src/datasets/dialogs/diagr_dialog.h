#pragma once
// "Daten und Optionen für Datenansicht wählen": which data sets a data view shows and how
// (line, symbols, data labels, colour), and whether the view keeps display settings of its own.
// The dialog works on copies of the view's entries and palette and hands the result to the view
// on OK and "&Übernehmen"; Cancel leaves what was applied before.
//
// Check boxes stand for all selected lines at once: checked when every selected data set has the
// bit, unchecked when none has it, the third state when they differ.

#include "datasets/model/plot_selection.h"
#include "diagram/palette/color_palette.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>

class Brelix;
class ColorEdit;
class DiagControl;
class DListBox;

// What the dialog needs of its data view; the data view implements it.
class DiagrDialogHost {
public:
  // The view's window: the dialog's owner.
  virtual platform::Window &ViewWindow() = 0;
  // The view's entries (bit 0 shown, 3 line, 4 symbols, 5 data labels, colour index).
  virtual PlotSelection &ViewSelection() = 0;
  virtual const ColorPalette &ViewPalette() = 0;
  // Flag 0x10000 of the view: own display settings.
  virtual bool ViewHasOwnSettings() = 0;
  // DataWindow::ApplySelection: takes over the dialog's entries, palette and own-settings switch.
  virtual void ApplySelection(PlotSelection &entries, const ColorPalette &palette, bool own) = 0;

protected:
  ~DiagrDialogHost() = default;
};

class DiagrDialog : public HDialog {
public:
  DiagrDialog(DiagrDialogHost &view, Brelix &client);
  ~DiagrDialog() override;

  // The working state (tests and the picture check read it).
  PlotSelection &Entries() { return entries_; }
  const ColorPalette &WorkingPalette() const { return palette_; }
  int32_t Touched() const { return touched_; }
  DListBox *List() const { return list_; }
  DiagControl *Preview() const { return preview_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  // OK: the apply rules, false keeps the dialog open.
  bool CanClose() override;
  void Restore() override;

private:
  // The check boxes and the colour from the selected lines; with preview the preview follows,
  // markBox false leaves 17032 as it is.
  void UpdateControls(bool preview, bool markBox = true);
  void OnSelectionChanged();
  void OnMark();
  void OnFlagBox(int id);
  void OnColourChanged();
  void OnOwnSettings();
  void OnListHelper(int id);
  void OnListDoubleClick();
  void CmApply();
  // The apply protocol of OK (closing) and 1111; false when the dialog stays as it is.
  bool ApplyResult(bool closing);
  void MarkSelected(bool on);
  void Apply();
  // The colour edit holds a valid value; with commit a typed one is taken over.
  bool ColourValid(bool commit);

  DiagrDialogHost &view_;
  Brelix &client_;
  PlotSelection entries_;
  ColorPalette palette_;
  int32_t touched_ = 0;
  bool ownAtStart_ = false;
  bool ownResult_ = false;
  IndexList selected_; // data sets selected in the list after the last accepted change
  int16_t colour_ = 2;
  DListBox *list_;
  ColorEdit *colourEdit_;
  DiagControl *preview_;
};
