#pragma once
// Writing dRGB16 images (8 or 16 bits, colour or grey, optional alpha) and working images (16 or
// 32 bits) as uncompressed TIFF files, top row first.

#include "image/pixels/hires_pixel.h"

class Arry;

inline constexpr const char *kTiffCreateError = "Kann TIF-Datei nicht anlegen!";
inline constexpr const char *kTiffWriteError = "Fehler beim Schreiben der TIFF Datei!";
// The Software tag: the program's name and version.
inline constexpr const char *kTiffSoftware = "Orvalis 0.9.7";

// Null on success, else the error text.
const char *WriteTiffRGB16(const char *name, const Arry &image, bool sixteen, bool alpha, bool mono,
                           const char *description);
const char *WriteTiffHiRes(const char *name, const HiResBuffer &image, bool thirtyTwo, bool alpha,
                           const char *description);
