#pragma once
// The plot window as the client window of a plot frame: it answers the frame's questions
// (changed mark, display bits, the plot's records, plot file) from its own state.

#include "app/plotframe/plot_frame.h"
#include "plot/window/plot_window.h"

struct ProjectWindowRecord;

class FramedPlotWindow : public PlotWindow, public PlotFrameView {
public:
  explicit FramedPlotWindow(const char *title, int count = 0, Diagram **diagrams = nullptr)
      : PlotWindow(nullptr, title, count, diagrams) {}

  platform::Window &ViewWindow() override { return *this; }
  void ClearChanged() override { SetModified(false); }
  int32_t DisplayBits() override { return static_cast<int32_t>(GetStateWord() & 0x7F); }
  const char *WritePlot(xdfile &file) override { return PlotWindow::WritePlot(file); }
  const FName &PlotFile(bool &flag) override;
};

// A plot frame rebuilt from its project record and the entries after it, nullptr when none
// could be made; message receives the first error (the frame then holds what was read).
PlotFrame *RestorePlotFrame(platform::MdiClient &client, const ProjectWindowRecord &record,
                            xdfile &project, const char **message);
// The plot window kind of the main client's table (projects).
void RegisterPlotWindowKind();
