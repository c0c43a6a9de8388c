#pragma once
// The plot window as the client window of a plot frame: it answers the frame's questions
// (changed mark, display bits, the plot's records, plot file) from its own state.

#include "app/plotframe/plot_frame.h"
#include "plot/window/plot_window.h"

#include <optional>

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

class Brelix;
class Diagram;

// The size in pixels of a new plot frame for a page of width x height (any unit): wide pages
// 609.5 wide, tall ones 450 high, the other side by the page's aspect (limited to 1:3 and
// 3:1), then within 150-650 x 100-460.
platform::Size PlotFrameSize(double pageWidth, double pageHeight);

// A new plot frame in the client's current layer holding a plot window with the diagram as its
// only entry (null: empty; owned by the window, deleted when no window could be made). A missing
// (null) title becomes "Plot n", n the plot's ordinal; an empty one stays empty. The frame is
// sized by the page of section "Plot" and placed at anchor when given. windowNumber (may be
// null) receives the frame's number. The plot window, or null.
FramedPlotWindow *OpenPlotFrame(Brelix &client, Diagram *diagram, const char *title,
                                int32_t *windowNumber,
                                std::optional<platform::Point> anchor = std::nullopt);

// A plot frame rebuilt from its project record and the entries after it, nullptr when none
// could be made; message receives the first error (the frame then holds what was read).
PlotFrame *RestorePlotFrame(platform::MdiClient &client, const ProjectWindowRecord &record,
                            xdfile &project, const char **message);
// The plot window kind of the main client's table (new windows, projects).
void RegisterPlotWindowKind();
// The plot windows' hooks in the client: requests 6, 7 and 12, the paper colour of diagram
// windows.
void InstallPlotWindows(Brelix &client);
