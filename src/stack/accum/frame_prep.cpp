#include "stack/accum/frame_prep.h"

#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/decode/row_decoder.h"
#include "image/pixels/bayer_code.h"
#include "stack/accum/parallel_rows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

void RowDecoder::Init(const DecodeSettings *settings, int32_t cropX, int32_t cropY, bool oddRow) {
  phaseX = 255;
  phaseY = 0;
  prev = cur = next = nullptr;
  block.reset();
  capacity = 0;
  ResetLevels();
  if (!settings || !(settings->decodeMode & DsModeBayer)) {
    SetBayerInput(false);
    return;
  }
  int32_t pattern = (settings->decodeMode & DsModePatternMask) >> DsModePatternShift;
  if (oddRow)
    pattern ^= 2;
  const int32_t code = ShiftBayerPattern(pattern, cropX, cropY);
  if (code >= 0) {
    phaseX = static_cast<uint8_t>(code & 1);
    phaseY = static_cast<uint8_t>((code >> 1) & 1);
  }
  SetColorScale(settings);
  if ((settings->decodeMode & DsModeMask) == 1)
    mode |= 1;
  if (!(settings->options & DsOptModeFlag20))
    SetSimpleMode(true);
}

bool PixelGrid::Init(const Arry *image) {
  Arr2DIter it;
  if (!image || !it.Init(image))
    return false;
  it.Rewind();
  base = it.address;
  s0 = it.cursor[0].step;
  s1 = it.cursor[1].step;
  width = static_cast<int32_t>(it.cursor[0].count);
  height = static_cast<int32_t>(it.cursor[1].count);
  return base != nullptr;
}

const char *RowMajorCopy(const PixelGrid &g, std::unique_ptr<uint64_t[]> &scratch,
                         size_t &scratchSize) {
  const size_t n = size_t(g.width) * size_t(g.height);
  if (scratchSize < n) {
    scratch.reset();
    scratch = std::make_unique_for_overwrite<uint64_t[]>(n);
    scratchSize = n;
  }
  uint64_t *out = scratch.get();
  // Blocks of 64 x 64 pixels: both sides of the copy stay in the first-level cache.
  constexpr int32_t B = 64;
  const int32_t blocks = (g.height + B - 1) / B;
  ORV_PARALLEL_ROWS
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t y0 = b * B, y1 = std::min(g.height, y0 + B);
    for (int32_t x0 = 0; x0 < g.width; x0 += B) {
      const int32_t x1 = std::min(g.width, x0 + B);
      for (int32_t x = x0; x < x1; ++x) {
        // The column two ahead starts a new page: fetch it while this one is copied.
        if (x + 2 < g.width)
          for (int32_t y = y0; y < y1; y += 8)
            __builtin_prefetch(g.At(x + 2, y));
        const char *src = g.At(x, y0);
        for (int32_t y = y0; y < y1; ++y, src += g.s1)
          std::memcpy(out + size_t(y) * g.width + x, src, 8);
      }
    }
  }
  return reinterpret_cast<const char *>(out);
}

bool GreyPlaneFrom(const Arry &image, ImageFileIter &frame) {
  PixelGrid g;
  if (image.Rank() != 2 || image.ElementSize() != 8 || !g.Init(&image))
    return false;
  uint16_t *plane = frame.PrepareGreyPlane(g.width, g.height);
  if (!plane)
    return false;
  // Blocks of 64 x 64 pixels, as in RowMajorCopy: the image is read in its own order.
  constexpr int32_t B = 64;
  const int32_t blocks = (g.height + B - 1) / B;
  int64_t coloured = 0;
  ORV_PARALLEL_ROWS_SUM(coloured)
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t y0 = b * B, y1 = std::min(g.height, y0 + B);
    for (int32_t x = 0; x < g.width; ++x) {
      const char *src = g.At(x, y0);
      for (int32_t y = y0; y < y1; ++y, src += g.s1) {
        const uint16_t v = dRGB16Word(src, 0);
        coloured += dRGB16Word(src, 1) != v || dRGB16Word(src, 2) != v;
        plane[size_t(y) * g.width + x] = v;
      }
    }
  }
  if (coloured)
    frame.ReleaseSource();
  return coloured == 0;
}

bool ChannelsEqual(const Arry &image) {
  PixelGrid g;
  if (image.Rank() != 2 || image.ElementSize() != 8 || !g.Init(&image))
    return false;
  // In the image's own order: lines along the contiguous axis.
  const bool columns = g.ColumnsContiguous();
  const int32_t lines = columns ? g.width : g.height, length = columns ? g.height : g.width;
  const int64_t step = columns ? g.s1 : g.s0;
  int64_t coloured = 0;
  ORV_PARALLEL_ROWS_SUM(coloured)
  for (int32_t k = 0; k < lines; ++k) {
    const char *src = columns ? g.At(k, 0) : g.At(0, k);
    int64_t here = 0;
    for (int32_t i = 0; i < length; ++i, src += step) {
      const uint16_t v = dRGB16Word(src, 0);
      here += dRGB16Word(src, 1) != v || dRGB16Word(src, 2) != v;
    }
    coloured += here;
  }
  return coloured == 0;
}

Arry *FramePixels(ImageFileIter &frame) {
  Arry *a = frame.GetArray();
  if (!a || a->Rank() != 2 || a->ElementSize() != 8)
    return nullptr;
  return a;
}

bool ApplyFrameGain(ImageFileIter &frame, int32_t k) {
  if (k == 0 || k == 256)
    return true;
  return frame.ScaleValues(k);
}

namespace {

// Rows of a band at the least: a band reads two rows beyond its own.
constexpr int32_t kMinBandRows = 64;

// The frame decoded from src into dst in bands of rows, one a thread, each with a decoder and
// correction cursors of its own set as the caller's. In place (dst is src) as the serial walk: a
// band reads the rows beside it before any band writes (its first decoded row waits aside until
// all have read their last neighbour), so every row is decoded from the mosaic as the serial walk
// decodes it. False, with nothing changed, when the bands cannot be set up.
bool DecodeInBands(const Arr2DIter &src, const Arr2DIter &dst, RowDecoder &decoder, CorrIter *corr,
                   int bands) {
  const int32_t w = static_cast<int32_t>(src.cursor[0].count);
  const int32_t h = static_cast<int32_t>(src.cursor[1].count);
  const bool inPlace = src.address == dst.address;
  std::unique_ptr<RowDecoder[]> decoders;
  std::vector<std::unique_ptr<CorrIterView>> views(static_cast<size_t>(bands));
  std::vector<Arry> firstRows(static_cast<size_t>(inPlace ? bands : 0));
  try {
    decoders.reset(new RowDecoder[bands]);
    for (int k = 0; k < bands; ++k) {
      RowDecoderSetup(decoder).Apply(decoders[k]);
      decoders[k].level = decoder.level;
      decoders[k].ReserveRows(static_cast<uint32_t>(w));
      if (corr)
        views[k] = std::make_unique<CorrIterView>(*corr);
      if (inPlace) {
        CreateRGB16Image(firstRows[k], static_cast<uint32_t>(w), 1);
        if (!firstRows[k].Data())
          return false;
      }
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
#pragma omp parallel num_threads(bands)
  {
#ifdef _OPENMP
    const int n = omp_get_num_threads(), k = omp_get_thread_num();
#else
    const int n = 1, k = 0;
#endif
    const int32_t first = static_cast<int32_t>(int64_t{h} * k / n);
    const int32_t end = static_cast<int32_t>(int64_t{h} * (k + 1) / n);
    RowDecoder &d = decoders[k];
    CorrIter *c = corr ? views[k].get() : nullptr;
    Arr2DIter in = src;
    d.StartAt(in, c, first, 0, w);
    Arr2DIter out = dst;
    if (inPlace)
      out.Init(&firstRows[k]);
    out.end = 0;
    out.Seek(0, inPlace ? 0 : first);
    d.DecodeRowSigned16(out);
#pragma omp barrier
    for (int32_t y = first + 1; y < end; ++y) {
      d.NextRow(in, c);
      Arr2DIter t = dst;
      t.end = 0;
      t.Seek(0, y);
      d.DecodeRowSigned16(t);
    }
    if (inPlace) {
#pragma omp barrier
      Arr2DIter from, to = dst;
      from.Init(&firstRows[k]);
      to.end = 0;
      to.Seek(0, first);
      for (int32_t x = 0; x < w; ++x, from.Next(), to.Next())
        std::memcpy(to.address, from.address, 8);
    }
  }
  decoder.signedOutput = corr && corr->mode && corr->keepSign;
  return true;
}

// The frame decoded from src into dst (which may be src) on the cores the loops may take (a
// worker that reads ahead takes one).
void DecodeRows(const Arr2DIter &src, const Arr2DIter &dst, RowDecoder &decoder, CorrIter *corr) {
  const int32_t h = static_cast<int32_t>(src.cursor[1].count);
#ifdef _OPENMP
  const int bands = std::min(omp_get_max_threads(), h / kMinBandRows);
  if (bands > 1 && DecodeInBands(src, dst, decoder, corr, bands))
    return;
#endif
  Arr2DIter in = src;
  decoder.Start(in, corr);
  int32_t y = 0;
  do {
    if (y >= h)
      break;
    Arr2DIter t = dst;
    t.end = 0;
    t.Seek(0, y);
    decoder.DecodeRowSigned16(t);
    ++y;
  } while (decoder.NextRow(in, corr));
}

} // namespace

bool DecodeFrameInPlace(ImageFileIter &frame, RowDecoder &decoder, CorrIter &corr) {
  decoder.mode = static_cast<uint8_t>((decoder.mode & ~(RdInputMask | RdStreaming)) | RdInput16);
  decoder.stream = nullptr;
  CorrIter *c = corr.mode ? &corr : nullptr;
  int32_t w = 0, h = 0;
  if (uint16_t *plane = frame.GreyPlane(w, h)) {
    // Straight from the samples into the frame's pixels, laid out as the plane is: no pass that
    // first widens the plane to pixels of four words.
    std::unique_ptr<Arry> pixels(frame.NewImageArray(w, h, true));
    if (!pixels)
      return false;
    Arr2DIter src, dst;
    src.InitRaw(reinterpret_cast<char *>(plane), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                2, int64_t{2} * w);
    dst.Init(pixels.get());
    DecodeRows(src, dst, decoder, c);
    return frame.TakeArray(pixels.release());
  }
  Arry *a = FramePixels(frame);
  if (!a)
    return false;
  Arr2DIter src;
  src.Init(a);
  DecodeRows(src, src, decoder, c);
  return true;
}

namespace {

struct Tile {
  int32_t x0, y0, x1, y1;
};

// The tile's corrected values into out, column by column (out[(x - x0) * height + y - y0]), and
// whether the masters give every channel of the tile the same correction (else out is to be
// dropped). One pass over the masters, down their columns as they lie in memory.
template <int Mode>
bool CorrectGreyTile(const CorrAccess &ca, const uint16_t *plane, int32_t w, Tile t,
                     uint16_t *out) {
  const int32_t p = ca.pedestal[0];
  const bool darkWords = (Mode & CorrDark) && ca.darkWord;
  uint64_t odd = 0;
  for (int32_t x = t.x0; x < t.x1; ++x) {
    const uint16_t *v = plane + size_t(t.y0) * w + x;
    const char *dark = (Mode & CorrDark) ? ca.dark.At(x, t.y0) : nullptr;
    const char *flat = (Mode & CorrFlat) ? ca.flat.At(x, t.y0) : nullptr;
    for (int32_t y = t.y0; y < t.y1; ++y, ++out, v += w) {
      int32_t d = 0;
      float f = 1.0f;
      if constexpr ((Mode & CorrDark) != 0) {
        uint64_t b;
        std::memcpy(&b, dark, 8);
        dark += ca.dark.s1;
        if (darkWords)
          odd |= (b ^ (b >> 16)) & 0xFFFFFFFFu;
        d = static_cast<int32_t>(b & 0xFFFF);
      }
      if constexpr ((Mode & CorrFlat) != 0) {
        uint64_t b;
        std::memcpy(&b, flat, 8);
        flat += ca.flat.s1;
        odd |= (b ^ (b >> 16)) & 0xFFFFFFFFu;
        f = ca.table[b & 0xFFFF];
      }
      *out = CorrectValue16(Mode, *v, d, f, p);
    }
  }
  return odd == 0;
}

void CorrectColourTile(const CorrAccess &ca, const PixelGrid &g, Tile t) {
  for (int32_t y = t.y0; y < t.y1; ++y)
    for (int32_t x = t.x0; x < t.x1; ++x) {
      char *q = g.At(x, y);
      const char *d = (ca.mode & CorrDark) ? ca.dark.At(x, y) : nullptr;
      const char *f = (ca.mode & CorrFlat) ? ca.flat.At(x, y) : nullptr;
      for (int c = 0; c < 3; ++c)
        SetdRGB16Word(q, c,
                      CorrectValue16(ca.mode, dRGB16Word(q, c),
                                     d ? dRGB16Word(d, ca.darkWord ? c : 0) : 0,
                                     f ? ca.table[dRGB16Word(f, c)] : 1.0f, ca.pedestal[c]));
    }
}

} // namespace

GreyCalibration CalibrateGreyPlane(ImageFileIter &frame, CorrIter &corr) {
  int32_t w = 0, h = 0;
  uint16_t *plane = frame.GreyPlane(w, h);
  const int m = corr.mode;
  if (!plane || m < CorrDark || m > CorrDarkFlat || corr.keepSign)
    return GreyCalibration::NotApplicable;
  Arr2DIter probe;
  probe.cursor[0].count = static_cast<uint32_t>(w);
  probe.cursor[1].count = static_cast<uint32_t>(h);
  const CorrAccess ca(corr);
  if (!corr.FitsCursor(probe) || ca.mode != m ||
      ((m & CorrFlat) && (ca.pedestal[1] != ca.pedestal[0] || ca.pedestal[2] != ca.pedestal[0])))
    return GreyCalibration::NotApplicable;
  // The masters are stored column by column, the plane row by row: narrow, tall tiles read the
  // masters down their columns while the tile's rows of the plane stay cached.
  constexpr int32_t BX = 16, BY = 512;
  uint16_t corrected[BX * BY];
  PixelGrid colour;
  for (int32_t y0 = 0; y0 < h; y0 += BY)
    for (int32_t x0 = 0; x0 < w; x0 += BX) {
      const Tile t{x0, y0, std::min(w, x0 + BX), std::min(h, y0 + BY)};
      if (!colour.base) {
        const bool grey = m == CorrDark ? CorrectGreyTile<CorrDark>(ca, plane, w, t, corrected)
                          : m == CorrFlat
                              ? CorrectGreyTile<CorrFlat>(ca, plane, w, t, corrected)
                              : CorrectGreyTile<CorrDarkFlat>(ca, plane, w, t, corrected);
        if (grey) {
          const int32_t th = t.y1 - t.y0;
          for (int32_t y = t.y0; y < t.y1; ++y) {
            uint16_t *row = plane + size_t(y) * w;
            for (int32_t x = t.x0; x < t.x1; ++x)
              row[x] = corrected[size_t(x - t.x0) * th + (y - t.y0)];
          }
          continue;
        }
      }
      if (!colour.base && !colour.Init(frame.GetArray()))
        return GreyCalibration::Failed;
      CorrectColourTile(ca, colour, t);
    }
  return GreyCalibration::Done;
}

CorrAccess::CorrAccess(CorrIter &corr) {
  mode = corr.mode;
  keepSign = corr.keepSign != 0;
  table = corr.flatTable;
  for (int c = 0; c < 3; ++c)
    pedestal[c] = corr.pedestal[c];
  darkWord = corr.darkChannels == 3 ? 1 : 0;
  auto grid = [](const Arr2DIter &cur, PixelGrid &g) {
    Arr2DIter it = cur;
    it.Rewind();
    g.base = it.address;
    g.s0 = it.cursor[0].step;
    g.s1 = it.cursor[1].step;
    g.width = static_cast<int32_t>(it.cursor[0].count);
    g.height = static_cast<int32_t>(it.cursor[1].count);
  };
  if (mode & CorrDark)
    grid(corr.darkCursor, dark);
  if (mode & CorrFlat)
    grid(corr.flatCursor, flat);
  if ((mode & CorrFlat) && !table)
    mode &= ~CorrFlat;
}
