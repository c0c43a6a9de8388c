#pragma once
// The drag-list model of "&Reihenfolge..." over the curves of a diagram.

#include "ui/controls/drag_list.h"

class Diagram;
class PlotWindow;

// The drag-list model of "&Reihenfolge..." over the curves of a diagram: the moves recorded in
// the list are carried out on the diagram, later curves drawn over earlier ones.
class CurveSort : public DragListData {
public:
  CurveSort(Diagram *diagram, PlotWindow *owner);
  void Fill(HDragList &list) override;
  bool Apply(HDragList *list) override;
  platform::LResult Command(HDragList &list, uint32_t code, platform::LResult arg) override;

private:
  Diagram *diagram_;
  PlotWindow *owner_;
};
