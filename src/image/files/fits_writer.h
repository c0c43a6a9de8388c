#pragma once
// Writing dRGB16 images and working images as FITS files through CFITSIO.

#include "image/pixels/hires_pixel.h"

#include <cstdint>

class Arry;
#include <fitsio.h>

// The image window's FITS settings ("FITSFlip", "FITSCompression"): rows written top-down
// (marked ROWORDER = 'TOP-DOWN' by the 16-bit writer) and the tile compression 1 GZIP_1,
// 2 GZIP_2, 3 RICE_1, 4 HCOMPRESS_1 (anything else none). rowsTopDown: the image came from a
// file that stored its top row first; both writers store it so too and mark it ROWORDER =
// 'TOP-DOWN', which readers that follow the key turn back.
struct FitsWriteOptions {
  bool flip = false;
  int32_t compression = 0;
  bool rowsTopDown = false;
};
// The options the writers use unless given their own; the image window keeps them current.
FitsWriteOptions &CurrentFitsWriteOptions();

// FitsColourMode bits.
enum : int32_t {
  FitsModeColour = 0,
  FitsModeGrey = 0x01,
  FitsModeBayer = 0x02,
  FitsModeCodeShift = 8, // bits 8-9: the BayerCode of the mosaic
};

inline constexpr const char *kFitsCreateError = "Die FITS-Datei konnte nicht erzeugt werden!";
inline constexpr const char *kFitsWriteError = "Fehler beim Schreiben der FITS-Datei!";

// The text as COMMENT cards (ASCII only: umlauts spelt out, other characters '?', control
// characters blanks). False when the text is empty.
bool WriteFitsComments(fitsfile *file, const char *text);

// Null on success, else the error text.
const char *WriteFitsRGB16(const char *name, const Arry &image, bool alpha, int32_t mode,
                           const char *text, const FitsWriteOptions *options = nullptr);
const char *WriteFitsHiRes(const char *name, const HiResBuffer &image, bool thirtyTwo, bool alpha,
                           const char *text, const FitsWriteOptions *options = nullptr);
