#include "plot/window/framed_plot_window.h"

const FName &FramedPlotWindow::PlotFile(bool &flag) {
  flag = HasFile();
  return PlotFileName();
}
