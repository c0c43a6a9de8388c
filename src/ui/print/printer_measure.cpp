/*
 * Computes a device's printable size, approximate sheet size or offset from its capabilities,
 * choosing the axis and the measure by code.
 */
#include "ui/print/printer_measure.h"

using namespace platform;

double PrinterMeasure(DeviceContext &dc, int code) {
  const bool height = code >= 8;
  const int sub = height ? code - 8 : code;
  const double m = dc.GetDeviceCaps(height ? VERTSIZE : HORZSIZE);
  if (sub == 0)
    return m;
  const int tech = dc.GetDeviceCaps(TECHNOLOGY);
  if (tech != 0 && tech != DT_RASPRINTER)
    return sub == 2 || sub == 3 ? 0 : m;
  const double phys = dc.GetDeviceCaps(height ? PHYSICALHEIGHT : PHYSICALWIDTH);
  // With 200 mm printable, offset 125 and sheet 5000, f is 0.025: the sheet is 210 mm, the offset
  // 5 mm.
  const double f =
      phys > 0 ? dc.GetDeviceCaps(height ? PHYSICALOFFSETY : PHYSICALOFFSETX) / phys : 0;
  switch (sub) {
  case 1:
    return m + 2 * f * m;
  case 2:
    return m * f;
  case 3:
    return f;
  default:
    return m;
  }
}
