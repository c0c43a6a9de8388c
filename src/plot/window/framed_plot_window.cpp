/*
 * Creates a plot window together with its frame and works out the frame's size from the page. The
 * diagram goes to the window and the window to the frame; title and stored settings follow. The
 * frame is shown last, because its size depends on the page those settings give.
 */
#include "plot/window/framed_plot_window.h"

#include "app/client/brelix.h"
#include "diagram/diagram.h"
#include "plot/settings/plot_profile.h"
#include "ui/settings/settings_key.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

const FName &FramedPlotWindow::PlotFile(bool &flag) {
  flag = HasFile();
  return PlotFileName();
}

platform::Size PlotFrameSize(double pageWidth, double pageHeight) {
  double a = pageHeight > 0 ? pageWidth / pageHeight : 1.0;
  // Written as a negation so that NaN, for which comparisons are false, also ends at 0.333.
  if (!(a >= 0.333))
    a = 0.333;
  a = std::min(a, 3.0);
  // A page of 297 x 210 has a = 1.414 and gives 609 x 452; 210 x 297 has a = 0.707 and gives 308 x
  // 450.
  double width, height;
  if (a > 1) {
    width = 609.5238095238095;
    height = 640 / a;
  } else {
    width = 436.8932038834951 * a;
    height = 450;
  }
  width = std::clamp(width, 150.0, 650.0);
  height = std::clamp(height, 100.0, 460.0);
  return {static_cast<int>(width), static_cast<int>(height)};
}

FramedPlotWindow *OpenPlotFrame(Brelix &client, Diagram *diagram, const char *title,
                                int32_t *windowNumber, std::optional<platform::Point> anchor) {
  if (windowNumber)
    *windowNumber = 0;
  FramedPlotWindow *plot = nullptr;
  PlotFrame *frame = nullptr;
  try {
    plot = diagram ? new FramedPlotWindow("", -1, &diagram) : new FramedPlotWindow("");
    diagram = nullptr; // the window owns it now
    frame = new PlotFrame(&client, "", *plot, &client.windowIds.plot);
  } catch (const std::bad_alloc &) {
    // If making the window failed, plot is null and diagram still set; if the frame failed, it is
    // the other way round.
    delete plot; // with the diagram it holds
    delete diagram;
    return nullptr;
  }
  const int32_t number = frame->GetWindowId();
  if (title) {
    plot->SetTitle(title);
  } else {
    // The ordinal: the first plot (15303) is "Plot 1".
    char text[32];
    std::snprintf(text, sizeof text, "Plot %d", static_cast<int>(number - WindowIdBase(number)));
    plot->SetTitle(text);
  }
  std::unique_ptr<SettingsKey> key(plot->OpenSettings(kPlotSection));
  LoadPlotSettings(key.get(), *plot);
  const platform::Size size = PlotFrameSize(plot->PageWidth(), plot->PageHeight());
  if (!frame->CreateShown(size.cx, size.cy, client.CurrentLayerIndex(), anchor)) {
    delete frame;
    return nullptr;
  }
  client.SetCurrentWindowNumber(number);
  if (windowNumber)
    *windowNumber = number;
  return plot;
}
