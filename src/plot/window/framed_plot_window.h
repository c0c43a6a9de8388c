#pragma once
// The plot window as the client window of a plot frame: it answers the frame's questions
// (changed mark, display bits, plot settings, diagrams, plot file) from its own state.

#include "app/plotframe/plot_frame.h"
#include "diagram/plot_settings.h"
#include "plot/window/plot_window.h"

class FramedPlotWindow : public PlotWindow, public PlotFrameView {
public:
  explicit FramedPlotWindow(const char *title, int count = 0, Diagram **diagrams = nullptr)
      : PlotWindow(nullptr, title, count, diagrams) {}

  platform::Window &ViewWindow() override { return *this; }
  void ClearChanged() override { SetModified(false); }
  int32_t DisplayBits() override { return static_cast<int32_t>(GetStateWord() & 0x7F); }
  // A snapshot of the window's page settings, valid until the next call.
  const PlotSettings &Settings() override;
  std::vector<DiagramEntry> Diagrams() override;
  const FName &PlotFile(bool &flag) override;

  // The inverse of Settings: a plot settings record read back into the window.
  void ApplySettings(const PlotSettings &settings);

private:
  PlotSettings settings_;
};
