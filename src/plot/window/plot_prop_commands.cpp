// The plot window's commands that open the property dialogs of its current diagram, of its
// page and font, and the arrangement of its diagrams.

#include "diagram/diagram.h"
#include "platform/command_enabler.h"
#include "plot/props/arrange_diagrams.h"
#include "plot/props/axis_group_dialogs.h"
#include "plot/props/axis_dialog.h"
#include "plot/props/curve_dialog.h"
#include "plot/props/extra_data_dialogs.h"
#include "plot/props/font_dialog.h"
#include "plot/props/free_text_dialog.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/legend_dialog.h"
#include "plot/props/plot_layout_dialog.h"
#include "plot/props/polynom_dialog.h"
#include "plot/window/plot_window.h"

using namespace platform;

// Opens the property dialogs of the plot window and answers the code of their modal run. The
// commands for a diagram first check that there is a current one and answer 0 without showing a
// dialog if not. Apart from the curve display, their dialogs run through RunPlotPropertyDialog,
// which gets the diagram list and the undo store. The page layout, font and arrangement dialogs
// need no current diagram and get just the window. CmPropertyCommand maps command ids to these
// methods, and the Ce methods enable commands by what the diagram list holds.
int PlotWindow::CmSizeLayout() {
  if (CurrentIndex() < 0)
    return 0;
  LageDialog dialog(this, nullptr, &list_, CaptionText("Größe und Layout - ", true));
  return RunPlotPropertyDialog(dialog, list_, undo_);
}

int PlotWindow::CmLabels(int focus) {
  if (CurrentIndex() < 0)
    return 0;
  BeschrDialog dialog(this, nullptr, &list_, CaptionText("Beschriftung - ", true), focus);
  return RunPlotPropertyDialog(dialog, list_, undo_);
}

int PlotWindow::CmLegend(int line) {
  if (CurrentIndex() < 0)
    return 0;
  LegendeDialog dialog(this, nullptr, &list_, line, CaptionText("Legende - ", true));
  return RunPlotPropertyDialog(dialog, list_, undo_);
}

int PlotWindow::CmTexts(int curve, int text) {
  Diagram *d = list_.GetAt(list_.CurrentIndex());
  if (!d)
    return 0;
  TexteDialog dialog(this, d, curve, text, CaptionText("Freie Texte - ", true));
  return RunPlotPropertyDialog(dialog, list_, undo_);
}

int PlotWindow::CmPolynomials(int curve) {
  Diagram *d = list_.GetAt(list_.CurrentIndex());
  if (!d)
    return 0;
  PolynomDialog dialog(this, d, curve, CaptionText("Polynom - ", true));
  return RunPlotPropertyDialog(dialog, list_, undo_);
}

int PlotWindow::CmAxes(int axis, int page) {
  Diagram *d = list_.GetAt(list_.CurrentIndex());
  if (!d)
    return 0;
  AchsenDialog dialog(this, d, axis, page, CaptionText("Achsenlayout - ", true));
  return RunPlotPropertyDialog(dialog, list_, undo_);
}

// The curve dialog writes its curve itself (it is no DiagPropDialog): the same snapshot
// handling around the modal run, and a repaint for what it stored.
int PlotWindow::CmCurveDisplay(int curve, int page) {
  Diagram *d = list_.GetAt(list_.CurrentIndex());
  if (!d)
    return 0;
  KurvenDialog dialog(this, d, curve, page, CaptionText("Kurvendarstellung - ", true));
  // The change has to begin before the modal run, since the dialog writes to the curve while it is
  // open; PushAllChanges then hands the differences to the undo store. Both steps run whatever
  // code the dialog ends with.
  BeginDialogChange(list_);
  const int code = dialog.RunModal();
  list_.PushAllChanges(undo_);
  Invalidate(true);
  return code;
}

// These dialogs change the diagram with every action, not only through a store: the window is
// repainted after any of them.
int PlotWindow::CmErrorBars(int curve) {
  Diagram *d = list_.GetAt(list_.CurrentIndex());
  if (!d)
    return 0;
  FehlerbDialog dialog(nullptr, this, d, curve, CaptionText("Fehlerbalken - ", true));
  const int code = RunPlotPropertyDialog(dialog, list_, undo_);
  Invalidate(true);
  return code;
}

int PlotWindow::CmExtraData() {
  Diagram *d = list_.GetAt(list_.CurrentIndex());
  if (!d)
    return 0;
  ExtraDataDialog dialog(nullptr, this, d, nullptr,
                         CaptionText("Vektor-, Fehler- und Zusatzdatenfelder verwalten - ", true));
  const int code = RunPlotPropertyDialog(dialog, list_, undo_);
  Invalidate(true);
  return code;
}

int PlotWindow::CmAxisGroups() {
  Diagram *d = list_.GetAt(list_.CurrentIndex());
  if (!d)
    return 0;
  NewAxisDialog dialog(nullptr, this, d, CaptionText("Achsenverwaltung - ", true));
  const int code = RunPlotPropertyDialog(dialog, list_, undo_);
  Invalidate(true);
  return code;
}

int PlotWindow::CmAssignCurves() {
  Diagram *d = list_.GetAt(list_.CurrentIndex());
  if (!d)
    return 0;
  ZuordnDialog dialog(nullptr, this, d, 0, CaptionText("Kurvenzuordnung - ", true));
  const int code = RunPlotPropertyDialog(dialog, list_, undo_);
  Invalidate(true);
  return code;
}

// This dialog and the next two work on the window as a whole, so they open for an empty plot too.
int PlotWindow::CmPlotLayout() { return VorgabeDialog(this).RunModal(); }

int PlotWindow::CmFont() { return FontDialog(this).RunModal(); }

bool PlotWindow::CmArrange() { return RunArrangeDialog(*this); }

// Menu commands carry no curve, axis or page, so fixed starting values stand in: -1 where no line,
// axis or focus is named, 0 for the first curve, text or page. The dialogs' codes are dropped
// here; callers that need them call the methods directly. An unknown id does nothing.
void PlotWindow::CmPropertyCommand(int id) {
  switch (id) {
  case CM_SIZE_LAYOUT:
    CmSizeLayout();
    break;
  case CM_ARRANGE:
    CmArrange();
    break;
  case CM_LABELS:
    CmLabels(-1);
    break;
  case CM_LEGEND:
    CmLegend(-1);
    break;
  case CM_FONT:
    CmFont();
    break;
  case CM_PLOT_LAYOUT:
    CmPlotLayout();
    break;
  case CM_FREE_TEXTS:
    CmTexts(0, 0);
    break;
  case CM_POLYNOMIALS:
    CmPolynomials(0);
    break;
  case CM_AXES:
    CmAxes(-1, 0);
    break;
  case CM_CURVE_DISPLAY:
    CmCurveDisplay(0, 0);
    break;
  case CM_COLOUR_SCALES:
    // Colour scales have no dialog of their own: this is the curve display, opened at its colour
    // coding page.
    CmCurveDisplay(0, CurvePageColourCoding);
    break;
  case CM_ERROR_BARS:
    CmErrorBars(0);
    break;
  case CM_EXTRA_DATA:
    CmExtraData();
    break;
  case CM_AXIS_GROUPS:
    CmAxisGroups();
    break;
  case CM_ASSIGN_CURVES:
    CmAssignCurves();
    break;
  default:
    break;
  }
}

// Looks at the number of diagrams, not at the current one; the commands themselves still check for
// a current diagram when they run.
void PlotWindow::CeAnyDiagram(CommandEnabler &ce) { ce.Enable(list_.Count() > 0); }

void PlotWindow::CeCurves(CommandEnabler &ce) {
  const Diagram *d = list_.GetAt(list_.CurrentIndex());
  ce.Enable(d && d->curveCount > 0);
}

void PlotWindow::CeCurvesOrTemplate(CommandEnabler &ce) {
  const Diagram *d = list_.GetAt(list_.CurrentIndex());
  // A curve template is enough here, so a diagram that has no curves yet can still have its
  // template edited.
  ce.Enable(d && (d->curveCount > 0 || d->curveTemplate));
}
