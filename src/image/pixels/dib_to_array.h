#pragma once
// Pixels of a bitmap as the values of a two-dimensional array {width, height}.

namespace platform {
struct Dib;
class DibSection;
} // namespace platform
class Arry;

// Each pixel becomes R + 256 G + 65536 B, the top row at y = 0. Mode 2 gives doubles, any
// other mode 32-bit integers. Null, or "Keine Bitmap gefunden!" for an empty bitmap.
const char *DibToArray(const platform::Dib &dib, Arry &array, int mode);
const char *DibToArray(const platform::DibSection &picture, Arry &array, int mode);
