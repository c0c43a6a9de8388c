// The plot windows' answers to the command language: opening plots, the description and the
// changed mark, the whole plot on the clipboard, switching redraws off, and diagrams, axes and
// curves made and changed through the diagram model. Every number of a record comes from a
// user's command file: none may overflow or index outside what the plot holds.

#include "plot/window/plot_requests.h"

#include "app/client/brelix.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_ids.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "datasets/model/brelix_data.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/labels/label_format.h"
#include "diagram/palette/color_palette.h"
#include "diagram/record_text.h"
#include "plot/props/diag_style_dialog.h"
#include "plot/props/new_diagram.h"
#include "plot/window/framed_plot_window.h"
#include "ui/dialog/client_request.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Carries out numbered requests on plot windows. HandlePlotRequest takes the code out of the
// record, finds the plot and either answers itself or passes diagram and curve codes to
// DiagramRequest, which finds the diagram, then the curve, and calls a helper. For an existing
// plot the answer code starts at 0, so a path that gives up early reports failure. Changes end
// with a quiet notification of the plot, while queries return before it. AddToPlot and
// PlotCurveLayout are direct entries that share the helpers for finding plots and building curves.
constexpr size_t kDescriptionRoom = 80;
constexpr size_t kAxisTitleRoom = Axis::kTitleRoom - 1;
// Base for the search by number in request 17: an n of 2 answers 15304.
constexpr int32_t kFirstPlotNumber = 15302;
constexpr double kFillScale = 0.625;

// Modes of request 17.
enum : int32_t { kOpenFile = 0, kFindNumber = 1, kOpenEmpty = 2 };

// Callers subtract 1 in 64 bits first, so INT32_MIN - 1 ends at INT32_MIN instead of overflowing.
int32_t Saturated(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A double as a 32-bit count, NaN as 0.
int32_t CountOf(double v) {
  // NaN is unequal to itself. It would pass through the clamp below, and converting it to an
  // integer is undefined.
  if (!(v == v))
    return 0;
  // INT32_MAX is exact as a double, so the clamped value always fits. The fraction is dropped: 2.9
  // gives 2, and -3 gives 0.
  return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(INT32_MAX)));
}

std::string CutText(const char *text, size_t room) {
  std::string s = text ? text : "";
  CutUtf8(s, room);
  return s;
}

// The plot window of a window number, null when it names none.
PlotWindow *PlotOfNumber(Brelix &client, int32_t number) {
  // The number must belong to the plot range before a child is looked up, and the cast then
  // confirms that the frame really holds a plot window.
  DMDIChild *frame =
      WindowKindOfId(number) == WindowKind::Plot ? client.FindChildById(number) : nullptr;
  return frame ? dynamic_cast<PlotWindow *>(frame->GetClientWindow()) : nullptr;
}

// The diagram S[0] names: 0 the current one, n >= 1 diagram n, negative diagram 1.
Diagram *SelectedDiagram(PlotWindow &plot, int32_t number, int32_t *index) {
  DiagramList &list = plot.Diagrams();
  // Number 3 gives index 2 and -5 gives index 0. The current index may lie outside the list, for
  // instance in an empty plot, so the range check below covers it too.
  const int32_t i = number == 0 ? list.CurrentIndex() : number < 0 ? 0 : number - 1;
  if (index)
    *index = i;
  return i >= 0 && i < list.Count() ? list.GetAt(i) : nullptr;
}

// The curve S[1] names: 0 or 1 curve 1, n curve n.
int32_t CurveIndexOf(int32_t number) { return number <= 1 ? 0 : number - 1; }

Curve *SelectedCurve(Diagram &d, int32_t number) { return d.GetCurve(CurveIndexOf(number)); }

// ---- curves -------------------------------------------------------------------------------------

int32_t GroupMask(int32_t group) { return group >= 1 && group <= 15 ? 1 << (group - 1) : 1; }

// A curve over data set index with the set's name, texts and presentation.
Curve *CurveFromDataSet(Brelix &client, Diagram &d, const CurveSource &s) {
  BrelixData *set = client.DataSet(s.index);
  if (!set)
    return nullptr;
  Curve *c = d.AddCurveFromDataSet(*set, s.index, GroupMask(s.group), s.reference != 0, true);
  if (!c)
    return nullptr;
  c->SetLegendText(set->comment, 2);
  // Reads back the legend that the line above has just stored, so the two calls must stay in this
  // order.
  c->SetTextString(0, (std::string("\\{") + c->legend).c_str());
  // The data set's layout goes on first; the fill colour and the symbol from the set's own fields
  // follow and have the last word.
  c->ApplyLayout(set->Layout());
  const auto fill = client.palette.GetColor(set->colors.colorIndex);
  c->SetExtraColor(2, static_cast<int32_t>(ScaleColor(fill, kFillScale)));
  if (set->HasDataLabels())
    c->SetDataLabels(*set->DataLabels());
  // A top view draws contours, so it gets contour defaults in place of the data set's symbol.
  if (d.type == DiagTopView)
    c->SetContourDefaults(0);
  else
    c->SetSymbol(set->symbol, set->symbolSize);
  return c;
}

// A double copy the curve owns; null for a missing or empty array.
std::unique_ptr<Arry> DoublesOf(const Arry *a) {
  // A null here stands for both a missing and an empty array; callers that accept a missing Z have
  // to tell the two apart themselves.
  if (!a || !a->Data())
    return nullptr;
  return std::make_unique<Arry>(*a, ArrDouble, 0);
}

Curve *CurveFromArrays(Diagram &d, const CurveSource &s) {
  auto x = DoublesOf(s.x), y = DoublesOf(s.y), z = DoublesOf(s.z);
  // Z may be left out, but a Z that was given and holds no data is an error, not a curve without
  // Z. The copies made so far are freed on return.
  if (!x || !y || (s.z && !z))
    return nullptr;
  // release() gives up the copies to the call, so nothing may return between the check above and
  // this line without freeing them.
  Curve *c = d.AddCurveFromArrays(x.release(), y.release(), z.release(), GroupMask(s.group), true,
                                  true);
  return c;
}

// 1059: the curve's data from arrays or a data set, its presentation kept.
int32_t ReplaceCurveData(Brelix &client, Curve &c, const CurveSource &s) {
  if (s.marker == CurveSource::kDataSet) {
    BrelixData *set = client.DataSet(s.index);
    if (!set)
      return 0;
    // Passes the data set's own arrays, not copies made here. The reference flag tells the curve
    // whether to stay tied to them, and only then is the set's index recorded below.
    c.AttachArrays(&set->X, &set->Y, set->HasZ() ? &set->Z : nullptr, s.reference != 0, true);
    if (s.reference != 0 && c.data)
      c.data->dataSetIndex = s.index;
    return 1;
  }
  auto x = DoublesOf(s.x), y = DoublesOf(s.y), z = DoublesOf(s.z);
  // Checked before SetData, so a bad source leaves the curve's old data in place.
  if (!x || !y || (s.z && !z))
    return 0;
  c.SetData(x.release(), y.release(), z.release(), true, true);
  return 1;
}

// ---- axes ---------------------------------------------------------------------------------------

int32_t AxisRequestOf(PlotWindow &plot, Diagram &d, const AxisRequest &r,
                      const AxisRequestValues &v) {
  if (r.axisId < 0) {
    // Bits 0 to 30 of -id name the axis groups; -INT32_MIN has bit 31 alone.
    const uint32_t mask = (0u - static_cast<uint32_t>(r.axisId)) & 0x7FFFFFFFu;
    int32_t result = 1;
    for (int g = 0; g < 31; ++g)
      if (((mask >> g) & 1u) && d.AutoScaleGroup(g, 1))
        result = 0;
    d.layoutDirty = true;
    plot.NotifyChangedQuiet();
    return result;
  }
  Axis *a = d.GetAxisById(r.axisId);
  // With flag bit 0 set, type codes below -2 are commands to an existing axis instead of types: -3
  // deletes it, -9 removes its link, and anything below -9 links it to another axis. Codes -4 to
  // -8 are refused.
  if ((r.flags & 1) && r.typeCode < -2) {
    if (!a)
      return 0;
    const int32_t code = r.typeCode;
    if (code == -3) {
      d.DeleteAxis(r.axisId);
    } else if (code == -9) {
      a->link = 0;
    } else if (code < -9) {
      // Code -12 links to axis 2. The negation runs in 64 bits because -INT32_MIN does not fit in
      // 32.
      const int64_t target = -static_cast<int64_t>(code) - 10;
      if (target > INT32_MAX || !d.GetAxisById(static_cast<int32_t>(target)))
        return 0;
      d.SetAxisLink(r.axisId, static_cast<int32_t>(target));
      // Applied at once, so the linked axis follows its target before the plot is notified.
      d.ApplyAxisLinks();
    } else {
      return 0;
    }
    d.layoutDirty = true;
    plot.NotifyChangedQuiet();
    return 1;
  }
  if (!a) {
    // An axis id is 3 * group + kind: 7 is kind 1 of group 2. Groups end at 30, the same range the
    // mask above covers, and a missing axis is created only within it.
    if (r.axisId / 3 >= 31)
      return 0;
    const int kind = r.axisId % 3, group = r.axisId / 3;
    if (kind == 2 && d.type == Diag2D)
      return 0;
    a = d.AddDefaultAxis(kind, group);
    if (!a)
      return 0;
  }
  // Setting a type, a limit or a step makes the axis independent of the one it was linked to; a
  // request with the format alone keeps the link.
  if (r.flags & 15)
    a->link = 0;
  if ((r.flags & 1) && r.typeCode >= -2 && r.typeCode <= 4)
    a->SetTypeCode(r.typeCode);
  // Two equal limits are no range but ask for a fit to the curves. Their sign picks the kind of
  // fit: 0 and 0 pass 1, 0, while -1 and -1 pass 0, 1.
  if ((r.flags & 6) == 6 && v.min == v.max) {
    d.FitAxisToCurves(r.axisId, v.min >= 0 ? 1 : 0, v.min < 0 ? 1 : 0);
    // The step can be turned into a tick count only now that the fit has set the limits: 0 to 10
    // with step 2 gives 5.
    if ((r.flags & 8) && v.step != 0)
      a->SetRange(a->min, a->max, CountOf(std::fabs((a->max - a->min) / v.step)));
  } else if (r.flags & 14) {
    // A limit that was not given comes from the axis in its drawn direction. On a reversed axis
    // from 0 to 10 with just a step of 2, lo is 10, hi is 0 and ticks becomes 5, so the direction
    // still reaches SetRange.
    const double lo = (r.flags & 2) ? v.min : a->reversed ? a->max : a->min;
    const double hi = (r.flags & 4) ? v.max : a->reversed ? a->min : a->max;
    const int32_t ticks =
        (r.flags & 8) && v.step != 0 ? CountOf(std::fabs((hi - lo) / v.step)) : 0;
    const int32_t order = a->SetRange(lo, hi, ticks);
    // SetRange answers the order of the two limits; a negative answer marks the axis as reversed.
    a->reversed = order < 0 ? 1 : 0;
    a->rangeOpen = false;
  }
  int32_t result = 1;
  // A refused format answers 0, but the type and range set above stay in force, so the
  // notification below is still needed. An empty format clears the axis's own one.
  if (r.flags & 0x10) {
    if (v.format.empty()) {
      a->SetLabelFormat(nullptr);
    } else {
      char message[128] = {};
      if (CheckLabelFormat(*a, v.format.c_str(), message, sizeof message))
        a->SetLabelFormat(v.format.c_str());
      else
        result = 0;
    }
  }
  d.layoutDirty = true;
  plot.NotifyChangedQuiet();
  return result;
}

// ---- deletions, geometry, texts -----------------------------------------------------------------

int32_t Delete(PlotWindow &plot, const int32_t *s) {
  // A curve number of -2 deletes whole diagrams: diagram number -1 empties the plot, 0 takes the
  // current diagram, n takes diagram n. Lower numbers are refused here, although SelectedDiagram
  // would read them as diagram 1.
  if (s[1] == -2) {
    if (s[0] == -1) {
      plot.CloseCurveEditors(-1, -1, false);
      plot.Clear();
    } else if (s[0] >= 0) {
      int32_t index = 0;
      if (!SelectedDiagram(plot, s[0], &index))
        return 0;
      // Editors hold on to curves, so they are closed before the curves go away; the curve
      // deletions below keep the same order.
      plot.CloseCurveEditors(index, -1, false);
      plot.RemoveDiagram(index, false);
    } else {
      return 0;
    }
    plot.NotifyChangedQuiet();
    return 1;
  }
  int32_t index = 0;
  Diagram *d = SelectedDiagram(plot, s[0], &index);
  if (!d)
    return 0;
  if (s[1] == -1) {
    plot.CloseCurveEditors(index, -1, false);
    // Runs from the last curve down, so a deletion does not shift the indexes still to come.
    for (int32_t i = d->curveCount - 1; i >= 0; --i)
      plot.DeleteCurve(*d, i);
  } else if (s[1] >= 0) {
    const int32_t i = CurveIndexOf(s[1]);
    if (i >= d->curveCount)
      return 0;
    plot.CloseCurveEditors(index, i, false);
    plot.DeleteCurve(*d, i);
  } else {
    return 0;
  }
  plot.NotifyChangedQuiet();
  return 1;
}

void SetGeometry(PlotWindow &plot, Diagram &d, const double *r) {
  // A value not above kKeepGeometry keeps the present coordinate, and so does NaN, since every
  // comparison with it is false.
  const double x = r[0] > kKeepGeometry ? r[0] : d.x;
  const double y = r[1] > kKeepGeometry ? r[1] : d.y;
  d.SetPosition(x, y);
  if (d.type == DiagTopView)
    d.SetSize(r[2], -1, r[3] * 0.5);
  else
    d.SetSize(r[2], r[3], r[5]);
  // NaN already fails the comparison; isfinite also keeps out an infinite angle.
  if (r[4] > kKeepGeometry && std::isfinite(r[4]))
    d.SetAngle(r[4]);
  plot.NotifyChangedQuiet();
}

void SetTexts(PlotWindow &plot, Diagram &d, const char *const *texts) {
  // A null pointer leaves the text alone, while an empty string is stored and so clears it.
  if (texts[0])
    StoreCharField(d.title, Diagram::kTextRoom, texts[0]);
  if (texts[1])
    StoreCharField(d.caption, Diagram::kTextRoom, texts[1]);
  d.layoutDirty = true;
  plot.NotifyChangedQuiet();
}

// ---- curve presentation -------------------------------------------------------------------------

// The colour attributes in the order of the record: 3, 0, 1, 2.
constexpr int kAttributeOrder[4] = {3, 0, 1, 2};

int32_t Colours(Curve &c, int32_t *s, bool query) {
  if (query) {
    // A query writes into the caller's own record, from s[2] to s[6], and translates kNoColour to
    // -1, the value that setting accepts for the same thing.
    s[2] = c.color;
    for (int k = 0; k < 4; ++k) {
      const int32_t v = c.ExtraColor(kAttributeOrder[k]);
      s[3 + k] = v == kNoColour ? -1 : v;
    }
    return 1;
  }
  // The main colour and the extra colours use different marks: -1 leaves the main colour alone,
  // but for an extra colour -1 removes it and -2 leaves it alone.
  if (s[2] != -1)
    c.SetColor(static_cast<int16_t>(std::clamp<int32_t>(s[2], INT16_MIN, INT16_MAX)));
  for (int k = 0; k < 4; ++k)
    if (s[3 + k] != -2)
      c.SetExtraColor(kAttributeOrder[k], s[3 + k] == -1 ? kNoColour : s[3 + k]);
  return 1;
}

void LineStyle(Curve &c, const int32_t *s) {
  LineStyleRecord r;
  // The present style is read first, so fields given as -1 keep their values when the whole record
  // is written back.
  c.GetLineStyle(r);
  int16_t *words[4] = {&r.pattern, &r.density, &r.width, &r.interpolation};
  for (int k = 0; k < 4; ++k)
    if (s[2 + k] != -1)
      *words[k] = static_cast<int16_t>(std::clamp<int32_t>(s[2 + k], INT16_MIN, INT16_MAX));
  c.SetLineStyle(r);
}

void Symbol(Curve &c, const int32_t *s) {
  int32_t type = c.symbol;
  // Numbers 1 to 17 are shifted by 3, so 5 gives type 8. Zero and numbers from 18 up are taken as
  // they are, and a negative number keeps the present symbol.
  if (s[2] >= 1 && s[2] <= 17)
    type = s[2] + 3;
  else if (s[2] >= 0)
    type = s[2];
  const int32_t size = s[3] > 0 ? s[3] : c.symbolSize;
  c.SetSymbol(static_cast<int16_t>(std::min<int32_t>(type, INT16_MAX)),
              static_cast<int16_t>(std::min<int32_t>(size, INT16_MAX)));
}

int32_t Legend(Diagram &d, Curve &c, const int32_t *s, const char *text) {
  LegendSettings legend;
  d.GetLegend(legend);
  // Only -1 stores a text, and it shows the legend as well; an empty text is refused before
  // anything changes. Other values just set the shown field and ignore the text.
  if (s[2] == -1) {
    if (!text || !*text)
      return 0;
    c.SetLegendText(text, 0);
    legend.shown = 1;
  } else {
    legend.shown = static_cast<uint16_t>(s[2]);
  }
  d.SetLegend(legend);
  d.layoutDirty = true;
  return 1;
}

// The curve {plot window number, diagram, curve} names; null when there is none.
Curve *SourceCurve(Brelix &client, const int32_t *source) {
  DMDIChild *frame = client.FindChildById(source[0]);
  auto *plot = frame && WindowKindOfId(source[0]) == WindowKind::Plot
                   ? dynamic_cast<PlotWindow *>(frame->GetClientWindow())
                   : nullptr;
  Diagram *d = plot ? SelectedDiagram(*plot, source[1], nullptr) : nullptr;
  return d ? SelectedCurve(*d, source[2]) : nullptr;
}

// 1057: the whole presentation of a curve of another plot, or a data set's layout.
int32_t StylesFrom(Brelix &client, Curve &c, const int32_t *source) {
  if (source[0] != 0) {
    const Curve *from = SourceCurve(client, source);
    if (!from)
      return 0;
    // A curve named as its own source already has the style; it is left untouched and counts as
    // success.
    if (from != &c) {
      c.CopyStyle(from);
      // Data labels are handled apart from the style: if the source has none, the target loses its
      // own, so that both end up alike.
      if (const DataLabelSettings *labels = from->GetDataLabels())
        c.SetDataLabels(*labels);
      else
        c.DeleteDataLabels();
    }
    return 1;
  }
  // With a plot number of 0 the second field is a data set index, not a diagram.
  BrelixData *set = client.DataSet(source[1]);
  if (!set)
    return 0;
  c.ApplyLayout(set->Layout());
  if (set->HasDataLabels())
    c.SetDataLabels(*set->DataLabels());
  else
    c.DeleteDataLabels();
  return 1;
}

// 1058: channel S[2] & 3 (X, Y, Z) of the curve into the array or from it.
int32_t Channel(Diagram &d, Curve &c, int32_t mode, Arry *array) {
  // The low two bits pick the channel and bit 16 the direction: mode 1 reads Y into the array,
  // mode 17 sets Y from it. Channel 3 does not exist, and channel 2 is refused in a 2D diagram.
  const int channel = mode & 3;
  if (channel == 3 || !array || (channel == 2 && d.type == Diag2D))
    return 0;
  if (!(mode & 16)) {
    const Arry *from = c.GetDataArray(channel);
    if (!from || !from->Data())
      return 0;
    Arry copy(*from, ArrDouble, 0);
    array->Assign(copy, 0);
    return 1;
  }
  if (!array->Data())
    return 0;
  // SetData replaces all channels together, so the two that stay are copied from the curve first
  // and passed along with the new one. X and Y must both hold data in the end.
  std::unique_ptr<Arry> parts[3];
  for (int i = 0; i < 3; ++i) {
    const Arry *a = i == channel ? array : c.GetDataArray(i);
    if (a && a->Data())
      parts[i] = std::make_unique<Arry>(*a, ArrDouble, 0);
  }
  if (!parts[0] || !parts[1])
    return 0;
  c.SetData(parts[0].release(), parts[1].release(), parts[2].release(), true, true);
  return 1;
}

// ---- diagrams -----------------------------------------------------------------------------------

int32_t NewDiagram(PlotWindow &plot, const ClientRequest &r) {
  Diagram *made = nullptr;
  // Tested first because it decides how r.b is read: as a kind number with the profile mark, as a
  // pointer to a name otherwise.
  if (r.c.Int() == kDiagramFromProfile) {
    const int32_t kind = r.b.Int();
    if (kind == 0) {
      int type = Diag2D;
      int16_t contour = 0;
      DiagStyleDialog dialog(&plot, &made, &type, &contour);
      if (dialog.RunModal() != platform::IDOK) {
        // The dialog may have filled in a diagram before it was cancelled; nothing else owns it
        // yet. Deleting null is harmless.
        delete made;
        made = nullptr;
      }
    } else {
      const int type = kind == 3 ? Diag3D : kind == 4 ? DiagTopView : Diag2D;
      made = NewDiagramFromProfile(type, NewDiagramStandard, &plot);
    }
  } else {
    const char *name = r.b.Ptr<const char>();
    // Template B - 1: -1 asks which diagram, other negative numbers take the last.
    const int32_t index = Saturated(static_cast<int64_t>(r.c.Int()) - 1);
    made = name ? AskDiagramTemplate(&plot, name, index).release() : nullptr;
  }
  // The answer is the number of diagrams in either case, so a caller recognises failure by an
  // unchanged count.
  if (!made)
    return plot.Diagrams().Count();
  const int32_t at = plot.AddDiagram(made, 1, nullptr, -1);
  plot.SetCurrentDiagram(at, -1);
  plot.NotifyChangedQuiet();
  return plot.Diagrams().Count();
}

// Codes 1044-1061 on the diagram and curve the record names.
void DiagramRequest(Brelix &client, PlotWindow &plot, ClientRequest &r, int32_t code) {
  // Handled before r.b is read as a number record, because here it carries a kind or a name.
  if (code == kPlotReqAddDiagram) {
    r.code = NewDiagram(plot, r);
    return;
  }
  auto *s = r.b.Ptr<int32_t>();
  if (!s)
    return;
  // Deletion gets the raw record, since its negative numbers have meanings that the general lookup
  // below would turn into diagram 1.
  if (code == kPlotReqDelete) {
    r.code = Delete(plot, s);
    return;
  }
  int32_t index = 0;
  Diagram *d = SelectedDiagram(plot, s[0], &index);
  if (!d)
    return;
  switch (code) {
  case kPlotReqAddCurve: {
    const auto *source = r.c.Ptr<const CurveSource>();
    if (!source)
      return;
    const Curve *c = source->marker == CurveSource::kDataSet
                         ? CurveFromDataSet(client, *d, *source)
                         : CurveFromArrays(*d, *source);
    if (c) {
      // Errors of the data show when the diagram is drawn.
      d->FitOpenAxes(c, 1);
      d->layoutDirty = true;
      plot.NotifyChangedQuiet();
    }
    r.code = c ? d->curveCount : 0;
    return;
  }
  case kPlotReqAxis:
    if (const auto *values = r.c.Ptr<const AxisRequestValues>())
      r.code = AxisRequestOf(plot, *d, *reinterpret_cast<const AxisRequest *>(s + 1), *values);
    return;
  case kPlotReqAxisTitle: {
    Axis *a = d->GetAxisById(s[1]);
    if (!a)
      return;
    a->SetTitle(CutText(r.c.Ptr<const char>(), kAxisTitleRoom).c_str());
    d->layoutDirty = true;
    plot.NotifyChangedQuiet();
    r.code = 1;
    return;
  }
  case kPlotReqGeometry:
    if (const auto *values = r.c.Ptr<const double>())
      SetGeometry(plot, *d, values);
    return;
  case kPlotReqTexts:
    if (const auto *texts = r.c.Ptr<const char *const>())
      SetTexts(plot, *d, texts);
    return;
  case kPlotReqSelection: {
    r.a.SetPtr(&plot);
    // The record is answered with real numbers, counted from 1: with index 2 current, a 0 comes
    // back as 3. The curve becomes 0 if it does not exist, and a curve number of 0 or below
    // becomes 1 if the first curve does.
    s[0] = index + 1;
    s[1] = SelectedCurve(*d, s[1]) ? std::max(s[1], 1) : 0;
    r.code = 1;
    return;
  }
  default:
    break;
  }
  // The codes above need just a diagram; those from here on also need an existing curve and answer
  // 0 without one.
  Curve *c = SelectedCurve(*d, s[1]);
  if (!c)
    return;
  switch (code) {
  case kPlotReqLineStyle:
    LineStyle(*c, s);
    r.code = 1;
    break;
  case kPlotReqColours:
    r.code = Colours(*c, s, r.c.word != 0);
    // A colour query changes nothing, so it leaves before the plot is marked as changed.
    if (r.c.word != 0)
      return;
    break;
  case kPlotReqColourCoding:
    c->SetColorCoding(s[2], s[3], s[4], s[5], s[6], s[7]);
    r.code = 1;
    break;
  case kPlotReqColourRef:
    if (const auto *parts = r.c.Ptr<const double>()) {
      // The mask keeps the low six bits, whatever else the command file set.
      c->SetColorReferenceParts(static_cast<uint32_t>(s[2]) & 63u, parts);
      r.code = 1;
    }
    break;
  case kPlotReqSymbol:
    Symbol(*c, s);
    r.code = 1;
    break;
  case kPlotReqLegend:
    r.code = Legend(*d, *c, s, r.c.Ptr<const char>());
    break;
  case kPlotReqFind:
    // Overwrites all three fields with pointers to the plot, diagram and curve; the number record
    // that r.b pointed to must not be read from r.b after this.
    r.a.SetPtr(&plot);
    r.b.SetPtr(d);
    r.c.SetPtr(c);
    r.code = 1;
    return;
  case kPlotReqStyles:
    if (const auto *source = r.c.Ptr<const int32_t>())
      r.code = StylesFrom(client, *c, source);
    break;
  case kPlotReqChannel:
    r.code = Channel(*d, *c, s[2], r.c.Ptr<Arry>());
    // Without bit 16 the channel was only read, so the plot is not marked as changed.
    if (!(s[2] & 16))
      return;
    break;
  case kPlotReqSetData:
    if (const auto *source = r.c.Ptr<const CurveSource>()) {
      // The editor of this curve goes first, since its data arrays are about to be exchanged.
      plot.CloseCurveEditors(index, d->CurveIndex(c), false);
      r.code = ReplaceCurveData(client, *c, *source);
    }
    break;
  default:
    return;
  }
  // Reached by requests that change the curve; one that failed with 0 leaves the plot unmarked.
  if (r.code) {
    d->layoutDirty = true;
    plot.NotifyChangedQuiet();
  }
}

// 17: new plot windows, or the number of plot n.
void NewPlotRequest(Brelix &client, ClientRequest &r) {
  const int32_t mode = r.c.Int();
  if (mode == kFindNumber) {
    // Added in 64 bits, so a large n answers 0 instead of wrapping to a negative number.
    const int64_t n = kFirstPlotNumber + static_cast<int64_t>(r.b.Int());
    r.code = n <= INT32_MAX ? static_cast<int32_t>(n) : 0;
    return;
  }
  if (mode != kOpenFile && mode != kOpenEmpty)
    return;
  const char *name = mode == kOpenFile ? r.b.Ptr<const char>() : nullptr;
  int32_t number = 0;
  FramedPlotWindow *plot = OpenPlotFrame(client, nullptr, nullptr, &number);
  // The number is answered before the file is loaded, so the new window counts even if loading
  // fails.
  r.code = plot ? number : 0;
  if (plot && name)
    plot->LoadPlotFile(name, -2);
}

} // namespace

// ---- the plot window's side -------------------------------------------------------------------

bool PlotWindow::SetRedraw(int32_t mode) {
  const bool wasOn = !RedrawOff();
  SetNoInvalidate(mode == 0);
  // TakeMissedRedraw is called before the test for mode 2, so that mode also uses up the missed
  // redraw but does not repaint. Switching on when redraws were already on repaints nothing.
  if (mode != 0 && !wasOn && TakeMissedRedraw() && mode != 2)
    Invalidate(true);
  return wasOn;
}

void HandlePlotRequest(Brelix &client, ClientRequest &r) {
  const int32_t code = r.code;
  r.code = 0;
  try {
    if (code == kPlotReqNew) {
      // Puts the code back, so a mode that NewPlotRequest does not know leaves the record's code
      // as it came.
      r.code = code;
      NewPlotRequest(client, r);
      return;
    }
    const int32_t id = r.a.Int();
    // Cleared once the number is read; the requests that answer a pointer in this field set it
    // anew.
    r.a.word = 0;
    PlotWindow *plot = PlotOfNumber(client, id);
    if (!plot)
      return;
    switch (code) {
    case kPlotReqSetModified:
      // The old mark is read before the new one is set, so the caller can restore it later.
      r.code = plot->IsModified() ? 1 : 0;
      plot->SetModified(r.b.Int() != 0);
      break;
    case kPlotReqGetDescription:
      if (auto *text = r.b.Ptr<NewStr>())
        text->Assign(plot->Title());
      break;
    case kPlotReqSetDescription:
      plot->SetTitle(CutText(r.b.Ptr<const char>(), kDescriptionRoom).c_str());
      plot->UpdateCaption(nullptr);
      break;
    case kPlotReqLoad: {
      const char *name = r.b.Ptr<const char>();
      const int32_t index = Saturated(static_cast<int64_t>(r.c.Int()) - 1);
      r.code = name && plot->LoadPlotFile(name, index) ? 1 : 0;
      break;
    }
    case kPlotReqIsModified:
      r.code = plot->IsModified() ? 1 : 0;
      break;
    case kPlotReqCopy:
      r.code = plot->CopyPlotToClipboard() ? 1 : 0;
      break;
    case kPlotReqPaste:
      // No save question for the plot replaced: the command file asked for it.
      plot->SetModified(false);
      r.code = plot->Paste(true) ? 1 : 0;
      plot->SetModified(true);
      break;
    case kPlotReqGetFileName:
      r.code = plot->HasFile() ? 1 : 0;
      r.a.SetPtr(plot->PlotFileName().Text());
      break;
    case kPlotReqSetFileName: {
      // Only the name: the plot is bound to it once it is loaded from or saved there.
      const char *name = r.b.Ptr<const char>();
      plot->PlotFileName().Set(name ? name : "", 0x01);
      plot->UpdateCaption(nullptr);
      r.code = 1;
      break;
    }
    case kPlotReqRedraw:
      r.code = plot->SetRedraw(r.b.Int()) ? 1 : 0;
      break;
    default:
      // Codes outside the two limits are ignored with the answer 0, and so are codes between them
      // that DiagramRequest does not handle.
      if (code >= kPlotReqAddCurve && code <= kPlotReqAddDiagram)
        DiagramRequest(client, *plot, r, code);
      break;
    }
  } catch (const AnyError &) {
    client.ShowDataSetError(&client, nullptr);
  } catch (const std::exception &) {
    client.ShowDataSetError(&client, nullptr);
  }
}

namespace {

// The diagram and curve fields of ADDTOPLOT's packed word that mean "not given".
constexpr uint32_t kAnyDiagram = 0xFFFF;
constexpr uint32_t kAnyCurve = 255;

// 3 for data with Z, 2 without, 0 when the source cannot be drawn.
int SourceDimension(Brelix &client, const CurveSource &s) {
  if (s.marker == CurveSource::kDataSet) {
    const BrelixData *set = client.DataSet(s.index);
    return set ? GetPlotDim(*set) : 0;
  }
  // Z is tested only for being present; if it is empty, CurveFromArrays refuses it later.
  if (!s.x || !s.y || !s.x->Data() || !s.y->Data())
    return 0;
  return s.z ? 3 : 2;
}

} // namespace

int32_t AddToPlot(Brelix &client, int32_t plotNumber, int32_t packed, const CurveSource &source) {
  try {
    const int dimension = SourceDimension(client, source);
    // Tested before a plot is opened, so a source that cannot be drawn does not leave an empty
    // window behind.
    if (dimension == 0)
      return 0;
    int32_t number = plotNumber;
    PlotWindow *plot = plotNumber == 0 ? OpenPlotFrame(client, nullptr, nullptr, &number)
                                       : PlotOfNumber(client, plotNumber);
    if (!plot)
      return 0;
    // The diagram sits in bits 8 to 23 and the curve in the low byte: 0x0203 means diagram 2,
    // curve 3. The cast keeps a negative word from shifting in sign bits.
    const uint32_t field = (static_cast<uint32_t>(packed) >> 8) & 0xFFFF;
    const uint32_t curveByte = static_cast<uint32_t>(packed) & 0xFF;
    DiagramList &list = plot->Diagrams();
    int32_t index = field == 0 || field == kAnyDiagram ? list.CurrentIndex()
                                                       : static_cast<int32_t>(field) - 1;
    Diagram *d = index >= 0 && index < list.Count() ? list.GetAt(index) : nullptr;
    // True for an empty plot and also for a diagram number beyond the list; both get a new diagram
    // at the end.
    const bool made = d == nullptr;
    if (made) {
      d = PlotWindow::NewDiagramFromProfile(dimension == 3 ? Diag3D : Diag2D, NewDiagramStandard,
                                            plot);
      if (!d)
        return 0;
      index = plot->AddDiagram(d, 1, nullptr, -1);
      plot->SetCurrentDiagram(index, -1);
    }
    // Without a curve number, or with one that names no curve, the data is appended as a new curve
    // instead of replacing one.
    Curve *target = curveByte != 0 && curveByte != kAnyCurve
                        ? d->GetCurve(static_cast<int32_t>(curveByte) - 1)
                        : nullptr;
    bool done = false;
    if (target) {
      plot->CloseCurveEditors(index, d->CurveIndex(target), false);
      done = ReplaceCurveData(client, *target, source) != 0;
    } else {
      done = (source.marker == CurveSource::kDataSet ? CurveFromDataSet(client, *d, source)
                                                     : CurveFromArrays(*d, source)) != nullptr;
    }
    // A diagram made here is scaled to its data.
    if (made && done)
      d->AutoScaleAll();
    d->layoutDirty = true;
    plot->NotifyChangedQuiet();
    // Answers the plot's number, which tells a caller that passed 0 which window was opened.
    return done ? number : 0;
  } catch (const AnyError &) {
    client.ShowDataSetError(&client, nullptr);
  } catch (const std::exception &) {
    client.ShowDataSetError(&client, nullptr);
  }
  return 0;
}

int PlotCurveLayout(Brelix &client, const int32_t *record, CurveLayoutX &layout) {
  // The record holds plot number, diagram and curve. A null record or a name that leads to no
  // curve answers 0 and leaves the layout unchanged.
  const Curve *from = record ? SourceCurve(client, record) : nullptr;
  if (!from)
    return 0;
  layout.Assign(CurveLayoutX(*from));
  return 1;
}
