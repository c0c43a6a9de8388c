#pragma once
// Arranging the diagrams of a plot in a grid of rows and columns, and the dialog
// "Diagramme anordnen:" that asks for it.

#include "ui/dialog/auto_dialog.h"

#include <cstdint>

class DblEdit;
class DiagWindow;
class DiagramList;
class IntEdit;
class PlotWindow;

inline constexpr int kArrangeHelp = 4545;

// Option bits of the arrangement.
enum : uint32_t {
  ArrangeCountIsColumns = 1, // the count gives the columns (else the rows)
  ArrangeByColumns = 2,      // diagrams are numbered down the columns
  ArrangeSetSizes = 4,       // sizes are set, not only positions
  ArrangeEqualDataAreas = 8, // the reference diagram gives the label overhangs
  ArrangePrintable = 16,     // the printable area instead of the paper
};

// The arrangement's values: kept for the program run and shared by all plot windows; the
// margin is also the margin of the layout dialog's fit to the page.
struct ArrangeSettings {
  int32_t count = 2;
  double gap = 2.0;      // mm
  double margin = 0.0;   // mm
  int32_t reference = 1; // diagram number from 1
  uint32_t options = ArrangeSetSizes | ArrangeEqualDataAreas | ArrangePrintable;
};
ArrangeSettings &SharedArrangeSettings();

// Places the diagrams of plot, drawn in window, in a grid: count rows or columns, margin and
// gap in mm, reference the index of the diagram that gives the label overhangs. False without
// diagrams.
bool ArrangeDiagrams(DiagWindow &window, DiagramList &plot, int count, double margin, double gap,
                     int reference, uint32_t options);

// The options record the dialog's base binds: it must exist before that base is built.
struct ArrangeOptionsHolder {
  explicit ArrangeOptionsHolder(uint32_t bits);
  AutoOptions arrangeOptions;
};

class ArrangeDialog : private ArrangeOptionsHolder, public AutoDialog {
public:
  // settings are read at set-up and written by the closing button; the reference diagram is
  // preset from current (an index).
  ArrangeDialog(platform::Window *parent, ArrangeSettings &settings, int diagramCount, int current,
                double paperWidth, double paperHeight);
  ~ArrangeDialog() override;
  bool CanClose() override;

protected:
  void SetupWindow() override;

private:
  ArrangeSettings &settings_;
  int diagramCount_;
  int32_t count_, reference_;
  double gap_, margin_, maxGap_;
  IntEdit *countEdit_, *referenceEdit_;
  DblEdit *gapEdit_, *marginEdit_;
};

// The command of a plot window: the dialog, then on its button the arrangement with change code
// 14, one undo entry per moved diagram and a repaint. True when diagrams were arranged.
bool RunArrangeDialog(PlotWindow &window);
