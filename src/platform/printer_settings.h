#pragma once
// What the print dialogs ask and answer: the chosen printer with its paper, orientation and
// page range, and the page set-up's margins.

#include "platform/geometry.h"
#include "platform/messages.h"

#include <cstdint>
#include <string>

namespace platform {

struct PrintSettings {
  std::string printerName; // empty: the system's default printer
  // Printing into this PDF file instead of onto the printer (empty: the printer).
  std::string outputFile;
  int orientation = DMORIENT_PORTRAIT;
  Size paperSize{2100, 2970};         // tenths of a millimetre, upright (A4)
  Rect deviceMargins{50, 50, 50, 50}; // what the device cannot print on, tenths of a mm
  int resolution = 300;               // dots per inch
  std::uint32_t flags = PD_ALLPAGES;  // PD_... of the print dialog (PD_PAGENUMS: from-to)
  int fromPage = 1;
  int toPage = 1;
  int minPage = 1;
  int maxPage = 1;
  int copies = 1;
  friend bool operator==(const PrintSettings &, const PrintSettings &) = default;
};

struct PrintDialogSpec {
  PrintSettings settings;
  std::uint32_t flags = 0; // PD_PRINTSETUP: printer and paper only, no page range
};

// Page set-up: margins in thousandths of an inch (PSD_INTHOUSANDTHSOFINCHES) or hundredths of a
// millimetre (PSD_INHUNDREDTHSOFMILLIMETERS); without PSD_MARGINS the dialog shows its own.
struct PageSetupSpec {
  Rect margins; // left, top, right, bottom
  std::uint32_t flags = PSD_INHUNDREDTHSOFMILLIMETERS;
  int orientation = DMORIENT_PORTRAIT;
  Size paperSize{2100, 2970}; // tenths of a millimetre, upright
  friend bool operator==(const PageSetupSpec &, const PageSetupSpec &) = default;
};

} // namespace platform
