#pragma once
// Reading TIFF images into a load context: the sample layouts of 9 to 32-bit integers and of
// floating point are read strip by strip (only the strips of the crop rows), everything else
// through libtiff's RGBA interface at 8 bits.

#include "image/decode/load_context.h"

#include <cstdint>

inline constexpr const char *kTiffReadError = "Fehler beim Lesen eines TIFF-Bildes!";
inline constexpr const char *kTiffReadErrorWith = "Fehler beim Lesen eines TIFF-Bildes!\n(%s)";
inline constexpr const char *kTiffOnly8Bit =
    "Das TIFF-Bild konnte nur mit 8 Bit Auflösung gelesen werden!";
inline constexpr const char *kTiffFloatOverflow =
    "Überlauf beim Lesen von Float-Daten aus der TIFF-Datei!\n\nBitte RAW Gain ggf. manuell "
    "einstellen!";
inline constexpr const char *kTiffCmykWarning =
    "Nicht unterstütztes TIFF Format: CMYK als RGB eingelesen!";

// True when libtiff opens the file (its messages are silenced for the probe).
bool IsReadableTiff(const char *name);

// -1 when nothing could be read; 0 when only the information was read or a colour image is left
// in the context's target; 1 when the (grey) image went through the sample decoding. `handle`
// is a descriptor of the caller's, closed here (negative: none).
int32_t ReadTiffImage(const char *name, int handle, bool want16, ImageFileIter *it, bool infoOnly);
