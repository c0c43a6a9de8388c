#pragma once
// Writes small synthetic DNG files with libtiff, so that the raw reader can be tested on files
// whose every photosite is known: an uncompressed 16-bit CFA image with its pattern, black and
// white levels, active area, default crop and colour matrix. Header-only: the raw benchmark
// uses it too.

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct SynthDng {
  int32_t width = 64; // stored size
  int32_t height = 48;
  // Pattern from the active area's origin (0 R, 1 G, 2 B), cfaRows x cfaCols, row after row.
  std::vector<uint8_t> cfa = {0, 1, 1, 2};
  uint16_t cfaRows = 2, cfaCols = 2;
  std::vector<uint16_t> data;        // width x height, top row first
  std::vector<float> black = {0.0f}; // one value, or four for a 2 x 2 black pattern
  uint32_t white = 16383;
  // Active area top, left, bottom, right (all 0: none written).
  uint32_t activeArea[4] = {0, 0, 0, 0};
  // Default crop origin x, y and size w, h (size 0: none written).
  float defaultCrop[4] = {0, 0, 0, 0};
  // XYZ to camera, rows red, green, blue (empty: a neutral matrix).
  std::vector<float> colorMatrix;
  std::vector<float> asShotNeutral; // empty: none written
  std::string make = "Orvalis";
  std::string model = "Synth";
  std::string artist;

  // Photosite (x, y) of the stored image, y from the top.
  uint16_t &At(int32_t x, int32_t y) { return data[static_cast<size_t>(y) * width + x]; }
  void Resize(int32_t w, int32_t h, uint16_t fill) {
    width = w;
    height = h;
    data.assign(static_cast<size_t>(w) * h, fill);
  }
  // Colour (0 R, 1 G, 2 B) of stored photosite (x, y) given the active area's origin.
  int ColourAt(int32_t x, int32_t y) const {
    const int32_t r = y - static_cast<int32_t>(activeArea[0]);
    const int32_t c = x - static_cast<int32_t>(activeArea[1]);
    return cfa[static_cast<size_t>(((r % cfaRows) + cfaRows) % cfaRows) * cfaCols +
               ((c % cfaCols) + cfaCols) % cfaCols];
  }
};

// The matrix whose rows, multiplied with the sRGB-to-XYZ matrix, give diag(1/m0, 1/m1, 1/m2):
// the raw reader then derives the daylight multipliers m0, m1, m2 (up to a common factor).
inline std::vector<float> ColorMatrixForMultipliers(double m0, double m1, double m2) {
  // Inverse of the sRGB (D65) RGB-to-XYZ matrix.
  static const double kXyzToRgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                         {-0.9692660, 1.8760108, 0.0415560},
                                         {0.0556434, -0.2040259, 1.0572252}};
  const double m[3] = {m0, m1, m2};
  std::vector<float> out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out.push_back(static_cast<float>(kXyzToRgb[i][j] / m[i]));
  return out;
}

inline bool WriteSynthDng(const std::string &path, const SynthDng &dng) {
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  if (!tif)
    return false;
  const uint8_t version[4] = {1, 4, 0, 0};
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(dng.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(dng.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803); // CFA
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(dng.height));
  TIFFSetField(tif, TIFFTAG_MAKE, dng.make.c_str());
  TIFFSetField(tif, TIFFTAG_MODEL, dng.model.c_str());
  if (!dng.artist.empty())
    TIFFSetField(tif, TIFFTAG_ARTIST, dng.artist.c_str());
  TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
  TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, (dng.make + " " + dng.model).c_str());
  const uint16_t repeat[2] = {2, 2};
  const uint16_t cfaRepeat[2] = {dng.cfaRows, dng.cfaCols};
  TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, cfaRepeat);
  TIFFSetField(tif, TIFFTAG_CFAPATTERN, static_cast<int>(dng.cfa.size()), dng.cfa.data());
  if (dng.black.size() == 4)
    TIFFSetField(tif, TIFFTAG_BLACKLEVELREPEATDIM, repeat);
  TIFFSetField(tif, TIFFTAG_BLACKLEVEL, static_cast<int>(dng.black.size()), dng.black.data());
  const uint32_t white = dng.white;
  TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
  if (dng.activeArea[2] || dng.activeArea[3])
    TIFFSetField(tif, TIFFTAG_ACTIVEAREA, dng.activeArea);
  if (dng.defaultCrop[2] > 0) {
    TIFFSetField(tif, TIFFTAG_DEFAULTCROPORIGIN, dng.defaultCrop);
    TIFFSetField(tif, TIFFTAG_DEFAULTCROPSIZE, dng.defaultCrop + 2);
  }
  std::vector<float> matrix =
      dng.colorMatrix.empty() ? ColorMatrixForMultipliers(1, 1, 1) : dng.colorMatrix;
  TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix.data());
  TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21); // D65
  if (!dng.asShotNeutral.empty())
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, dng.asShotNeutral.data());
  std::vector<uint16_t> row(static_cast<size_t>(dng.width));
  bool ok = true;
  for (int32_t y = 0; y < dng.height && ok; ++y) {
    std::copy_n(dng.data.begin() + static_cast<ptrdiff_t>(y) * dng.width, dng.width, row.begin());
    ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  TIFFClose(tif);
  return ok;
}

// Overwrites the value of a one-value SHORT or LONG tag of the first IFD of a little-endian
// TIFF held in bytes (to damage a written file on purpose). False when the tag is not there.
inline bool PatchTiffTag(std::vector<unsigned char> &bytes, uint16_t tag, uint32_t value) {
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 8 || bytes[0] != 'I')
    return false;
  const size_t ifd = u32(4);
  if (ifd + 2 > bytes.size())
    return false;
  const uint32_t n = u16(ifd);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = ifd + 2 + 12 * static_cast<size_t>(i);
    if (e + 12 > bytes.size() || u16(e) != tag)
      continue;
    const uint32_t type = u16(e + 2);
    for (int b = 0; b < (type == 3 ? 2 : 4); ++b)
      bytes[e + 8 + b] = static_cast<unsigned char>(value >> (8 * b));
    return true;
  }
  return false;
}
