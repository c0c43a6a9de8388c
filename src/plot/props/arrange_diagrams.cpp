/*
 * Places the diagrams of a page in a grid of equal cells and runs the dialog that asks for the
 * grid. Positions and sizes are fractions of the page, with y growing upwards. Diagrams are
 * measured with their labels, so that these find room in the cell beside the data area.
 * RunArrangeDialog fills the shared settings, ArrangeDiagrams takes a snapshot of each diagram
 * before moving it, and the changes then go to the window's undo list.
 */
#include "plot/props/arrange_diagrams.h"

#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "plot/draw/diag_window.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/prop_dialog.h"
#include "plot/props/res/layout_resources.h"
#include "plot/window/plot_window.h"
#include "ui/edit/typed_edit.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// How far a diagram's labels reach beyond its data area, and how its data area lies to its
// position and size.
struct Overhang {
  double left = 0, bottom = 0, horizontal = 0, vertical = 0;
  double gx = 0, gy = 0; // position corrections
  double fh = 1, fv = 1; // size factors
  double roomX = 0, roomY = 0;
};

Overhang MeasureOverhang(Diagram &d, DiagWindow &window, double cw, double ch) {
  PageRect outer;
  const PageRect data = d.DataAreaRect();
  // Without an outer box the labels count as taking no room, and the overhangs become 0.
  if (!MeasureOuterBox(d, &window, outer))
    outer = data;
  Overhang o;
  o.left = data.x0 - outer.x0;
  o.bottom = data.y0 - outer.y0;
  o.horizontal = (outer.x1 - data.x1) + o.left;
  o.vertical = (outer.y1 - data.y1) + o.bottom;
  const double w = d.width, h = d.height;
  // With width 0.4 and a data area starting 0.1 left of the position, gx is 0.1 and fh is 0.4 /
  // 0.5 = 0.8; a room of 0.5 then gives width 0.4.
  if (data.x0 < d.x) {
    o.gx = d.x - data.x0;
    o.fh = w / (w + o.gx);
  }
  if (const double p = data.x1 - (d.x + w); p > 0)
    o.fh = w / (w + p);
  if (data.y0 < d.y) {
    o.gy = d.y - data.y0;
    o.fv = h / (h + o.gy);
  }
  if (const double q = data.y1 - (d.y + h); q > 0)
    o.fv = h / (h + q);
  // Labels larger than the cell would leave negative room, so a quarter of the overhang is the
  // least: cell 0.2 and overhang 0.3 give 0.075.
  o.roomX = std::max(cw - o.horizontal, o.horizontal / 4);
  o.roomY = std::max(ch - o.vertical, o.vertical / 4);
  return o;
}

} // namespace

ArrangeSettings &SharedArrangeSettings() {
  static ArrangeSettings settings;
  return settings;
}

bool ArrangeDiagrams(DiagWindow &window, DiagramList &plot, int k, double b, double c,
                     int reference, uint32_t options) {
  double paper[4] = {};
  window.GetPaperSize(paper, (options & ArrangePrintable) != 0);
  const double W = paper[0], H = paper[1];
  const int n = plot.Count();
  if (n < 1 || !(W > 0 && H > 0))
    return false;
  k = std::max(k, 1);
  // Rounded up: 7 diagrams with k = 3 give m = 3.
  const int m = (n + k - 1) / k;
  const int columns = (options & ArrangeCountIsColumns) ? k : m;
  const int rows = (options & ArrangeCountIsColumns) ? m : k;
  // For W = 200, paper[2] = 0, b = 10, c = 20 and two columns, fx is 0.05, gx 0.1 and cw 0.4, so
  // the cells start at 0.05 and 0.55.
  const double fx = (paper[2] + b) / W, gx = c / W;
  const double cw = (1 - 2 * fx - (columns - 1) * gx) / columns;
  const double fy = (paper[3] + b) / H, gy = c / H;
  const double ch = (1 - 2 * fy - (rows - 1) * gy) / rows;
  if (rows <= 0)
    return true;
  const bool sizes = (options & ArrangeSetSizes) != 0;
  const bool shared = sizes && (options & ArrangeEqualDataAreas);
  bool haveShared = false;
  Overhang common;
  if (shared)
    if (Diagram *ref = plot.GetAt(reference)) {
      // Measured before the loop changes the reference diagram. Without one, the first diagram
      // placed gives the common measure.
      common = MeasureOverhang(*ref, window, cw, ch);
      haveShared = true;
    }
  int running = 0;
  for (int r = 0; r < rows; ++r) {
    // This is the lower edge of the row's cells; row 0 is the uppermost.
    const double top = 1 - fy - ch - r * (ch + gy);
    for (int i = 0; i < columns; ++i) {
      // By columns, 7 diagrams in three rows put 1 and 4 in row 1 and 2 and 5 in row 2, so a
      // missing index ends only its row.
      const int index = (options & ArrangeByColumns) ? r + i * rows : running++;
      Diagram *d = plot.GetAt(index);
      if (!d)
        break;
      if (shared && !haveShared) {
        common = MeasureOverhang(*d, window, cw, ch);
        haveShared = true;
      }
      const Overhang o = shared ? common : MeasureOverhang(*d, window, cw, ch);
      const double left = fx + i * (cw + gx);
      d->TakeUndoSnapshot();
      double scale = 1;
      if (sizes) {
        const double w = o.roomX * o.fh;
        scale = d->width > 0 ? w / d->width : 1;
        // The part beyond the diagram's height shrinks with the width: height 0.4, fv 0.8 and
        // scale 0.5 take 0.25 * 0.4 * 0.5 = 0.05 off the room.
        const double h = std::max(0.001, o.roomY - (1 - o.fv) / o.fv * d->height * scale);
        d->depth *= scale;
        d->width = w;
        d->height = h;
      }
      d->x = left + o.left + o.gx * scale;
      d->y = top + o.bottom + o.gy * scale;
      d->layoutDirty = true;
      d->MarkWindowChanged();
    }
  }
  return true;
}

// ---- the dialog ----

ArrangeOptionsHolder::ArrangeOptionsHolder(uint32_t bits) {
  arrangeOptions.firstButton = kArrangeRunId;
  arrangeOptions.firstCheck = kArrangeFirstCheckId;
  arrangeOptions.checkCount = 5;
  arrangeOptions.checkBits = bits;
}

// The options holder has to be built before AutoDialog, which is given its arrangeOptions.
ArrangeDialog::ArrangeDialog(Window *parent, ArrangeSettings &settings, int diagramCount,
                             int current, double paperWidth, double paperHeight)
    : ArrangeOptionsHolder(settings.options),
      AutoDialog(parent, DialogInfo{kArrangeHelp, RegisterArrangeResources()}, arrangeOptions),
      settings_(settings), diagramCount_(std::max(diagramCount, 1)), count_(settings.count),
      reference_(current + 1), gap_(settings.gap), margin_(settings.margin),
      maxGap_(std::min(paperWidth, paperHeight) * 0.5 - 1) {
  // The reference counts from 1 in the dialog and from 0 in the list.
  reference_ = std::clamp(reference_, 1, diagramCount_);
  countEdit_ = new IntEdit(this, kArrangeCountId, &count_, 1, 100);
  gapEdit_ = new DblEdit(this, kArrangeGapId, &gap_, 0, std::max(0.0, maxGap_));
  referenceEdit_ = new IntEdit(this, kArrangeReferenceId, &reference_, 1, diagramCount_);
  marginEdit_ = new DblEdit(this, kArrangeMarginId, &margin_, 0, std::max(0.0, maxGap_));
}

ArrangeDialog::~ArrangeDialog() = default;

void ArrangeDialog::SetupWindow() { AutoDialog::SetupWindow(); }

bool ArrangeDialog::CanClose() {
  for (ValueEdit *e :
       {static_cast<ValueEdit *>(countEdit_), static_cast<ValueEdit *>(gapEdit_),
        static_cast<ValueEdit *>(referenceEdit_), static_cast<ValueEdit *>(marginEdit_)})
    if (!e->Commit())
      return false;
  // The settings change only once all four fields are accepted; a refused field leaves them as
  // they were.
  settings_.count = count_;
  settings_.gap = gap_;
  settings_.margin = margin_;
  settings_.reference = reference_;
  return true;
}

bool RunArrangeDialog(PlotWindow &window) {
  DiagramList &plot = window.Diagrams();
  ArrangeSettings &s = SharedArrangeSettings();
  ArrangeDialog dialog(&window, s, plot.Count(), std::max(0, plot.CurrentIndex()),
                       window.PageWidth(), window.PageHeight());
  dialog.RunModal();
  if (dialog.GetOptions().result != 1)
    return false;
  s.options = dialog.GetOptions().checkBits;
  // Must come before the arranging, and PushAllChanges after it, so that the undo list gets the
  // finished change.
  BeginDialogChange(plot);
  if (!ArrangeDiagrams(window, plot, s.count, s.margin, s.gap, s.reference - 1, s.options))
    return false;
  window.NotifyChanged(ChangeLayout);
  plot.PushAllChanges(window.UndoList());
  window.Invalidate(true);
  return true;
}
