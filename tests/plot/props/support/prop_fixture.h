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

// What a dialog stored survives the plot file: the diagram's block and every curve's block,
// written, read into fresh objects and written again, give the same bytes.
inline void ExpectRecordsSurvive(const Diagram &d) {
  std::vector<unsigned char> first(Diagram::kBlockSize), second(Diagram::kBlockSize);
  d.WriteBlock(first.data());
  Diagram copy;
  copy.ReadBlock(first.data());
  copy.WriteBlock(second.data());
  EXPECT_EQ(first, second) << "diagram record";
  for (int i = 0; i < d.curveCount; ++i) {
    std::vector<unsigned char> a(Curve::kBlockSize), b(Curve::kBlockSize);
    d.GetCurve(i)->WriteBlock(a.data());
    Curve c(d.type);
    c.ReadBlock(a.data());
    c.WriteBlock(b.data());
    EXPECT_EQ(a, b) << "record of curve " << i + 1;
  }
}

} // namespace plottest
