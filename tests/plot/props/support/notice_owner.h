#pragma once
// The plot window's side of a property dialog: a diagram window that records the change codes
// it is told.

#include "plot/draw/diag_window.h"

#include <vector>

namespace plottest {

class NoticeOwner : public DiagWindow {
public:
  NoticeOwner() : DiagWindow(nullptr, "Plot") {}
  void NotifyChanged(int change) override {
    codes.push_back(change);
    DiagWindow::NotifyChanged(change);
  }
  std::vector<int> codes;
};

} // namespace plottest
