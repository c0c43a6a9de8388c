#pragma once
// The lists and combo boxes of the property dialogs that choose diagrams, axis groups, axes and
// curves. Each list position keeps the index value of its element (diagram number, axis group,
// axis id, curve index), so elements can be skipped and the lists refilled while their dialog
// is open.

#include "ui/controls/idx_list.h"

#include <cstdint>
#include <string>

class Axis;
class Curve;
class Diagram;
class DiagramList;

// Flags of CurveLabel.
enum : uint32_t {
  CurveLabelOrdinal = 1,    // "%d. Kurve" instead of "Kurve %d"
  CurveLabelNumberOnly = 2, // "%d" alone when the curve has a legend text
  CurveLabelNoDataSet = 4,  // without " (DS %d)"
  CurveLabelNoLegend = 8,   // the legend text is not used
  CurveLabelComma = 16,     // ", " in front
  CurveLabelColon = 32,     // ": " at the end
  CurveLabelTemplate = 64,  // the index past the last curve names the curve template
};

// The label of curve index of diagram by flags; false (and out empty) for a missing curve.
bool CurveLabel(std::string &out, const Diagram &diagram, int index, uint32_t flags);

// A combo box of count entries labelled by format with the entry number from 1.
class EnumComboBox : public IdxComboBox {
public:
  EnumComboBox(platform::Window *parent, int controlId, const char *format);
  // Refills with count entries and selects entry select (-1 keeps the choice).
  int Refill(int count, int select);
  int GenerateItem(int index) override;

private:
  const char *format_;
  int count_ = 0;
};

// The diagram picker of property dialogs opened from a plot window.
class DiagBox : public EnumComboBox {
public:
  DiagBox(platform::Window *parent, int controlId);
  // One entry per diagram of the plot, the current one selected.
  int Refill(const DiagramList &plot);
};

// Modes of AxGrpList.
enum : int {
  AxGrpAll = 0,
  AxGrpWithAxes = 1, // groups with at least one axis
  AxGrpComplete = 2, // groups with all their axes
  AxGrpWithoutAxes = -1,
};

class AxGrpList : public IdxListBox {
public:
  AxGrpList(platform::Window *parent, int controlId);
  int Refill(const Diagram *diagram, int mode, int select);
  int GenerateItem(int index) override;

private:
  const Diagram *diagram_ = nullptr;
  int mode_ = AxGrpAll;
};

// The axes of a diagram by axis id (group * 3 + kind), labelled with their names (the combo box
// of the axis pickers; AxisBox is the geometry of a drawn axis).
class AxisPickBox : public IdxComboBox {
public:
  AxisPickBox(platform::Window *parent, int controlId);
  int Refill(const Diagram *diagram, int select);
  int GenerateItem(int index) override;

protected:
  // 1 take, 0 skip, -1 end, as the fill loop asks; the axis when taken.
  int Rule(int index, const Axis **axis) const;
  const Diagram *diagram_ = nullptr;
};

// The scaling sources of an axis: the axis itself as "(eigene Skalierung)", and every axis whose
// chain of links neither loops nor leads back to it.
class AxisLinkBox : public AxisPickBox {
public:
  AxisLinkBox(platform::Window *parent, int controlId);
  int Refill(const Diagram *diagram, int editedAxis, int select);
  int GenerateItem(int index) override;

private:
  int edited_ = -1;
};

// The axes of a diagram as a list, each with its short name ("Y1: Spannung").
class AxisList : public IdxListBox {
public:
  AxisList(platform::Window *parent, int controlId);
  int Refill(const Diagram *diagram, int select);
  int GenerateItem(int index) override;

private:
  const Diagram *diagram_ = nullptr;
};

// The curves of a diagram in a combo box.
class CrvBox : public IdxComboBox {
public:
  CrvBox(platform::Window *parent, int controlId);
  int Refill(const Diagram *diagram, int select);
  int GenerateItem(int index) override;

private:
  const Diagram *diagram_ = nullptr;
};

// The curves of a diagram in a list box, with an entry for the curve template when asked and
// the diagram has one.
class CrvList : public IdxListBox {
public:
  CrvList(platform::Window *parent, int controlId, uint32_t labelFlags = CurveLabelOrdinal);
  int Refill(const Diagram *diagram, bool withTemplate, int select);
  int GenerateItem(int index) override;
  // The selected curve (the template for the position past the last curve); null for none.
  Curve *SelectedCurve() const;
  // The curve at a list position when that position is selected (multi-selection lists).
  Curve *SelectedCurveAt(int position) const;

private:
  Curve *CurveOf(int value) const;

  const Diagram *diagram_ = nullptr;
  uint32_t flags_;
  int count_ = 0;
};

// The curve list of the curve dialog: labels with the template entry.
class CrvXList : public CrvList {
public:
  CrvXList(platform::Window *parent, int controlId)
      : CrvList(parent, controlId, CurveLabelOrdinal | CurveLabelTemplate) {}
};
