#pragma once
// Helpers of the diagram-window tests: a main window that hands out a printer printing into a
// PDF file and keeps the status texts it is sent, a private settings folder, and small diagrams with one line curve.

#include "app/print/app_printer.h"
#include "diagram/diagram.h"
#include "diagram/support/plot_file.h"
#include "platform/application.h"
#include "plot/draw/support/draw_fixture.h"
#include "support/test_window.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace wintest {

inline std::string TempPath(const char *name) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove(path);
  return path.string();
}

// The main window for the test's lifetime; with a printer it answers the printer request.
class MainWindow {
public:
  explicit MainWindow(bool withPrinter = true) {
    if (withPrinter)
      printer = std::make_unique<AppPrinter>();
    main.onMessage = [this](platform::test::TestWindow &,
                            const platform::Message &m) -> std::optional<platform::LResult> {
      if (m.msg == WM_APP_PRINTER)
        return reinterpret_cast<platform::LResult>(static_cast<platform::Printer *>(printer.get()));
      if (m.msg == WM_STATUS_TEXT && m.wParam == 4 && m.lParam)
        statusTexts.emplace_back(reinterpret_cast<const char *>(m.lParam));
      return std::nullopt;
    };
    platform::Application::Current()->SetMainWindow(&main);
  }
  ~MainWindow() { platform::Application::Current()->SetMainWindow(nullptr); }
  // Prints into file on paper of widthMm x heightMm (tenths), upright.
  void PrintTo(const std::string &file, int width = 2100, int height = 2970) {
    printer->Settings().outputFile = file;
    printer->Settings().paperSize = {width, height};
    printer->UpdateOffsets(nullptr);
  }

  // Whether the status bar was given text at some time.
  bool ShowedStatus(const std::string &text) const {
    return std::find(statusTexts.begin(), statusTexts.end(), text) != statusTexts.end();
  }

  platform::test::TestWindow main;
  std::unique_ptr<AppPrinter> printer;
  std::vector<std::string> statusTexts; // the pane texts (coordinates, hints) in order
};

inline Curve *AddLine(Diagram &d, int16_t colour, const char *legend) {
  Curve *c = d.AddCurveFromArrays(plotfile::Values({0, 0.5, 1}), plotfile::Values({0.2, 0.8, 0.4}),
                                  nullptr, 1, true, false);
  c->color = colour;
  std::strncpy(c->legend, legend, sizeof c->legend - 1);
  return c;
}

inline Diagram *LineDiagram(const char *title = "") {
  auto *d = new Diagram(Diag2D);
  plotfile::AddAxes(*d, 1);
  std::strncpy(d->title, title, sizeof d->title - 1);
  AddLine(*d, 2, "Messung");
  return d;
}

} // namespace wintest
