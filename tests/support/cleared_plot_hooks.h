#pragma once
// The plot windows' hooks cleared for one test and put back at its end, so that a test can show
// what the program does without them, or that its start-up sets them itself.

#include "plot/window/plot_hooks.h"

struct ClearedPlotHooks {
  ClearedPlotHooks() {
    ThePlotGridHooks() = PlotGridHooks{};
    ThePlotFileHooks() = PlotFileHooks{};
  }
  ~ClearedPlotHooks() {
    ThePlotGridHooks() = grid;
    ThePlotFileHooks() = files;
  }
  ClearedPlotHooks(const ClearedPlotHooks &) = delete;
  ClearedPlotHooks &operator=(const ClearedPlotHooks &) = delete;

  PlotGridHooks grid = ThePlotGridHooks();
  PlotFileHooks files = ThePlotFileHooks();
};
