// Reading one FITS frame into the load context, step by step: the header and its checks, the rule
// for float values and the scale, the layers into samples and pictures, the messages.

#include "base/array/large_buffer.h"
#include "image/decode/mosaic_decode.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_words.h"
#include "image/files/format_libraries.h"
#include "image/pixels/plane_walk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The figures are those applied: the factor of the float values and the value that became white.
const char *const kFloatOverflowAt =
    "Überlauf beim Lesen von Float-Daten aus der FITS-Datei: Werte über %.4g wurden bei der "
    "Skalierung mit Faktor %.6g auf Weiß (65535) begrenzt!";
const char *const kFloatOverflow =
    "Überlauf beim Lesen von Float-Daten aus der FITS-Datei!\n\nBitte RAW Gain ggf. manuell "
    "einstellen!";
const char *const kNegativeClipped = "Negative Werte wurden abgeschnitten beim Lesen der "
                                     "FITS-Datei!\n\nBitte RAW Gain und Zero ggf. manuell "
                                     "einstellen!";

const char *const kIntegerOverflow = "Zu große Werte wurden abgeschnitten beim Lesen der "
                                     "FITS-Datei!\n\nBitte RAW Gain ggf. manuell einstellen!";

// Samples of a frame read with its bulk at a quarter of white that lie under an eighth of that.
constexpr uint16_t kBulkLow = static_cast<uint16_t>(kUnitTop * kFlatBulk / 8);

// Whether a sample of 0..1 data was clipped at the top: the value was above what the scale holds.
bool AnyClippedHigh(const uint16_t *s, int64_t n) {
  return std::find(s, s + n, uint16_t{65535}) != s + n;
}

// Whether the layers of a frame whose read overflowed hold a value below 0 as the scale set makes
// them: read once more with the zero raised by one, a value of 0 comes out 1 and only the values
// below it come out 0 (the values are integers). -1 when a read failed.
int HoldsNegatives(FitsReader &r, int32_t layers, double scale, double zero) {
  const int32_t rows = std::max<int32_t>(1, (int32_t{1} << 20) / std::max(r.width, 1));
  LargeVector<uint16_t> samples;
  try {
    samples.resize(static_cast<size_t>(std::min(rows, r.height)) * static_cast<size_t>(r.width));
  } catch (...) {
    return -1;
  }
  int st = 0;
  if (Fits().setBscale(r.file, scale, zero + 1, &st))
    return -1;
  // The stored words' own road takes no scale.
  const int32_t wordsZero = std::exchange(r.wordsZero, -1);
  int found = 0;
  for (int32_t i = 0; i < layers && found == 0; ++i)
    for (int32_t y = 0; y < r.height && found == 0; y += rows) {
      const int32_t end = std::min(r.height, y + rows);
      const uint16_t *s = samples.data(), *e = s + static_cast<size_t>(end - y) * r.width;
      bool over = false;
      if (!r.ReadRows16(i, y, end, false, samples.data(), over))
        found = -1;
      else if (over && std::find(s, e, uint16_t{0}) != e)
        found = 1;
    }
  r.wordsZero = wordsZero;
  st = 0;
  Fits().setBscale(r.file, scale, zero, &st);
  r.status = 0;
  return found;
}

} // namespace

struct FitsReader::FrameRead {
  int32_t n = 0, w = 0, h = 0, p = 0;
  int64_t count = 0;
  bool want16 = false, floating = false, sixteen = false, flip = false, signedSamples = false;
  uint16_t options = 0;
  double G = 1, O = 0;
  // The scale set for the library's reads, when one replaces the file's.
  bool scaleSet = false;
  double S = 1, T = 0;
  // Float values, or integers a fractional scale makes fractional, are read at a factor
  // (`judged`, float_scale.h): the road's, or one by where the values lie. Read at a factor other
  // than 1 (`unit`: data of 0..1, a flat, a normalised frame), values beyond white are clipped
  // (`unitClipped`) and negative ones become 0; `bulk`: the factor puts the frame's bulk at a
  // quarter of white.
  bool judged = false, unit = false, unitClipped = false, bulk = false;
  double factor = 1;
  // A float frame whose factor no road gave is judged over its values, read once
  // (ReadJudgedValues), and its factor set then.
  bool fromValues = false;
  // A larger compressed grey frame of floats has its factor guessed from the first piece it is
  // read in (`guessed`), and every value counted as it is read (`judge`): the factor of the whole
  // count, where the guess differs, reads the frame again, at once where the values taken rule
  // the guess out part-way (`refuted`). A flat's bulk guessed is kept where its samples bear it
  // out: few at the top (`atTop`), most above an eighth of its level (`low` are not). `known`:
  // the factor, the road's or set for a read again.
  bool guessed = false, refuted = false;
  std::optional<double> known;
  std::optional<UnitRangeCount> judge;
  int64_t atTop = 0, low = 0;
  // Tiles of whole columns read a strip of `strip` columns at a time.
  bool byColumns = false;
  int32_t strip = 0;
  // A negative offset of a single layer added while reading; the decoding's is restored after.
  bool liftWhileReading = false;
  bool overflowed = false, leftToLibrary = false;
  // Pieces whose read overflowed held samples at the bottom (a value below 0 clipped, or a 0)
  // or at the top (a value above it clipped, or the top itself).
  bool clippedLow = false, clippedHigh = false;
  template <class T> void NoteClipped(const T *s, int64_t n) {
    clippedLow = clippedLow || std::find(s, s + n, T{0}) != s + n;
    clippedHigh = clippedHigh || std::find(s, s + n, std::numeric_limits<T>::max()) != s + n;
  }
  int32_t smallest = 0;
  Arr2DIter target;
};

bool FitsReader::ReadFrame(int32_t n, bool want16, ImageFileIter &it) {
  const uint32_t textBefore = it.description ? it.description->Length() : 0;
  std::optional<FrameRead> f(std::in_place);
  judge_ = nullptr;
  if (!StartFrame(n, want16, it, *f))
    return false;
  bool read = ReadFrameLayers(it, *f);
  // Read again from the start where a reason remains, once each: a tile this does not decode
  // (the library reads the frame), or a factor guessed that the values read refute.
  for (int again = 0; again < 2; ++again) {
    std::optional<double> known = f->known;
    if (!read && f->leftToLibrary && LeaveOwnTiles()) {
      // the factor as it was found
    } else if ((read || f->refuted) && f->guessed) {
      const double factor = GuessedFactorAfterRead(it, *f);
      if (factor < 0) {
        read = false;
        break;
      }
      if (read && factor == f->factor)
        break;
      known = factor;
      it.ReleaseSource(); // the picture of the guess is not kept beside the next
    } else {
      break;
    }
    if (it.description)
      it.description->Mid(0, static_cast<int32_t>(textBefore));
    f.emplace();
    f->known = known;
    judge_ = nullptr;
    if (!StartFrame(n, want16, it, *f))
      return false;
    read = ReadFrameLayers(it, *f);
  }
  judge_ = nullptr;
  if (!read) {
    if (!it.HasMessage())
      it.SetError(kFitsReadError);
    status = status ? status : -1;
    return FailRead(it);
  }
  FinishFrame(it, *f);
  tiles.Forget();
  return f->p == 1;
}

double FitsReader::GuessedFactorAfterRead(const ImageFileIter &it, const FrameRead &f) {
  // A median the count did not keep (a frame guessed to be values, a normalised one after all) is
  // counted apart.
  const bool flat = it.flatFrame != 0;
  const double exact = f.judge->WithoutBulk() && !f.refuted && (flat || f.judge->Normalised())
                           ? FloatFactorOf(1, flat)
                           : f.judge->Factor(kUnitTop, flat);
  if (exact < 0)
    return exact;
  if (f.refuted || exact == f.factor)
    return exact;
  // A bulk's factor from a part of the frame serves where the samples lie as a bulk's do.
  const bool bulk = exact != 1.0 && exact != kUnitTop;
  return f.bulk && bulk && f.atTop * 1000 <= f.count && f.low * 2 <= f.count ? f.factor : exact;
}

bool FitsReader::StartFrame(int32_t n, bool want16, ImageFileIter &it, FrameRead &f) {
  if (!ReadHeader(n, it))
    return false;
  f.n = n;
  f.want16 = want16;
  f.w = width;
  f.h = height;
  f.p = layersPerFrame;
  f.count = static_cast<int64_t>(f.w) * f.h;
  f.floating = bitpix < 0;
  f.sixteen = want16 || f.p == 1 || bitpix > 8 || f.floating;
  f.flip = FirstRowIsTop(it.fitsFlip != 0);
  f.options = it.decoding.rawOptions;
  f.signedSamples = (f.options & DsRawSigned16) != 0;
  f.G = it.decoding.levelGain;
  f.O = it.decoding.zeroOffset;
  if (!SizeIsPlausible(it))
    return FailRead(it);
  if (f.p == 1 && OwnTiles() && tiles.LayerIsOneTile() && !FrameDataComplete()) {
    it.SetError(kFitsReadError);
    return FailRead(it);
  }

  // Tiles decoded here that hold whole columns (tiles of a column, say) go into a grey picture a
  // strip of columns at a time: each band of rows would need every tile, decoded and kept.
  f.byColumns = f.p == 1 && SampleBandsSuffice(it) &&
                ((OwnTiles() && tiles.WholeColumns()) || LibraryReadsColumns());
  f.strip = f.byColumns ? ColumnStrip() : 0;

  // Float values (and integers a fractional scale makes fractional) are judged by where nearly
  // all of them lie, over the layers read: data of 0..1 (a picture, a light or dark of a program
  // that works in 0..1, a flat normalised to 1) are read at one fixed scale, any other frame (darks
  // and lights in ADU) as its values. Signed reads keep their own rule.
  const double fileScale = FitsKeyValue(file, "BSCALE", 1.0);
  const double fileZero = FitsKeyValue(file, "BZERO", 0.0);
  f.judged = !f.signedSamples &&
             (f.floating || (std::isfinite(fileScale) && fileScale != std::floor(fileScale)));
  if (f.judged) {
    int st = 0;
    if (!f.known && it.floatFactor)
      f.known = it.floatFactor;
    // Values of the layers read that fit in a run of values are read once and judged; larger
    // frames would hold their values beside the picture, and are judged before they are read.
    const int32_t layersRead = f.p == 1 ? 1 : std::min(f.p - 1, 3) + 1;
    f.fromValues = !f.known && f.floating &&
                   f.count * layersRead * (bitpix == FLOAT_IMG ? 4 : 8) <= valueRunBytes;
    f.guessed =
        f.floating && !f.fromValues && !f.known && f.p == 1 && Fits().isCompressedImage(file, &st);
    const double factor = f.known || f.fromValues ? f.known.value_or(1.0)
                                                  : FloatFactorOf(f.p == 2 ? 1 : std::min(f.p, 3),
                                                                  it.flatFrame != 0, f.guessed);
    if (!(factor >= 0) || !std::isfinite(factor)) {
      it.SetError(kFitsReadError);
      status = status ? status : DATA_DECOMPRESSION_ERR;
      return FailRead(it);
    }
    SetJudgedScale(f, factor, fileScale, fileZero);
    if (f.guessed) {
      // The median only where the guess may need it: data of 0..1 may be a normalised frame.
      f.judge.emplace(f.count, fileScale, fileZero, f.unit);
      judge_ = &*f.judge;
    }
    // Tiles the library took over are not read by columns.
    f.byColumns = f.byColumns && (OwnTiles() || LibraryReadsColumns());
  }

  double Z = 0;
  if (bitpix >= 1) {
    const double z = FitsKeyValue(file, "BZERO", 0.0);
    if (z == std::ldexp(1.0, bitpix - 1))
      Z = z;
  }
  if (f.judged) {
    // the scale set with the factor
  } else if (bitpix > 16 || f.floating) {
    const double R = f.floating ? 1.0 : std::ldexp(1.0, bitpix) - 1.0;
    // The target holds 16-bit words whenever such data are read, so the range is 16 bits.
    const double K = (f.sixteen ? kUnitTop : 254.0) / R;
    if (f.p != 1) {
      f.S = f.G * K;
      f.T = (Z - f.O / K) * f.S;
      f.scaleSet = true;
    }
  } else if (f.p > 1 && (f.signedSamples || f.G != 1.0 || static_cast<int32_t>(f.O) != 0)) {
    f.S = f.G;
    f.T = (Z - f.O) * f.G;
    f.scaleSet = true;
  }
  // An offset that lifts negative samples of a single layer has to be added while reading,
  // before the samples are clipped to 0; the decoding then must not add it again.
  f.liftWhileReading = f.p == 1 && !f.judged && !f.floating && bitpix <= 16 && !f.signedSamples &&
                       static_cast<int32_t>(f.O) < 0;
  if (f.liftWhileReading) {
    f.S = 1;
    f.T = Z - static_cast<int32_t>(f.O);
    f.scaleSet = true;
  }
  // Without a scale of its own the file's applies: one set for an earlier frame of this HDU
  // must not linger. Values judged are read as they are and scaled once judged.
  const double scale = f.fromValues ? 1.0 : f.scaleSet ? f.S : FitsKeyValue(file, "BSCALE", 1.0);
  const double zero = f.fromValues ? 0.0 : f.scaleSet ? f.T : FitsKeyValue(file, "BZERO", 0.0);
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
  // Values read to be judged take their room before the picture's.
  return f.p == 1 || f.fromValues ||
         it.PrepareTarget(f.w, f.h, f.sixteen, &f.target, f.sixteen && f.p == 3);
}

void FitsReader::SetJudgedScale(FrameRead &f, double factor, double fileScale, double fileZero) {
  f.factor = factor;
  f.unit = factor != 1.0;
  f.bulk = f.unit && factor != kUnitTop;
  f.scaleSet = false;
  if (f.p != 1) {
    f.S = f.G * factor * fileScale;
    f.T = f.G * (factor * fileZero - f.O);
    f.scaleSet = true;
  } else if (f.unit) { // gain and offset are the decoding's
    f.S = factor * fileScale;
    f.T = factor * fileZero;
    f.scaleSet = true;
  }
}

bool FitsReader::ReadJudgedValues(ImageFileIter &it, FrameRead &f, int32_t layersRead,
                                  LargeVector<uint8_t> &held, std::vector<bool> &clipped) {
  const double fileScale = FitsKeyValue(file, "BSCALE", 1.0);
  const double fileZero = FitsKeyValue(file, "BZERO", 0.0);
  const int32_t judgedLayers = f.p == 2 ? 1 : std::min(f.p, 3);
  const bool flat = it.flatFrame != 0;
  const auto read = [&](auto type) {
    using V = decltype(type);
    const size_t n = static_cast<size_t>(f.count);
    try {
      held.resize(n * sizeof(V) * static_cast<size_t>(layersRead));
    } catch (...) {
      it.SetOutOfMemory();
      return false;
    }
    V *values = reinterpret_cast<V *>(held.data());
    for (int32_t i = 0; i < layersRead; ++i)
      if (!ReadLayerValues(i, values + n * static_cast<size_t>(i)))
        return false;
    // A flat's bulk needs every value; a normalised frame's is counted once it shows.
    const size_t judged = n * static_cast<size_t>(judgedLayers);
    // Infinities are judged as the library's reads give them, undefined; their samples are the
    // plain read's.
    const auto take = [&](UnitRangeCount &c) {
      V finite[1024];
      for (size_t k = 0; k < judged; k += std::size(finite)) {
        const size_t m = std::min(std::size(finite), judged - k);
        for (size_t j = 0; j < m; ++j)
          finite[j] =
              std::isinf(values[k + j]) ? std::numeric_limits<V>::quiet_NaN() : values[k + j];
        c.Take(finite, m);
      }
    };
    UnitRangeCount count(static_cast<int64_t>(judged), fileScale, fileZero, flat);
    take(count);
    if (count.WithoutBulk() && count.Normalised()) {
      count = UnitRangeCount(static_cast<int64_t>(judged), fileScale, fileZero, true);
      take(count);
    }
    SetJudgedScale(f, count.Factor(kUnitTop, flat), fileScale, fileZero);
    const double S = f.scaleSet ? f.S : fileScale, T = f.scaleSet ? f.T : fileZero;
    // Samples over the first bytes of their layer's values, a block at a time through a copy:
    // the block's values are read before its samples are written.
    constexpr size_t kBlock = 4096;
    uint16_t block[kBlock];
    clipped.assign(static_cast<size_t>(layersRead), false);
    for (int32_t i = 0; i < layersRead; ++i) {
      uint8_t *layer = held.data() + n * sizeof(V) * static_cast<size_t>(i);
      bool over = false;
      for (size_t k = 0; k < n; k += kBlock) {
        const size_t m = std::min(kBlock, n - k);
        over = ValuesToSamples(values + n * static_cast<size_t>(i) + k, m, S, T, block) || over;
        std::memcpy(layer + k * sizeof(uint16_t), block, m * sizeof(uint16_t));
      }
      clipped[static_cast<size_t>(i)] = over;
      ReturnPages(layer + n * sizeof(uint16_t), n * (sizeof(V) - sizeof(uint16_t)));
    }
    return true;
  };
  return bitpix == FLOAT_IMG ? read(float{}) : read(double{});
}

bool FitsReader::ReadFrameLayers(ImageFileIter &it, FrameRead &f) {
  struct RestoreOffset {
    ImageFileIter &it;
    double offset;
    bool on;
    ~RestoreOffset() {
      if (on)
        it.decoding.zeroOffset = offset;
    }
  } restore{it, f.O, f.liftWhileReading};
  if (f.liftWhileReading)
    it.decoding.zeroOffset = f.O - static_cast<int32_t>(f.O);
  if (f.p == 1)
    return DecodeSingleLayer(it, f);

  const int32_t lastLayer =
      f.sixteen ? std::min(f.p - 1, 3) : (f.p == 2 ? 0 : std::min(f.p - 1, 2));
  // Values judged: every layer read once and made samples before the picture takes its room.
  LargeVector<uint8_t> judged;
  std::vector<bool> judgedClipped;
  if (f.fromValues && (!ReadJudgedValues(it, f, lastLayer + 1, judged, judgedClipped) ||
                       !it.PrepareTarget(f.w, f.h, f.sixteen, &f.target, f.sixteen && f.p == 3)))
    return false;
  const PlaneGeometry g = PlaneGeometry::Of(f.target);
  // Tiles of whole columns decoded here go into the layers a strip of columns at a time: read by
  // rows, each layer's row of tiles would be the whole layer, decoded and kept.
  const bool byColumns = !f.fromValues && f.sixteen && OwnTiles() && tiles.WholeColumns();
  const int32_t strip = byColumns ? ColumnStrip() : 0;
  LargeVector<uint16_t> samples; // filled completely by the library's read
  LargeVector<uint8_t> bytes, columnValues;
  try {
    if (byColumns)
      samples.resize(static_cast<size_t>(strip) * static_cast<size_t>(f.h));
    else if (f.fromValues)
      ;
    else if (f.sixteen)
      samples.resize(static_cast<size_t>(f.count));
    else
      bytes.resize(static_cast<size_t>(f.count));
  } catch (...) {
    it.SetOutOfMemory();
    return false;
  }
  const int32_t p = f.p, w = f.w;
  // The samples read into the layer's words: a strip of columns from x0, or the whole layer.
  const auto putSamples = [&](int32_t i, const uint16_t *s, int64_t n, int32_t x0,
                              int32_t columns) {
    if (f.signedSamples)
      for (int64_t k = 0; k < n; ++k)
        f.smallest = std::min<int32_t>(f.smallest, static_cast<int16_t>(s[k]));
    const auto grey = [s](char *px, int64_t k) { dRGB16::Grey(s[k]).Store(px); };
    const auto inWord = [s, word = p == 2 ? 3 : i](char *px, int64_t k) {
      SetdRGB16Word(px, word, s[k]);
    };
    if (columns > 0 && p == 2 && i == 0)
      ForEachStripPixel(g, f.flip, x0, columns, grey);
    else if (columns > 0)
      ForEachStripPixel(g, f.flip, x0, columns, inWord);
    else if (p == 2 && i == 0)
      ForEachPlanePixel(g, f.flip, w, grey);
    else
      ForEachPlanePixel(g, f.flip, w, inWord);
  };
  for (int32_t i = 0; i <= lastLayer; ++i) {
    bool overflow = false;
    const uint16_t *layerSamples = samples.data();
    if (f.fromValues) {
      layerSamples = reinterpret_cast<const uint16_t *>(
          judged.data() +
          judged.size() / static_cast<size_t>(lastLayer + 1) * static_cast<size_t>(i));
      overflow = judgedClipped[static_cast<size_t>(i)];
      if (overflow)
        f.NoteClipped(layerSamples, f.count);
      f.unitClipped = f.unitClipped || AnyClippedHigh(layerSamples, f.count);
    } else if (byColumns) {
      for (int32_t x0 = 0; x0 < w; x0 += strip) {
        const int32_t n = std::min(strip, w - x0);
        bool over = false;
        const TileRead r =
            ReadColumns16(i, x0, x0 + n, f.signedSamples, samples.data(), over, columnValues);
        if (r != TileRead::Done) {
          f.leftToLibrary = r == TileRead::NotHandled;
          return false;
        }
        overflow = overflow || over;
        if (over)
          f.NoteClipped(samples.data(), static_cast<int64_t>(n) * f.h);
        f.unitClipped = f.unitClipped ||
                        (f.judged && AnyClippedHigh(samples.data(), static_cast<int64_t>(n) * f.h));
        putSamples(i, samples.data(), static_cast<int64_t>(n) * f.h, x0, n);
      }
    } else {
      const bool read = f.sixteen
                            ? ReadLayer16(i, f.signedSamples, samples.data(), overflow)
                            : ReadSamples(f.count * (static_cast<LONGLONG>(frameInHdu) * p + i) + 1,
                                          f.count, bytes.data(), overflow);
      if (!read)
        return false;
      if (overflow && f.sixteen)
        f.NoteClipped(samples.data(), f.count);
      else if (overflow)
        f.NoteClipped(bytes.data(), f.count);
      f.unitClipped =
          f.unitClipped || (f.judged && f.sixteen && AnyClippedHigh(samples.data(), f.count));
    }
    // Of float values only those above white are told: negatives of calibration become 0 unsaid.
    if ((f.judged && f.sixteen ? f.unitClipped : overflow) && !(f.options & DsRawNoOverflowReport))
      f.overflowed = true;
    if (f.sixteen && !byColumns) {
      putSamples(i, layerSamples, f.count, 0, 0);
      if (f.fromValues) // in the picture now
        ReturnPages(const_cast<uint16_t *>(layerSamples), static_cast<size_t>(f.count) * 2);
    } else if (!f.sixteen) {
      const uint8_t *s = bytes.data();
      if (p == 2)
        ForEachPlanePixel(g, f.flip, w, [s](char *px, int64_t k) {
          px[0] = px[1] = px[2] = static_cast<char>(s[k]);
        });
      else
        ForEachPlanePixel(g, f.flip, w, [s, at = 2 - i](char *px, int64_t k) {
          px[at] = static_cast<char>(s[k]);
        });
    }
    status = 0;
  }
  return true;
}

bool FitsReader::DecodeSingleLayer(ImageFileIter &it, FrameRead &f) {
  const int32_t w = f.w, h = f.h;
  // Samples of signed reads are tracked for the offset that lifts them.
  const auto samplesRead = [&](const uint16_t *s, int64_t n, bool overflow) {
    if ((f.judged ? AnyClippedHigh(s, n) : overflow) && !(f.options & DsRawNoOverflowReport)) {
      f.overflowed = true;
      f.NoteClipped(s, n);
    }
    if (f.guessed && f.bulk) {
      f.atTop += std::count(s, s + n, uint16_t{65535});
      f.low += std::count_if(s, s + n, [](uint16_t v) { return v < kBulkLow; });
    }
    // Read as data of 0..1, a frame whose values are already one in kUnitShare of 2 or more is
    // one of values whatever follows: read again at once.
    if (f.guessed && f.factor == kUnitTop && it.flatFrame == 0 && f.judge->Values())
      f.refuted = true;
    if (f.signedSamples)
      for (int64_t k = 0; k < n; ++k)
        f.smallest = std::min<int32_t>(f.smallest, static_cast<int16_t>(s[k]));
  };
  // The decoder takes the code of the first stored row and walks the rows itself; the code it
  // leaves is turned to the first row of the image it made.
  bool decoded = false;
  if (f.fromValues) {
    LargeVector<uint8_t> judged;
    std::vector<bool> clipped;
    if (!ReadJudgedValues(it, f, 1, judged, clipped))
      return false;
    const auto *samples = reinterpret_cast<const uint16_t *>(judged.data());
    samplesRead(samples, f.count, clipped[0]);
    decoded = DecodeSampleBuffer(&it, samples, w, h, f.flip, f.flip, it.mosaicCode, 0, f.want16);
  } else if (f.byColumns) {
    LargeVector<uint16_t> samples;
    LargeVector<uint8_t> columnValues;
    try {
      samples.resize(static_cast<size_t>(f.strip) * static_cast<size_t>(h));
    } catch (...) {
      it.SetOutOfMemory();
      return false;
    }
    bool readFailed = false;
    const SampleColumnReader columns = [&](int32_t first, int32_t end) -> const uint16_t * {
      bool over = false;
      const TileRead r = end - first > f.strip ? TileRead::Damaged
                                               : ReadColumns16(0, first, end, f.signedSamples,
                                                               samples.data(), over, columnValues);
      if (r != TileRead::Done) {
        readFailed = true;
        f.leftToLibrary = r == TileRead::NotHandled;
        return nullptr;
      }
      samplesRead(samples.data(), static_cast<int64_t>(end - first) * h, over);
      return f.refuted ? nullptr : samples.data();
    };
    decoded = DecodeSampleColumns(&it, columns, f.strip, w, h, f.flip, f.flip, it.mosaicCode, 0,
                                  f.want16);
    if (readFailed && !f.leftToLibrary)
      it.SetError(kFitsReadError);
    decoded = decoded && !f.refuted;
  } else if (SampleBandsSuffice(it) && ReadsInBands()) {
    // A single layer that needs no step over the whole frame is read a band of rows at a time
    // and each band decoded while it is in the cache: no buffer of the whole frame.
    const int32_t chunkRows = SampleChunkRows();
    LargeVector<uint16_t> samples;
    try {
      samples.resize(static_cast<size_t>(std::min(h, chunkRows)) * static_cast<size_t>(w));
    } catch (...) {
      it.SetOutOfMemory();
      return false;
    }
    bool readFailed = false;
    // Rows [c0, c1) are in `samples`; a chunk of several bands is read towards where the bands go
    // (down the file, or up it for a picture stored bottom up).
    int32_t c0 = 0, c1 = 0, lastFirst = -1;
    const SampleRowReader rows = [&](int32_t first, int32_t end) -> const uint16_t * {
      if (first < c0 || end > c1) {
        const bool upwards = lastFirst >= 0 && first < lastFirst;
        c0 = upwards ? std::max(0, end - chunkRows) : first;
        c1 = upwards ? end : std::min(h, first + chunkRows);
        bool over = false;
        if (first < c0 || end > c1 ||
            static_cast<size_t>(c1 - c0) * static_cast<size_t>(w) > samples.size() ||
            !ReadRows16(0, c0, c1, f.signedSamples, samples.data(), over)) {
          readFailed = true;
          c0 = c1 = 0;
          return nullptr;
        }
        samplesRead(samples.data(), static_cast<int64_t>(c1 - c0) * w, over);
        if (f.refuted)
          return nullptr;
      }
      lastFirst = first;
      return samples.data() + static_cast<size_t>(first - c0) * static_cast<size_t>(w);
    };
    decoded = DecodeSampleBands(&it, rows, w, h, f.flip, f.flip, it.mosaicCode, 0, f.want16);
    if (readFailed) // not the decoding's message of memory
      it.SetError(kFitsReadError);
    decoded = decoded && !f.refuted;
  } else {
    LargeVector<uint16_t> samples;
    try {
      samples.resize(static_cast<size_t>(f.count));
    } catch (...) {
      it.SetOutOfMemory();
      return false;
    }
    bool over = false;
    if (!ReadLayer16(0, f.signedSamples, samples.data(), over))
      return false;
    samplesRead(samples.data(), f.count, over);
    decoded =
        DecodeSampleBuffer(&it, samples.data(), w, h, f.flip, f.flip, it.mosaicCode, 0, f.want16);
  }
  if (decoded && f.flip && it.mosaicCode >= 0 && !(h & 1))
    it.mosaicCode ^= 2;
  status = 0;
  return decoded;
}

void FitsReader::FinishFrame(ImageFileIter &it, const FrameRead &f) {
  if (f.signedSamples) {
    it.signedOffset = static_cast<int16_t>(-f.smallest);
    if (bitpix != 16)
      it.decoding.rawOptions &= static_cast<uint16_t>(~DsRawSigned16);
  } else if (f.overflowed) {
    if (f.judged && f.G == 1.0 && f.O == 0.0 && f.factor > 0) {
      NewStr text;
      text.AppendFormat(256, kFloatOverflowAt, 65535.0 / f.factor, f.factor);
      it.SetMessageOnce(kFloatClippedSeverity, text.text);
    } else if (f.floating || f.judged) {
      it.SetMessageOnce(kFloatClippedSeverity, kFloatOverflow);
    } else if (f.clippedLow &&
               (!f.clippedHigh || !f.sixteen ||
                HoldsNegatives(*this, f.p == 1 ? 1 : std::min(f.p, 4),
                               f.scaleSet ? f.S : FitsKeyValue(file, "BSCALE", 1.0),
                               f.scaleSet ? f.T : FitsKeyValue(file, "BZERO", 0.0)) != 0)) {
      it.SetMessageOnce(1, kNegativeClipped);
      it.loadStatus |= 1;
    } else {
      it.SetMessageOnce(1, kIntegerOverflow);
    }
  }
  if (f.p > 1) {
    if (f.flip && it.mosaicCode >= 0 && !(f.h & 1))
      it.mosaicCode ^= 2;
    it.channels = f.p;
    it.hasAlpha = f.sixteen && (f.p > 3 || f.p == 2) ? 1 : 0;
  }
  it.bitsPerSample = bitpix;
  it.floatFactorTaken = f.judged ? f.factor : 0.0;
  if (it.description) {
    if (f.scaleSet) {
      it.description->AppendFormat(64, "\r\nApplied: BSCALE=%.5g", f.S);
      it.description->AppendFormat(64, ", BZERO=%f\r\n", f.T);
    }
    if (f.flip)
      it.description->AppendN("Vertical Flip\r\n", 15);
  }
}
