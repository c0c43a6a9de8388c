/*
 * Fills the pickers for diagrams, axis groups, axes and curves and builds their labels. Each
 * Refill stores what its GenerateItem needs and then runs the inherited Fill, which asks for one
 * index after another: 1 means inserted, 0 skipped and -1 end of list. A failed insertion also
 * ends the list. The diagram is kept as a plain pointer that the lists do not own, and CrvList
 * still reads it after filling, so it has to outlive the list's use or be replaced by another
 * Refill.
 */
#include "plot/props/element_pickers.h"

#include "base/datafile/curve_data.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string Numbered(const char *format, int n) {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// An axis id is group * 3 + kind, so id 4 is kind 1 in group 1, the axis named "Y2".
const Axis *AxisOf(const Diagram &d, int id) { return d.GetAxis(id % 3, id / 3); }

// The short name of an axis place ("X1", "Y2", "Z3").
std::string ShortAxisName(int id) {
  const char kinds[] = {'X', 'Y', 'Z'};
  return kinds[id % 3] + std::to_string(id / 3 + 1);
}

// Whether the chain of scaling sources from axis id loops or passes the edited axis.
bool LinksBackTo(const Diagram &d, int id, int edited) {
  // A link holds the source's axis id plus one, and zero or less ends the chain. The step count
  // catches a loop that contains neither id nor the edited axis: with two groups there are six
  // axis ids, so a seventh link must have visited an axis twice.
  int steps = 0;
  for (const Axis *a = AxisOf(d, id); a && a->link > 0; a = AxisOf(d, a->link - 1)) {
    const int source = a->link - 1;
    if (source == edited || source == id || ++steps > 3 * d.GroupCount())
      return true;
  }
  return false;
}

// Long labels can be scrolled: the horizontal extent is ten pixels per character of the list's
// width.
void AllowLongLabels(platform::ListBox &list) {
  if (!list.Exists())
    return;
  const int height = std::abs(list.GetShownFont().height);
  // Half the font height stands in for the character width. A height of 16 and a client width of
  // 200 give 10 * (200 / 8) = 250 pixels. Heights up to 1 use 7, since half of them would be zero
  // and the division below would fail.
  const int charWidth = height > 1 ? height / 2 : 7;
  list.SetHorizontalExtent(10 * (list.GetClientRect().Width() / charWidth));
}

} // namespace

bool CurveLabel(std::string &out, const Diagram &d, int index, uint32_t flags) {
  out.clear();
  const Curve *c = d.GetCurve(index);
  if (!c) {
    // The template has no index of its own in the curve array; it answers to the index just past
    // the last curve, and just when the caller asks for it.
    if (index != d.curveCount || !(flags & CurveLabelTemplate) || !d.curveTemplate)
      return false;
    out = flags & CurveLabelComma ? ", Kurvenvorlage" : "Kurvenvorlage";
  } else {
    const char *legend = !(flags & CurveLabelNoLegend) && c->legend[0] ? c->legend : nullptr;
    // The bare number needs a legend beside it; without one the longer form is used. Index 2 with
    // legend "Ist" gives "3: Ist" here, and "3. Kurve (DS 1): Ist" with the ordinal flag and data
    // set index 0.
    const bool numberOnly = (flags & CurveLabelNumberOnly) && legend;
    const char *format = numberOnly ? "%d" : flags & CurveLabelOrdinal ? "%d. Kurve" : "Kurve %d";
    if (flags & CurveLabelComma)
      out = ", ";
    out += Numbered(format, index + 1);
    if (!(flags & CurveLabelNoDataSet) && !numberOnly && c->data && c->data->dataSetIndex >= 0)
      out += Numbered(" (DS %d)", c->data->dataSetIndex + 1);
    if (legend)
      out += std::string(": ") + legend;
  }
  if (flags & CurveLabelColon)
    out += ": ";
  return true;
}

// ---- EnumComboBox, DiagBox ----

EnumComboBox::EnumComboBox(platform::Window *parent, int controlId, const char *format)
    : IdxComboBox(parent, controlId), format_(format) {}

int EnumComboBox::Refill(int count, int select) {
  // Has to be set before Fill, because GenerateItem ends the list at this count.
  count_ = count;
  return Fill(0, select);
}

int EnumComboBox::GenerateItem(int index) {
  if (index >= count_)
    return -1;
  return InsertString(Numbered(format_, index + 1), -1) >= 0 ? 1 : -1;
}

DiagBox::DiagBox(platform::Window *parent, int controlId)
    : EnumComboBox(parent, controlId, "Diagramm %d") {}

int DiagBox::Refill(const DiagramList &plot) {
  return EnumComboBox::Refill(plot.Count(), plot.CurrentIndex());
}

// ---- AxGrpList ----

AxGrpList::AxGrpList(platform::Window *parent, int controlId) : IdxListBox(parent, controlId) {}

int AxGrpList::Refill(const Diagram *diagram, int mode, int select) {
  diagram_ = diagram;
  mode_ = mode;
  const int n = Fill(0, select);
  AllowLongLabels(*this);
  return n;
}

int AxGrpList::GenerateItem(int index) {
  if (!diagram_ || !diagram_->HasGroup(index))
    return -1;
  // A group counts as complete by the dimensions of its diagram, so X and Y are enough when Dims()
  // is 2.
  const int kinds = diagram_->Dims();
  int present = 0;
  for (int k = 0; k < kinds; ++k)
    present += diagram_->GetAxis(k, index) != nullptr;
  // Unwanted groups are skipped with 0, not -1, so that later groups are still offered.
  if ((mode_ == AxGrpComplete && present < kinds) || (mode_ == AxGrpWithAxes && present == 0) ||
      (mode_ == AxGrpWithoutAxes && present > 0))
    return 0;
  return InsertString(Numbered("%d. Achsengruppe", index + 1), -1) >= 0 ? 1 : -1;
}

// ---- AxisPickBox, AxisLinkBox, AxisList ----

AxisPickBox::AxisPickBox(platform::Window *parent, int controlId)
    : IdxComboBox(parent, controlId) {}

int AxisPickBox::Refill(const Diagram *diagram, int select) {
  diagram_ = diagram;
  return Fill(0, select);
}

int AxisPickBox::Rule(int index, const Axis **axis) const {
  // The end is a missing group, not a missing axis: a group without its Y axis still lists its
  // other axes. The axis pointer is left untouched when the list ends here.
  if (!diagram_ || !diagram_->HasGroup(index / 3))
    return -1;
  *axis = AxisOf(*diagram_, index);
  return *axis ? 1 : 0;
}

int AxisPickBox::GenerateItem(int index) {
  const Axis *a = nullptr;
  const int rule = Rule(index, &a);
  if (rule <= 0)
    return rule;
  return InsertString(a->name, -1) >= 0 ? 1 : -1;
}

AxisLinkBox::AxisLinkBox(platform::Window *parent, int controlId)
    : AxisPickBox(parent, controlId) {}

int AxisLinkBox::Refill(const Diagram *diagram, int editedAxis, int select) {
  // Set before the base class fills the box, since that already calls this class's GenerateItem.
  edited_ = editedAxis;
  return AxisPickBox::Refill(diagram, select);
}

int AxisLinkBox::GenerateItem(int index) {
  const Axis *a = nullptr;
  const int rule = Rule(index, &a);
  if (rule <= 0)
    return rule;
  // Tested before the chain of links, so the edited axis stays selectable even if its present link
  // is part of a loop.
  if (index == edited_)
    return InsertString("(eigene Skalierung)", -1) >= 0 ? 1 : -1;
  if (LinksBackTo(*diagram_, index, edited_))
    return 0;
  return InsertString(a->name, -1) >= 0 ? 1 : -1;
}

AxisList::AxisList(platform::Window *parent, int controlId) : IdxListBox(parent, controlId) {}

int AxisList::Refill(const Diagram *diagram, int select) {
  diagram_ = diagram;
  const int n = Fill(0, select);
  AllowLongLabels(*this);
  return n;
}

int AxisList::GenerateItem(int index) {
  if (!diagram_ || !diagram_->HasGroup(index / 3))
    return -1;
  const Axis *a = AxisOf(*diagram_, index);
  if (!a)
    return 0;
  const std::string shortName = ShortAxisName(index);
  // A name that already starts with the short name is shown unchanged, which avoids labels such as
  // "Y1: Y1".
  const std::string label = std::strncmp(a->name, shortName.c_str(), shortName.size()) == 0
                                ? std::string(a->name)
                                : shortName + ": " + a->name;
  return InsertString(label, -1) >= 0 ? 1 : -1;
}

// ---- CrvBox, CrvList ----

CrvBox::CrvBox(platform::Window *parent, int controlId) : IdxComboBox(parent, controlId) {}

int CrvBox::Refill(const Diagram *diagram, int select) {
  diagram_ = diagram;
  return Fill(0, select);
}

int CrvBox::GenerateItem(int index) {
  std::string label;
  if (!diagram_ || index >= diagram_->curveCount ||
      !CurveLabel(label, *diagram_, index, CurveLabelOrdinal))
    return -1;
  return InsertString(label, -1) >= 0 ? 1 : -1;
}

CrvList::CrvList(platform::Window *parent, int controlId, uint32_t labelFlags)
    : IdxListBox(parent, controlId), flags_(labelFlags) {}

int CrvList::Refill(const Diagram *diagram, bool withTemplate, int select) {
  diagram_ = diagram;
  // The template takes one extra index at the end: three curves and a template give four entries,
  // and index 3 is the template.
  count_ = diagram ? diagram->curveCount + (withTemplate && diagram->curveTemplate ? 1 : 0) : 0;
  const int n = Fill(0, select);
  AllowLongLabels(*this);
  return n;
}

int CrvList::GenerateItem(int index) {
  std::string label;
  // The template flag can be set every time, because count_ already decides whether its index is
  // reached.
  if (!diagram_ || index >= count_ ||
      !CurveLabel(label, *diagram_, index, flags_ | CurveLabelTemplate))
    return -1;
  return InsertString(label, -1) >= 0 ? 1 : -1;
}

Curve *CrvList::CurveOf(int value) const {
  if (!diagram_ || value < 0 || value >= count_)
    return nullptr;
  return value < diagram_->curveCount ? diagram_->GetCurve(value) : diagram_->curveTemplate;
}

Curve *CrvList::SelectedCurve() const { return CurveOf(GetValue()); }

Curve *CrvList::SelectedCurveAt(int position) const {
  // List positions and curve indexes are separate numbers, so the position is first translated to
  // the value stored with it.
  return position >= 0 && GetSel(position) ? CurveOf(ValueAt(position)) : nullptr;
}
