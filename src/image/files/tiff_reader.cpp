// The TIFF reader: classification of the sample layout, strip-wise direct reading with the raw
// gain, libtiff's RGBA interface as the fallback, FITS cards of the description as the mosaic
// pattern of grey images.

#include "image/files/tiff_reader.h"

#include "base/array/large_buffer.h"
#include "base/datafile/file_handles.h"
#include "base/text/text_encoding.h"
#include "image/decode/mosaic_decode.h"
#include "image/files/float_scale.h"
#include "image/files/reader_support.h"
#include "image/files/tiff_description.h"
#include "image/files/tiff_layout.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The factor that makes a float value of 1 white in a 16-bit sample.
constexpr double kTiffWhite = 65536.0;

// libtiff's message handlers switched off for a scope.
class QuietTiff {
public:
  QuietTiff() : warning(TIFFSetWarningHandler(nullptr)), error(TIFFSetErrorHandler(nullptr)) {}
  ~QuietTiff() {
    TIFFSetWarningHandler(warning);
    TIFFSetErrorHandler(error);
  }
  QuietTiff(const QuietTiff &) = delete;
  QuietTiff &operator=(const QuietTiff &) = delete;

private:
  TIFFErrorHandler warning;
  TIFFErrorHandler error;
};

uint64_t FileSizeOf(const char *name) {
  struct stat st;
  if (!name || stat(name, &st) != 0 || !S_ISREG(st.st_mode))
    return 0;
  return static_cast<uint64_t>(st.st_size);
}

struct TiffInfo {
  uint32_t width = 0, height = 0;
  uint16_t spp = 1, bps = 1, photometric = 0, compression = 1, planar = 1, format = 1;
  int32_t layout = 0;
  bool grey = false;
  uint64_t maxTileBytes = 0; // the most a tile buffer may take for the file's data
};

// Where the image data (strips or tiles) lie in the file: the bytes a reader can decode from,
// unlike the file's length, which other tags and padding make up as well.
struct ImageData {
  uint64_t bytes = 0;  // each byte of the file counted once, however many strips name it
  bool shared = false; // some strips or tiles name the same bytes
  bool outside = true; // some strip or tile reaches past the end of the file
};

ImageData ImageDataIn(TIFF *tif, uint64_t fileSize) {
  const uint32_t n = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  ByteRangeCover cover;
  bool outside = false;
  try {
    // The part of each strip within the file.
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t at = TIFFGetStrileOffset(tif, i), count = TIFFGetStrileByteCount(tif, i);
      outside = outside || at > fileSize || count > fileSize - at;
      if (at < fileSize)
        cover.Add(at, at + std::min(count, fileSize - at));
    }
    return {cover.Bytes(), cover.Shared(), outside};
  } catch (const std::bad_alloc &) {
    return {}; // no data counted: the picture is refused
  }
}

// The stored bits of the image must come from the image data: all of them when uncompressed,
// within deflate's limit for deflate data. Other codecs are bounded by VerifyImageData.
bool StoredSizePlausible(uint32_t w, uint32_t h, uint32_t spp, uint32_t bps, uint64_t dataBytes,
                         uint16_t compression) {
  if (w == 0 || h == 0 || spp == 0 || bps == 0 || w > (1u << 24) || h > (1u << 24) || spp > 64 ||
      bps > 128)
    return false;
  const uint64_t rowBytes = (static_cast<uint64_t>(w) * spp * bps + 7) / 8;
  const uint64_t need = rowBytes * h;
  if (need > (uint64_t{1} << 40) || static_cast<uint64_t>(w) * h > (uint64_t{1} << 34))
    return false;
  if (compression == COMPRESSION_NONE)
    return need <= dataBytes;
  if (compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE)
    return DeflateCanProduce(need, dataBytes);
  return true;
}

// Bytes the readers below allocate for a picture at most: a strip (at most the stored image),
// the RGBA raster or the samples, the 16-bit sample buffer and the 8-byte target pixels.
uint64_t DecodedBytes(const TiffInfo &ti) {
  const uint64_t stored = (uint64_t{ti.width} * ti.spp * ti.bps + 7) / 8 * ti.height;
  return stored + uint64_t{ti.width} * ti.height * 16;
}

thread_local int codecWarnings = 0;
void CountWarning(const char *, const char *, va_list) { ++codecWarnings; }

// Decodes every strip or tile once, keeping only one of them (or one row), and tells whether
// the data fill the whole picture: no codec error and no warning (libtiff's JPEG codec, for
// one, fills missing data with a warning).
bool VerifyImageData(TIFF *tif, const TiffInfo &ti) {
  constexpr uint64_t kBufferLimit = uint64_t{64} << 20;
  const TIFFErrorHandler before = TIFFSetWarningHandler(CountWarning);
  codecWarnings = 0;
  bool ok = true;
  try {
    std::vector<uint8_t> buffer;
    if (TIFFIsTiled(tif)) {
      const uint64_t size = TIFFTileSize64(tif);
      ok = size > 0 && size <= kBufferLimit;
      if (ok)
        buffer.resize(static_cast<size_t>(size));
      for (uint32_t i = 0, n = TIFFNumberOfTiles(tif); ok && i < n; ++i)
        ok = TIFFReadEncodedTile(tif, i, buffer.data(), static_cast<tmsize_t>(size)) >= 0;
    } else if (const uint64_t size = TIFFStripSize64(tif); size > 0 && size <= kBufferLimit) {
      buffer.resize(static_cast<size_t>(size));
      for (uint32_t i = 0, n = TIFFNumberOfStrips(tif); ok && i < n; ++i)
        ok = TIFFReadEncodedStrip(tif, i, buffer.data(), static_cast<tmsize_t>(size)) >= 0;
    } else {
      // Strips too large for one buffer are decoded row by row.
      const uint64_t row = TIFFScanlineSize64(tif);
      ok = row > 0 && row <= kBufferLimit;
      if (ok)
        buffer.resize(static_cast<size_t>(row));
      const uint16_t planes = ti.planar == PLANARCONFIG_SEPARATE ? ti.spp : 1;
      for (uint16_t p = 0; ok && p < planes; ++p)
        for (uint32_t r = 0; ok && r < ti.height; ++r)
          ok = TIFFReadScanline(tif, buffer.data(), r, p) >= 0;
    }
  } catch (const std::bad_alloc &) {
    ok = false;
  }
  TIFFSetWarningHandler(before);
  return ok && codecWarnings == 0;
}

inline uint16_t Limit16(double v) {
  return !(v > 0) ? 0 : v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
}

// Reads the rows of an image one strip buffer per plane, or for a tiled image one band of
// tile rows per plane, put together from its tiles: every pixel where the file has it, also in
// the partial tiles at the right and bottom edges.
class StoredRows {
public:
  // Whether the rows can be read this way, and the sizes of the buffers; nothing allocated.
  // ti.maxTileBytes bounds the one tile buffer by what the file's data can fill.
  bool Plan(TIFF *t, const TiffInfo &ti) {
    tif = t;
    planes = ti.planar == PLANARCONFIG_SEPARATE ? std::min<int32_t>(ti.spp, 4) : 1;
    imageHeight = ti.height;
    tiled = TIFFIsTiled(tif) != 0;
    scan = TIFFScanlineSize(tif);
    // A row must hold every sample the conversion takes of it (subsampled colour rows do not).
    const uint64_t samples = uint64_t{ti.width} * (ti.planar == PLANARCONFIG_SEPARATE ? 1 : ti.spp);
    if (scan <= 0 || static_cast<uint64_t>(scan) < (samples * ti.bps + 7) / 8)
      return false;
    return tiled ? PlanTiles(ti.maxTileBytes) : PlanStrips();
  }
  bool Init(TIFF *t, const TiffInfo &ti) {
    if (!Plan(t, ti))
      return false;
    try {
      tile.assign(tileBytes, 0);
      for (int32_t p = 0; p < planes; ++p)
        buffer[p].assign(bufferBytes, 0);
    } catch (...) {
      return false;
    }
    return true;
  }
  int32_t Planes() const { return planes; }
  // Row r of plane p, null when it cannot be read.
  const uint8_t *Row(uint32_t r, int32_t p) {
    const uint32_t block = r / rowsPerBlock;
    if (block != current[p]) {
      current[p] = block;
      got[p] = tiled ? LoadBand(block, p) : LoadStrip(block, p);
    }
    const tmsize_t offset = static_cast<tmsize_t>(r % rowsPerBlock) * scan;
    if (got[p] < 0 || offset + scan > got[p])
      return nullptr;
    return buffer[p].data() + offset;
  }
  tmsize_t ScanBytes() const { return scan; }
  bool Tiled() const { return tiled; }
  // The rows of plane 0 of a striped image decoded straight into `to`, the strips one after
  // the other: no strip buffer between. False when a strip cannot be read or holds fewer rows
  // than it should.
  bool ReadFirstPlane(uint8_t *to) {
    for (uint32_t strip = 0; strip < blocksPerPlane; ++strip) {
      const uint32_t first = strip * rowsPerBlock;
      const tmsize_t want =
          scan * static_cast<tmsize_t>(std::min(rowsPerBlock, imageHeight - first));
      if (strip >= TIFFNumberOfStrips(tif) ||
          TIFFReadEncodedStrip(tif, strip, to + static_cast<size_t>(first) * scan, want) < want)
        return false;
    }
    return true;
  }

private:
  bool PlanStrips() {
    const tmsize_t strip = TIFFStripSize(tif);
    uint32_t rows = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    if (strip <= 0)
      return false;
    if (rows == 0 || rows > imageHeight)
      rows = static_cast<uint32_t>(std::max<tmsize_t>(1, strip / scan));
    rowsPerBlock = rows;
    blocksPerPlane = (imageHeight + rows - 1) / rows;
    // A strip never holds more than its rows; libtiff's strip size is cut to that.
    bufferBytes =
        static_cast<size_t>(std::min<tmsize_t>(strip, scan * static_cast<tmsize_t>(rows)));
    return true;
  }
  bool PlanTiles(uint64_t maxTileBytes) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const uint64_t size = TIFFTileSize64(tif), tileRow = TIFFTileRowSize64(tif);
    if (tw == 0 || th == 0 || tileRow == 0 || size < tileRow * std::min(th, imageHeight) ||
        size > maxTileBytes)
      return false;
    tileWidth = tw;
    tileRowBytes = static_cast<tmsize_t>(tileRow);
    // A band holds the image's rows only, however long the tiles are.
    rowsPerBlock = std::min(th, imageHeight);
    tileLength = th;
    tileBytes = static_cast<size_t>(size);
    bufferBytes = static_cast<size_t>(scan) * rowsPerBlock;
    return true;
  }
  tmsize_t LoadStrip(uint32_t strip, int32_t p) {
    strip += static_cast<uint32_t>(p) * blocksPerPlane;
    if (strip >= TIFFNumberOfStrips(tif))
      return -1;
    return TIFFReadEncodedStrip(tif, strip, buffer[p].data(),
                                static_cast<tmsize_t>(buffer[p].size()));
  }
  // Band b of plane p from its tiles: the rows the image has of them, each tile's part of a
  // row at its place in the scanline.
  tmsize_t LoadBand(uint32_t band, int32_t p) {
    const uint64_t top = uint64_t{band} * tileLength;
    if (top >= imageHeight)
      return -1;
    const uint32_t rows =
        static_cast<uint32_t>(std::min<uint64_t>(rowsPerBlock, imageHeight - top));
    const tmsize_t need = tileRowBytes * static_cast<tmsize_t>(rows);
    uint8_t *to = buffer[p].data();
    tmsize_t at = 0;
    for (uint64_t x = 0; at < scan; x += tileWidth, at += tileRowBytes) {
      const uint32_t index = TIFFComputeTile(
          tif, static_cast<uint32_t>(x), static_cast<uint32_t>(top), 0, static_cast<uint16_t>(p));
      if (index >= TIFFNumberOfTiles(tif) ||
          TIFFReadEncodedTile(tif, index, tile.data(), static_cast<tmsize_t>(tile.size())) < need)
        return -1;
      const size_t part = static_cast<size_t>(std::min(tileRowBytes, scan - at));
      for (uint32_t k = 0; k < rows; ++k)
        std::memcpy(to + static_cast<size_t>(k) * scan + at,
                    tile.data() + static_cast<size_t>(k) * tileRowBytes, part);
    }
    return scan * static_cast<tmsize_t>(rows);
  }

  TIFF *tif = nullptr;
  bool tiled = false;
  int32_t planes = 1;
  uint32_t imageHeight = 0;
  tmsize_t scan = 0;
  uint32_t rowsPerBlock = 1;   // rows of a strip, or of a band of tiles
  uint32_t blocksPerPlane = 1; // strips
  uint32_t tileWidth = 0, tileLength = 0;
  tmsize_t tileRowBytes = 0;
  size_t tileBytes = 0, bufferBytes = 0; // of the one tile buffer, and of each plane's rows
  std::vector<uint8_t> tile;
  std::vector<uint8_t> buffer[4];
  uint32_t current[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
  tmsize_t got[4] = {-1, -1, -1, -1};
};

// Converts the samples of one layout to 16-bit values.
struct SampleReader {
  int32_t bits = 16;
  int32_t bytes = 2;
  int32_t spp = 1;
  bool planar = false;
  bool isSigned = false;
  bool isFloat = false;
  bool packed = false;
  double gain = 1.0;
  // Floats are read at the road's factor, or first as data of 0..1 (1 = 65536 x gain), their
  // values counted where they lie (`unitCount`); a frame that the rule reads at another factor
  // (values, a flat's) is read again at it (float_scale.h). A flat's values are all counted.
  double floatScale = 65536.0;
  std::optional<UnitRangeCount> unitCount;
  bool flat = false;
  bool tellClipped = true;  // read at a factor: values above white are clipped, and told
  bool clippedHigh = false; // a value above what the scale holds

  // A frame of values, whatever follows.
  bool Settled() const { return unitCount && !flat && unitCount->Values(); }
  // For a pass at the factor decided: the values times it and the gain.
  SampleReader &AtFactor(double factor) {
    floatScale = factor * gain;
    tellClipped = factor != 1.0;
    unitCount.reset();
    clippedHigh = false;
    return *this;
  }

  // Sample j of pixel x; row[j] is the row of plane j when planar, else row[0] holds all.
  uint16_t Get(const uint8_t *const *row, int64_t x, int32_t j) {
    const uint8_t *base = planar ? row[j] : row[0];
    const int64_t index = planar ? x : x * spp + j;
    if (packed) {
      int64_t bit = index * bits;
      uint32_t v = 0;
      for (int32_t k = 0; k < bits; ++k, ++bit)
        v = v << 1 | ((base[bit >> 3] >> (7 - (bit & 7))) & 1);
      return static_cast<uint16_t>(v << (16 - bits));
    }
    const uint8_t *p = base + index * bytes;
    if (isFloat) {
      double v;
      if (bytes == 4) {
        float f;
        std::memcpy(&f, p, 4);
        v = f;
      } else {
        std::memcpy(&v, p, 8);
      }
      const double scaled = v * floatScale;
      if (unitCount)
        unitCount->TakeOne(v);
      if (tellClipped)
        clippedHigh = clippedHigh || scaled >= 65536.5;
      return Limit16(scaled);
    }
    if (bytes == 2) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    int64_t v;
    if (bytes == 3) {
      uint32_t u = p[0] | p[1] << 8 | p[2] << 16;
      if (isSigned && (u & 0x800000))
        u |= 0xFF000000u;
      v = isSigned ? static_cast<int32_t>(u) : static_cast<int64_t>(u);
    } else {
      uint32_t u;
      std::memcpy(&u, p, 4);
      v = isSigned ? static_cast<int32_t>(u) : static_cast<int64_t>(u);
    }
    const int shift = 8 * bytes - 16;
    if (gain == 1.0)
      return static_cast<uint16_t>(v >> shift);
    return Limit16(static_cast<double>(v) * gain / static_cast<double>(int64_t{1} << shift));
  }
};

enum class Pass { Done, Again, Failed };

// Grey images: the first sample of every pixel, first stored row first.
Pass ReadGreySamples(TIFF *tif, const TiffInfo &ti, SampleReader &s, uint16_t *out) {
  StoredRows rows;
  if (!rows.Init(tif, ti))
    return Pass::Failed;
  const bool plain16 = s.bytes == 2 && !s.packed && !s.isFloat;
  if (plain16 && (s.planar || s.spp == 1) && !rows.Tiled() &&
      rows.ScanBytes() == tmsize_t(ti.width) * 2)
    return rows.ReadFirstPlane(reinterpret_cast<uint8_t *>(out)) ? Pass::Done : Pass::Failed;
  for (uint32_t r = 0; r < ti.height; ++r) {
    const uint8_t *row[4] = {rows.Row(r, 0), nullptr, nullptr, nullptr};
    if (!row[0])
      return Pass::Failed;
    uint16_t *o = out + static_cast<size_t>(r) * ti.width;
    if (plain16 && (s.planar || s.spp == 1)) {
      std::memcpy(o, row[0], static_cast<size_t>(ti.width) * 2);
    } else if (plain16) {
      for (uint32_t x = 0; x < ti.width; ++x)
        std::memcpy(o + x, row[0] + static_cast<size_t>(x) * s.spp * 2, 2);
    } else {
      for (uint32_t x = 0; x < ti.width; ++x)
        o[x] = s.Get(row, x, 0);
      if (s.Settled())
        return Pass::Again;
    }
  }
  return Pass::Done;
}

// Colour images: the crop rows into the target, the first stored row becoming the last.
Pass ReadColourRows(TIFF *tif, const TiffInfo &ti, SampleReader &s, const croppedI &crop,
                    Arr2DIter &target) {
  StoredRows rows;
  if (!rows.Init(tif, ti))
    return Pass::Failed;
  const int32_t planes = rows.Planes();
  const bool alpha = (ti.layout & TiffExtra) != 0;
  const int32_t h = crop.Height();
  for (int32_t r = crop.firstRow; r < crop.endRow; ++r) {
    const uint8_t *row[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int32_t p = 0; p < planes; ++p)
      if (!(row[p] = rows.Row(static_cast<uint32_t>(r), p)))
        return Pass::Failed;
    char *px = target.Seek(0, h - 1 - (r - crop.firstRow));
    const int64_t step = target.cursor[0].step;
    for (int32_t x = crop.firstColumn; x < crop.endColumn; ++x, px += step) {
      const uint16_t a = alpha ? s.Get(row, x, 3) : dRGB16PlainTag;
      dRGB16::Make(s.Get(row, x, 0), s.Get(row, x, 1), s.Get(row, x, 2), a).Store(px);
    }
    if (s.Settled())
      return Pass::Again;
  }
  return Pass::Done;
}

bool DecodeGrey(ImageFileIter *it, TIFF *tif, const uint16_t *samples, const TiffInfo &ti,
                bool want16) {
  const int32_t code = TiffBayerCode(tif);
  return DecodeSampleBuffer(it, samples, static_cast<int32_t>(ti.width),
                            static_cast<int32_t>(ti.height), true, true, code, 0, want16);
}

// Direct reading; -1 failed, else the result of the reader.
int32_t ReadDirect(TIFF *tif, const TiffInfo &ti, bool want16, ImageFileIter *it) {
  SampleReader s;
  s.bits = ti.bps;
  s.bytes = (ti.layout & TiffBytesMask) + 1;
  s.spp = ti.spp;
  s.planar = ti.planar == PLANARCONFIG_SEPARATE;
  s.isSigned = (ti.layout & TiffSigned) != 0;
  s.isFloat = (ti.layout & TiffFloat) != 0;
  s.packed = (ti.layout & TiffPacked) != 0;
  if (s.packed)
    s.bytes = 2;
  s.gain = ti.grey ? 1.0 : it->decoding.levelGain;
  s.flat = it->flatFrame != 0;
  s.floatScale = it->floatFactor.value_or(kTiffWhite) * s.gain;
  if (s.isFloat && !it->floatFactor)
    s.unitCount.emplace(int64_t{ti.width} * ti.height);
  // The factor of a first pass that was counted: the one to read at; 0 for none (the pass stands).
  const auto factorAfter = [&](Pass &pass) {
    if (!s.unitCount || pass == Pass::Failed)
      return 0.0;
    const double factor = pass == Pass::Again ? 1.0 : s.unitCount->Factor(kTiffWhite, s.flat);
    if (factor == kTiffWhite)
      return 0.0;
    pass = Pass::Again;
    return factor;
  };
  if (s.isFloat)
    it->floatFactorTaken = it->floatFactor.value_or(kTiffWhite);

  if (ti.grey) {
    LargeVector<uint16_t> samples; // every row is read into it
    try {
      samples.resize(static_cast<size_t>(ti.width) * ti.height);
    } catch (...) {
      it->SetOutOfMemory();
      return -1;
    }
    Pass pass = ReadGreySamples(tif, ti, s, samples.data());
    if (const double factor = factorAfter(pass); factor > 0) {
      it->floatFactorTaken = factor;
      pass = ReadGreySamples(tif, ti, s.AtFactor(factor), samples.data());
    }
    if (pass != Pass::Done)
      return -1;
    if (s.clippedHigh)
      it->SetMessageOnce(kFloatClippedSeverity, kTiffFloatOverflow);
    return DecodeGrey(it, tif, samples.data(), ti, want16) ? 1 : -1;
  }

  it->SetCropFrame(static_cast<int32_t>(ti.width), static_cast<int32_t>(ti.height), true);
  if (s.unitCount) // the rows and columns of the crop are the ones read
    s.unitCount.emplace(int64_t{it->crop.Width()} * it->crop.Height() *
                        ((ti.layout & TiffExtra) ? 4 : 3));
  Arr2DIter target;
  if (!it->PrepareCroppedTarget(true, &target, false))
    return -1;
  Pass pass = ReadColourRows(tif, ti, s, it->crop, target);
  if (const double factor = factorAfter(pass); factor > 0) {
    it->floatFactorTaken = factor;
    pass = ReadColourRows(tif, ti, s.AtFactor(factor), it->crop, target);
  }
  if (pass != Pass::Done) {
    it->ReleaseSource();
    return -1;
  }
  it->hasAlpha = (ti.layout & TiffExtra) ? 1 : 0;
  if (s.clippedHigh)
    it->SetMessageOnce(kFloatClippedSeverity, kTiffFloatOverflow);
  if (ti.photometric == PHOTOMETRIC_SEPARATED)
    it->SetWarningOnce(kTiffCmykWarning);
  it->RestartIter();
  return 0;
}

// The error of the RGBA interface refusing a picture, with libtiff's message.
void SetRgbaError(ImageFileIter *it, const char *message) {
  NewStr text;
  text.AppendFormat(static_cast<uint32_t>(std::strlen(message) + 64), kTiffReadErrorWith, message);
  it->SetError(text.text);
}

// The RGBA interface; -1 failed, else the result of the reader.
int32_t ReadRgba(TIFF *tif, const TiffInfo &ti, bool want16, ImageFileIter *it) {
  char message[1024] = "";
  TIFFRGBAImage img;
  if (!TIFFRGBAImageBegin(&img, tif, 0, message)) {
    SetRgbaError(it, message);
    return -1;
  }
  const uint32_t w = ti.width, h = ti.height;
  std::vector<uint32_t> raster;
  bool ok = true;
  try {
    raster.resize(static_cast<size_t>(w) * h);
  } catch (const std::bad_alloc &) {
    it->SetOutOfMemory();
    ok = false;
  }
  ok = ok && TIFFRGBAImageGet(&img, raster.data(), w, h) != 0;
  TIFFRGBAImageEnd(&img);
  if (!ok)
    return -1;

  int32_t result;
  if (ti.grey) {
    // Raster rows come bottom first; the sample buffer is laid out like the file.
    std::vector<uint16_t> samples;
    try {
      samples.resize(static_cast<size_t>(w) * h);
    } catch (...) {
      it->SetOutOfMemory();
      return -1;
    }
    for (uint32_t r = 0; r < h; ++r) {
      const uint32_t *src = raster.data() + static_cast<size_t>(h - 1 - r) * w;
      uint16_t *o = samples.data() + static_cast<size_t>(r) * w;
      for (uint32_t x = 0; x < w; ++x)
        o[x] = Widen8(static_cast<uint8_t>(TIFFGetR(src[x])));
    }
    result = DecodeGrey(it, tif, samples.data(), ti, want16) ? 1 : -1;
  } else {
    it->SetCropFrame(static_cast<int32_t>(w), static_cast<int32_t>(h), false);
    const bool sixteen = want16 || ti.bps > 8;
    Arr2DIter target;
    if (!it->PrepareCroppedTarget(sixteen, &target, false))
      return -1;
    const croppedI &c = it->crop;
    const bool alpha = ti.spp == 4;
    for (int32_t k = 0; k < c.Height(); ++k) {
      const uint32_t *src = raster.data() + static_cast<size_t>(c.firstRow + k) * w;
      char *px = target.Seek(0, k);
      const int64_t step = target.cursor[0].step;
      for (int32_t x = c.firstColumn; x < c.endColumn; ++x, px += step) {
        const uint32_t v = src[x];
        const uint8_t r = TIFFGetR(v), g = TIFFGetG(v), b = TIFFGetB(v);
        if (sixteen) {
          dRGB16::Make(Widen8(r), Widen8(g), Widen8(b),
                       alpha ? static_cast<uint16_t>(TIFFGetA(v)) : dRGB16PlainTag)
              .Store(px);
        } else {
          px[0] = static_cast<char>(b);
          px[1] = static_cast<char>(g);
          px[2] = static_cast<char>(r);
        }
      }
    }
    it->hasAlpha = sixteen && alpha ? 1 : 0;
    it->RestartIter();
    result = 0;
  }
  if (ti.bps > 8)
    it->SetMessageOnce(0, kTiffOnly8Bit);
  return result;
}

// Whatever the load refuses before it allocates for the picture is decided here, so that a
// description never passes a picture the load refuses: strips or tiles reaching past the end of
// the file (the library refuses to read them), the stored size against the image data,
// compressed data that would expand far beyond their size (decoded once; refused when strips
// share their bytes, as the same data would then fill the picture once for every strip that
// names them), and the limits of the road the picture takes. Sets ti.maxTileBytes.
bool LoadPlanned(TIFF *tif, TiffInfo &ti, const char *name, ImageFileIter *it) {
  const ImageData data = ImageDataIn(tif, FileSizeOf(name));
  if (data.outside ||
      !StoredSizePlausible(ti.width, ti.height, ti.spp, ti.bps, data.bytes, ti.compression) ||
      (ti.compression != COMPRESSION_NONE && !AllocateUpFront(DecodedBytes(ti), data.bytes) &&
       (data.shared || !VerifyImageData(tif, ti))))
    return false;
  ti.maxTileBytes = UpFrontBytes(data.bytes);
  // Tiled files too take the direct road: libtiff's RGBA interface misplaces the partial tiles
  // of some layouts.
  if (ti.layout)
    return StoredRows().Plan(tif, ti);
  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif, message)) {
    SetRgbaError(it, message);
    return false;
  }
  return true;
}

void AppendTag(ImageFileIter *it, TIFF *tif, uint32_t tag, const char *format) {
  char *value = nullptr;
  if (!TIFFGetField(tif, tag, &value) || !value || !*value)
    return;
  const std::string text = ToUtf8(value);
  it->description->AppendFormat(static_cast<uint32_t>(text.size() + 32), format, text.c_str());
}

// The library reads through the descriptor given, or OpenHandle's for the name, from the
// start; never by name, which could meanwhile be a FIFO or a device. The TIFF owns it.
TIFF *OpenTiff(const char *name, int handle) {
  if (handle < 0 && (!name || OpenHandle(name, false, handle)))
    return nullptr;
  TIFF *tif = lseek(handle, 0, SEEK_SET) == 0 ? TIFFFdOpen(handle, name ? name : "", "r") : nullptr;
  if (!tif)
    close(handle);
  return tif;
}

} // namespace

bool IsReadableTiff(const char *name) {
  if (!name)
    return false;
  QuietTiff quiet;
  TIFF *tif = OpenTiff(name, -1);
  if (!tif)
    return false;
  TIFFClose(tif);
  return true;
}

int32_t ReadTiffImage(const char *name, int handle, bool want16, ImageFileIter *it, bool infoOnly) {
  if (!it)
    return -1;
  it->SetError(nullptr);
  QuietTiff quiet;
  TIFF *tif = OpenTiff(name, handle);
  int32_t result = -1;
  if (tif) {
    TiffInfo ti;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &ti.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &ti.compression);
    if (ti.photometric == PHOTOMETRIC_LOGLUV)
      TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &ti.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &ti.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &ti.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &ti.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &ti.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &ti.format);

    const uint16_t b = ti.bps;
    const bool depthOk = b == 1 || b == 4 || b == 8 || (b >= 9 && b <= 16) || b == 24 || b == 32 ||
                         b == 64 || b == 128;
    if (ti.photometric != PHOTOMETRIC_PALETTE && depthOk)
      ti.layout = TiffLayout(b, ti.spp, ti.format);
    if (ti.layout & TiffComplex)
      ti.layout = 0;
    ti.grey = ti.layout ? !(ti.layout & TiffColour)
                        : (ti.photometric <= PHOTOMETRIC_MINISBLACK && ti.spp <= 2);
    it->channels = ti.photometric == PHOTOMETRIC_PALETTE ? -ti.spp : ti.spp;
    it->bitsPerSample = ti.format == SAMPLEFORMAT_IEEEFP ? -b : b;

    if (!LoadPlanned(tif, ti, name, it)) {
      result = -1;
    } else if (infoOnly) {
      it->width = static_cast<int32_t>(ti.width);
      it->height = static_cast<int32_t>(ti.height);
      result = 0;
    } else {
      result = ti.layout ? ReadDirect(tif, ti, want16, it) : ReadRgba(tif, ti, want16, it);
    }
    if (it->description) {
      AppendTag(it, tif, TIFFTAG_DATETIME, "Timestamp: %s\r\n");
      AppendTag(it, tif, TIFFTAG_SOFTWARE, "Software: %s\r\n");
      AppendTag(it, tif, TIFFTAG_IMAGEDESCRIPTION, "Description:\r\n%s\r\n");
    }
    TIFFClose(tif);
  }
  if (result < 0) {
    it->SetWarningOnce(kTiffReadError);
    return -1;
  }
  return result;
}
