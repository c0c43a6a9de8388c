#pragma once
// Measures of a device as printing needs them: the printable area's size in millimetres, the
// sheet's approximate size, and the printable area's offset in millimetres and as a fraction of
// the sheet.

#include "platform/dc.h"

// Codes below 8 for the width, 8 and above for the height (code - 8): 0 the printable size in mm
// (HORZSIZE / VERTSIZE). For printers and plotters (TECHNOLOGY 0 or 2): 1 that size plus twice
// the offset (the sheet), 2 the offset in mm, 3 the offset divided by the sheet's width or
// height (PHYSICALOFFSET by PHYSICALWIDTH / HEIGHT). Other devices: 0 for 2 and 3, else the
// printable size.
double PrinterMeasure(platform::DeviceContext &dc, int code);
