#pragma once
// The Qt side of printing: settings onto a QPrinter and back, and device info of a printer.

#include "platform/printer.h"
#include "platform/qt/painter_dc.h"

#include <QPrinter>

#include <optional>

namespace platform {

struct PrinterDC::Impl {
  std::optional<QImage> image; // a context that only measures draws into this
  QPainter painter;
  detail::DeviceInfo info;
};

namespace detail {

// Resolution, sheet, printable area and offsets of the settings' printer, in device pixels.
DeviceInfo PrinterDeviceInfo(const PrintSettings &settings);
void ApplySettings(QPrinter &printer, const PrintSettings &settings);
// Printer, paper and orientation as the printer has them (page range and file untouched).
void ReadSettings(const QPrinter &printer, PrintSettings &settings);

} // namespace detail
} // namespace platform
