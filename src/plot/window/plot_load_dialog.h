#pragma once
// "Plotelemente aus einer Datei laden:": what of a file goes into the plot and where, and the
// lists of a diagram's axes and curves that it and the element choices use.

#include "ui/dialog/hdialog.h"
#include "ui/dialog/list_sel_dialog.h"

#include <string>

class Diagram;
class PlotWindow;
struct PlotLoadOptions;

inline constexpr int kPlotLoadDialogId = 2500;
inline constexpr int kPlotLoadHelp = 4560;
inline constexpr int kPlotLoadKindGroupId = 2501; // radio buttons 2502-2505
inline constexpr int kPlotLoadFirstPartId = 2507; // check boxes 2507-2512
inline constexpr int kPlotLoadReplaceAxesId = 2512;
inline constexpr int kPlotLoadDiagramListId = 2515;
inline constexpr int kPlotLoadCurveListId = 2516;
inline constexpr int kPlotLoadRememberId = 2517;
inline constexpr int kPlotLoadInfoId = 2518;
inline constexpr int kPlotLoadSourceId = 2519;
inline constexpr int kPlotLoadSkipId = 2520;

// The axes of a diagram, value = axis id: the axis name, with ":  " and its title when it has
// one; the preset id selected.
class AxisIList : public IdxListBox {
public:
  AxisIList(platform::Window *parent, int controlId, const Diagram &diagram, int preset);
  int GenerateItem(int index) override;

private:
  const Diagram &diagram_;
};

// The curves of a diagram by their names, value = curve index; mode 1 adds "Kurvenvorlage"
// (value = curve count), mode 2 lists only curves that draw a data set.
class CurveList : public IdxListBox {
public:
  CurveList(platform::Window *parent, int controlId, const Diagram &diagram, int mode, int preset);
  int GenerateItem(int index) override;

private:
  const Diagram &diagram_;
  int mode_;
};

class AxisListGenerator : public ListGenerator {
public:
  AxisListGenerator(const Diagram &diagram, int preset) : diagram_(diagram), preset_(preset) {}
  IdxListBox *CreateList(HDialog &dialog) override;

private:
  const Diagram &diagram_;
  int preset_;
};

class CurveListGenerator : public ListGenerator {
public:
  CurveListGenerator(const Diagram &diagram, int mode, int preset)
      : diagram_(diagram), mode_(mode), preset_(preset) {}
  IdxListBox *CreateList(HDialog &dialog) override;

private:
  const Diagram &diagram_;
  int mode_;
  int preset_;
};

class PlotLoadDialog : public HDialog {
public:
  PlotLoadDialog(PlotWindow &plot, PlotLoadOptions &options, const char *source);
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  int Kind() const;
  uint16_t Parts() const;
  void KindChosen();
  void FillDiagrams();
  void FillCurves();
  void PartsClicked();
  void CmSkip();
  void CmInfo();

  PlotWindow &plot_;
  PlotLoadOptions &options_;
  std::string source_;
  IdxListBox *diagrams_;
  IdxListBox *curves_;
};

// Runs the dialog; its end code (IDOK loads).
int RunPlotLoadDialog(PlotWindow &plot, PlotLoadOptions &options, const char *source);
// Registers template 2500 (once); answers its id.
int RegisterPlotLoadResources();
