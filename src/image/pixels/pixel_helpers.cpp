// Bitmap import, mirroring, quarter turns, scaling and value checks of image arrays.

#include "image/pixels/pixel_helpers.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "image/decode/decode_settings.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "platform/messages.h"
#include "platform/prompter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Channel values on the bitmap's own scale: 0 to 31 from 16-bit pixels, 0 to 255 otherwise.
struct Rgb {
  uint32_t r, g, b;
};

// Colour of the bitmap pixel under the cursor; 16- and 32-bit pixels straight from their bits.
Rgb DibRgb(const Arr2DIter &it, const Dib &dib) {
  const auto *p = reinterpret_cast<const unsigned char *>(it.address);
  if (dib.bitCount == 16) {
    // Five bits per channel with the top bit ignored: 0x7FFF gives 31, 31, 31. The values are not
    // stretched to eight bits.
    const uint32_t v = p[0] | p[1] << 8;
    return {(v >> 10) & 0x1F, (v >> 5) & 0x1F, v & 0x1F};
  }
  if (dib.bitCount == 32)
    return {p[2], p[1], p[0]};
  // The packed colour holds red in its lowest byte, then green, then blue.
  const uint32_t c = DibPixelColor(it, dib);
  return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
}

// Ends at the first coloured pixel, so only a grey bitmap costs a full walk. A bitmap that cannot
// be attached counts as not grey.
bool IsGreyBitmap(const Dib &dib) {
  Dib *slot = nullptr;
  Arr2DIter it;
  if (!AttachDib(it, slot, const_cast<Dib *>(&dib)))
    return false;
  do {
    const Rgb c = DibRgb(it, dib);
    if (c.r != c.g || c.r != c.b)
      return false;
  } while (it.Next());
  return true;
}

// Adds v to the high byte modulo 256 and keeps the low byte: 0xF012 plus 0x20 gives 0x1012.
void AddHigh(char *pixel, int word, uint32_t v) {
  const uint16_t old = dRGB16Word(pixel, word);
  SetdRGB16Word(pixel, word, static_cast<uint16_t>((old & 0xFF) | (((old >> 8) + v) & 0xFF) << 8));
}

} // namespace

// Answers null on success, else a message for the user. ImportHighBytes puts each channel in the
// high byte of its word, ImportPlainWords in the word itself, and without either flag a pixel
// becomes one plain number. ImportHighBytes wins when both are set. With ImportAdd the values are
// added to a two-dimensional target of the same size.
const char *ImportBitmap(platform::Window *owner, Arry &target, const Dib &dib, uint32_t flags) {
  if (dib.width < 1 || dib.height < 1 ||
      dib.bits.size() < static_cast<size_t>(dib.RowBytes() * dib.height))
    return "Keine Bitmap gefunden!";
  try {
    // Without a two-dimensional target there is nothing to add to, so the flag is dropped and a
    // new array is built.
    const bool adding = (flags & ImportAdd) && target.Rank() == 2;
    if (adding) {
      if (target.DimSize(0) != static_cast<uint32_t>(dib.width) ||
          target.DimSize(1) != static_cast<uint32_t>(dib.height) || target.Type() != ArrDouble)
        return "Die Form der Bitmap passt nicht!";
    } else {
      DimSpec spec;
      spec.count = 2;
      spec.lengths[0] = static_cast<uint32_t>(dib.width);
      spec.lengths[1] = static_cast<uint32_t>(dib.height);
      Arry fresh(ArrDouble, spec);
      // In this mode the pixel loop writes words 0 to 2 only, so word 3 has to come from the fill.
      // ImportPlainWords writes the tag itself.
      if (flags & ImportHighBytes)
        fresh.Apply(3, const_cast<double *>(&dRGB16Fill));
      // The target is replaced only once the new array exists, so a failed allocation leaves the
      // old content in place.
      target = std::move(fresh);
    }
    const bool direct = dib.bitCount == 16 || dib.bitCount == 32;
    bool grey = !direct && (flags & ImportGrey);
    // IsGreyBitmap stands last because it may walk the whole bitmap; the cheap tests decide first
    // whether a question is possible at all.
    if (!direct && (flags & ImportAskGrey) && !(flags & ImportGrey) && owner && IsGreyBitmap(dib)) {
      const NewStr question(40,
                            "Bitmap-Grafik mit %.0f Farben (oder Grauwerten) gelesen.\n"
                            "RGB-Farbwerte in 256 Graustufen umrechnen?",
                            std::ldexp(1.0, dib.bitCount));
      // The answer matters only to the plain number mode below; the two word modes never look at
      // grey.
      grey = platform::GetPrompter().MessageBox(owner, question.text, "Bitmap-Import:",
                                                platform::MB_YESNO | platform::MB_ICONQUESTION) ==
             platform::IDYES;
    }
    Dib *slot = nullptr;
    Arr2DIter in, out;
    AttachDib(in, slot, const_cast<Dib *>(&dib));
    out.Init(&target);
    // Both iterators advance together, which works because the target has the bitmap's width and
    // height, either checked or just created.
    do {
      const Rgb c = DibRgb(in, dib);
      char *pixel = out.address;
      if (flags & ImportHighBytes) {
        const uint32_t v[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) {
          if (adding)
            AddHigh(pixel, k, v[k]);
          else
            SetdRGB16Word(pixel, k, static_cast<uint16_t>(v[k] << 8));
        }
      } else if (flags & ImportPlainWords) {
        const uint32_t v[3] = {c.r, c.g, c.b};
        SetdRGB16Word(pixel, 3, dRGB16PlainTag);
        // Sums wrap at 16 bits: 65535 plus 1 gives 0.
        for (int k = 0; k < 3; ++k)
          SetdRGB16Word(pixel, k,
                        static_cast<uint16_t>((adding ? dRGB16Word(pixel, k) : 0) + v[k]));
      } else {
        // Grey takes the mean rounded down, so 10, 20, 40 give 23. Otherwise the channels are
        // packed into one number: 1, 2, 3 give 1 + 512 + 196608 = 197121.
        const double value =
            grey ? static_cast<double>((c.r + c.g + c.b) / 3) : c.r + 256.0 * c.g + 65536.0 * c.b;
        double old = 0;
        if (adding)
          std::memcpy(&old, pixel, 8);
        const double sum = old + value;
        std::memcpy(pixel, &sum, 8);
      }
      out.Next();
    } while (in.Next());
    return nullptr;
  } catch (...) {
    // Any exception from the import ends up here and is reported as lack of memory.
    return "Nicht ausreichend Speicher verfügbar!";
  }
}

// ---- mirroring, turns and scaling ----------------------------------------------

namespace {

// Copies raw bytes, so the elements keep their exact bits whether they hold pixels or numbers.
void Swap8(char *a, char *b) {
  char t[8];
  std::memcpy(t, a, 8);
  std::memcpy(a, b, 8);
  std::memcpy(b, t, 8);
}

} // namespace

// Bit 0 of bits mirrors left to right, bit 1 bottom to top, and both together make a half turn.
// Arrays that are not two-dimensional with 8-byte elements are left alone, and the answer is 0 in
// that case too.
int MirrorArray(Arry &array, int bits) {
  Arr2DIter it;
  if (array.Rank() != 2 || array.ElementSize() != 8 || !it.Init(&array))
    return 0;
  const int64_t sx = it.cursor[0].step, sy = it.cursor[1].step;
  const int32_t w = static_cast<int32_t>(it.cursor[0].count);
  const int32_t h = static_cast<int32_t>(it.cursor[1].count);
  char *origin = it.address;
  // Half the width is enough, as each swap settles two columns: with w = 5 columns 0 and 4, then 1
  // and 3 change places and column 2 stays.
  if (bits & 1)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t i = 0; i < w / 2; ++i)
        Swap8(origin + y * sy + i * sx, origin + y * sy + (w - 1 - i) * sx);
  if (bits & 2)
    for (int32_t j = 0; j < h / 2; ++j)
      for (int32_t x = 0; x < w; ++x)
        Swap8(origin + j * sy + x * sx, origin + (h - 1 - j) * sy + x * sx);
  return 0;
}

// A quarter turn is a transposition followed by one mirroring. Element (x, y) of a w x h array
// goes to (y, x) and then, for code 1, to (h - 1 - y, x): the bottom left corner moves to the
// bottom right, a turn to the left. Code 3 mirrors the rows instead and turns to the right. Other
// codes change nothing.
int RotateArray(Arry &array, int code) {
  switch (code) {
  case 1:
    array.Transpose();
    // The mirroring must come second, since it reads its width and height from the transposed
    // array.
    MirrorArray(array, 1);
    break;
  case 2:
    MirrorArray(array, 3);
    break;
  case 3:
    array.Transpose();
    MirrorArray(array, 2);
    break;
  default:
    break;
  }
  return 0;
}

// Counts pixels that are grey and not black, ignoring word 3. The first coloured pixel ends the
// walk with -1, while 0 can mean an all-black image as well as an array of the wrong shape.
int64_t CountNonZeroGrey(const Arry &image) {
  Arr2DIter it;
  if (image.Rank() != 2 || image.ElementSize() != 8 || !it.Init(&image))
    return 0;
  int64_t count = 0;
  do {
    const uint16_t r = dRGB16Word(it.address, 0);
    if (r != dRGB16Word(it.address, 1) || r != dRGB16Word(it.address, 2))
      return -1;
    count += r != 0;
  } while (it.Next());
  return count;
}

namespace {

// Pixels counted by the value scale guess: a unit or tagged colour pixels, c byte values, b
// larger values, n all.
struct ScaleCounts {
  int64_t n = 0, a = 0, b = 0, c = 0;

  void Add(const char *element) {
    double v;
    std::memcpy(&v, element, 8);
    ++n;
    // The tag is tested first because a tagged pixel read as a double is negative and would match
    // no range. Zeros and other negative values raise only n. At the borders, 1 counts in a, 255
    // in c and 255.5 in b.
    if (dRGB16Word(element, 3) == dRGB16PlainTag || !std::isfinite(v) || (v > 0 && v <= 1))
      ++a;
    else if (v > 0 && v <= 255)
      ++c;
    else if (v > 255)
      ++b;
  }
  // Unit values need only more than a sixteenth of the elements, the other two classes more than
  // half. With n = 1600, a = 101 gives 1 but a = 100 does not; then c = 801 gives 2. An array of
  // mostly zeros reaches -1.
  int Code() const {
    if (n < 16 * a)
      return 1;
    if (n < 2 * c)
      return 2;
    if (n < 2 * b)
      return 0;
    return -1;
  }
};

// A double array read in place a line of the first dimension at a time. Once more than a
// sixteenth of all elements count as unit values the answer is 1 whatever follows, so a colour
// image (every pixel tagged) is decided by its first sixteenth.
int GuessDoubleScale(const Arry &array) {
  ArrNDIter it;
  if (!it.Init(&array) || it.count < 1)
    return -1;
  int64_t total = 1;
  for (int k = 0; k < it.count; ++k)
    total *= it.cursors[k].count;
  // The walk below reads a line before testing for the end, so an empty array has to leave here.
  if (total == 0)
    return -1;
  ArrCursor &line = it.cursors[0];
  const int64_t step = line.step, length = line.count;
  ScaleCounts counts;
  for (;;) {
    const char *p = it.address;
    for (int64_t i = 0; i < length; ++i, p += step)
      counts.Add(p);
    // Stopping early is consistent with Code: n is at most total, so total < 16 * a implies n < 16
    // * a and the answer 1.
    if (total < 16 * counts.a || it.count == 1)
      break;
    // Park the cursor on the line's last element, so that the next step starts the next line.
    line.index = static_cast<int32_t>(length - 1);
    it.address += step * (length - 1);
    if (!it.Next())
      break;
  }
  return counts.Code();
}

} // namespace

// Doubles are examined in place, other types through a converted copy. An empty array or one
// without data gives -1.
int GuessValueScale(const Arry &array) {
  if (array.Rank() == 0 || !array.Data())
    return -1;
  if (array.Type() == ArrDouble)
    return GuessDoubleScale(array);
  const Arry values(array, ArrDouble, 0u);
  ArrNDIter it;
  if (!it.Init(&values))
    return -1;
  ScaleCounts counts;
  do
    counts.Add(it.address);
  while (it.Next());
  return counts.Code();
}

// ---- single-channel images -------------------------------------------------------

namespace {

// Column and row parity of a colour within the cell of code d: red (0, 1), green (1, 1),
// blue (1, 0), second green (0, 0), each XORed with the code's parities.
void ColourParity(int32_t d, int32_t code, int32_t &px, int32_t &py) {
  static constexpr int32_t tx[4] = {0, 1, 1, 0}, ty[4] = {1, 1, 0, 0};
  px = (d & 1) ^ tx[code];
  py = ((d >> 1) & 1) ^ ty[code];
}

} // namespace

void ChannelImage::SetBuffer(int32_t w, int32_t h) {
  // Every sample is written by the caller.
  buffer.resize(static_cast<size_t>(w) * h);
  // samples points into the buffer's storage, so any later resize of the buffer needs this set up
  // again.
  samples.InitRaw(reinterpret_cast<char *>(buffer.data()), static_cast<uint32_t>(w),
                  static_cast<uint32_t>(h), 2, int64_t{2} * w);
}

// Steps back from the cursor's current position to the origin first, so the result does not depend
// on where samples stands. The coordinates are not checked; they must lie inside the plane.
uint16_t ChannelImage::Sample(int32_t x, int32_t y) const {
  const char *p = samples.address - samples.cursor[0].index * samples.cursor[0].step -
                  samples.cursor[1].index * samples.cursor[1].step + x * samples.cursor[0].step +
                  y * samples.cursor[1].step;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

namespace {

// Source images keep a column contiguous, the plane a row. The plane is written in tiles of
// this many columns and rows, each walked column by column, so that the tile's plane rows stay
// in the first-level cache; the tiles go down a strip of columns first, so that the source
// columns keep streaming.
constexpr int64_t kExtractTileCols = 32;
// A tile of 32 x 128 samples of 2 bytes holds 8 KiB of the plane.
constexpr int64_t kExtractTileRows = 128;

// Totals of one extraction. The histogram is borrowed from the ChannelImage, and the squares get
// 128 bits because about 2^32 samples of 65535 would fill 64.
struct PlaneStats {
  int32_t *histogram = nullptr;
  uint64_t sum = 0;
  unsigned __int128 sumSquares = 0;
};

// Writes sample(x, y) to out[y * w + x] for the whole plane, in the source's memory order:
// rows of the plane when the source keeps rows contiguous, else tiles walked column by column.
// With stats, the samples are counted into the histogram and the sums as they are written.
// In the tiled walk, prefetch(x, y0, y1) is called for each plane column x of a tile with the
// rows of the next tile down, whose source it may fetch ahead.
template <bool kStats, class Sample, class Prefetch>
void FillPlane(uint16_t *out, int64_t w, int64_t h, bool rowsContiguous, PlaneStats &stats,
               Sample &&sample, Prefetch &&prefetch) {
  // The squares of a tile or of a row (under 2^31 samples of at most 65535^2) fit 64 bits.
  uint64_t sum = 0, squares = 0;
  auto put = [&](uint16_t *o, uint32_t s) {
    *o = static_cast<uint16_t>(s);
    if constexpr (kStats) {
      ++stats.histogram[static_cast<uint16_t>(s)];
      sum += static_cast<uint16_t>(s);
      squares += uint64_t{static_cast<uint16_t>(s)} * static_cast<uint16_t>(s);
    }
  };
  // Moves the small sums into the totals. It has to run after each row or tile, before the 64-bit
  // squares could overflow.
  auto flush = [&] {
    stats.sum += sum;
    stats.sumSquares += squares;
    sum = squares = 0;
  };
  if (rowsContiguous) {
    for (int64_t y = 0; y < h; ++y) {
      uint16_t *o = out + y * w;
      for (int64_t x = 0; x < w; ++x)
        put(o + x, sample(x, y));
      flush();
    }
    return;
  }
  for (int64_t x0 = 0; x0 < w; x0 += kExtractTileCols) {
    const int64_t x1 = std::min(w, x0 + kExtractTileCols);
    for (int64_t y0 = 0; y0 < h; y0 += kExtractTileRows) {
      const int64_t y1 = std::min(h, y0 + kExtractTileRows);
      // In the last tile of a strip y1 is already h, so y2 equals y1 and the prefetch gets an
      // empty range.
      const int64_t y2 = std::min(h, y1 + kExtractTileRows);
      for (int64_t x = x0; x < x1; ++x) {
        prefetch(x, y1, y2);
        uint16_t *o = out + y0 * w + x;
        for (int64_t y = y0; y < y1; ++y, o += w)
          put(o, sample(x, y));
      }
      flush();
    }
  }
}

} // namespace

// An unsuitable image is passed on as an empty iterator, so the shared code still clears the
// previous plane before it answers null.
uint16_t *ChannelImage::Extract(const Arry &image, int32_t code, uint32_t flags,
                                const ArryRange *field) {
  Arr2DIter src;
  if (image.Rank() != 2 || image.ElementSize() != 8 || !src.Init(&image))
    src = Arr2DIter();
  return Extract<false>(src, code, flags, field);
}

// Reads a plane of one 16-bit sample per pixel as if it were a grey image. The const is cast away
// only for the iterator; the samples are not written.
uint16_t *ChannelImage::ExtractGrey(const uint16_t *plane, int32_t width, int32_t height,
                                    int32_t code, uint32_t flags, const ArryRange *field) {
  Arr2DIter src;
  if (width > 0 && height > 0)
    src.InitRaw(const_cast<char *>(reinterpret_cast<const char *>(plane)),
                static_cast<uint32_t>(width), static_cast<uint32_t>(height), 2, int64_t{2} * width);
  return Extract<true>(src, code, flags, field);
}

// Clips the source to the field, works out the plane's size and origin, then fills the buffer with
// the sampler for the code. In a mosaic, codes 0 to 3 take one site per cell, -1 the mean of both
// greens, -2 the green of each row and other negative codes the mean of the cell. Without a
// mosaic, 0 to 3 take that word, -3 the mean of three colours and other negative codes green. The
// result belongs to this object and lasts until the buffer changes.
template <bool kGrey>
uint16_t *ChannelImage::Extract(Arr2DIter src, int32_t code, uint32_t flags,
                                const ArryRange *field) {
  buffer.clear();
  histogram.clear();
  samples = Arr2DIter();
  channel = code;
  if (src.end)
    return nullptr;
  // Taken before Restrict, so these are halves of the whole image and not of the field.
  halfWidth = src.cursor[0].count / 2.0f;
  halfHeight = src.cursor[1].count / 2.0f;
  originX = field ? field[0].start : 0;
  originY = field ? field[1].start : 0;
  if (field)
    src.Restrict(field);
  if (src.end)
    return nullptr;
  const int64_t W = src.cursor[0].count, H = src.cursor[1].count;
  const int64_t sx = src.cursor[0].step, sy = src.cursor[1].step;
  const char *base = src.address;
  const bool mosaic = !(flags & ChannelNotMosaic);
  stepX = stepY = mosaic ? 2 : 1;
  if (code > 3)
    code = 3;
  // A field that starts on an odd column or row sees the pattern shifted. The origin must still be
  // the bare field start here; the colour's own offset is added further down.
  const int32_t d =
      ShiftBayerPattern(static_cast<int32_t>(flags & ChannelBayerMask), originX, originY);
  int64_t w = W, h = H;
  int32_t px = 0, py = 0;
  if (mosaic) {
    if (code == -2) {
      // Each mosaic row has one green per pair of columns, so the plane keeps the full row count,
      // rounded down to even: H = 101 gives 100.
      w = W / 2;
      h = H & ~int64_t{1};
      stepY = 1;
    } else if (code < 0 || (flags & ChannelHalfSize)) {
      // Only whole cells count here, so an odd last column or row is left out.
      w = W / 2;
      h = H / 2;
      if (code >= 0)
        ColourParity(d, code, px, py);
    } else {
      ColourParity(d, code, px, py);
      // An odd size has one more site at even positions: W = 5 gives columns 0, 2, 4 for px = 0
      // but only 1, 3 for px = 1.
      w = px == 0 ? (W + 1) / 2 : W / 2;
      h = py == 0 ? (H + 1) / 2 : H / 2;
    }
    if (code >= 0) {
      // The origin now names the first sampled site, so plane column x lies at image column
      // originX + stepX * x.
      originX += px;
      originY += py;
    }
  }
  if (w <= 0 || h <= 0)
    return nullptr;
  SetBuffer(static_cast<int32_t>(w), static_cast<int32_t>(h));
  uint16_t *out = buffer.data();
  // Green sites of a cell: (1, 1) and (0, 0) relative to the code's parities.
  int32_t g1x, g1y, g2x, g2y;
  ColourParity(d, 1, g1x, g1y);
  ColourParity(d, 3, g2x, g2y);

  const bool withStats = flags & ChannelStats;
  // The histogram must be allocated before its data pointer is taken on the next line but one.
  if (withStats)
    ResetStats();
  PlaneStats stats{histogram.data()};
  // The smaller step tells which direction is contiguous; absolute values allow for a source
  // walked backwards.
  const bool rowsContiguous = std::abs(sx) <= std::abs(sy);
  auto at = [&](int64_t x, int64_t y) { return base + x * sx + y * sy; };
  // A grey plane's one sample stands for all three equal words of its dRGB16 pixel.
  auto word = [](const char *p, int k) -> uint32_t {
    if constexpr (kGrey) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    } else {
      return dRGB16Word(p, k);
    }
  };
  // Plane column x reads source columns cx * x + c0 and cx * x + c1 and, for plane rows
  // [y0, y1), the source rows from cy * y0 to cy * y1 (plus one for cells).
  const int64_t cx = mosaic ? 2 : 1, cy = mosaic && code != -2 ? 2 : 1;
  const int64_t c0 = mosaic && code >= 0 ? px : 0, c1 = mosaic && code < 0 ? 1 : c0;
  auto prefetch = [&](int64_t x, int64_t y0, int64_t y1) {
    if (y0 >= y1)
      return;
    const int64_t r0 = cy * y0 + (mosaic && code >= 0 ? py : 0);
    // Plane rows end at y1, so source rows end near cy * y1; the minimum keeps the range inside
    // the image.
    const int64_t r1 = std::min(H, cy * y1 + 1);
    const int64_t bytes = (r1 - r0) * std::abs(sy), dir = sy < 0 ? -1 : 1;
    for (int64_t c = cx * x + c0; c <= cx * x + c1; ++c) {
      const char *p = at(c, r0);
      for (int64_t i = 0; i < bytes; i += 64)
        __builtin_prefetch(p + dir * i);
    }
  };
  auto fill = [&](auto &&sample) {
    if (withStats)
      FillPlane<true>(out, w, h, rowsContiguous, stats, sample, prefetch);
    else
      FillPlane<false>(out, w, h, rowsContiguous, stats, sample, prefetch);
  };
  if (!mosaic) {
    if (code >= 0)
      fill([&](int64_t x, int64_t y) -> uint32_t { return word(at(x, y), code); });
    else if (code == -3)
      fill([&](int64_t x, int64_t y) -> uint32_t {
        const char *p = at(x, y);
        // Three words add up to at most 196605, which fits 32 bits without trouble.
        return (word(p, 0) + word(p, 1) + word(p, 2)) / 3;
      });
    else
      fill([&](int64_t x, int64_t y) -> uint32_t { return word(at(x, y), 1); });
  } else if (code >= 0) {
    fill([&](int64_t x, int64_t y) -> uint32_t { return word(at(2 * x + px, 2 * y + py), 0); });
  } else if (code == -1) {
    fill([&](int64_t x, int64_t y) -> uint32_t {
      // The two greens are averaged rounding down: 100 and 103 give 101.
      return (word(at(2 * x + g1x, 2 * y + g1y), 0) + word(at(2 * x + g2x, 2 * y + g2y), 0)) >> 1;
    });
  } else if (code == -2) {
    fill([&](int64_t x, int64_t y) -> uint32_t {
      // y counts image rows here, not cells. The two greens of a cell lie in rows of different
      // parity, so the row's parity says which column offset applies.
      return word(at(2 * x + ((y & 1) == g1y ? g1x : g2x), y), 0);
    });
  } else {
    fill([&](int64_t x, int64_t y) -> uint32_t {
      const char *p = at(2 * x, 2 * y);
      // Mean of the four sites rounded down: 10, 11, 12, 14 add up to 47 and give 11.
      return (word(p, 0) + word(p + sx, 0) + word(p + sy, 0) + word(p + sx + sy, 0)) >> 2;
    });
  }
  if (withStats) {
    // FinishStats works from the members, so the local totals are stored first; the histogram was
    // counted in place.
    sum = stats.sum;
    sumSquares = stats.sumSquares;
    FinishStats();
  }
  return out;
}

uint16_t *ChannelImage::ExtractForStars(const Arry &image, const DecodeSettings &settings,
                                        int32_t code, const ArryRange *field) {
  const uint32_t pattern = (settings.decodeMode & DsModePatternMask) >> DsModePatternShift;
  // In Bayer mode the pattern field of decodeMode, shifted down, becomes the low bits of the
  // extraction flags.
  const uint32_t flags = (settings.decodeMode & DsModeBayer) ? pattern + 0x100 : 0x104;
  return Extract(image, code, flags, field);
}

// Shows one channel without copying: samples points into the image itself, so the image's data
// must stay in place as long as the view is used. The buffer stays empty, which is how
// WeightedStats tells a view from an extracted plane. A previous plane is gone even when the
// answer is false.
bool ChannelImage::View(const Arry &image, int32_t code, uint32_t flags, const ArryRange *field) {
  buffer.clear();
  histogram.clear();
  samples = Arr2DIter();
  channel = code;
  Arr2DIter src;
  // Negative codes combine or alternate sites, which a fixed pair of steps cannot express.
  if (code < 0 || image.Rank() != 2 || image.ElementSize() != 8 || !src.Init(&image))
    return false;
  code = std::min(code, 3);
  halfWidth = src.cursor[0].count / 2.0f;
  halfHeight = src.cursor[1].count / 2.0f;
  originX = field ? field[0].start : 0;
  originY = field ? field[1].start : 0;
  if (field)
    src.Restrict(field);
  if (src.end)
    return false;
  const int64_t W = src.cursor[0].count, H = src.cursor[1].count;
  if (flags & ChannelNotMosaic) {
    if (W < 2 || H < 2)
      return false;
    stepX = stepY = 1;
    // Each word is 2 bytes, so code 2 starts 4 bytes into the pixel while the steps remain those
    // of whole pixels.
    samples.InitRaw(src.address + 2 * code, static_cast<uint32_t>(W), static_cast<uint32_t>(H),
                    src.cursor[0].step, src.cursor[1].step);
    return true;
  }
  int32_t px, py;
  ColourParity(ShiftBayerPattern(static_cast<int32_t>(flags & ChannelBayerMask), originX, originY),
               code, px, py);
  // Rounds as Extract does for a full plane, but a view needs at least two columns and two rows.
  const int64_t w = px == 0 ? (W + 1) / 2 : W / 2, h = py == 0 ? (H + 1) / 2 : H / 2;
  if (w < 2 || h < 2)
    return false;
  originX += px;
  originY += py;
  stepX = stepY = 2;
  // Starting at the colour's first site and doubling both steps visits that colour alone. The
  // sample is word 0 of each pixel.
  samples.InitRaw(src.address + px * src.cursor[0].step + py * src.cursor[1].step,
                  static_cast<uint32_t>(w), static_cast<uint32_t>(h), 2 * src.cursor[0].step,
                  2 * src.cursor[1].step);
  return true;
}

void ChannelImage::ResetStats() {
  // One entry for each 16-bit value, so a sample can index the histogram without a range check.
  histogram.assign(65536, 0);
  sum = 0;
  sumSquares = 0;
}

// Turns the sums and the histogram into mean, sigma, deciles and the count of the largest value,
// then frees the histogram. ResetStats must come before the next count, as a second call finds no
// histogram and leaves the results alone.
void ChannelImage::FinishStats() {
  const uint64_t n = uint64_t{static_cast<uint32_t>(Width())} * static_cast<uint32_t>(Height());
  if (n == 0 || histogram.size() != 65536) {
    histogram.clear();
    return;
  }
  const double m = static_cast<double>(sum) / n;
  const double variance = static_cast<double>(sumSquares) / n - m * m;
  mean = static_cast<uint64_t>(m);
  // A plane of equal values, or rounding, can leave no positive variance; the square root of the
  // mean stands in, so a constant 100 gives sigma 10.
  sigma = static_cast<uint64_t>(variance > 0 ? std::sqrt(variance) : std::sqrt(m));
  uint64_t running = 0;
  int k = 1;
  int32_t v = 0;
  for (;; ++v) {
    running += static_cast<uint32_t>(histogram[v]);
    // One value can cross several thresholds at once, hence the loop. With n = 1000 the thresholds
    // are 100 to 800, and a value holding the lowest 350 samples fills the first three deciles.
    while (k <= 8 && running >= k * (n / 10))
      deciles[k++ - 1] = static_cast<uint16_t>(v);
    if (running >= n || v == 65535)
      break;
  }
  // The loop stops once the samples are all counted, so v is the largest value present; it takes
  // the ninth place.
  deciles[8] = static_cast<uint16_t>(v);
  maxCount = histogram[v];
  histogram.clear();
  histogram.shrink_to_fit();
}

// Recounts the statistics, scaling samples by 16-bit weights while the mask lasts. The mask is
// read from its current position and left advanced; without a mask, or after its end, samples
// count unchanged.
void ChannelImage::WeightedStats(Arr2DIter *mask) {
  ResetStats();
  const auto weigh = [&](uint32_t s) {
    if (mask && !mask->end) {
      uint16_t m;
      std::memcpy(&m, mask->address, 2);
      // Weight 32768 halves a sample, so 40000 gives 20000; 65535 gives 39999, just short of the
      // full value. The largest product still fits 32 bits.
      s = (s * m) >> 16;
      mask->Next();
    }
    AddToStats(s);
  };
  if (!buffer.empty()) {
    for (size_t i = buffer.size(); i-- > 0;)
      weigh(buffer[i]);
  } else if (!samples.end) {
    // A copy is walked, so the position of samples itself does not change.
    Arr2DIter it = samples;
    it.Rewind();
    do {
      uint16_t s;
      std::memcpy(&s, it.address, 2);
      weigh(s);
    } while (it.Next());
  }
  FinishStats();
}

// Copies the plane with its statistics. A copied view goes on pointing at the same image, while an
// extracted plane gets storage of its own.
void ChannelImage::Assign(const ChannelImage &other) {
  if (this == &other)
    return;
  samples = other.samples;
  channel = other.channel;
  buffer = other.buffer;
  histogram = other.histogram;
  std::memcpy(deciles, other.deciles, sizeof deciles);
  sigma = other.sigma;
  mean = other.mean;
  maxCount = other.maxCount;
  originX = other.originX;
  stepX = other.stepX;
  halfWidth = other.halfWidth;
  originY = other.originY;
  stepY = other.stepY;
  halfHeight = other.halfHeight;
  sum = other.sum;
  sumSquares = other.sumSquares;
  // An owned copy walks its own buffer.
  if (!buffer.empty()) {
    // SetBuffer sets the iterator up anew, so the position is read before it and restored after
    // it. Until then samples still points into the other object's buffer.
    const int32_t x = samples.cursor[0].index, y = samples.cursor[1].index;
    SetBuffer(other.Width(), other.Height());
    buffer = other.buffer;
    samples.Seek(x, y);
  }
}

// ---- max-filter sum ----------------------------------------------------------------

void MaxFilterSum::Reset(int32_t keep) {
  sum = count = 0;
  // The limit keeps Add within the 32 places it may use.
  capacity = std::clamp(keep, 0, 32);
  std::fill(std::begin(largest), std::end(largest), 0);
}

// Keeps the largest values in falling order besides the sum. With capacity 3 and 9, 5, 2 stored,
// adding 7 gives 9, 7, 5. The places start at 0, so values of 0 or less change only sum and count.
void MaxFilterSum::Add(int32_t value) {
  sum += value;
  ++count;
  for (int32_t i = 0; i < capacity; ++i)
    if (largest[i] < value) {
      // The ranges overlap, so the copy runs from the back; the smallest stored value falls out.
      std::copy_backward(largest + i, largest + capacity - 1, largest + capacity);
      largest[i] = value;
      break;
    }
}

void MaxFilterSum::DropLargest(int32_t divisor) {
  if (divisor <= 0)
    return;
  if (divisor == 1) {
    // Divisor 1 removes a single value, and only if another one remains to average.
    if (count > 1 && capacity > 0) {
      sum -= largest[0];
      --count;
    }
    return;
  }
  // Otherwise the share is count / divisor, limited by the values kept: 25 values with divisor 8
  // lose 3. Sum and count change for good, so a second call would subtract the same values again.
  const int32_t m = std::min(capacity, count / divisor);
  for (int32_t i = 0; i < m; ++i)
    sum -= largest[i];
  count -= m;
}

// Counts the greens of an n x n block lying on both parities: n = 5 gives 9 + 4 = 13, n = 4 gives
// 4 + 4 = 8.
int32_t GreenSitesInBlock(int32_t n) {
  const int32_t up = (n + 1) / 2, down = n / 2;
  return up * up + down * down;
}

int32_t MaxFilterCapacityBayerGreen(int32_t n, int32_t code) {
  // Codes 0 and 1 pass through as they are, matching DropLargest, which drops nothing or one value
  // for them. Larger codes are divisors: n = 5 with code 4 keeps 13 / 4 = 3.
  return code < 2 ? code : std::min(32, GreenSitesInBlock(n) / code);
}

int32_t MaxFilterCapacityMono(int32_t n, int32_t code) {
  // All n * n sites count here, so n = 5 with code 4 keeps 25 / 4 = 6.
  return code <= 1 ? code : std::min(32, n * n / code);
}

int32_t MaxFilterCapacityBayerRB(int32_t n, int32_t code) {
  // Sites of one such colour lie two apart, so a block of 5 holds at most 3 x 3 = 9 and code 2
  // keeps 4.
  const int32_t up = (n + 1) / 2;
  return code < 2 ? code : std::min(16, up * up / code);
}

// ---- region list and menu state ------------------------------------------------------

void RegionList::AddRect(Arry &list, const ArryRange &columns, const ArryRange &rows) {
  // The list holds four numbers per region. An array of any other shape counts as empty, and its
  // content is not carried over.
  const uint32_t n = list.Rank() == 2 && list.DimSize(0) == 4 ? list.DimSize(1) : 0;
  const uint32_t counts[2] = {4, n + 1};
  Arry grown(ArrDouble, 2, counts);
  Arr2DIter out;
  out.Init(&grown);
  if (n) {
    Arr2DIter in;
    // The old list may have another element type, so it is read through a double copy.
    const Arry converted(list, ArrDouble, 0);
    in.Init(&converted);
    // Both arrays are four wide, so walking them together keeps the rows aligned and leaves out on
    // the first element of the new row.
    do {
      std::memcpy(out.address, in.address, 8);
      out.Next();
    } while (in.Next());
  }
  const double row[4] = {static_cast<double>(columns.start), static_cast<double>(columns.count),
                         static_cast<double>(rows.start), static_cast<double>(rows.count)};
  for (double v : row) {
    std::memcpy(out.address, &v, 8);
    out.Next();
  }
  // The list is replaced last, so an exception on the way leaves it unchanged.
  list = std::move(grown);
}

// Derives a command's state from the snapshot s alone. handled is set up front and withdrawn for
// ids outside the tested ones, so a new region command needs a branch here.
CommandState RegionCommandState(int id, const RegionMenuState &s) {
  CommandState r;
  r.handled = true;
  if (id == 17891) {
    r.enabled = s.imageShown && s.hasRegionList && !s.regionToolsLocked;
    // The check works inversely: it is 1 while bit 0x40 of displayState is clear.
    r.check = (s.displayState & 0x40) ? 0 : 1;
  } else if (id == 17892 || id == 17893 || id == 17894 || id == 17950) {
    r.enabled = s.hasRegionList;
  } else if (id == 17930 || id == 17938 || id == 17958) {
    r.enabled = s.imageShown && s.hasRegionList;
  } else if ((id >= 17932 && id <= 17937) || (id >= 17952 && id <= 17957)) {
    r.enabled = s.imageShown && s.hasWeights && s.hasRegionList;
  } else {
    r.handled = false;
  }
  return r;
}
