#pragma once
// The program's one printer. The main frame makes it when its window is set up and hands it out
// for WM_USER + 186 (GetAppPrinter); every window that prints goes through it. It keeps the
// printable area's offsets as fractions of the sheet so that plot windows can place drawings on
// the paper, and tells the windows (WM_USER + 104 to the client) when they change.

#include "app/print/page_margins.h"
#include "platform/printer.h"

#include <memory>

namespace platform {
class Window;
}

class AppPrinter : public platform::Printer {
public:
  // The system's default printer; the offsets are measured (no notice).
  AppPrinter();

  // A measuring context of the printer; nullptr when none can be made.
  std::unique_ptr<platform::PrinterDC> CreatePrintDC() const;
  // Measures the offsets anew (0 without a context); with a window, a change is posted to the
  // main client.
  void UpdateOffsets(platform::Window *window);

  // The printer set-up dialog (printer and paper, no page range); the offsets after OK.
  bool Setup(platform::Window *window);
  // Prints printout (with the print dialog when prompt is set); false when cancelled or when
  // printing failed, which an error box tells. The offsets are measured after a print that did
  // not fail.
  bool Print(platform::Window *window, platform::Printout &printout, bool prompt);
  // The page set-up dialog on margins: with units -1 the dialog shows its own margins. After
  // OK the margins and their units (4 or 8) are the dialog's and the answer is true; otherwise
  // margins stay as they were.
  bool PageSetup(platform::Window *window, PageMargins &margins);

  // Landscape for aspect (width / height of what is printed) > 1, else portrait; always true.
  bool SetOrientation(double aspect);
  bool OrientationMatches(double aspect) const;
  // Ends a running print job after its current page (the plot windows' cancel).
  void StopPrinting() { Abort(); }

  // The printable area's offset from the left / top edge divided by the sheet's width / height.
  double OffsetRatioX() const { return offsetX_; }
  double OffsetRatioY() const { return offsetY_; }

private:
  double offsetX_ = 0;
  double offsetY_ = 0;
};

// The application's printer from the main window (WM_USER + 186, wParam 0); nullptr when there
// is none.
AppPrinter *GetAppPrinter(platform::Window *window);

// Margin value in twips: value × 1440 / u with u = 2540 for units with bit 3 (hundredths of a
// millimetre), else 1000 (thousandths of an inch).
int MarginTwips(int32_t value, int32_t units);
