#pragma once
// Windows bitmap files: reading into a load context (bitmaps of 1, 4, 8, 16, 24 and 32 bits,
// uncompressed, with bit fields or run-length coded) and writing a 24-bit bitmap.

#include "image/decode/load_context.h"
#include "image/files/reader_support.h"
#include "image/pixels/dib.h"

#include <memory>

// Reads a whole bitmap file (bottom-up rows as stored, top-down files turned). 16- and 32-bit
// bit fields other than the depth's plain layout come as a 24-bit bitmap; run-length codes as
// the indices they write (0 where none does). Null and false for a damaged or incomplete file
// and for other compressions.
bool ReadDibFile(const char *name, std::unique_ptr<Dib> &out);
// Writes a bitmap as a file (BITMAPFILEHEADER, 40-byte info header, colour table, bits); null
// on success, else "Fehler beim Schreiben der Bilddatei!".
const char *WriteDibFile(const char *name, const Dib &dib);

bool ReadBmpInfo(ImageFileIter &it, const char *name);
ReaderResult LoadBmp(ImageFileIter &it, const char *name, bool array16);
