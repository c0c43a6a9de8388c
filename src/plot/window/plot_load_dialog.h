#pragma once
// TEMPORARY (removed when the plot-files branch is merged): the axis list generator of the
// choice lists.

#include "ui/dialog/list_sel_dialog.h"

class Diagram;

class AxisListGenerator : public ListGenerator {
public:
  AxisListGenerator(const Diagram &diagram, int preset) : diagram_(diagram), preset_(preset) {}
  IdxListBox *CreateList(HDialog &dialog) override;

private:
  const Diagram &diagram_;
  int preset_;
};
