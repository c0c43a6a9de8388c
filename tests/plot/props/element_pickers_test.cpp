/*
 * Fills the list and combo box pickers for curves, axes, axis groups and diagrams from small
 * diagrams built in memory, then compares their texts and selections. DiagramWithCurves supplies
 * the model and Host puts one picker on a control of a shared dialog template. A test changes the
 * model first and then calls Refill, since the items are compared as of that call. The selection
 * is read back as an index, an axis id or a curve, not as a row of the list.
 */
#include "plot/props/element_pickers.h"

#include "base/datafile/curve_data.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/list_box.h"
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr int kComboId = 31501, kListId = 31502;

// Both objects are static because spec is made from t and is returned by reference; every Host
// shares them.
const DialogSpec &PickerTemplate() {
  static DialogTemplate t = [] {
    DialogTemplate d("Auswahl", {200, 120}, WS_POPUP | WS_CAPTION);
    d.Add(ControlKind::ComboBox, kComboId, "", DluRect(7, 7, 150, 80),
          CBS_DROPDOWNLIST | WS_VSCROLL);
    d.Add(ControlKind::ListBox, kListId, "", DluRect(7, 30, 150, 80),
          LBS_NOTIFY | WS_VSCROLL | WS_BORDER);
    return d;
  }();
  static DialogSpec spec = t.Spec();
  return spec;
}

// A dialog holding one picker of type P on its template control.
template <class P> struct Host {
  // The picker is made with the dialog as its parent before Create, so it is in place when the
  // dialog's controls come into being. The id must fit the kind of P: kComboId for the boxes,
  // kListId for the lists.
  template <class... A> explicit Host(int id, A... args) : dialog(nullptr, PickerTemplate()) {
    picker = new P(&dialog, id, args...);
    EXPECT_TRUE(dialog.Create());
  }
  ~Host() { dialog.Destroy(); }
  // A picker is either a combo box or a list box; the cast that does not fit gives null and its
  // loop is skipped.
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    if (auto *c = dynamic_cast<ComboBox *>(picker))
      for (int i = 0; i < c->GetCount(); ++i)
        out.push_back(c->GetString(i));
    if (auto *l = dynamic_cast<ListBox *>(picker))
      for (int i = 0; i < l->GetCount(); ++i)
        out.push_back(l->GetString(i));
    return out;
  }
  Dialog dialog;
  P *picker;
};

// Makes two full axis groups. Ids run in steps of three per group: X1 is 0, Y1 is 1, X2 is 3 and
// Y2 is 4, so an X axis in a third group gets 6.
std::unique_ptr<Diagram> DiagramWithCurves(int n) {
  auto d = std::make_unique<Diagram>(Diag2D);
  for (int g = 0; g < 2; ++g)
    for (int k = 0; k < 2; ++k) {
      AxisSpec s;
      s.Init(k, g);
      d->AddAxisFromSpec(s);
    }
  for (int i = 0; i < n; ++i) {
    auto *x = new Arry(ArrDouble, 2), *y = new Arry(ArrDouble, 2);
    x->FillLinear(0, 1);
    y->FillLinear(0, 1);
    d->AddCurveFromArrays(x, y, nullptr, 1, true, false);
  }
  return d;
}

TEST(ElementPickers, CurveLabels) {
  auto d = DiagramWithCurves(3);
  d->GetCurve(2)->SetLegendText("Messung", 0);
  // Indices count from 0 and labels from 1, so data set index 4 reads "DS 5".
  d->GetCurve(2)->data->dataSetIndex = 4;
  // The flags add up: 1 puts the number first, 2 with it shortens the label to "3:", 4 drops the
  // data set, 8 drops the legend text, 16 puts a comma in front, 32 a colon behind, and 64 lets
  // the index after the last curve stand for the template.
  struct Case {
    int index;
    uint32_t flags;
    const char *label; // null: no curve
  } cases[] = {
      {2, 1, "3. Kurve (DS 5): Messung"},
      {2, 3, "3: Messung"},
      {2, 0, "Kurve 3 (DS 5): Messung"},
      {2, 1 | 4, "3. Kurve: Messung"},
      {2, 1 | 8, "3. Kurve (DS 5)"},
      {0, 16 | 32, ", Kurve 1: "},
      {0, 3, "1. Kurve"},
      {3, 64, nullptr}, // no template
      {4, 1, nullptr},
      {-1, 1, nullptr},
  };
  for (const Case &c : cases) {
    // Starts with old text to show that a failed call empties the string.
    std::string out = "alt";
    EXPECT_EQ(CurveLabel(out, *d, c.index, c.flags), c.label != nullptr) << c.index << c.flags;
    EXPECT_EQ(out, c.label ? c.label : "") << c.index << " " << c.flags;
  }
  d->SetCurveTemplate(new Curve(Diag2D));
  std::string out;
  EXPECT_TRUE(CurveLabel(out, *d, 3, 64 | 16));
  EXPECT_EQ(out, ", Kurvenvorlage");
}

TEST(ElementPickers, AxisGroupModes) {
  auto d = DiagramWithCurves(0);
  AxisSpec s;
  s.Init(0, 2);
  d->AddAxisFromSpec(s); // group 3: X only
  // Deletes by id: X2 is 3 and Y2 is still 4 after X2 has gone.
  d->DeleteAxis(3);
  d->DeleteAxis(4); // group 2 empty
  // An emptied group goes on existing, which is why it can turn up in the lists below.
  ASSERT_TRUE(d->HasGroup(1));
  Host<AxGrpList> h(kListId);
  struct Case {
    int mode;
    std::vector<std::string> items;
  } cases[] = {
      {AxGrpWithAxes, {"1. Achsengruppe", "3. Achsengruppe"}},
      {AxGrpWithoutAxes, {"2. Achsengruppe"}},
      {AxGrpComplete, {"1. Achsengruppe"}},
      {AxGrpAll, {"1. Achsengruppe", "2. Achsengruppe", "3. Achsengruppe"}},
  };
  for (const Case &c : cases) {
    h.picker->Refill(d.get(), c.mode, 0);
    EXPECT_EQ(h.Items(), c.items) << c.mode;
  }
  // The value is the group index, not the row: 2 selects "3. Achsengruppe", here the second of two
  // items.
  h.picker->Refill(d.get(), AxGrpWithAxes, 2);
  EXPECT_EQ(h.picker->GetValue(), 2);
  h.picker->Refill(nullptr, AxGrpAll, 0);
  EXPECT_TRUE(h.Items().empty());
}

TEST(ElementPickers, AxisListsShowShortNames) {
  auto d = DiagramWithCurves(0);
  d->GetAxisById(1)->SetName("Spannung");
  d->GetAxisById(4)->SetName("Y1 links");
  d->DeleteAxis(3);
  Host<AxisList> list(kListId);
  list.picker->Refill(d.get(), 4);
  // The list puts the short name before a given name, the box shows the name alone, and an unnamed
  // axis reads "X1-Achse" in both. The name "Y1 links" on Y2 shows that the prefix comes from the
  // axis, not from its name.
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"X1-Achse", "Y1: Spannung", "Y2: Y1 links"}));
  EXPECT_EQ(list.picker->GetValue(), 4);
  Host<AxisPickBox> box(kComboId);
  box.picker->Refill(d.get(), 0);
  EXPECT_EQ(box.Items(), (std::vector<std::string>{"X1-Achse", "Spannung", "Y1 links"}));
}

TEST(ElementPickers, LinkListLeavesOutLoops) {
  auto d = DiagramWithCurves(0);
  AxisSpec s;
  s.Init(0, 2);
  d->AddAxisFromSpec(s);           // X3
  d->GetAxisById(6)->link = 3 + 1; // X3 follows X2
  Host<AxisLinkBox> h(kComboId);
  // X3 is missing because it already follows X2, and linking X2 to it would close a loop. The
  // place of X2 itself becomes the entry for its own scaling.
  h.picker->Refill(d.get(), 3, 3); // the link list of X2
  EXPECT_EQ(h.Items(),
            (std::vector<std::string>{"X1-Achse", "Y1-Achse", "(eigene Skalierung)", "Y2-Achse"}));
  // A loop elsewhere is left out as well.
  d->GetAxisById(0)->link = 1 + 1;
  // X1 and Y1 now follow each other, so neither chain ends at an axis with its own scaling, and
  // both drop out.
  d->GetAxisById(1)->link = 0 + 1;
  h.picker->Refill(d.get(), 3, 3);
  EXPECT_EQ(h.Items(), (std::vector<std::string>{"(eigene Skalierung)", "Y2-Achse"}));
}

TEST(ElementPickers, CurveListsAndDiagramBox) {
  auto d = DiagramWithCurves(2);
  d->SetCurveTemplate(new Curve(Diag2D));
  Host<CrvList> list(kListId);
  // Index 2 is one past the last of two curves and selects the template, as long as the first flag
  // lets it into the list.
  list.picker->Refill(d.get(), true, 2);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"1. Kurve", "2. Kurve", "Kurvenvorlage"}));
  EXPECT_EQ(list.picker->SelectedCurve(), d->curveTemplate);
  list.picker->Refill(d.get(), false, 1);
  EXPECT_EQ(list.Items().size(), 2u);
  EXPECT_EQ(list.picker->SelectedCurve(), d->GetCurve(1));

  Host<CrvBox> box(kComboId);
  box.picker->Refill(d.get(), 0);
  EXPECT_EQ(box.Items(), (std::vector<std::string>{"1. Kurve", "2. Kurve"}));

  DiagramList plot;
  for (int i = 0; i < 3; ++i)
    plot.Insert(new Diagram(Diag2D), "", -1);
  // Set before Refill, because the box takes its selection from the list's current diagram.
  plot.SetCurrent(1);
  Host<DiagBox> diagrams(kComboId);
  diagrams.picker->Refill(plot);
  EXPECT_EQ(diagrams.Items(), (std::vector<std::string>{"Diagramm 1", "Diagramm 2", "Diagramm 3"}));
  EXPECT_EQ(diagrams.picker->GetValue(), 1);
}

} // namespace
