/*
 * Draws the alignment mismatches of a stacking list as a diagram in a modal dialog. Each change of
 * a check box or radio button goes through CmOption, which stores the choices in file-wide
 * variables and calls Redraw. Redraw rebuilds everything from the list: CollectDeviations picks
 * the values, BinDeviations sorts them into bins, and the resulting data sets go to the diagram
 * control. The dialog owns these data sets and keeps them until the next Redraw.
 */
#include "imagewin/stacking/diff_histo_dialog.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/curve_layout_records.h"
#include "diagram/diagram.h"
#include "platform/controls/button.h"
#include "plot/control/diag_control.h"
#include "stack/imagelist/image_list.h"
#include "stack/options/res/diff_histo_resources.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The dialog's choices, kept for the program run.
uint32_t g_checks = DiffHistoBlock | DiffHistoIntegral;
int g_show = 1; // 0 course, 1 histogram

constexpr const char *kNoDistribution = "\nDie Abweichungen haben keine darstellbare Verteilung!";

void FillArray(Arry &a, const std::vector<double> &values) {
  const auto n = static_cast<uint32_t>(values.size());
  a.Create(ArrDouble, 1, &n);
  std::copy(values.begin(), values.end(), reinterpret_cast<double *>(a.Data()));
}

std::unique_ptr<d3DSet> MakeSet(const std::vector<double> &x, const std::vector<double> &y) {
  auto set = std::make_unique<d3DSet>();
  FillArray(set->X, x);
  FillArray(set->Y, y);
  set->noZ = 1;
  return set;
}

// A y axis from 0 to top with about five steps, as the stacking tools show counts.
void ScaleCounts(Axis *axis, double top) {
  // The third argument never falls below 1: a top of 13 gives 2, a top of 3 gives 1.
  if (axis)
    axis->SetRange(0, top, std::max(1, static_cast<int>(std::floor(top / 5))));
}

} // namespace

DeviationBins BinDeviations(const std::vector<uint16_t> &mismatch) {
  DeviationBins out;
  const size_t n = mismatch.size();
  if (n < 2)
    return out;
  const auto [lo, hi] = std::minmax_element(mismatch.begin(), mismatch.end());
  // Equal values would make the bin width zero, and the binning below divides by it.
  if (*lo == *hi)
    return out;
  const double c = *lo / 256.0, d = *hi / 256.0;
  // Up to 16 values get one bin each; beyond that, every factor of 16 adds about 12 bins. For 1000
  // values, log16 is 2.49, so 1.49 * 12 is cut to 17 and b becomes 33.
  int b = n < 17 ? static_cast<int>(n)
                 : static_cast<int>((std::log(double(n)) / std::log(16.0) - 1) * 12) + 16;
  double e = (d - c) / b;
  // Mismatches are whole multiples of 1/256, so narrower bins would leave gaps that no value can
  // fill. With 100 values from 256 to 266, the 23 bins become 10, each 1/256 wide.
  if (e < 1.0 / 256) {
    b = std::max(1, static_cast<int>((d - c) * 256));
    e = (d - c) / b;
  }
  out.counts.assign(static_cast<size_t>(b), 0.0);
  for (uint16_t m : mismatch) {
    // The largest value lies on the upper edge and would get k == b, so it is counted in the last
    // bin.
    const int k = std::min(static_cast<int>(std::floor((m / 256.0 - c) / e)), b - 1);
    out.counts[static_cast<size_t>(k)] += 1;
  }
  out.centres.resize(static_cast<size_t>(b));
  for (int i = 0; i < b; ++i)
    out.centres[static_cast<size_t>(i)] = c + e / 2 + i * e;
  return out;
}

// The walk runs over positions p, which FindByOrigin turns into entry indices. The index vector
// receives the entry index i, not p, and a position without an entry is skipped.
DeviationValues CollectDeviations(const ImageList &list, bool onlyBlock, bool withUnmarked) {
  DeviationValues out;
  int first = 0, end = list.Size();
  if (onlyBlock)
    list.Range(first, end);
  end = std::min(end, list.Size());
  for (int p = std::max(first, 0); p < end; ++p) {
    const int i = list.FindByOrigin(p);
    const ImageListEntry *e = list.Entry(i);
    if (!e || i == list.master || (!withUnmarked && !e->IsMarked()))
      continue;
    // Both vectors grow together, since Redraw pairs them by position.
    out.mismatch.push_back(e->mismatch);
    out.index.push_back(i);
  }
  return out;
}

// The list is held by reference and must outlive the dialog.
DiffHistoDialog::DiffHistoDialog(Window *parent, ImageList &list)
    : HDialog(parent, DialogInfo{kDiffHistoHelp, RegisterDiffHistoResources(), nullptr, nullptr}),
      list_(list), diagram_(new DiagControl(this, kDhDiagramId)) {}

// Defined here because the header only declares d3DSet, and unique_ptr needs the complete type to
// delete it.
DiffHistoDialog::~DiffHistoDialog() = default;

void DiffHistoDialog::SetupWindow() {
  HDialog::SetupWindow();
  diagram_->SetPaperColor(-5);
  diagram_->SetPageMode(1);
  const bool everyMarked = [this] {
    for (int i = 0; i < list_.Size(); ++i)
      if (i != list_.master && !list_.Entry(i)->IsMarked())
        return false;
    return true;
  }();
  // The list's options can only switch this choice on; a clear bit leaves the choice from an
  // earlier call.
  if (list_.StackOptions != ImageList::OptionUnset && (list_.StackOptions & 4))
    g_checks |= DiffHistoUnmarked;
  CheckDlgButton(*this, kDhBlockId, g_checks & DiffHistoBlock ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(*this, kDhUnmarkedId, g_checks & DiffHistoUnmarked ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(*this, kDhIntegralId, g_checks & DiffHistoIntegral ? BST_CHECKED : BST_UNCHECKED);
  EnableDlgItem(*this, kDhBlockId, list_.IsRangeActive());
  // With every entry but the master marked, the box would change nothing.
  EnableDlgItem(*this, kDhUnmarkedId, !everyMarked);
  CheckRadioButton(*this, kDhCourseId, kDhHistogramId, g_show == 0 ? kDhCourseId : kDhHistogramId);
  SetDlgItemText(*this, IDOK, "&Zurück");
  Redraw();
}

// Serves check boxes and radio buttons alike: the id is ignored and the whole state is read back.
void DiffHistoDialog::CmOption(int) {
  uint32_t checks = 0;
  if (IsDlgButtonChecked(*this, kDhBlockId) == BST_CHECKED)
    checks |= DiffHistoBlock;
  if (IsDlgButtonChecked(*this, kDhUnmarkedId) == BST_CHECKED)
    checks |= DiffHistoUnmarked;
  if (IsDlgButtonChecked(*this, kDhIntegralId) == BST_CHECKED)
    checks |= DiffHistoIntegral;
  g_checks = checks;
  g_show = IsDlgButtonChecked(*this, kDhCourseId) == BST_CHECKED ? 0 : 1;
  Redraw();
}

// Null or an empty text hides the message field.
void DiffHistoDialog::ShowMessage(const char *text) {
  message_ = text ? text : "";
  SetDlgItemText(*this, kDhMessageId, message_);
  ShowDlgItem(*this, kDhMessageId, !message_.empty());
}

void DiffHistoDialog::Redraw() {
  // The diagram is emptied before the data sets it was given are freed.
  diagram_->Clear();
  curve_.reset();
  integral_.reset();
  // A disabled block box does not restrict the walk.
  const bool block = (g_checks & DiffHistoBlock) && list_.IsRangeActive();
  const DeviationValues v = CollectDeviations(list_, block, (g_checks & DiffHistoUnmarked) != 0);
  const bool histogram = g_show == 1;
  std::vector<double> x, y;
  if (histogram) {
    DeviationBins bins = BinDeviations(v.mismatch);
    x = std::move(bins.centres);
    y = std::move(bins.counts);
  } else if (BinDeviations(v.mismatch).counts.size() > 0) {
    // The bins serve only as a test here, so the course is refused for the same input as the
    // histogram: fewer than two values, or all equal. A mismatch of 384 is drawn as 1.5 pixels at
    // its list index.
    for (size_t i = 0; i < v.mismatch.size(); ++i) {
      x.push_back(v.index[i]);
      y.push_back(v.mismatch[i] / 256.0);
    }
  }
  if (x.empty()) {
    ShowMessage(kNoDistribution);
    diagram_->Invalidate(true);
    return;
  }
  ShowMessage(nullptr);
  curve_ = MakeSet(x, y);
  ::Diagram *d = diagram_->PreviewDataSet(*curve_, nullptr, "");
  if (!d)
    return;
  d->ShowLegend(0);
  // One more than the highest value, so the peak stays below the upper edge.
  const double top = *std::max_element(y.begin(), y.end()) + 1;
  Axis *yAxis = d->GetAxis(1, 0);
  ScaleCounts(yAxis, top);
  if (yAxis)
    yAxis->SetTitle(histogram ? "Abweichungshistogramm" : "Abweichungen");
  const size_t n = x.size();
  if (Curve *c = d->CheckedCurve(0); c && n < 60) {
    // Bars for few points.
    BarSettings bars;
    c->GetBars(bars);
    // The width shrinks as points are added: 8 points give the cap of 0.05, 40 points give 0.01.
    bars.width = std::min(0.05, 0.4 / double(n));
    bars.drawn = 1;
    c->SetBars(bars);
    c->ShowLine(false);
  }
  if (histogram && (g_checks & DiffHistoIntegral)) {
    // A running sum over the bins: counts of 2, 5 and 1 become 2, 7 and 8. Afterwards s is the
    // number of collected values, which makes the curve end at the top of the second axis.
    std::vector<double> sum(n);
    double s = 0;
    for (size_t i = 0; i < n; ++i)
      sum[i] = s += y[i];
    integral_ = MakeSet(x, sum);
    // Room for the second axis's labels and title at the right.
    d->SetSize(0.78, 0.86, 0);
    if (Axis *y2 = d->AddNamedAxis(1, 1, "Y2", 1.0)) {
      y2->SetRange(0, s, 5);
      y2->SetTitle("\\c(4)Integral");
    }
    if (Curve *c = d->AddCurveFromDataSet(*integral_, -1, 2, true, false))
      c->SetColor(4);
  }
  diagram_->Invalidate(true);
}

std::optional<LResult> DiffHistoDialog::Respond(const Message &m) {
  static const ResponseTable<DiffHistoDialog> table{
      OnCommandRange(kDhBlockId, kDhIntegralId, &DiffHistoDialog::CmOption),
      OnCommandRange(kDhCourseId, kDhHistogramId, &DiffHistoDialog::CmOption),
  };
  // The dialog's own commands come first; everything else falls through to the base class.
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

bool ShowDeviationHistogram(Window *parent, ImageList &list) {
  // The dialog is gone when this returns; only the choices in g_checks and g_show carry over to
  // the next call.
  return DiffHistoDialog(parent, list).RunModal() == IDOK;
}
