// Reading FITS frames: HDU walk and frame numbering, header cards into the description, the
// scale CFITSIO applies, and the layers into samples, dRGB16 pixels or a 24-bit bitmap.

#include "image/files/fits_reader.h"

#include "base/array/large_buffer.h"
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

// A float frame whose largest value exceeds 1 by no more than this is a frame of 0..1 all the
// same: processing leaves such traces above 1. Storing it lossily may add what its tiles can
// move a value by (a quantisation step, and what HCOMPRESS adds), up to the bound (noise across
// the whole range, quantised coarsely, has steps of 0.1).
constexpr double kUnitSlack = 1.0 / 128;
constexpr double kUnitSlackBound = 1.0 / 4;
// HCOMPRESS discards what it was told is noise, so a coarse scale on a noisy frame lifts values
// by a third of the range (fpack's -s 16). Where every step is fine, as a frame of 0..1 has them
// and frames of larger values have not, that much is allowed up to this bound.
constexpr double kFineStep = 1.0 / 64;
constexpr double kUnitSlackHcompressBound = 1.0 / 2;
// A frame whose values centre on 1 (a flat normalised to 1) is no frame of 0..1: its values above
// 1 are its own, not traces of processing or what storage lifted. Of its values off 1 by more than
// kUnitSlack about as many lie above as below, or none is off 1 so far; a frame of 0..1 has only a
// few above (at most a fifteenth of those below in the lossy copies of real writers, normalised
// flats at least nine tenths).
constexpr int64_t kCentredBelowPerAbove = 4;
// The 16-bit sample that 1 (the full range of floating-point data) becomes.
constexpr uint16_t kUnitTop = 65534;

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

const char *const kFloatOverflowAuto =
    "Überlauf beim Lesen von Float-Daten aus der FITS-Datei trotz automatischer Skalierung mit "
    "0.0005 bzw. 1/(2^11)!\n\nBitte das RAW Gain manuell einstellen!";
const char *const kFloatOverflow =
    "Überlauf beim Lesen von Float-Daten aus der FITS-Datei!\n\nBitte RAW Gain ggf. manuell "
    "einstellen!";
const char *const kNegativeClipped = "Negative Werte wurden abgeschnitten beim Lesen der "
                                     "FITS-Datei!\n\nBitte RAW Gain und Zero ggf. manuell "
                                     "einstellen!";

double KeyOr(fitsfile *f, const char *key, double fallback) {
  int st = 0;
  double v = fallback;
  if (Fits().readKey(f, TDOUBLE, key, &v, nullptr, &st))
    return fallback;
  return v;
}

// The bytes of the current HDU's data as its header gives them, without the padding; the
// largest value when they do not fit 64 bits.
uint64_t DataBytes(fitsfile *f) {
  const double naxis = KeyOr(f, "NAXIS", 0.0);
  if (!(naxis >= 0 && naxis <= 999))
    return UINT64_MAX;
  long double bytes = std::fabs(KeyOr(f, "BITPIX", 8.0)) / 8 * KeyOr(f, "GCOUNT", 1.0);
  long double values = naxis >= 1 ? 1 : 0;
  for (int k = 1; k <= static_cast<int>(naxis); ++k) {
    const std::string key = "NAXIS" + std::to_string(k);
    values *= KeyOr(f, key.c_str(), 0.0);
  }
  bytes *= values + KeyOr(f, "PCOUNT", 0.0);
  if (!(bytes >= 0) || bytes >= static_cast<long double>(UINT64_MAX))
    return UINT64_MAX;
  return static_cast<uint64_t>(bytes);
}

// Where the tiles of one layer (a plane of the image, counted over all axes past the second) of
// a tile-compressed image lie: a grid of `across` x `down` tiles of at most `width` x `height`
// pixels, held by the table's rows `first` + 1 onwards, row by row of tiles.
struct LayerTiles {
  LONGLONG width = 1, height = 1, across = 1, down = 1, first = 0;

  // False when the library's tile sizes make no grid.
  static bool Of(const FITSfile &fh, LONGLONG layer, LayerTiles &t) {
    if (fh.zndim < 2 || fh.zndim > MAX_COMPRESS_DIM)
      return false;
    LONGLONG counts[MAX_COMPRESS_DIM] = {};
    for (int d = 0; d < fh.zndim; ++d) {
      if (fh.tilesize[d] < 1 || fh.znaxis[d] < 1)
        return false;
      counts[d] = (fh.znaxis[d] - 1) / fh.tilesize[d] + 1;
    }
    t.width = std::min<LONGLONG>(fh.tilesize[0], fh.znaxis[0]);
    t.height = std::min<LONGLONG>(fh.tilesize[1], fh.znaxis[1]);
    t.across = counts[0];
    t.down = counts[1];
    LONGLONG stride = t.across * t.down, rest = layer;
    t.first = 0;
    for (int d = 2; d < fh.zndim; ++d) {
      t.first += rest % fh.znaxis[d] / fh.tilesize[d] * stride;
      rest /= fh.znaxis[d];
      stride *= counts[d];
    }
    return rest == 0;
  }
  LONGLONG Count() const { return across * down; }
};

// The scan of a layer for the 0..1 test: its largest finite value as the file's scale makes it,
// how many values lie off 1 by more than kUnitSlack above and below and, for a compressed layer,
// which tiles hold a finite value. Stops at a value above `stop`.
class UnitRangeScan {
public:
  UnitRangeScan(double scale, double zero, double stop, const LayerTiles *tiles)
      : scale_(scale), zero_(zero), stop_(stop), tiles_(tiles) {
    if (tiles)
      finiteTiles_.assign(static_cast<size_t>(tiles->Count()), false);
  }

  // A piece of `rows` x `columns` values from stored row `row`, column `column`; false to stop.
  template <class V>
  bool Take(const V *values, LONGLONG row, LONGLONG rows, LONGLONG column, LONGLONG columns) {
    for (LONGLONG r = 0; r < rows; ++r, values += columns) {
      if (!tiles_) {
        finite_ = Scan(values, columns) || finite_;
      } else {
        // Tile by tile along the row: the first from `column` to its tile's end.
        const LONGLONG width = tiles_->width;
        LONGLONG tile = (row + r) / tiles_->height * tiles_->across + column / width;
        for (LONGLONG c = 0, end = std::min(columns, (column / width + 1) * width - column);
             c < columns; c = end, end = std::min(columns, end + width), ++tile)
          if (Scan(values + c, end - c)) {
            finite_ = true;
            finiteTiles_[static_cast<size_t>(tile)] = true;
          }
      }
      if (largest_ > stop_)
        return false;
    }
    return true;
  }

  // Whole columns [column, column + columns) of `rows` values each, column after column; false to
  // stop.
  template <class V>
  bool TakeColumns(const V *values, LONGLONG column, LONGLONG columns, LONGLONG rows) {
    for (LONGLONG c = 0; c < columns; ++c, values += rows) {
      if (!tiles_) {
        finite_ = Scan(values, rows) || finite_;
      } else {
        // Tile by tile down the column.
        const LONGLONG across = (column + c) / tiles_->width;
        for (LONGLONG r = 0; r < rows; r += tiles_->height)
          if (Scan(values + r, std::min(tiles_->height, rows - r))) {
            finite_ = true;
            finiteTiles_[static_cast<size_t>(r / tiles_->height * tiles_->across + across)] = true;
          }
      }
      if (largest_ > stop_)
        return false;
    }
    return true;
  }

  bool Finite() const { return finite_; }
  double Largest() const { return largest_; }
  const std::vector<bool> &FiniteTiles() const { return finiteTiles_; }
  bool CentresOnOne() const { return below_ <= kCentredBelowPerAbove * above_; }

private:
  // Takes n values into the largest; whether any is finite. Without branches: most frames are
  // scanned whole.
  template <class V> bool Scan(const V *values, LONGLONG n) {
    double largest = largest_;
    bool any = false;
    LONGLONG k = 0;
#if defined(__SSE2__)
    // Unscaled floats, as 0..1 frames are mostly stored, four at a time: the largest finite
    // value is the same in float.
    if constexpr (std::is_same_v<V, float>) {
      if (scale_ == 1.0 && zero_ == 0.0 && n >= 4) {
        const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), infinite = _mm_set1_epi32(0x7F800000);
        const __m128 none = _mm_set1_ps(-std::numeric_limits<float>::infinity());
        const __m128 high = _mm_set1_ps(static_cast<float>(kHigh)),
                     low = _mm_set1_ps(static_cast<float>(kLow));
        __m128 best = none;
        __m128i finiteSeen = _mm_setzero_si128(), aboveCount = _mm_setzero_si128(),
                belowCount = _mm_setzero_si128();
        for (; k + 4 <= n; k += 4) {
          const __m128 v = _mm_loadu_ps(values + k);
          const __m128i finite =
              _mm_cmplt_epi32(_mm_and_si128(_mm_castps_si128(v), magnitude), infinite);
          finiteSeen = _mm_or_si128(finiteSeen, finite);
          const __m128 mask = _mm_castsi128_ps(finite);
          best = _mm_max_ps(best, _mm_or_ps(_mm_and_ps(mask, v), _mm_andnot_ps(mask, none)));
          // Each lane's count less one where the value is off 1.
          aboveCount =
              _mm_add_epi32(aboveCount, _mm_castps_si128(_mm_and_ps(mask, _mm_cmpgt_ps(v, high))));
          belowCount =
              _mm_add_epi32(belowCount, _mm_castps_si128(_mm_and_ps(mask, _mm_cmplt_ps(v, low))));
        }
        alignas(16) float four[4];
        _mm_store_ps(four, best);
        for (const float f : four)
          largest = std::max(largest, static_cast<double>(f));
        any = _mm_movemask_epi8(finiteSeen) != 0;
        alignas(16) int32_t counts[2][4];
        _mm_store_si128(reinterpret_cast<__m128i *>(counts[0]), aboveCount);
        _mm_store_si128(reinterpret_cast<__m128i *>(counts[1]), belowCount);
        for (int lane = 0; lane < 4; ++lane) {
          above_ -= counts[0][lane];
          below_ -= counts[1][lane];
        }
      }
    }
#endif
    int64_t above = 0, below = 0;
    for (; k < n; ++k) {
      const double v = static_cast<double>(values[k]) * scale_ + zero_;
      const bool finite = std::fabs(v) <= std::numeric_limits<double>::max();
      any |= finite;
      largest = finite && v > largest ? v : largest;
      above += finite && v > kHigh;
      below += finite && v < kLow;
    }
    largest_ = largest;
    above_ += above;
    below_ += below;
    return any;
  }

  static constexpr double kHigh = 1 + kUnitSlack, kLow = 1 - kUnitSlack; // as floats too
  double scale_, zero_, stop_;
  const LayerTiles *tiles_;
  bool finite_ = false;
  double largest_ = -std::numeric_limits<double>::infinity();
  std::vector<bool> finiteTiles_;
  int64_t above_ = 0, below_ = 0;
};

// What the inverse transform of an HCOMPRESS tile of scale `s` (in quantised units) can move a
// value by. The coder rounds every coefficient to a multiple of s (half of s off at most) and the
// decoder's smoothing moves one by at most half of s more; over the transform's levels such
// errors add up to three quarters of s a pixel for each half s, and its rounding to two units.
double HcompressLossUnits(int32_t s, bool smooth) {
  return s > 1 ? (smooth ? 1.5 : 0.75) * s + 2 : 0;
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

bool FitsReader::SizeIsPlausible() {
  LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
  int st = 0;
  if (Fits().getHduAddrLL(file, &headStart, &dataStart, &dataEnd, &st))
    return false;
  const bool compressed = Fits().isCompressedImage(file, &st) != 0;
  if (dataStart < 0 || dataEnd < dataStart || static_cast<uint64_t>(dataStart) > fileSize)
    return false;
  // Every byte of the data must be in the file. The library loads records of 2880 bytes and
  // takes one it could load only in part as loaded; and where the conversion of the record's
  // unread bytes overflows, the overflow status replaces the read error. A file cut inside its
  // data would then fail or read as garbage depending on what memory held. Only the padding of
  // the last record may be missing, as some writers leave it out: the library reads the samples
  // of such a record when it reads them directly, as it does in large reads. A tile-compressed
  // image must be whole, padding included.
  const uint64_t need = compressed ? static_cast<uint64_t>(dataEnd - dataStart) : DataBytes(file);
  if (need > fileSize - static_cast<uint64_t>(dataStart))
    return false;
  // Only this HDU's data hold the image (for tile-compressed images the table and its heap),
  // not the HDUs that follow.
  const uint64_t available = std::min<uint64_t>(fileSize, static_cast<uint64_t>(dataEnd)) -
                             static_cast<uint64_t>(dataStart);
  const int64_t bytes = std::abs(bitpix) / 8;
  // The whole cube must be in the file, not just this frame: CFITSIO addresses it as one.
  if (!PlausibleImageSize(width, height, layers, std::max<int64_t>(bytes, 1), available,
                          compressed))
    return false;
  if (!compressed)
    return true;
  if (!TilesAreSound())
    return false;
  // CFITSIO decompresses a whole tile at a time (as 8-byte values at most); the frame's layers
  // take the samples, the target and its copy, 16 bytes a pixel at most.
  const uint64_t tilePixels = CompressedTilePixels(file);
  if (tilePixels == 0 || tilePixels > UINT64_MAX / 8)
    return false;
  const uint64_t tileBytes = tilePixels * 8;
  const uint64_t decoded = static_cast<uint64_t>(width) * height * 16;
  if (!AllocateUpFront(tileBytes, available))
    return false;
  return AllocateUpFront(decoded, available) || FrameDataComplete();
}

bool FitsReader::StreamsAreSound() {
  return !OwnTiles() || tiles.CheckStreams(static_cast<int64_t>(frameInHdu) * layersPerFrame,
                                           layersPerFrame) == TileRead::Done;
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
bool FitsReader::ForEachValuePiece(LONGLONG layer, LONGLONG firstRow, LONGLONG endRow, int &st,
                                   F f) {
  const LONGLONG w = width, h = height, size = w * h;
  int cst = 0;
  const bool compressed = Fits().isCompressedImage(file, &cst) != 0;
  const FITSfile &fh = *file->Fptr;
  const LONGLONG tileRows =
      compressed && fh.zndim >= 2 ? std::clamp<LONGLONG>(fh.tilesize[1], 1, h) : 1;
  const LONGLONG tileColumns =
      compressed && fh.zndim >= 1 ? std::clamp<LONGLONG>(fh.tilesize[0], 1, w) : w;
  // Tiles decoded here are decoded once whatever the runs; the library's are kept a row of
  // tiles at a time.
  const LONGLONG runRows =
      OwnTiles()
          ? std::max<LONGLONG>(1, kOwnTileRunPixels / w)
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
    if (firstRow >= endRow || !allocate(std::min(endRow - firstRow, runRows) * w))
      return firstRow >= endRow;
    for (LONGLONG row = firstRow; row < endRow;) {
      const LONGLONG end = std::min(endRow, (row / runRows + 1) * runRows);
      if (!ReadValueRun(size * layer + row * w + 1, (end - row) * w, values.data(), st))
        return false;
      if (!f(values.data(), row, end - row, LONGLONG{0}, w))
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

bool FitsReader::DropDecompressedTiles(int &st) {
  if (hdu <= 1)
    return true;
  const double scale = file->Fptr->cn_bscale, zero = file->Fptr->cn_bzero;
  int type = 0;
  return !Fits().movAbsHdu(file, 1, &type, &st) && !Fits().movAbsHdu(file, hdu, &type, &st) &&
         !Fits().setBscale(file, scale, zero, &st);
}

bool FitsReader::FrameDataComplete() {
  // Tiles decoded here are decoded into the copy the reads then take their values from.
  if (OwnTiles()) {
    const TileRead r =
        tiles.DecodeLayers(static_cast<int64_t>(frameInHdu) * layersPerFrame, layersPerFrame);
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

FitsReader::Loss FitsReader::StorageLoss(LONGLONG first, const std::vector<bool> &finite) {
  int st = 0;
  if (!Fits().isCompressedImage(file, &st))
    return {};
  const FITSfile &fh = *file->Fptr;
  const auto step = [](double v) { return std::isfinite(v) ? std::fabs(v) : 0.0; };
  if (fh.cn_zscale == 0) // not quantised
    return {};
  const bool hcompress = fh.compress_type == HCOMPRESS_1;
  const bool smooth = fh.hcomp_smooth != 0;
  // A tile's own scale, in its stream after the magic number, width and height. A cell too short
  // to hold it is no tile the library decodes.
  const auto hcompressUnits = [&](LONGLONG row) {
    constexpr LONGLONG kScaleAt = 11, kScaleBytes = 4;
    unsigned char b[kScaleBytes] = {};
    int anyNull = 0, cst = 0;
    if (!hcompress || fh.cn_compressed < 1 ||
        Fits().readColByt(file, fh.cn_compressed, row, kScaleAt, kScaleBytes, 0, b, &anyNull, &cst))
      return 0.0;
    const auto s = static_cast<int32_t>(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 |
                                        uint32_t{b[2]} << 8 | b[3]);
    return HcompressLossUnits(s, smooth);
  };
  const auto count = static_cast<LONGLONG>(finite.size());
  std::vector<double> scales(static_cast<size_t>(std::min<LONGLONG>(count, 4096)));
  Loss largest;
  for (LONGLONG t = 0; t < count; t += static_cast<LONGLONG>(scales.size())) {
    const LONGLONG n = std::min<LONGLONG>(count - t, static_cast<LONGLONG>(scales.size()));
    int anyNull = 0;
    if (fh.cn_zscale < 0)
      std::fill_n(scales.begin(), n, fh.zscale);
    else if (Fits().readColDbl(file, fh.cn_zscale, first + t + 1, 1, n, 0.0, scales.data(),
                               &anyNull, &st))
      return largest;
    for (LONGLONG k = 0; k < n; ++k)
      if (finite[static_cast<size_t>(t + k)]) {
        const double s = step(scales[static_cast<size_t>(k)]);
        largest.step = std::max(largest.step, s);
        largest.moved = std::max(largest.moved, s * (1 + hcompressUnits(first + t + k + 1)));
      }
  }
  return largest;
}

struct FitsReader::UnitRangeTest {
  LONGLONG layer = 0, width = 0;
  double scale = 1;
  bool compressed = false, quantised = false;
  LayerTiles tiles;
  std::optional<UnitRangeScan> scan;
  std::vector<bool> fed; // per row of the layer
  LONGLONG rowsFed = 0;
  bool stopped = false; // a value above the scan's bound: no layer of 0..1
  bool torn = false;    // a piece of part of a row: the rows fed no longer tell the layer
  LONGLONG columnsFed = 0; // where it is fed whole columns, from the first on

  template <class V> void TakeColumns(const V *values, LONGLONG column, LONGLONG columns) {
    if (stopped || column != columnsFed)
      return;
    columnsFed += columns;
    stopped = !scan->TakeColumns(values, column, columns, static_cast<LONGLONG>(fed.size()));
  }

  // Takes the rows of a piece not taken yet.
  template <class V>
  void Take(const V *values, LONGLONG row, LONGLONG rows, LONGLONG column, LONGLONG columns) {
    if (column != 0 || columns != width) {
      torn = true;
      return;
    }
    for (LONGLONG r = 0; r < rows && !stopped;) {
      if (fed[static_cast<size_t>(row + r)]) {
        ++r;
        continue;
      }
      LONGLONG end = r;
      for (; end < rows && !fed[static_cast<size_t>(row + end)]; ++end)
        fed[static_cast<size_t>(row + end)] = true;
      rowsFed += end - r;
      stopped = !scan->Take(values + r * columns, row + r, end - r, column, columns);
      r = end;
    }
  }
};

bool FitsReader::StartUnitRange(LONGLONG layer, UnitRangeTest &u) {
  // The file's own scale, applied here: the library scales the unquantised tiles of a quantised
  // image by 1 whatever scale is set.
  const double scale = KeyOr(file, "BSCALE", 1.0), zero = KeyOr(file, "BZERO", 0.0);
  int st = 0;
  if (!std::isfinite(scale) || scale == 0 || !std::isfinite(zero) ||
      Fits().setBscale(file, 1.0, 0.0, &st))
    return false;
  // A compressed layer is judged by what the tiles holding its values may have added: a tile of
  // undefined values alone tells nothing (its writer gives it a step of its own), nor do the tiles
  // of other layers. Tiles stored lossless add nothing: which hold values is not needed.
  u.layer = layer;
  u.width = width;
  u.scale = scale;
  u.compressed = Fits().isCompressedImage(file, &st) != 0;
  if (st || (u.compressed && !LayerTiles::Of(*file->Fptr, layer, u.tiles)))
    return false;
  u.quantised = u.compressed && file->Fptr->cn_zscale != 0;
  u.scan.emplace(scale, zero, 1.0 + (u.compressed ? kUnitSlackHcompressBound : kUnitSlack),
                 u.quantised ? &u.tiles : nullptr);
  u.fed.assign(static_cast<size_t>(height), false);
  return true;
}

bool FitsReader::FeedUnitRange(UnitRangeTest &u, LONGLONG firstRow, LONGLONG endRow) {
  for (LONGLONG row = firstRow; row < endRow && !u.stopped && !u.torn;) {
    if (u.fed[static_cast<size_t>(row)]) {
      ++row;
      continue;
    }
    LONGLONG end = row + 1;
    while (end < endRow && !u.fed[static_cast<size_t>(end)])
      ++end;
    int st = 0;
    const bool read = WithValueType(bitpix, [&](auto type) {
      using V = decltype(type);
      return ForEachValuePiece<V>(
          u.layer, row, end, st,
          [&](const V *values, LONGLONG r, LONGLONG rows, LONGLONG column, LONGLONG columns) {
            u.Take(values, r, rows, column, columns);
            return !u.stopped && !u.torn;
          });
    });
    if (!read)
      return false;
    row = end;
  }
  return true;
}

bool FitsReader::FeedUnitColumns(UnitRangeTest &u, int32_t end, int32_t strip,
                                 LargeVector<uint8_t> &scratch) {
  LargeVector<uint8_t> samples;
  try {
    samples.resize(static_cast<size_t>(strip) * static_cast<size_t>(height) * 2);
  } catch (...) {
    return false;
  }
  while (!u.stopped && u.columnsFed < end) {
    const auto c0 = static_cast<int32_t>(u.columnsFed);
    bool over = false;
    if (ReadColumns16(c0, std::min(end, c0 + strip), false,
                      reinterpret_cast<uint16_t *>(samples.data()), over, &u,
                      scratch) != TileRead::Done)
      return false;
  }
  return true;
}

TileRead FitsReader::ReadColumns16(int32_t c0, int32_t c1, bool signedSamples, uint16_t *out,
                                   bool &overflow, UnitRangeTest *feed,
                                   LargeVector<uint8_t> &scratch) {
  overflow = false;
  const int64_t layer = static_cast<int64_t>(frameInHdu) * layersPerFrame;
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
    try {
      scratch.resize(n * sizeof(V));
    } catch (...) {
      return TileRead::Damaged;
    }
    V *values = reinterpret_cast<V *>(scratch.data());
    const TileRead read = tiles.ReadColumnValues(layer, c0, c1, values);
    if (read != TileRead::Done)
      return read;
    if (feed)
      feed->TakeColumns(values, c0, c1 - c0);
    overflow = signedSamples
                   ? ValuesToSamples(values, n, scale, zero, reinterpret_cast<int16_t *>(out))
                   : ValuesToSamples(values, n, scale, zero, out);
    return TileRead::Done;
  });
  st = 0;
  Fits().setBscale(file, scale, zero, &st);
  return r;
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

bool FitsReader::UnitRangeVerdict(UnitRangeTest &u) {
  const UnitRangeScan &scan = *u.scan;
  if (!scan.Finite())
    return false;
  const double above = scan.Largest() - 1.0;
  if (above <= 0)
    return true;
  // A frame centred on 1 gets no margin above 1: its values there are its own. A lossy copy of
  // it only what its quantisation moved a value by.
  if (scan.CentresOnOne())
    return u.quantised && above <= std::min(StorageLoss(u.tiles.first, scan.FiniteTiles()).step *
                                                std::fabs(u.scale),
                                            kUnitSlackBound);
  if (above <= kUnitSlack)
    return true;
  if (!u.compressed)
    return false;
  const Loss loss = StorageLoss(u.tiles.first, scan.FiniteTiles());
  const double bound =
      loss.step * std::fabs(u.scale) <= kFineStep ? kUnitSlackHcompressBound : kUnitSlackBound;
  return above <= std::min(kUnitSlack + loss.moved * std::fabs(u.scale), bound);
}

bool FitsReader::LayerInUnitRange(LONGLONG layer) {
  UnitRangeTest u;
  if (!StartUnitRange(layer, u))
    return false;
  int st = 0;
  const bool read = WithValueType(bitpix, [&](auto type) {
    using V = decltype(type);
    return ForEachValuePiece<V>(
        layer, 0, height, st,
        [&](const V *values, LONGLONG row, LONGLONG rows, LONGLONG column, LONGLONG columns) {
          return u.scan->Take(values, row, rows, column, columns);
        });
  });
  return read && UnitRangeVerdict(u);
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
          if (unitFeed && unitFeed->layer == layer)
            unitFeed->Take(values, row, rows, column, columns);
          if (asStored &&
              std::any_of(values, values + rows * columns, [](V v) { return v != v; })) {
            stored.assign(values, values + rows * columns);
            for (V &v : stored)
              v = v != v ? static_cast<V>(blank) : v;
            values = stored.data();
          }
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
  const double tileRows = KeyOr(file, "ZTILE2", 1.0);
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

bool FitsReader::ReadFrame(int32_t n, bool want16, ImageFileIter &it) {
  const uint32_t textBefore = it.description ? it.description->Length() : 0;
  const int32_t judgedFrame = std::exchange(unitRangeFrame, -1);
  if (!ReadHeader(n, it))
    return false;
  const int32_t w = width, h = height, p = layersPerFrame;
  const int64_t count = static_cast<int64_t>(w) * h;
  const bool floating = bitpix < 0;
  const bool sixteen = want16 || p == 1 || bitpix > 8 || floating;
  const bool flip = FirstRowIsTop(it.fitsFlip != 0);
  const uint16_t options = it.decoding.rawOptions;
  const bool signedSamples = (options & DsRawSigned16) != 0;
  const double G = it.decoding.levelGain, O = it.decoding.zeroOffset;

  if (!SizeIsPlausible() ||
      (p == 1 && OwnTiles() && tiles.LayerIsOneTile() && !FrameDataComplete())) {
    it.SetError(kFitsReadError);
    return FailRead(it);
  }

  // A single float layer whose values lie in 0..1, as some programs write their frames, is
  // scaled as a colour frame is: cut towards zero as it stands, it would come in black. Small
  // negatives, which calibration leaves in such frames, are clipped to 0 without a word, as
  // they are without the scale.
  //
  // Tiles decoded here are not decoded twice for it: the first rows tell most frames of other
  // values at once, and a frame that may be of 0..1 is read as one, the test fed by the read
  // itself; should the whole frame say otherwise, it is read again.
  //
  // Tiles decoded here that hold whole columns (tiles of a column, say) go into a grey picture a
  // strip of columns at a time: each band of rows would need every tile, decoded and kept. Their
  // first strip stands for the first rows.
  const bool byColumns = p == 1 && OwnTiles() && tiles.WholeColumns() && SampleColumnsSuffice(it);
  const int32_t strip = byColumns ? ColumnStrip() : 0;
  LargeVector<uint8_t> columnValues;
  UnitRangeTest guess;
  bool unitRange = false, guessed = false;
  if (p == 1 && floating) {
    if (judgedFrame == n) {
      unitRange = unitRangeOfFrame;
    } else if (!OwnTiles()) {
      unitRange = LayerInUnitRange(frameInHdu);
    } else if (byColumns) {
      guessed = StartUnitRange(frameInHdu, guess) &&
                FeedUnitColumns(guess, std::min(w, strip), strip, columnValues) && !guess.stopped;
      unitRange = guessed;
    } else if (StartUnitRange(frameInHdu, guess) &&
               FeedUnitRange(guess, 0, std::min<LONGLONG>(h, kOwnTileRunPixels / w + 1))) {
      guessed = !guess.stopped && !guess.torn;
      unitRange = guessed || (guess.torn && LayerInUnitRange(frameInHdu));
    }
  }
  struct Feeding {
    UnitRangeTest *&feed;
    ~Feeding() { feed = nullptr; }
  } feeding{unitFeed};
  if (guessed)
    unitFeed = &guess;

  double Z = 0;
  if (bitpix >= 1) {
    const double z = KeyOr(file, "BZERO", 0.0);
    if (z == std::ldexp(1.0, bitpix - 1))
      Z = z;
  }
  bool scaleSet = false;
  double S = 1, T = 0;
  if (bitpix > 16 || floating) {
    const double R = floating ? 1.0 : std::ldexp(1.0, bitpix) - 1.0;
    // The target holds 16-bit words whenever such data are read, so the range is 16 bits.
    const double K = (sixteen ? kUnitTop : 254.0) / R;
    if (p != 1) {
      S = G * K;
      T = (Z - O / K) * S;
      scaleSet = true;
    } else if (unitRange) { // gain and offset are the decoding's
      // The file's scale gives the values in 0..1; this one takes them on to 0..K.
      S = K * KeyOr(file, "BSCALE", 1.0);
      T = K * KeyOr(file, "BZERO", 0.0);
      scaleSet = true;
    }
  } else if (p > 1 && (signedSamples || G != 1.0 || static_cast<int32_t>(O) != 0)) {
    S = G;
    T = (Z - O) * G;
    scaleSet = true;
  }
  // An offset that lifts negative samples of a single layer has to be added while reading,
  // before the samples are clipped to 0; the decoding then must not add it again.
  const bool liftWhileReading =
      p == 1 && !floating && bitpix <= 16 && !signedSamples && static_cast<int32_t>(O) < 0;
  if (liftWhileReading) {
    S = 1;
    T = Z - static_cast<int32_t>(O);
    scaleSet = true;
  }
  struct RestoreOffset {
    ImageFileIter &it;
    double offset;
    bool on;
    ~RestoreOffset() {
      if (on)
        it.decoding.zeroOffset = offset;
    }
  } restore{it, O, liftWhileReading};
  if (liftWhileReading)
    it.decoding.zeroOffset = O - static_cast<int32_t>(O);
  // Without a scale of its own the file's applies: one set for an earlier frame of this HDU
  // must not linger.
  const double scale = scaleSet ? S : KeyOr(file, "BSCALE", 1.0);
  const double zero = scaleSet ? T : KeyOr(file, "BZERO", 0.0);
  status = 0;
  if (!Fits().setBscale(file, scale, zero, &status) && storedWords && Fits().readBytes &&
      Fits().moveToByte && bitpix == 16 && scale == 1.0 && (zero == 0.0 || zero == 32768.0)) {
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    int st = 0;
    // Only a data unit the file holds whole, with its padding: the stored words are read in
    // bands, and the library loads a short last band's record whole.
    if (!Fits().isCompressedImage(file, &st) && !st &&
        !Fits().getHduAddrLL(file, &headStart, &dataStart, &dataEnd, &st) &&
        static_cast<uint64_t>(dataEnd) <= fileSize) {
      wordsStart = dataStart;
      wordsZero = static_cast<int32_t>(zero);
    }
  }
  status = 0;

  Arr2DIter target;
  if (p > 1 && !it.PrepareTarget(w, h, sixteen, &target, sixteen && p == 3))
    return false;
  const PlaneGeometry g = p > 1 ? PlaneGeometry::Of(target) : PlaneGeometry{};

  // A single layer that needs no step over the whole frame is read a band of rows at a time
  // and each band decoded while it is in the cache: no buffer of the whole frame.
  const bool bands = !byColumns && p == 1 && SampleBandsSuffice(it) && ReadsInBands();
  const int32_t chunkRows = bands ? SampleChunkRows() : 0;
  LargeVector<uint16_t> samples; // filled completely by the library's read
  LargeVector<uint8_t> bytes;
  try {
    if (byColumns)
      samples.resize(static_cast<size_t>(strip) * static_cast<size_t>(h));
    else if (bands)
      samples.resize(static_cast<size_t>(std::min(h, chunkRows)) * static_cast<size_t>(w));
    else if (sixteen)
      samples.resize(static_cast<size_t>(count));
    else
      bytes.resize(static_cast<size_t>(count));
  } catch (...) {
    it.SetOutOfMemory();
    it.ReleaseSource();
    return false;
  }

  const int32_t lastLayer = sixteen ? std::min(p - 1, 3) : (p == 2 ? 0 : std::min(p - 1, 2));
  bool overflowed = false, failed = false, decoded = false, leftToLibrary = false;
  int32_t smallest = 0;
  for (int32_t i = 0; i <= lastLayer && !failed; ++i) {
    bool overflow = false;
    if (bands || byColumns) {
      // Read with the decoding below.
    } else if (sixteen) {
      failed = !ReadLayer16(i, signedSamples, samples.data(), overflow);
    } else {
      const LONGLONG first = count * (static_cast<LONGLONG>(frameInHdu) * p + i) + 1;
      failed = !ReadSamples(first, count, bytes.data(), overflow);
    }
    if (failed)
      break;
    if (overflow && !(options & DsRawNoOverflowReport))
      overflowed = true;
    // Samples of a 0..1 frame above 1 are clipped to what 1 gives.
    auto samplesRead = [&](uint16_t *s, int64_t n) {
      if (signedSamples)
        for (int64_t k = 0; k < n; ++k)
          smallest = std::min<int32_t>(smallest, static_cast<int16_t>(s[k]));
      else if (unitRange)
        ClipSamplesAbove(s, static_cast<size_t>(n), kUnitTop);
    };
    if (sixteen && !bands && !byColumns)
      samplesRead(samples.data(), count);

    if (p == 1) {
      // The decoder takes the code of the first stored row and walks the rows itself; the code
      // it leaves is turned to the first row of the image it made.
      if (byColumns) {
        bool readFailed = false;
        const SampleColumnReader columns = [&](int32_t first, int32_t end) -> const uint16_t * {
          bool over = false;
          const TileRead r = end - first > strip
                                 ? TileRead::Damaged
                                 : ReadColumns16(first, end, signedSamples, samples.data(), over,
                                                 guessed ? &guess : nullptr, columnValues);
          if (r != TileRead::Done) {
            readFailed = true;
            leftToLibrary = r == TileRead::NotHandled;
            return nullptr;
          }
          if (over && !(options & DsRawNoOverflowReport))
            overflowed = true;
          samplesRead(samples.data(), static_cast<int64_t>(end - first) * h);
          return samples.data();
        };
        decoded = DecodeSampleColumns(&it, columns, strip, w, h, flip, flip, it.mosaicCode);
        if (readFailed && !leftToLibrary)
          it.SetError(kFitsReadError);
      } else if (bands) {
        bool readFailed = false;
        // Rows [c0, c1) are in `samples`; a chunk of several bands is read towards where the
        // bands go (down the file, or up it for a picture stored bottom up).
        int32_t c0 = 0, c1 = 0, lastFirst = -1;
        const SampleRowReader rows = [&](int32_t first, int32_t end) -> const uint16_t * {
          if (first < c0 || end > c1) {
            const bool upwards = lastFirst >= 0 && first < lastFirst;
            c0 = upwards ? std::max(0, end - chunkRows) : first;
            c1 = upwards ? end : std::min(h, first + chunkRows);
            bool over = false;
            if (first < c0 || end > c1 ||
                static_cast<size_t>(c1 - c0) * static_cast<size_t>(w) > samples.size() ||
                !ReadRows16(0, c0, c1, signedSamples, samples.data(), over)) {
              readFailed = true;
              c0 = c1 = 0;
              return nullptr;
            }
            if (over && !(options & DsRawNoOverflowReport))
              overflowed = true;
            samplesRead(samples.data(), static_cast<int64_t>(c1 - c0) * w);
          }
          lastFirst = first;
          return samples.data() + static_cast<size_t>(first - c0) * static_cast<size_t>(w);
        };
        decoded = DecodeSampleBands(&it, rows, w, h, flip, flip, it.mosaicCode, 0, want16);
        if (readFailed) // not the decoding's message of memory
          it.SetError(kFitsReadError);
      } else {
        decoded =
            DecodeSampleBuffer(&it, samples.data(), w, h, flip, flip, it.mosaicCode, 0, want16);
      }
      if (!decoded)
        failed = true;
      else if (flip && it.mosaicCode >= 0 && !(h & 1))
        it.mosaicCode ^= 2;
    } else if (sixteen) {
      const uint16_t *s = samples.data();
      if (p == 2 && i == 0)
        ForEachPlanePixel(g, flip, w, [s](char *px, int64_t k) { dRGB16::Grey(s[k]).Store(px); });
      else
        ForEachPlanePixel(g, flip, w, [s, word = p == 2 ? 3 : i](char *px, int64_t k) {
          SetdRGB16Word(px, word, s[k]);
        });
    } else {
      const uint8_t *s = bytes.data();
      if (p == 2)
        ForEachPlanePixel(g, flip, w, [s](char *px, int64_t k) {
          px[0] = px[1] = px[2] = static_cast<char>(s[k]);
        });
      else
        ForEachPlanePixel(
            g, flip, w, [s, at = 2 - i](char *px, int64_t k) { px[at] = static_cast<char>(s[k]); });
    }
    status = 0;
  }

  unitFeed = nullptr;
  if (leftToLibrary && LeaveOwnTiles()) {
    // A tile this does not decode: the library reads the frame.
    if (it.description)
      it.description->Mid(0, static_cast<int32_t>(textBefore));
    LargeVector<uint16_t>().swap(samples);
    return ReadFrame(n, want16, it);
  }
  if (guessed && !failed) {
    // Rows the read did not need (a crop's) are fed as well: the verdict is the whole frame's.
    if (byColumns ? !FeedUnitColumns(guess, w, strip, columnValues)
                  : !guess.torn && !FeedUnitRange(guess, 0, h))
      failed = true;
    const bool whole =
        !failed && !guess.torn && (guess.stopped || guess.rowsFed == h || guess.columnsFed == w);
    const bool verdict = whole ? UnitRangeVerdict(guess) : !failed && LayerInUnitRange(frameInHdu);
    if (!failed && verdict != unitRange) {
      if (it.description)
        it.description->Mid(0, static_cast<int32_t>(textBefore));
      unitRangeFrame = n;
      unitRangeOfFrame = verdict;
      LargeVector<uint16_t>().swap(samples);
      tiles.Forget();
      return ReadFrame(n, want16, it);
    }
  }
  if (failed) {
    if (!it.HasMessage())
      it.SetError(kFitsReadError);
    status = status ? status : -1;
    return FailRead(it);
  }
  if (signedSamples) {
    it.signedOffset = static_cast<int16_t>(-smallest);
    if (bitpix != 16)
      it.decoding.rawOptions &= static_cast<uint16_t>(~DsRawSigned16);
  } else if (overflowed && !unitRange) {
    if (floating)
      it.SetMessageOnce(2, (G == 1.0 && O == 0.0) ? kFloatOverflowAuto : kFloatOverflow);
    else {
      it.SetMessageOnce(1, kNegativeClipped);
      it.loadStatus |= 1;
    }
  }
  if (p > 1) {
    if (flip && it.mosaicCode >= 0 && !(h & 1))
      it.mosaicCode ^= 2;
    it.channels = p;
    it.hasAlpha = sixteen && (p > 3 || p == 2) ? 1 : 0;
  }
  it.bitsPerSample = bitpix;
  if (it.description) {
    if (scaleSet) {
      it.description->AppendFormat(64, "\r\nApplied: BSCALE=%.5g", S);
      it.description->AppendFormat(64, ", BZERO=%f\r\n", T);
    }
    if (flip)
      it.description->AppendN("Vertical Flip\r\n", 15);
  }
  tiles.Forget();
  return p == 1;
}

int32_t CountFitsFrames(const char *name, int fd) {
  FitsReader reader;
  const int32_t n = reader.Open(name, fd);
  return n < 0 ? 0 : n;
}
