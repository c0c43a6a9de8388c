/*
 * Extends the platform printer with the program's error handling and two offsets measured on the
 * current printer. Setup, printing and page setup each measure the offsets again after the base
 * call, and a change is posted to the child windows through the main client. A setup or page
 * dialog that returns false leaves offsets and margins as they were.
 */
#include "app/print/app_printer.h"

#include "platform/window.h"
#include "ui/dialog/client_request.h"
#include "ui/print/printer_measure.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <exception>

using namespace platform;

AppPrinter::AppPrinter() { UpdateOffsets(nullptr); }

// A printer that cannot be opened shows up as null instead of an exception, so the constructor
// works without one and the offsets become 0.
std::unique_ptr<PrinterDC> AppPrinter::CreatePrintDC() const {
  try {
    return CreateDC();
  } catch (const std::exception &) {
    return nullptr;
  }
}

void AppPrinter::UpdateOffsets(Window *window) {
  const double oldX = offsetX_, oldY = offsetY_;
  if (auto dc = CreatePrintDC()) {
    offsetX_ = PrinterMeasure(*dc, 3);
    offsetY_ = PrinterMeasure(*dc, 11);
  } else {
    offsetX_ = offsetY_ = 0;
  }
  // Plot windows place their drawings by these fractions.
  if (window && (offsetX_ != oldX || offsetY_ != oldY))
    SendToMainWindow(window, kMsgForwardToChildren, 0, 0, kToClient | kPostOnly);
}

bool AppPrinter::Setup(Window *window) {
  PrintSettings &s = Settings();
  // PD_RETURNDEFAULT would make the dialog return the default printer without appearing, so it is
  // cleared before setup is requested.
  s.flags = (s.flags & ~(PD_RETURNDC | PD_RETURNDEFAULT)) | PD_PRINTSETUP;
  if (!Printer::Setup(window))
    return false;
  UpdateOffsets(window);
  return true;
}

// An exception gives false without a message box, while an error text left by the base class is
// shown. A cancelled job has no error text, so it still refreshes the offsets and returns false.
bool AppPrinter::Print(Window *window, Printout &printout, bool prompt) {
  bool ok = false;
  try {
    ok = Printer::Print(window, printout, prompt);
  } catch (const std::exception &) {
    return false;
  }
  // A failed job (not a cancelled one) is told and leaves the offsets alone.
  if (!GetError().empty()) {
    ErrorBox(window, GetError().c_str());
    return false;
  }
  UpdateOffsets(window);
  return ok;
}

bool AppPrinter::PageSetup(Window *window, PageMargins &margins) {
  PageSetupSpec spec;
  spec.margins = {margins.left, margins.top, margins.right, margins.bottom};
  if (margins.units == -1)
    spec.flags = 0; // the dialog shows its own margins
  else
    spec.flags = PSD_MARGINS |
                 ((margins.units & 8) ? PSD_INHUNDREDTHSOFMILLIMETERS : PSD_INTHOUSANDTHSOFINCHES);
  if (!Printer::PageSetup(window, spec))
    return false;
  margins.left = spec.margins.left;
  margins.top = spec.margins.top;
  margins.right = spec.margins.right;
  margins.bottom = spec.margins.bottom;
  // Only the two unit bits are kept, 4 for thousandths of an inch and 8 for hundredths of a
  // millimetre, the same bit 8 that is tested on the way in.
  margins.units = static_cast<int32_t>(spec.flags & 12);
  UpdateOffsets(window);
  return true;
}

bool AppPrinter::SetOrientation(double aspect) {
  // An aspect of exactly 1 counts as portrait; OrientationMatches has to use the same comparison.
  const int wanted = aspect > 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  if (Settings().orientation != wanted)
    Settings().orientation = wanted;
  return true;
}

bool AppPrinter::OrientationMatches(double aspect) const {
  return Settings().orientation == (aspect > 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
}

AppPrinter *GetAppPrinter(Window *window) {
  // The frame answers with the printer's platform part.
  auto *printer = reinterpret_cast<Printer *>(SendToMainWindow(window, WM_APP_PRINTER, 0, 0, 0));
  // The message carries a Printer pointer, so it is first read back as that type; only then can
  // static_cast apply any offset between base and derived class.
  return static_cast<AppPrinter *>(printer);
}

// An inch is 1440 twips, 2540 hundredths of a millimetre or 1000 thousandths of an inch: 500 with
// units 4 gives 720, and 2540 with units 8 gives 1440.
int MarginTwips(int32_t value, int32_t units) {
  return MulDiv(value, 1440, (units & 8) ? 2540 : 1000);
}
