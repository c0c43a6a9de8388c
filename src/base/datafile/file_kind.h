#pragma once
// Kinds of files told apart by their first 128 bytes and their extension. kind & 0xC0 is 64 for
// image and measurement files and 128 for text files.

#include <cstddef>
#include <cstdint>
#include <string>

enum FileKind : int16_t {
  FK_NONE = 0, // not detected
  FK_BINARY = 1,
  FK_XDF = 2,
  FK_ASYST = 3,
  FK_MAGIC_DABE = 4,
  FK_MAGIC_0353 = 5,
  FK_EXCEL = 6,
  FK_DATA_HEADER = 7,
  FK_SHORTCUT = 8,
  FK_BMP = 65,
  FK_PNG = 66,
  FK_JPEG = 67,
  FK_TIFF = 68,
  FK_AVI = 69,
  FK_FITS = 70,
  FK_MLV = 71,
  FK_ANDOR = 97,
  FK_LOCKIN = 98,
  FK_SENSOR_DUMP = 99,
  FK_TEXT = 128,
  FK_TEXT_PEUV = 129,
  FK_IMAGE_LIST = 130,
};

// Number of bytes the detection looks at.
constexpr size_t kFileKindProbeSize = 128;

// The kind of a file from the bytes read at its start (at most 128 are looked at), the file's
// whole length and its name (for the extension; may be null).
FileKind ClassifyFileStart(const unsigned char *bytes, size_t n, int64_t fileLength,
                           const char *name);

// Extension tests, ignoring case.
bool IsFitsFileName(const char *name);  // fits, fts, fit
bool IsImageFileName(const char *name); // bmp, png, tif, tiff, jpg, jpeg, avi, fits, fts, fit
bool IsExcelFileName(const char *name); // xls, xlsx
// A FITS name with ".gz" added: a FITS file that gzip packed whole.
bool IsPackedFitsName(const char *name);

// The extension that tells a file's type by its name, for every road that opens a file so (the
// command line, drops, pasted file lists): the text after the last '.' of the name part, but a
// FITS file gzip packed whole keeps its FITS extension ("a.fits.gz" gives "fits"). Empty without
// a dot or for null.
std::string TypeExtension(const char *name);
