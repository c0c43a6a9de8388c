// TEMPORARY (removed when the plot-request branch is merged): the functions
// of those branches that the plot window's commands call.

#include "base/datafile/xdf_file.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"
#include "platform/messages.h"
#include "plot/props/element_pickers.h"
#include "plot/window/plot_window.h"
#include "ui/dialog/list_sel_dialog.h"

using namespace platform;

// Asks the editors of a diagram's curves whether they may close, and lets the user pick one curve
// of the current diagram. The check stops at the first editor that refuses; a missing diagram or a
// curve without an editor is no obstacle, and a negative curve number takes in all curves. The
// choice answers null when there is nothing to pick or the dialog is cancelled.
bool PlotWindow::CloseCurveEditors(int32_t diagram, int32_t curve) {
  const Diagram *d = Diagrams().GetAt(diagram);
  for (int32_t i = 0; d && i < d->curveCount; ++i)
    if (const Curve *c = d->GetCurve(i); c && (curve < 0 || curve == i) && c->editor &&
                                         !static_cast<Window *>(c->editor)->CanClose())
      return false;
  return true;
}

Curve *PlotWindow::AskCurve(int32_t &index, const char *prompt, const char *caption) {
  Diagram *d = CurrentDiagram();
  if (!d || d->curveCount < 1)
    return nullptr;
  EnumListGenerator curves(d->curveCount, index < 0 ? 0 : index, "Kurve %d");
  IndexList chosen;
  ListSelOptions options;
  options.caption = caption ? caption : CaptionText("Kurvenauswahl : ", true);
  options.prompt = prompt;
  options.flags = static_cast<int32_t>(kListSelSingle);
  if (ListSelDialog(this, chosen, curves, options).RunModal() != IDOK || chosen.count == 0)
    return nullptr;
  // The caller's index changes only after a confirmed choice, so a cancelled dialog leaves it as
  // it was.
  index = chosen.At(0);
  return d->GetCurve(index);
}
