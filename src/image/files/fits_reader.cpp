// Reading FITS frames: HDU walk and frame numbering, header cards into the description, the
// scale CFITSIO applies, and the layers into samples, dRGB16 pixels or a 24-bit bitmap.

#include "image/files/fits_reader.h"

#include "base/array/large_buffer.h"
#include "base/array/memory_room.h"
#include "image/decode/mosaic_decode.h"
#include "image/files/fits_keys.h"
#include "image/files/fits_size_limits.h"
#include "image/files/fits_tile_check.h"
#include "image/files/fits_words.h"
#include "image/files/format_libraries.h"
#include "image/files/reader_support.h"
#include "image/pixels/plane_walk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kOverflowErr = -11; // CFITSIO's internal code for a clipped conversion
constexpr int kReportEof = 0;     // a position past the end of the file is an error

// Values of compressed data are clipped a run of about this many at a time, and never more
// bytes of them at once than FitsReader::valueRunBytes.
constexpr LONGLONG kValueRunPixels = LONGLONG{1} << 16;
// Runs of tiles decoded here: long enough that a row of narrow tiles is walked seldom, short
// enough that the values of a run are still in the cache when they are taken.
constexpr LONGLONG kOwnTileRunPixels = LONGLONG{1} << 16;

template <class T> struct SampleType;
template <> struct SampleType<uint16_t> { static constexpr int kCode = TUSHORT; };
template <> struct SampleType<int16_t> { static constexpr int kCode = TSHORT; };
template <> struct SampleType<uint8_t> { static constexpr int kCode = TBYTE; };
template <> struct SampleType<float> { static constexpr int kCode = TFLOAT; };
template <> struct SampleType<double> { static constexpr int kCode = TDOUBLE; };

// Reads n values from element `first` with the scale set, undefined ones as NaN: a null value
// of 0 would make the library take quantised tiles' undefined pixels for numbers.
template <class V> bool ReadValues(fitsfile *f, LONGLONG first, LONGLONG n, V *out, int &st) {
  V undefined = std::numeric_limits<V>::quiet_NaN();
  int anyNull = 0;
  return !Fits().readImg(f, SampleType<V>::kCode, first, n, &undefined, out, &anyNull, &st);
}

// Float data are read as floats: that is what the file holds (a dequantised value truncated
// as a double may lie a level below it), and the library's tile cache takes half the memory.
template <class F> auto WithValueType(int32_t bitpix, F f) {
  return bitpix == FLOAT_IMG ? f(float{}) : f(double{});
}

} // namespace

double FitsKeyValue(fitsfile *f, const char *key, double fallback) {
  int st = 0;
  double v = fallback;
  if (Fits().readKey(f, TDOUBLE, key, &v, nullptr, &st))
    return fallback;
  return v;
}

namespace {

// The bytes of the current HDU's data as its header gives them, without the padding; the
// largest value when they do not fit 64 bits.
uint64_t DataBytes(fitsfile *f) {
  const double naxis = FitsKeyValue(f, "NAXIS", 0.0);
  if (!(naxis >= 0 && naxis <= 999))
    return UINT64_MAX;
  long double bytes =
      std::fabs(FitsKeyValue(f, "BITPIX", 8.0)) / 8 * FitsKeyValue(f, "GCOUNT", 1.0);
  long double values = naxis >= 1 ? 1 : 0;
  for (int k = 1; k <= static_cast<int>(naxis); ++k) {
    const std::string key = "NAXIS" + std::to_string(k);
    values *= FitsKeyValue(f, key.c_str(), 0.0);
  }
  bytes *= values + FitsKeyValue(f, "PCOUNT", 0.0);
  if (!(bytes >= 0) || bytes >= static_cast<long double>(UINT64_MAX))
    return UINT64_MAX;
  return static_cast<uint64_t>(bytes);
}

} // namespace

int32_t FitsLayersPerFrame(int32_t layers) {
  if (layers <= 4)
    return layers;
  if (layers % 3 == 0)
    return 3;
  if (layers % 4 == 0)
    return 4;
  if (layers % 2 == 0)
    return 2;
  return 3;
}

int32_t FitsFramesOfLayers(int32_t layers) {
  if (layers <= 0)
    return 0;
  return layers <= 4 ? 1 : layers / FitsLayersPerFrame(layers);
}

int32_t FitsReader::Open(const char *name, int fd) {
  Close();
  if (!bytes.Open(name, fd))
    return -1;
  fileSize = bytes.Size();
  return OpenLibrary();
}

int32_t FitsReader::OpenLibrary() {
  status = 0;
  // The first header is looked at before CFITSIO parses it, as the walk does with the next. The
  // library gets the file held, never a name it could take as its filter syntax or extend.
  bool opened = false;
  if (Cfitsio() && HeaderIsSafeToParse(bytes, 0)) {
    const std::string held = bytes.LibraryName();
    opened = !held.empty() && !Fits().openFile(&file, held.c_str(), READONLY, &status);
  }
  if (!opened) {
    file = nullptr;
    Close();
    return -1;
  }
  firstImageHdu = 0;
  hdu = 0;
  frame = -1;
  frameCount = 0;
  SelectFrame(-1);
  if (frameCount == 0) {
    Close();
    return 0;
  }
  return frameCount;
}

bool FitsReader::CloseLibrary() {
  bool ok = true;
  if (file) {
    int st = 0;
    Fits().closeFile(file, &st);
    ok = st == 0;
    file = nullptr;
  }
  hdu = 0;
  hduFirstFrame = 0;
  frame = -1;
  tilesCheckedHdu = 0;
  tiles.Drop();
  wordsZero = -1;
  return ok;
}

bool FitsReader::Close() {
  const bool ok = CloseLibrary();
  bytes.Close(); // after the library, which reads through it
  return ok;
}

bool FitsReader::SelectFrame(int32_t n) {
  if (!file)
    return false;
  status = 0;
  wordsZero = -1;
  if (n < 0 || hdu == 0 || n < hduFirstFrame) {
    const int32_t start = (n < 0 || firstImageHdu == 0) ? 1 : firstImageHdu;
    int type = 0;
    if (Fits().movAbsHdu(file, start, &type, &status)) {
      status = 0;
      hdu = 0;
      return false;
    }
    hdu = start;
    hduFirstFrame = 0;
    if (n < 0)
      firstImageHdu = 0;
  }
  for (;;) {
    int type = -1, bp = 0, naxis = 0;
    long naxes[3] = {0, 0, 0};
    bool usable = false;
    if (!Fits().getHduType(file, &type, &status) && type == IMAGE_HDU &&
        !Fits().getImgParam(file, 3, &bp, &naxis, naxes, &status))
      usable = naxis >= 2 && naxes[0] > 0 && naxes[1] > 0 && naxes[0] <= INT32_MAX &&
               naxes[1] <= INT32_MAX && (naxis == 2 || (naxes[2] > 0 && naxes[2] <= INT32_MAX));
    status = 0;
    if (usable) {
      if (!firstImageHdu)
        firstImageHdu = hdu;
      const int32_t p = naxis >= 3 ? static_cast<int32_t>(naxes[2]) : 1;
      const int32_t f = FitsFramesOfLayers(p);
      if (n >= 0 && n < hduFirstFrame + f) {
        frame = n;
        frameInHdu = n - hduFirstFrame;
        width = static_cast<int32_t>(naxes[0]);
        height = static_cast<int32_t>(naxes[1]);
        bitpix = bp;
        layers = p;
        layersPerFrame = FitsLayersPerFrame(p);
        framesInHdu = f;
        return true;
      }
      hduFirstFrame += f;
    }
    // The next header is looked at before CFITSIO parses it; a hostile one ends the walk.
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    int next = 0;
    if (Fits().getHduAddrLL(file, &headStart, &dataStart, &dataEnd, &status) ||
        !HeaderIsSafeToParse(bytes, static_cast<uint64_t>(dataEnd)) ||
        Fits().movRelHdu(file, 1, &next, &status)) {
      status = 0;
      break;
    }
    ++hdu;
  }
  const int32_t total = hduFirstFrame;
  hdu = 0;
  hduFirstFrame = 0;
  if (n < 0) {
    frameCount = total;
    return true;
  }
  return false;
}

bool FitsReader::ReadHeader(int32_t n, ImageFileIter &it) {
  it.SetError(nullptr);
  if (!SelectFrame(n)) {
    it.SetError(kFitsReadError);
    return false;
  }
  // The row order and the Bayer keys count for every read, also one that wants no text (the
  // stacking job's): a frame is never decoded on another phase than the one its file names.
  {
    FitsBayerKeys keys;
    int cards = 0, more = 0, st = 0;
    Fits().getHdrSpace(file, &cards, &more, &st);
    char card[FLEN_CARD];
    // The cards are gathered and added at once: the description copies its whole text on each
    // addition, which makes a header of many cards cost their square.
    std::string text;
    for (int i = 1; !st && i <= cards; ++i) {
      if (Fits().readRecord(file, i, card, &st))
        break;
      if (it.description)
        text.append(card).append("\r\n");
      keys.ParseCard(card);
    }
    if (it.description && !text.empty())
      it.description->AppendN(text.data(),
                              static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX)));
    keys.ApplyOffsets();
    topDown = keys.topDown;
    rowOrderSaid = keys.rowOrderSaid;
    it.mosaicCode = keys.Code();
  }
  int st = 0;
  double t = 0;
  if (!Fits().readKey(file, TDOUBLE, "CCD-TEMP", &t, nullptr, &st))
    it.temperature = t;
  return true;
}

bool FitsReader::ReadHeaderSize(int32_t n, ImageFileIter &it) {
  if (!ReadHeader(n, it))
    return false;
  it.width = width;
  it.height = height;
  return true;
}

bool FitsReader::SizeIsPlausible(ImageFileIter &it) {
  const auto refuse = [&] {
    it.SetError(kFitsReadError);
    return false;
  };
  LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
  int st = 0;
  if (Fits().getHduAddrLL(file, &headStart, &dataStart, &dataEnd, &st))
    return refuse();
  const bool compressed = Fits().isCompressedImage(file, &st) != 0;
  if (dataStart < 0 || dataEnd < dataStart || static_cast<uint64_t>(dataStart) > fileSize)
    return refuse();
  // Every byte of the data must be in the file. The library loads records of 2880 bytes and
  // takes one it could load only in part as loaded; and where the conversion of the record's
  // unread bytes overflows, the overflow status replaces the read error. A file cut inside its
  // data would then fail or read as garbage depending on what memory held. Only the padding of
  // the last record may be missing, as some writers leave it out: the library reads the samples
  // of such a record when it reads them directly, as it does in large reads. A tile-compressed
  // image must be whole, padding included.
  const uint64_t need = compressed ? static_cast<uint64_t>(dataEnd - dataStart) : DataBytes(file);
  if (need > fileSize - static_cast<uint64_t>(dataStart))
    return refuse();
  // Only this HDU's data hold the image (for tile-compressed images the table and its heap),
  // not the HDUs that follow.
  const uint64_t available = std::min<uint64_t>(fileSize, static_cast<uint64_t>(dataEnd)) -
                             static_cast<uint64_t>(dataStart);
  const int64_t bytes = std::abs(bitpix) / 8;
  // The whole cube must be in the file, not just this frame: CFITSIO addresses it as one.
  if (!PlausibleImageSize(width, height, layers, std::max<int64_t>(bytes, 1), available,
                          LeastCompressedBytes(file)))
    return refuse();
  // All that the load holds together must fit in the memory the process can obtain, told before
  // anything of that size is allocated. A compressed frame's tiles are checked first, as their
  // checks hold a tile's stream at most: a damage seen there is told as such.
  uint64_t room = 0;
  if (!compressed) {
    const uint64_t need = LoadBytes(false);
    return MemoryRoomFor(need, room) || LoadHasRoom(need, room, it);
  }
  if (!TilesAreSound())
    return refuse();
  // Room for a tile's values is made before it is decoded: by CFITSIO a tile at a time (8 bytes a
  // pixel at most), here a row of tiles. No multiple of the data's bytes bounds that, as every
  // codec packs a constant tile into far fewer bytes; beyond what the data allow up front, each
  // tile must be able to decode to its size by its codec.
  const uint64_t tilePixels = CompressedTilePixels(file);
  if (tilePixels == 0)
    return refuse();
  const uint64_t upFront = UpFrontBytes(available);
  if (OwnTiles()) {
    const TileRead r =
        tiles.CheckRoom(static_cast<int64_t>(frameInHdu) * layersPerFrame, layersPerFrame, upFront);
    if (r == TileRead::Damaged || (r == TileRead::NotHandled && !LeaveOwnTiles()))
      return refuse();
  }
  // The library's tiles were decoded or walked to their sizes by the check (TilesAreSound).
  if (!OwnTiles() && tilePixels * 8 > upFront && !SoundTilesFillTheirSize(*file->Fptr))
    return refuse();
  // Before the frame's layers are decoded below, or a layer of one tile whole. A damaged tile is
  // told as such: the tiles decoded here, whose checks so far read their cells' bounds, are walked
  // first as the library's are (without their values: a tile's room at most).
  if (const uint64_t need = LoadBytes(true); !MemoryRoomFor(need, room))
    return OwnTiles() && !CompressedTilesAreSound(file, this->bytes) ? refuse()
                                                                     : LoadHasRoom(need, room, it);
  // The frame's layers take the samples, the target and its copy, 16 bytes a pixel at most: where
  // the data do not allow that up front, they must decode completely first. The library's tiles
  // of such codecs already have, walked by the check.
  const uint64_t decoded = static_cast<uint64_t>(width) * height * 16;
  if (!AllocateUpFront(decoded, available) &&
      !(!OwnTiles() && SoundTilesFillTheirSize(*file->Fptr)) && !FrameDataComplete())
    return refuse();
  return true;
}

uint64_t FitsReader::LoadBytes(bool compressed) const {
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const uint64_t bytes = FrameLoadBytes(pixels);
  const FITSfile &hdu = *file->Fptr;
  if (!compressed || hdu.zndim < 2 || hdu.tilesize[0] < width || hdu.tilesize[1] < height)
    return bytes;
  // A layer of one tile is decoded whole, beside the picture. Here an HCOMPRESS tile's values are
  // kept, 4 bytes a pixel (decoded in 64-bit arithmetic before the picture is made, half of it
  // given back); a gzip tile's values and their shuffled copy. The library holds the values it
  // decodes and those it hands out, by the type, as measured on frames of one HCOMPRESS tile: 6.2
  // bytes a pixel for 16-bit, 5.4 for 32-bit, 7.7 for float, 17.7 for double (and, unmeasured,
  // for 64-bit integers: the same width).
  const uint64_t sample = static_cast<uint64_t>(std::abs(bitpix) / 8);
  const uint64_t tileBytes =
      OwnTiles() ? (hdu.compress_type == HCOMPRESS_1 ? 4 : std::max<uint64_t>(4, 2 * sample))
      : bitpix == DOUBLE_IMG || bitpix == LONGLONG_IMG ? 18
      : bitpix == FLOAT_IMG                            ? 8
      : bitpix == LONG_IMG                             ? 6
                                                       : 7;
  return pixels > (UINT64_MAX - bytes) / tileBytes ? UINT64_MAX : bytes + pixels * tileBytes;
}

bool FitsReader::StreamsAreSound() {
  if (!OwnTiles())
    return true;
  const TileRead r =
      tiles.CheckStreams(static_cast<int64_t>(frameInHdu) * layersPerFrame, layersPerFrame);
  // A tile the library decodes: its tiles were all walked when it took them over.
  return r == TileRead::Done || (r == TileRead::NotHandled && LeaveOwnTiles());
}

bool FitsReader::TilesAreSound() {
  if (hdu == 0 || tilesCheckedHdu != hdu) {
    // Tiles this decodes are checked as they are decoded. The library decompresses the
    // others as they were checked: what the checks read is vouched for.
    tilesSound = (decodeTiles && tiles.Take(file, bytes)) || CompressedTilesAreSound(file, bytes);
    tilesCheckedHdu = hdu;
  }
  return tilesSound;
}

bool FitsReader::LeaveOwnTiles() {
  tiles.Drop();
  tilesSound = CompressedTilesAreSound(file, bytes);
  return tilesSound;
}

template <class V> bool FitsReader::ReadValueRun(LONGLONG first, LONGLONG n, V *out, int &st) {
  if (OwnTiles()) {
    const TileRead r = tiles.ReadValues(first, n, out);
    if (r == TileRead::Done)
      return true;
    if (r == TileRead::Damaged || !LeaveOwnTiles()) {
      st = DATA_DECOMPRESSION_ERR;
      return false;
    }
  }
  return ReadValues(file, first, n, out, st);
}

template <class V, class F>
bool FitsReader::ForEachValuePiece(LONGLONG layer, LONGLONG firstRow, LONGLONG endRow, int &st, F f,
                                   V *into) {
  const LONGLONG w = width, h = height, size = w * h;
  int cst = 0;
  const bool compressed = Fits().isCompressedImage(file, &cst) != 0;
  const FITSfile &fh = *file->Fptr;
  const LONGLONG tileRows =
      compressed && fh.zndim >= 2 ? std::clamp<LONGLONG>(fh.tilesize[1], 1, h) : 1;
  const LONGLONG tileColumns =
      compressed && fh.zndim >= 1 ? std::clamp<LONGLONG>(fh.tilesize[0], 1, w) : w;
  // Tiles decoded here are decoded once whatever the runs; the library's are kept a row of
  // tiles at a time. The library decodes a tile whole for a read of any part of it: tiles as wide
  // as the image are read a row of tiles at a time, however large (one tile of the whole frame
  // as the library's own read of the frame takes it).
  const LONGLONG runRows =
      OwnTiles() ? std::max<LONGLONG>(1, kOwnTileRunPixels / w)
      : compressed && tileColumns >= w
          ? tileRows * std::max<LONGLONG>(1, kValueRunPixels / (w * tileRows))
          : std::min(tileRows * std::max<LONGLONG>(1, kValueRunPixels / (w * tileRows)),
                     std::max<LONGLONG>(1, valueRunBytes / (w * static_cast<LONGLONG>(sizeof(V)))));
  LargeVector<V> values;
  const auto allocate = [&](LONGLONG n) {
    try {
      values.resize(static_cast<size_t>(n));
      return true;
    } catch (...) {
      st = MEMORY_ALLOCATION;
      return false;
    }
  };
  // Runs of whole rows, each run whole tile rows where they fit: the library keeps the last tile
  // of every tile column decompressed, so a tile row read in several runs is decompressed once.
  if (!(compressed && runRows < tileRows && tileColumns < w && !OwnTiles() && fh.zndim >= 2)) {
    if (firstRow >= endRow || (!into && !allocate(std::min(endRow - firstRow, runRows) * w)))
      return firstRow >= endRow;
    for (LONGLONG row = firstRow; row < endRow;) {
      const LONGLONG end = std::min(endRow, (row / runRows + 1) * runRows);
      V *at = into ? into + (row - firstRow) * w : values.data();
      if (!ReadValueRun(size * layer + row * w + 1, (end - row) * w, at, st))
        return false;
      if (!f(static_cast<const V *>(at), row, end - row, LONGLONG{0}, w))
        return true;
      row = end;
    }
    return true;
  }
  // Tall tiles narrower than the image (tiles of a column, say): runs of rows would keep a whole
  // row of tiles decompressed, and runs shorter than a tile make the library walk every tile
  // column for each. Strips of whole tiles instead, the library's tiles dropped after each.
  // Strips of a quarter of a run's bytes (at least one tile column): the strip and the library's
  // copy of its tiles stay well below a run.
  const LONGLONG stripColumns =
      std::min(w, tileColumns * std::max<LONGLONG>(1, valueRunBytes / 4 /
                                                          (tileRows * tileColumns *
                                                           static_cast<LONGLONG>(sizeof(V)))));
  if (firstRow >= endRow || !allocate(std::min(endRow - firstRow, tileRows) * stripColumns))
    return firstRow >= endRow;
  std::vector<long> low(static_cast<size_t>(fh.zndim), 1), high(low), step(low);
  if (fh.zndim >= 3)
    low[2] = high[2] = static_cast<long>(layer + 1);
  for (LONGLONG band = firstRow / tileRows * tileRows; band < endRow; band += tileRows) {
    const LONGLONG r0 = std::max(firstRow, band), r1 = std::min(endRow, band + tileRows);
    for (LONGLONG c0 = 0; c0 < w; c0 += stripColumns) {
      const LONGLONG c1 = std::min(w, c0 + stripColumns);
      low[0] = static_cast<long>(c0 + 1);
      high[0] = static_cast<long>(c1);
      low[1] = static_cast<long>(r0 + 1);
      high[1] = static_cast<long>(r1);
      V undefined = std::numeric_limits<V>::quiet_NaN();
      int anyNull = 0;
      if (Fits().readSubset(file, SampleType<V>::kCode, low.data(), high.data(), step.data(),
                            &undefined, values.data(), &anyNull, &st))
        return false;
      const bool go = f(values.data(), r0, r1 - r0, c0, c1 - c0);
      if (!DropDecompressedTiles(st))
        return false;
      if (!go)
        return true;
    }
  }
  return true;
}

template <class V> bool FitsReader::ReadLayerValues(int32_t frameLayer, V *out) {
  if (!TilesAreSound()) {
    status = DATA_DECOMPRESSION_ERR;
    return false;
  }
  const int64_t w = width, h = height;
  const int64_t layer = static_cast<int64_t>(frameInHdu) * layersPerFrame + frameLayer;
  status = 0;
  int cst = 0;
  if (!Fits().isCompressedImage(file, &cst)) {
    // As stored, infinities too, as a plain file's read of samples takes them.
    V zero = 0;
    int anyNull = 0;
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    if (Fits().getHduAddrLL(file, &headStart, &dataStart, &dataEnd, &status) ||
        static_cast<uint64_t>(dataEnd) > bytes.LibrarySize())
      std::fill_n(out, w * h, V{0}); // past the file's end, as ReadSamples reads it
    status = 0;
    return !Fits().readImg(file, SampleType<V>::kCode, w * h * layer + 1, w * h, &zero, out,
                           &anyNull, &status);
  }
  // Tiles of whole columns a strip at a time, turned to rows: read by rows, a row of such tiles
  // is the whole layer, decoded and kept beside the values.
  const bool ownColumns = OwnTiles() && tiles.WholeColumns();
  if (ownColumns || LibraryReadsColumns()) {
    const int32_t strip = ColumnStrip();
    LargeVector<V> piece;
    try {
      piece.resize(static_cast<size_t>(strip) * static_cast<size_t>(h));
    } catch (...) {
      status = MEMORY_ALLOCATION;
      return false;
    }
    bool whole = true;
    for (int32_t c0 = 0; c0 < width && whole; c0 += strip) {
      const int32_t c1 = std::min(width, c0 + strip);
      const int64_t columns = c1 - c0;
      if (ownColumns && OwnTiles()) {
        const TileRead r = tiles.ReadColumnValues(layer, c0, c1, piece.data());
        if (r == TileRead::NotHandled) {
          // A tile the library decodes: it takes the HDU over and reads the layer by rows.
          if (!LeaveOwnTiles()) {
            status = DATA_DECOMPRESSION_ERR;
            return false;
          }
          whole = false;
          break;
        }
        if (r != TileRead::Done) {
          status = DATA_DECOMPRESSION_ERR;
          return false;
        }
        for (int64_t k = 0; k < columns; ++k) {
          const V *column = piece.data() + k * h;
          for (int64_t y = 0; y < h; ++y)
            out[y * w + c0 + k] = column[y];
        }
      } else {
        int st = 0;
        if (!ReadLibraryColumns(layer, c0, c1, piece.data(), st)) {
          status = st ? st : DATA_DECOMPRESSION_ERR;
          return false;
        }
        for (int64_t y = 0; y < h; ++y)
          std::copy_n(piece.data() + y * columns, columns, out + y * w + c0);
      }
    }
    if (whole)
      return true;
  }
  int st = 0;
  const bool read = ForEachValuePiece<V>(
      layer, 0, h, st,
      [&](const V *values, LONGLONG row, LONGLONG rows, LONGLONG column, LONGLONG columns) {
        V *at = out + row * w + column;
        if (values != at)
          for (LONGLONG r = 0; r < rows; ++r)
            std::copy_n(values + r * columns, columns, at + r * w);
        return true;
      },
      out);
  status = read ? 0 : (st ? st : DATA_DECOMPRESSION_ERR);
  return read;
}

template bool FitsReader::ReadLayerValues(int32_t, float *);
template bool FitsReader::ReadLayerValues(int32_t, double *);

bool FitsReader::DropDecompressedTiles(int &st) {
  if (hdu <= 1)
    return true;
  const double scale = file->Fptr->cn_bscale, zero = file->Fptr->cn_bzero;
  int type = 0;
  return !Fits().movAbsHdu(file, 1, &type, &st) && !Fits().movAbsHdu(file, hdu, &type, &st) &&
         !Fits().setBscale(file, scale, zero, &st);
}

bool FitsReader::FrameDataComplete() {
  // Tiles decoded here are checked as their decoding checks them (the reads decode them).
  if (OwnTiles()) {
    const TileRead r =
        tiles.CheckLayers(static_cast<int64_t>(frameInHdu) * layersPerFrame, layersPerFrame);
    if (r != TileRead::NotHandled)
      return r == TileRead::Done;
    if (!LeaveOwnTiles())
      return false;
  }
  // The layers of the frame are decompressed once, a bounded piece at a time.
  return WithValueType(bitpix, [&](auto type) {
    for (int32_t layer = 0; layer < layersPerFrame; ++layer) {
      int st = 0;
      const bool read = ForEachValuePiece<decltype(type)>(
          static_cast<LONGLONG>(frameInHdu) * layersPerFrame + layer, 0, height, st,
          [](auto &&...) { return true; });
      if (!read && st != NUM_OVERFLOW)
        return false;
    }
    return true;
  });
}

TileRead FitsReader::ReadColumns16(int32_t frameLayer, int32_t c0, int32_t c1, bool signedSamples,
                                   uint16_t *out, bool &overflow, LargeVector<uint8_t> &scratch) {
  overflow = false;
  const int64_t layer = static_cast<int64_t>(frameInHdu) * layersPerFrame + frameLayer;
  const size_t n = static_cast<size_t>(c1 - c0) * static_cast<size_t>(height);
  if (bitpix > 0) {
    return signedSamples
               ? tiles.ReadColumnSamples(layer, c0, c1, reinterpret_cast<int16_t *>(out), overflow)
               : tiles.ReadColumnSamples(layer, c0, c1, out, overflow);
  }
  // As ReadSamples reads compressed floats: unscaled, then scaled as a plain read scales them.
  const double scale = file->Fptr->cn_bscale, zero = file->Fptr->cn_bzero;
  int st = 0;
  if (Fits().setBscale(file, 1.0, 0.0, &st))
    return TileRead::Damaged;
  const TileRead r = WithValueType(bitpix, [&](auto type) {
    using V = decltype(type);
    // The library's strip comes row after row, beside the values turned to columns.
    const auto room = [&](size_t values) -> V * {
      try {
        scratch.resize(values * sizeof(V));
      } catch (...) {
        return nullptr;
      }
      return reinterpret_cast<V *>(scratch.data());
    };
    V *values = room(OwnTiles() ? n : 2 * n);
    if (!values)
      return TileRead::Damaged;
    TileRead own =
        OwnTiles() ? tiles.ReadColumnValues(layer, c0, c1, values) : TileRead::NotHandled;
    // A tile this does not decode (one kept unquantised in 64-bit floats, say): the library takes
    // the HDU over and reads this strip and the rest, as the reads of rows go on (ReadValueRun);
    // the strips before it hold the same values whoever decoded them.
    if (own == TileRead::NotHandled && OwnTiles() && (!LeaveOwnTiles() || !(values = room(2 * n))))
      own = TileRead::Damaged;
    if (own == TileRead::Damaged)
      return own;
    if (own == TileRead::NotHandled) {
      V *rows = values + n;
      if (!ReadLibraryColumns(layer, c0, c1, rows, st))
        return TileRead::Damaged;
      const int64_t columns = c1 - c0;
      for (int64_t y = 0; y < height; ++y)
        for (int64_t k = 0; k < columns; ++k)
          values[k * height + y] = rows[y * columns + k];
    }
    if (judge_)
      judge_->Take(values, n);
    overflow = signedSamples
                   ? ValuesToSamples(values, n, scale, zero, reinterpret_cast<int16_t *>(out))
                   : ValuesToSamples(values, n, scale, zero, out);
    return TileRead::Done;
  });
  st = 0;
  Fits().setBscale(file, scale, zero, &st);
  return r;
}

template <class V>
bool FitsReader::ReadLibraryColumns(int64_t layer, int32_t c0, int32_t c1, V *rows, int &st) {
  const FITSfile &fh = *file->Fptr;
  std::vector<long> low(static_cast<size_t>(fh.zndim), 1), high(low), step(low);
  if (fh.zndim >= 3)
    low[2] = high[2] = static_cast<long>(layer + 1);
  low[0] = c0 + 1;
  high[0] = c1;
  high[1] = height;
  V undefined = std::numeric_limits<V>::quiet_NaN();
  int anyNull = 0;
  return !Fits().readSubset(file, SampleType<V>::kCode, low.data(), high.data(), step.data(),
                            &undefined, rows, &anyNull, &st) &&
         DropDecompressedTiles(st);
}

bool FitsReader::LibraryReadsColumns() {
  int st = 0;
  if (OwnTiles() || bitpix > 0 || !Fits().isCompressedImage(file, &st))
    return false;
  const FITSfile &fh = *file->Fptr;
  return fh.zndim >= 2 && fh.tilesize[1] >= height && fh.tilesize[0] < width &&
         std::all_of(fh.tilesize + 2, fh.tilesize + fh.zndim, [](long t) { return t == 1; });
}

int32_t FitsReader::ColumnStrip() const {
  // Values of doubles at most: the strip's values and samples stay within a few megabytes.
  const FITSfile &fh = *file->Fptr;
  const int64_t tileColumns = std::clamp<int64_t>(fh.zndim >= 1 ? fh.tilesize[0] : 1, 1, width);
  const int64_t columns =
      std::max<int64_t>(1, columnStripBytes / (int64_t{8} * std::max(height, 1)));
  return static_cast<int32_t>(
      std::min<int64_t>(width, std::max<int64_t>(1, columns / tileColumns) * tileColumns));
}

double FitsReader::FloatFactorOf(int32_t layers, bool flat, bool guess, bool bulk) {
  // The file's own scale, applied here: the library scales the unquantised tiles of a quantised
  // image by 1 whatever scale is set.
  const double scale = FitsKeyValue(file, "BSCALE", 1.0), zero = FitsKeyValue(file, "BZERO", 0.0);
  const int64_t size = static_cast<int64_t>(width) * height;
  bulk = bulk || flat || guess;
  UnitRangeCount count(size * layers, scale, zero, bulk);
  int st = 0;
  if (!count.Judged())
    return 1.0;
  if (Fits().setBscale(file, 1.0, 0.0, &st))
    return -1.0;
  // A frame of values is one whatever follows; a flat's bulk needs every value.
  const auto settled = [&] { return !flat && count.Values(); };
  const LONGLONG first = static_cast<LONGLONG>(frameInHdu) * layersPerFrame;
  const std::optional<bool> read = WithValueType(bitpix, [&](auto type) -> std::optional<bool> {
    using V = decltype(type);
    if (guess && LibraryReadsColumns()) {
      // The first tile column: a strip of the library's would leave its tiles' memory behind.
      const int32_t c1 =
          static_cast<int32_t>(std::clamp<long>(file->Fptr->tilesize[0], 1, std::max(width, 1)));
      LargeVector<V> values;
      try {
        values.resize(static_cast<size_t>(c1) * static_cast<size_t>(height));
      } catch (...) {
        return false;
      }
      if (!ReadLibraryColumns(first, 0, c1, values.data(), st))
        return false;
      count.Take(values.data(), values.size());
      return true;
    }
    if (OwnTiles() && tiles.WholeColumns()) {
      // Strips of whole columns, as the frame is read: by rows the whole layer would be decoded
      // and kept at once.
      const int32_t strip = ColumnStrip();
      LargeVector<V> values;
      try {
        values.resize(static_cast<size_t>(strip) * static_cast<size_t>(height));
      } catch (...) {
        return false;
      }
      for (LONGLONG layer = first; layer < first + layers && !settled(); ++layer)
        for (int32_t c0 = 0; c0 < width && !settled(); c0 += strip) {
          const int32_t c1 = std::min(width, c0 + strip);
          const TileRead r = tiles.ReadColumnValues(layer, c0, c1, values.data());
          if (r == TileRead::NotHandled) // the library's tiles: read by rows below
            return LeaveOwnTiles() ? std::optional<bool>() : false;
          if (r != TileRead::Done)
            return false;
          count.Take(values.data(), static_cast<size_t>(c1 - c0) * static_cast<size_t>(height));
          if (guess)
            return true;
        }
      return true;
    }
    return std::optional<bool>();
  });
  const auto verdict = [&] {
    return count.WithoutBulk() && count.Normalised() ? FloatFactorOf(layers, flat, guess, true)
                                                     : count.Factor(kUnitTop, flat, guess);
  };
  if (read)
    return !*read ? -1.0 : verdict();
  count = UnitRangeCount(size * layers, scale, zero, bulk);
  const bool rowsRead = WithValueType(bitpix, [&](auto type) {
    using V = decltype(type);
    for (LONGLONG layer = first; layer < first + layers && !settled(); ++layer)
      if (!ForEachValuePiece<V>(
              layer, 0, height, st,
              [&](const V *values, LONGLONG, LONGLONG rows, LONGLONG, LONGLONG columns) {
                count.Take(values, static_cast<size_t>(rows * columns));
                return !guess && !settled();
              }))
        return false;
      else if (guess)
        break;
    return true;
  });
  if (!rowsRead)
    return -1.0;
  return verdict();
}

template <class T>
bool FitsReader::ReadSamples(LONGLONG first, LONGLONG n, T *out, bool &overflow) {
  overflow = false;
  int st = 0;
  const bool compressed = Fits().isCompressedImage(file, &st) != 0;
  status = 0;
  if (compressed && bitpix > 0 && OwnTiles()) {
    const TileRead r = tiles.ReadSamples(first, n, out, overflow);
    if (r == TileRead::Done)
      return true;
    overflow = false;
    if (r == TileRead::Damaged || !LeaveOwnTiles()) {
      status = DATA_DECOMPRESSION_ERR;
      return false;
    }
  }
  // The library reads a tile-compressed image tile by tile and stops at the first tile holding a
  // value the type cannot take, the rest left unread; a plain file's read clips such a value and
  // goes on. Compressed float data, and integer data whose read stopped so, are therefore read
  // as doubles and clipped here as the plain read clips them, whatever tile a pixel is in.
  if (!compressed || bitpix > 0) {
    T zero = 0;
    int anyNull = 0;
    // The library reads the stored values into `out` and converts them there; where its header
    // puts the data past the file's end it converts what `out` held without a word. Zeros then,
    // as past the end of a file.
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    int ast = 0;
    if (!compressed && (Fits().getHduAddrLL(file, &headStart, &dataStart, &dataEnd, &ast) ||
                        static_cast<uint64_t>(dataEnd) > bytes.LibrarySize()))
      std::fill_n(out, n, T{0});
    Fits().readImg(file, SampleType<T>::kCode, first, n, &zero, out, &anyNull, &status);
    if (status != NUM_OVERFLOW && status != kOverflowErr)
      return status == 0;
    overflow = true;
    status = 0;
    if (!compressed)
      return true;
  }
  // Each tile decompressed once (ForEachValuePiece). The library scales the tiles of a quantised
  // image that it keeps unquantised by 1 whatever scale is set: the values are read unscaled and
  // scaled as the plain read scales them.
  const double scale = file->Fptr->cn_bscale, zero = file->Fptr->cn_bzero;
  const LONGLONG w = width, size = w * height;
  const LONGLONG layer = (first - 1) / size, firstRow = (first - 1) % size / w;
  const LONGLONG endRow = firstRow + n / w;
  if (Fits().setBscale(file, 1.0, 0.0, &status))
    return false;
  // Integer data read as a plain file is: undefined values as stored (BLANK), not as 0.
  const bool asStored = bitpix > 0 && file->Fptr->cn_zblank < 0;
  const double blank = static_cast<double>(file->Fptr->zblank);
  WithValueType(bitpix, [&](auto type) {
    using V = decltype(type);
    std::vector<V> stored;
    return ForEachValuePiece<V>(
        layer, firstRow, endRow, status,
        [&](const V *values, LONGLONG row, LONGLONG rows, LONGLONG column, LONGLONG columns) {
          if (asStored &&
              std::any_of(values, values + rows * columns, [](V v) { return v != v; })) {
            stored.assign(values, values + rows * columns);
            for (V &v : stored)
              v = v != v ? static_cast<V>(blank) : v;
            values = stored.data();
          }
          if (judge_)
            judge_->Take(values, static_cast<size_t>(rows * columns));
          T *at = out + (row - firstRow) * w + column;
          if (columns == w) {
            overflow =
                ValuesToSamples(values, static_cast<size_t>(rows * w), scale, zero, at) || overflow;
            return true;
          }
          for (LONGLONG r = 0; r < rows; ++r, at += w, values += columns)
            overflow =
                ValuesToSamples(values, static_cast<size_t>(columns), scale, zero, at) || overflow;
          return true;
        });
  });
  st = 0;
  Fits().setBscale(file, scale, zero, &st);
  return status == 0;
}

// The bytes of 8-bit colour frames are read by the frame's steps.
template bool FitsReader::ReadSamples(LONGLONG, LONGLONG, uint8_t *, bool &);

bool FitsReader::ReadLayer16(int32_t layer, bool signedSamples, uint16_t *out, bool &overflow) {
  return ReadRows16(layer, 0, height, signedSamples, out, overflow);
}

bool FitsReader::ReadRows16(int32_t layer, int32_t firstRow, int32_t endRow, bool signedSamples,
                            uint16_t *out, bool &overflow) {
  overflow = false;
  if (!TilesAreSound()) {
    status = DATA_DECOMPRESSION_ERR;
    return false;
  }
  const LONGLONG size = static_cast<LONGLONG>(width) * height;
  const LONGLONG first = size * (static_cast<LONGLONG>(frameInHdu) * layersPerFrame + layer) +
                         static_cast<LONGLONG>(firstRow) * width + 1;
  const LONGLONG n = static_cast<LONGLONG>(endRow - firstRow) * width;
  status = 0;
  if (wordsZero >= 0 && !signedSamples) {
    // The library's own byte reads, without its separate passes of swapping and converting.
    // A failed read is not tried again through the library, which would take the record it
    // failed to load as loaded.
    if (Fits().moveToByte(file, wordsStart + (first - 1) * 2, kReportEof, &status) ||
        Fits().readBytes(file, n * 2, out, &status))
      return false;
    overflow = StoredWordsToUnsigned(out, static_cast<size_t>(n), wordsZero != 0);
    return true;
  }
  if (signedSamples)
    return ReadSamples(first, n, reinterpret_cast<int16_t *>(out), overflow);
  return ReadSamples(first, n, out, overflow);
}

bool FitsReader::ReadsInBands() {
  int st = 0;
  if (!Fits().isCompressedImage(file, &st))
    return st == 0;
  // A band starts and ends inside a tile at most: tiles of a few rows are decompressed about
  // once, taller ones would be decompressed for every band they overlap. Tiles are a row high
  // unless ZTILE2 tells otherwise.
  const double tileRows = FitsKeyValue(file, "ZTILE2", 1.0);
  return OwnTiles() || (tileRows >= 1 && tileRows <= kPlaneBandRows / 8);
}

int32_t FitsReader::SampleChunkRows() {
  // Tiles decoded here that are narrower than a cache line and taller than a band: each band
  // would take a few lines from every tile, far apart. Chunks of several bands take longer runs
  // of each tile, within a bound of memory.
  constexpr int64_t kChunkBytes = int64_t{32} << 20;
  int st = 0;
  if (!OwnTiles() || !Fits().isCompressedImage(file, &st))
    return kPlaneBandRows;
  const FITSfile &fh = *file->Fptr;
  const int64_t tileColumns = fh.zndim >= 1 ? fh.tilesize[0] : width;
  const int64_t tileRows = fh.zndim >= 2 ? fh.tilesize[1] : 1;
  if (tileColumns * std::abs(bitpix) / 8 >= 64 || tileRows <= kPlaneBandRows)
    return kPlaneBandRows;
  const int64_t rows = kChunkBytes / (static_cast<int64_t>(width) * 2);
  return static_cast<int32_t>(std::clamp<int64_t>(rows / kPlaneBandRows * kPlaneBandRows,
                                                  kPlaneBandRows, 8 * kPlaneBandRows));
}

bool FitsReader::FailRead(ImageFileIter &it) {
  it.ReleaseSource();
  const int keep = status;
  CloseLibrary();
  OpenLibrary();
  status = keep;
  return false;
}

int32_t CountFitsFrames(const char *name, int fd) {
  FitsReader reader;
  const int32_t n = reader.Open(name, fd);
  return n < 0 ? 0 : n;
}
