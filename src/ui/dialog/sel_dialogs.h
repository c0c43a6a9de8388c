#pragma once
// Choosers whose lists the main client fills: a child window (ChildSelDialog) and a plot with
// one of its diagrams (PlotSelDialog). Both run on the caller's template; the result is valid
// after OK.

#include "ui/controls/idx_list.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>

inline constexpr int kSelListId = 15380;     // the window list, the plot list
inline constexpr int kDiagramListId = 15382; // the diagram list
// The window chooser's own template ("Fenster auswählen"), registered once on demand.
inline constexpr int kChildSelDialogId = 17009;
int RegisterChildSelResources();

class ChildSelDialog : public HDialog {
public:
  // *result: in the preset window number, out the chosen one. kind: WindowKindMask bits of the
  // windows to list (-1 all); extra: a window number to leave out.
  ChildSelDialog(platform::Window *parent, const DialogInfo &info, int *result, int32_t kind,
                 int32_t extra, const char *caption = nullptr,
                 const platform::ResourceModule &module = platform::ApplicationModule());

  IdxListBox *GetList() const { return list_; }

protected:
  void SetupWindow() override;
  // The close check of OK: the caller's int := the selected window number.
  bool CanClose() override;

private:
  IdxListBox *list_;
  int *result_;
  int32_t kind_;
  int32_t extra_;
  const char *caption_;
};

class PlotSelDialog : public HDialog {
public:
  // pair: {plot, diagram}; in the presets, out the choice; 0 in either means "make a new one".
  PlotSelDialog(platform::Window *parent, const DialogInfo &info, int *pair,
                const char *caption = nullptr,
                const platform::ResourceModule &module = platform::ApplicationModule());

  // Both lists again from the client (without the window set-up).
  void RefreshLists();
  // The diagrams of the selected plot.
  virtual void FillDiagrams();

  IdxListBox *GetPlotList() const { return plots_; }
  IdxListBox *GetDiagramList() const { return diagrams_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;
  void OnPlotChanged();

  int *pair_;
  IdxListBox *plots_;
  IdxListBox *diagrams_;
  const char *caption_;
};

// Removes the items and frees every value slot of an index list.
void EmptyIdxList(IdxListBox &list);
