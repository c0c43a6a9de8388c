/*
 * Owns the memory and geometry of a working image and moves its pixels in and out. Main sums and
 * clipping sums each exist in a grey or a three-channel layout, with one of the two allocated at a
 * time. The Allocate variants differ in how they place the centre and share AllocatePixels for the
 * storage; SetFirstFrame then writes the first frame's values over the sums. Widening turns grey
 * sums into three channels in place of the old buffer, so pointers and iterators taken earlier are
 * invalid afterwards. The export methods read the main sums row by row.
 */
#include "stack/accum/work_image.h"

#include "base/array/large_buffer.h"
#include "image/calib/corr_iter.h"
#include "image/decode/decode_settings.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/frame_prep.h"
#include "stack/accum/parallel_rows.h"
#include "stack/accum/tile_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Multiplies and truncates towards zero, so 3 x 0.5 gives 1. The range is checked before the cast
// because converting an out-of-range double to uint32_t is undefined; a negative product or NaN
// ends up as 0.
inline uint32_t SatMul(uint32_t v, double x) {
  const double r = static_cast<double>(v) * x;
  return r >= 4294967295.0 ? 0xFFFFFFFFu : r > 0 ? static_cast<uint32_t>(r) : 0u;
}

} // namespace

WorkImage::WorkImage(const DecodeSettings *settings) { decoder.Init(settings, 0, 0, false); }

// ---- geometry ---------------------------------------------------------------------------------

std::unique_ptr<WorkImage> WorkImage::CopyLayout() const {
  // Takes over the geometry and the decoder's mode and factors, but no pixel values: the new sums
  // start at zero. greyStack is not carried over, so the copy's layout follows its own setting.
  auto copy = std::make_unique<WorkImage>();
  copy->decoder.SetModeWord(decoder.ModeWord());
  copy->decoder.factor0 = decoder.factor0;
  copy->decoder.factor1 = decoder.factor1;
  copy->scale = scale;
  copy->centreX = centreX;
  copy->centreY = centreY;
  copy->unscaled = unscaled;
  copy->AllocatePixels(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  return copy;
}

namespace {

// n zeroed elements of size bytes, fresh from the kernel (huge pages where large).
void *CallocSums(uint64_t n, size_t size) {
  // n * size is formed again for AdviseHugePages below, where it must not wrap.
  if (n > std::numeric_limits<size_t>::max() / size)
    throw std::bad_alloc();
  // Zeroed by the allocator, once: not by a constructor loop that a later Clear repeats.
  void *memory = std::calloc(n, size);
  // The memory comes from calloc, so whoever takes it over must release it with free, not delete.
  if (!memory)
    throw std::bad_alloc();
  // A large sum is fresh from the kernel, untouched: on huge pages its first frame faults once
  // per 2 MiB instead of once per 4 KiB.
  AdviseHugePages(memory, n * size);
  return memory;
}

} // namespace

// The new buffer is obtained before the old one is released: if the allocation throws, the image
// keeps its sums and size, at the price of both existing for a moment. An empty size returns early
// and changes nothing. Clipping sums are not touched here.
void WorkImage::AllocatePixels(uint32_t w, uint32_t h) {
  const uint64_t n = uint64_t{w} * h;
  if (n == 0)
    return;
  // Width and height are kept as int32_t, so each side has to fit on its own, whatever the product
  // is.
  if (w > INT32_MAX || h > INT32_MAX)
    throw std::bad_alloc();
  const size_t size = greyStack ? sizeof(HiResGreyPixel) : sizeof(HiResPixel);
  void *memory = CallocSums(n, size);
  sums_.reset();
  greySums_.reset();
  if (greyStack)
    greySums_.reset(static_cast<HiResGreyPixel *>(memory));
  else
    sums_.reset(static_cast<HiResPixel *>(memory));
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  frames = 0;
  normalised = 0;
  // Dimension 0 steps by one pixel and dimension 1 by a row of w pixels, so pixel (x, y) has the
  // index y * w + x.
  cursor.InitRaw(static_cast<char *>(memory), w, h, size, static_cast<int64_t>(size) * w);
}

// Const for its callers, since the values stay the same, yet it replaces the buffer and re-aims
// the cursor at its start. Call it before a parallel loop, not inside one.
void WorkImage::WidenSums() const {
  if (!greySums_)
    return;
  const int64_t n = static_cast<int64_t>(PixelCount());
  HiResPixel *to =
      static_cast<HiResPixel *>(CallocSums(static_cast<uint64_t>(n), sizeof(HiResPixel)));
  const SumsGrey from{greySums_.get()};
  ORV_PARALLEL_ROWS
  for (int64_t i = 0; i < n; ++i)
    to[i] = from.Load(static_cast<size_t>(i));
  // The grey sums are released after the loop, because from reads them through a bare pointer.
  sums_.reset(to);
  greySums_.reset();
  auto &self = const_cast<WorkImage &>(*this);
  self.cursor.InitRaw(reinterpret_cast<char *>(to), static_cast<uint32_t>(width),
                      static_cast<uint32_t>(height), sizeof(HiResPixel),
                      static_cast<int64_t>(sizeof(HiResPixel)) * width);
}

void WorkImage::AllocatePlain(uint32_t w, uint32_t h) {
  centreX = w / 2;
  centreY = h / 2;
  AllocatePixels(w, h);
  unscaled = 1;
  scale = 1.0;
}

// The size is rounded down after scaling, while the centre is halved in integers first and then
// scaled: w = 101 with s = 1.5 gives 151 columns and centreX = 50 x 1.5 = 75.
void WorkImage::Allocate(uint32_t w, uint32_t h, double s) {
  if (s != 1.0) {
    AllocatePixels(static_cast<uint32_t>(std::floor(w * s)),
                   static_cast<uint32_t>(std::floor(h * s)));
    scale = s;
    unscaled = 0;
    centreX = (w / 2) * s;
    centreY = (h / 2) * s;
  } else {
    AllocatePlain(w, h);
  }
}

void WorkImage::AllocateWindow(int32_t frameW, int32_t frameH, int32_t x0, int32_t y0,
                               uint32_t outW, uint32_t outH, double s) {
  // The frame's centre as seen from the window's corner: a frame 4000 wide with x0 = 500 gives
  // 2000 - 500 = 1500, and 3000 at s = 2. It may lie outside the window or be negative.
  const double bx = frameW / 2 - x0, by = frameH / 2 - y0;
  if (s != 1.0) {
    scale = s;
    unscaled = 0;
    AllocatePixels(static_cast<uint32_t>(std::floor(outW * s)),
                   static_cast<uint32_t>(std::floor(outH * s)));
    centreX = bx * s;
    centreY = by * s;
  } else {
    centreX = bx;
    centreY = by;
    AllocatePixels(outW, outH);
    unscaled = 1;
    scale = 1.0;
  }
}

// cx and cy are given in unscaled pixels and keep their fraction: cx = 50.5 at s = 2 becomes 101.
void WorkImage::AllocateCentred(uint32_t w, uint32_t h, double cx, double cy, double s) {
  if (s != 1.0) {
    AllocatePixels(static_cast<uint32_t>(std::floor(w * s)),
                   static_cast<uint32_t>(std::floor(h * s)));
    centreX = cx * s;
    centreY = cy * s;
    scale = s;
    unscaled = 0;
  } else {
    centreX = cx;
    centreY = cy;
    AllocatePixels(w, h);
    scale = 1.0;
    unscaled = 1;
  }
}

// With countOnly the main sums and normalised survive and just the frame count restarts. The
// clipping sums are cleared in both cases.
void WorkImage::Clear(bool countOnly) {
  frames = 0;
  if (!countOnly && HasSums()) {
    ClearSums();
    normalised = 0;
  }
  if (clip || greyClip) {
    if (clip)
      ClearInBlocks(clip.get(), PixelCount() * sizeof(HiResChannelSum));
    else
      ClearInBlocks(greyClip.get(), PixelCount() * sizeof(HiResGreySum));
    clipFrames = 0;
  }
}

void WorkImage::ClearSums() {
  if (greySums_)
    ClearInBlocks(greySums_.get(), PixelCount() * sizeof(HiResGreyPixel));
  else if (sums_)
    ClearInBlocks(sums_.get(), PixelCount() * sizeof(HiResPixel));
}

// Unlike Clear, this leaves the clipping sums and clipFrames alone.
void WorkImage::Reset() {
  ClearSums();
  frames = 0;
  normalised = 0;
}

void WorkImage::AllocateClipBuffer(uint32_t w, uint32_t h, bool grey) {
  // Grey main sums go with grey clipping sums only: three channels to clip are three to judge.
  if (!grey)
    WidenSums();
  const uint64_t n = uint64_t{w} * h;
  const size_t size = grey ? sizeof(HiResGreySum) : sizeof(HiResChannelSum);
  if (n > std::numeric_limits<size_t>::max() / size)
    throw std::bad_alloc();
  // The old clipping sums go before the new ones are requested, which keeps the peak memory down
  // but means a failed allocation leaves none. WidenClip therefore moves its grey sums out first.
  clip.reset();
  greyClip.reset();
  // Zero pages from the kernel, touched first by the parallel adding loops rather than cleared
  // here on one thread.
  void *memory = std::calloc(n, size);
  if (!memory)
    throw std::bad_alloc();
  AdviseHugePages(memory, n * size);
  if (grey)
    greyClip.reset(static_cast<HiResGreySum *>(memory));
  else
    clip.reset(static_cast<HiResChannelSum *>(memory));
  clipFrames = 0;
  clipCursor.InitRaw(static_cast<char *>(memory), w, h, size, static_cast<int64_t>(size) * w);
}

// Returns null when the clipping sums are grey; the caller then has to use greyClip. Asking for
// grey does not narrow existing three-channel sums, and existing sums are not cleared here.
HiResChannelSum *WorkImage::PrepareClipBuffer(bool grey) {
  if (!HasClip())
    AllocateClipBuffer(static_cast<uint32_t>(width), static_cast<uint32_t>(height), grey);
  else if (!grey) {
    WidenClip();
    WidenSums();
  }
  // Rewound after any widening, so that both cursors start at the same first pixel.
  cursor.Rewind();
  clipCursor.Rewind();
  return clip.get();
}

void WorkImage::WidenClip() {
  if (!greyClip)
    return;
  std::unique_ptr<HiResGreySum[], HiResFree> narrow = std::move(greyClip);
  const uint32_t added = clipFrames;
  try {
    AllocateClipBuffer(static_cast<uint32_t>(width), static_cast<uint32_t>(height), false);
  } catch (const std::bad_alloc &) {
    // Out of memory the grey sums stay as they were.
    greyClip = std::move(narrow);
    // clipCursor needs no repair: it is re-aimed after a successful allocation, so it still points
    // into the restored sums.
    clipFrames = added;
    throw;
  }
  // AllocateClipBuffer has set the count to zero, but the converted sums still contain these
  // frames.
  clipFrames = added;
  // With no frame added since they were cleared the sums are zero, as the new ones are.
  if (added == 0)
    return;
  const int64_t n = static_cast<int64_t>(PixelCount());
  const ClipGrey from{narrow.get()};
  HiResChannelSum *to = clip.get();
  ORV_PARALLEL_ROWS
  for (int64_t i = 0; i < n; ++i)
    to[i] = from.Load(static_cast<size_t>(i));
}

// Without fresh the caller gets a copy of the cursor at its current position, otherwise an
// iterator at the first pixel. Either one is valid until the sums are reallocated or widened.
void WorkImage::PixelIter(Arr2DIter &out, bool fresh) const {
  if (!fresh) {
    out = cursor;
    return;
  }
  const size_t size = greySums_ ? sizeof(HiResGreyPixel) : sizeof(HiResPixel);
  out.InitRaw(const_cast<char *>(SumsAddress(0)), static_cast<uint32_t>(width),
              static_cast<uint32_t>(height), size, static_cast<int64_t>(size) * width);
}

void WorkImage::ClipIter(Arr2DIter &out, bool fresh) const {
  if (!fresh) {
    out = clipCursor;
    return;
  }
  const size_t size = greyClip ? sizeof(HiResGreySum) : sizeof(HiResChannelSum);
  char *base =
      greyClip ? reinterpret_cast<char *>(greyClip.get()) : reinterpret_cast<char *>(clip.get());
  out.InitRaw(base, static_cast<uint32_t>(width), static_cast<uint32_t>(height), size,
              static_cast<int64_t>(size) * width);
}

// Dimension 0 of the array is compared with the width, as frames run along x first. A null array,
// another rank or an image without sums gives false.
bool WorkImage::SameSize(const Arry *a) const {
  return a && a->Rank() == 2 && HasSums() && a->DimSize(0) == static_cast<uint32_t>(width) &&
         a->DimSize(1) == static_cast<uint32_t>(height);
}

// ---- first frame ------------------------------------------------------------------------------

void WorkImage::SetFirstFrame(Arr2DIter &image16, CorrIter &corr) {
  // The loops below run in parallel and know three channels: widened before them.
  Pixels();
  if (corr.mode && corr.keepSign)
    isSigned = 1;
  Arr2DIter src = image16;
  src.Rewind();
  // A larger frame is cut off at the image's edge; a smaller one leaves the remaining pixels as
  // they were.
  const int32_t w = std::min<int32_t>(width, static_cast<int32_t>(src.cursor[0].count));
  const int32_t h = std::min<int32_t>(height, static_cast<int32_t>(src.cursor[1].count));
  if (decoder.mode & RdPlainRGB) {
    corr.Rewind();
    const CorrAccess ca(corr);
    const char *base = src.address;
    const int64_t s0 = src.cursor[0].step, s1 = src.cursor[1].step;
    // The frame and the masters are stored column by column, the sums row by row: tiles let
    // both stream (and strips of rows run in parallel).
    WalkTiles(w, h, [&](int32_t y, int32_t x0, int32_t x1) {
      HiResPixel *o = &At(0, y);
      for (int32_t x = x0; x < x1; ++x) {
        const char *p = base + x * s0 + y * s1;
        int32_t v[3] = {dRGB16Word(p, 0), dRGB16Word(p, 1), dRGB16Word(p, 2)};
        if (ca.mode)
          ca.Apply(x, y, v);
        o[x].r = v[0];
        o[x].g = v[1];
        o[x].b = v[2];
        o[x].w = 1;
      }
    });
  } else {
    // The decoder carries its column and output values from pixel to pixel, so this path runs row
    // by row on one thread. The 16-bit input mode stays set afterwards.
    decoder.mode = static_cast<uint8_t>((decoder.mode & ~RdInputMask) | RdInput16);
    decoder.Start(src, &corr);
    int32_t y = 0;
    do {
      if (y >= h)
        break;
      for (int32_t x = 0; x < w; ++x, ++decoder.column) {
        decoder.DecodePixel();
        At(x, y) = HiResPixel{};
        At(x, y).r = decoder.out0;
        At(x, y).g = decoder.out1;
        At(x, y).b = decoder.out2;
        At(x, y).w = 1;
      }
      ++y;
    } while (decoder.NextRow(src, &corr));
  }
  frames = 1;
}

// ---- export -----------------------------------------------------------------------------------

void WorkImage::ChannelArray16(uint16_t **dest, int channel, bool bottomUp) const {
  if (channel < 0 || channel > 3 || !dest || !HasSums())
    return;
  // A null *dest is allocated with new[] and passes to the caller, who must delete[] it; a given
  // array must hold PixelCount() values.
  if (!*dest)
    *dest = new uint16_t[PixelCount()];
  uint16_t *o = *dest;
  for (int32_t r = 0; r < height; ++r) {
    // For height 3, bottomUp writes the stored rows 0, 1, 2 and the other order 2, 1, 0.
    const int32_t y = bottomUp ? r : height - 1 - r;
    for (int32_t x = 0; x < width; ++x)
      *o++ = HiResTo16(At(x, y)[channel]);
  }
}

// Same order and ownership as ChannelArray16, but the stored sums are copied without conversion to
// 16 bits.
void WorkImage::ChannelArray32(int32_t **dest, int channel, bool bottomUp) const {
  if (channel < 0 || channel > 3 || !dest || !HasSums())
    return;
  if (!*dest)
    *dest = new int32_t[PixelCount()];
  int32_t *o = *dest;
  for (int32_t r = 0; r < height; ++r) {
    const int32_t y = bottomUp ? r : height - 1 - r;
    for (int32_t x = 0; x < width; ++x)
      *o++ = At(x, y)[channel];
  }
}

// Sums are read as unsigned, so 3000000000, which is negative as an int32_t, scales by 0.5 to
// 1500000000. Products too large saturate instead of wrapping.
void WorkImage::ScaleValues(double x) {
  const size_t n = PixelCount();
  HiResPixel *const pixels = Pixels();
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c <= lastChannel; ++c)
      pixels[i][c] = static_cast<int32_t>(SatMul(static_cast<uint32_t>(pixels[i][c]), x));
}

// Gives -1 where coverage does not apply: plain RGB input or an interpolation setting other than
// 0.
int WorkImage::BayerCoverage() const {
  if ((decoder.mode & RdPlainRGB) || decoder.interpolation != 0)
    return -1;
  int percent = 0;
  decoder.CoverageEvenness(&percent);
  return percent;
}
