#pragma once
// A plot for the property dialogs' tests: a window that records its change notices and a list
// of diagrams drawn in it, with undo on.

#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "plot/draw/diag_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace plottest {

class NoticeWindow : public DiagWindow {
public:
  NoticeWindow() : DiagWindow(nullptr, "Plot") {}
  void NotifyChanged(int change) override {
    codes.push_back(change);
    DiagWindow::NotifyChanged(change);
  }
  std::vector<int> codes;
};

struct PropPlot {
  explicit PropPlot(int n, int type = Diag2D) {
    DiagramList::SetMaxUndoLevels(10);
    for (int i = 0; i < n; ++i) {
      auto *d = new Diagram(type);
      d->window = &owner;
      list.Insert(d, "", -1);
    }
    list.SetCurrent(n - 1);
    owner.SetPageSize(200, 100);
    EXPECT_TRUE(owner.Create());
  }
  Diagram &At(int i) { return *list.GetAt(i); }
  NoticeWindow owner;
  DiagramList list, undo;
};

} // namespace plottest
