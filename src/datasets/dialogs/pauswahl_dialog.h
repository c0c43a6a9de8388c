#pragma once
// "Plotkurven auswählen": which data sets become curves of a plot, with colour, reference axis
// and copy option, and into which plot and diagram they go. The data sets themselves never
// change; each plot action makes or extends a plot window through the plot maker the caller
// passes (PlotSelection::PlotInto).

#include "datasets/model/plot_selection.h"
#include "diagram/palette/color_palette.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/sel_dialogs.h"

#include <cstdint>
#include <functional>

class Brelix;
class ColorEdit;
class DiagControl;
class DListBox;
class RadioGroup;

// Makes curves of the entries with bit 0 in target {plot, diagram} (0 = a new one; mode 0), or
// loads a plot file into the target (mode 1). The plot window, or null.
using PlotIntoFunction =
    std::function<platform::Window *(PlotSelection &entries, int target[2], platform::Window *owner,
                                     ColorPalette &palette, int mode)>;

class PAuswahlDialog : public PlotSelDialog {
public:
  // parent: the window the command came from (none: the client).
  PAuswahlDialog(Brelix &client, PlotIntoFunction plotInto, platform::Window *parent = nullptr);
  ~PAuswahlDialog() override;

  PlotSelection &Entries() { return entries_; }
  const ColorPalette &WorkingPalette() const { return palette_; }
  // -1 after a plot with "&Übernehmen", 0 untouched, 1 touched.
  int32_t Touched() const { return touched_; }
  const int *Target() const { return target_; }
  DListBox *List() const { return list_; }
  DiagControl *Preview() const { return preview_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  // OK: plots; false keeps the dialog open.
  bool CanClose() override;
  void Restore() override;

private:
  void UpdateControls(bool preview);
  void OnSelectionChanged();
  void OnMark();
  void OnCopy();
  void OnAxis();
  void OnColourChanged();
  void OnListHelper(int id);
  void OnListDoubleClick();
  void OnPlotChoice();
  void CmApply();
  void CmFromFile();
  // The plot of OK (closing) and 1111; false when nothing was plotted.
  bool Plot(bool closing);
  bool StoreTarget();
  void MarkSelected(bool on);
  void SetSelectedFlag(uint16_t bit, bool on);
  // The colour edit holds a valid value; with commit a typed one is taken over.
  bool ColourValid(bool commit);
  void UseTargetPalette();

  Brelix &client_;
  PlotIntoFunction plotInto_;
  PlotSelection entries_;
  ColorPalette palette_;
  ColorPalette targetPalette_;
  int target_[2] = {0, 0};
  int32_t touched_ = 0;
  IndexList selected_;
  int16_t colour_ = 2;
  DListBox *list_;
  ColorEdit *colourEdit_;
  RadioGroup *axis_;
  DiagControl *preview_;
};
