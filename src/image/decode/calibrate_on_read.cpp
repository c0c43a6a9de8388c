#include "image/decode/calibrate_on_read.h"

#include "base/array/arry.h"
#include "image/calib/corr_iter.h"
#include "image/decode/load_context.h"

#include <algorithm>
#include <memory>

namespace {

// Corrects every pixel the cursor walks; signed results only when the iterator keeps signs.
template <bool Signed> void CorrectWalk(Arr2DIter &it, CorrIter &corr) {
  const bool columnsFirst = corr.columnsFirst != 0;
  do {
    dRGB16 p = dRGB16::Load(it.address);
    if constexpr (Signed)
      corr.CorrectPixelSigned(&p);
    else
      corr.CorrectPixel(&p);
    p.Store(it.address);
  } while (Step(it, columnsFirst));
}

bool AtStartOf(const Arr2DIter &it, const Arr2DIter &image) {
  return !it.end && it.cursor[0].index == 0 && it.cursor[1].index == 0 &&
         it.cursor[0].count == image.cursor[0].count && it.cursor[1].count == image.cursor[1].count;
}

// An image laid out across the masters (rows contiguous where theirs are columns) is corrected
// in square tiles, so that the tile of each stays in the cache while the walk crosses the other.
// False, with nothing changed, where the view correction does not apply.
bool CorrectAcross(const Arr2DIter &it, CorrIter &corr, bool columnsFirst) {
  const int m = corr.mode;
  if (m < CorrDark || m > CorrDarkFlat)
    return false;
  const Arr2DIter dark = corr.darkCursor, flat = corr.flatCursor;
  bool across = false;
  if (m & CorrDark) {
    if (!AtStartOf(dark, it))
      return false;
    across = across || ColumnsFirstIsFaster(dark) != columnsFirst;
  }
  if (m & CorrFlat) {
    if (!AtStartOf(flat, it))
      return false;
    across = across || ColumnsFirstIsFaster(flat) != columnsFirst;
  }
  if (!across)
    return false;
  const auto tile = [](const Arr2DIter &whole, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
    const int64_t s0 = whole.cursor[0].step, s1 = whole.cursor[1].step;
    Arr2DIter t;
    t.InitRaw(whole.address + x0 * s0 + y0 * s1, w, h, s0, s1);
    return t;
  };
  constexpr uint32_t B = 64;
  const uint32_t w = it.cursor[0].count, h = it.cursor[1].count;
  for (uint32_t y0 = 0; y0 < h; y0 += B)
    for (uint32_t x0 = 0; x0 < w; x0 += B) {
      const uint32_t tw = std::min(B, w - x0), th = std::min(B, h - y0);
      if (m & CorrDark)
        corr.darkCursor = tile(dark, x0, y0, tw, th);
      if (m & CorrFlat)
        corr.flatCursor = tile(flat, x0, y0, tw, th);
      // Every tile meets the same conditions as the first one did.
      corr.CorrectView(tile(it, x0, y0, tw, th), true, columnsFirst);
    }
  corr.darkCursor = dark;
  corr.flatCursor = flat;
  return true;
}

// In place, the order is free: memory order, with the masters' cursors in step.
void CorrectArray(Arry &image, CorrIter &corr) {
  Arr2DIter it;
  if (!it.Init(&image))
    return;
  const uint8_t saved = corr.columnsFirst;
  corr.columnsFirst = ColumnsFirstIsFaster(it) ? 1 : 0;
  if (CorrectAcross(it, corr, corr.columnsFirst != 0) ||
      corr.CorrectView(it, true, corr.columnsFirst != 0)) {
    corr.columnsFirst = saved;
    return;
  }
  if (corr.keepSign)
    CorrectWalk<true>(it, corr);
  else
    CorrectWalk<false>(it, corr);
  corr.columnsFirst = saved;
}

} // namespace

bool ApplyCalibration(ImageFileIter &iter, CorrIter *corr) {
  const bool active = corr && corr->mode >= CorrDark && corr->mode <= CorrDarkFlat;
  if (active) {
    // The cursors of the masters step without checks: they must cover the image exactly.
    int32_t w, h;
    iter.SourceSize(w, h);
    Arr2DIter probe;
    probe.cursor[0].count = static_cast<uint32_t>(w);
    probe.cursor[1].count = static_cast<uint32_t>(h);
    if (!corr->FitsCursor(probe)) {
      iter.severity = -1;
      iter.SetError("Das Korrekturbild passt nicht zur Bildgröße!");
      return false;
    }
  }

  if (iter.source == SrcOwnedArray) {
    if (active && iter.array) {
      CorrectArray(*iter.array, *corr);
      corr->Rewind();
    }
    iter.RestartIter();
    return true;
  }
  if (iter.source == SrcNone)
    return false;

  int32_t w, h;
  iter.SourceSize(w, h);
  std::unique_ptr<Arry> target(iter.NewImageArray(w, h));
  if (!target)
    return false;

  if (active && iter.source == SrcBorrowedArray && iter.array) {
    // Whole elements are copied: copy in memory order, then correct in place.
    try {
      target->Assign(*iter.array, 0);
    } catch (...) {
      iter.SetOutOfMemory();
      return false;
    }
    CorrectArray(*target, *corr);
    corr->Rewind();
  } else if (!active || (iter.source == SrcDib && iter.dib && iter.dib->bitCount != 24)) {
    // A plain conversion; bitmaps of other depths are converted whole, then corrected.
    if (!iter.ConvertToArray(target.get())) {
      if (iter.HasMessage())
        iter.severity = -1;
      return false;
    }
    if (active) {
      CorrectArray(*target, *corr);
      corr->Rewind();
    }
  } else {
    Arr2DIter out;
    out.Init(target.get());
    const bool png = iter.source == SrcPngRows;
    iter.RestartIter();
    if (!iter.end && w > 0 && h > 0) {
      do {
        dRGB16 p;
        SourcePixel16(iter, &p);
        if (png) // alpha is not carried over
          p.w[3] = dRGB16PlainTag;
        if (corr->keepSign)
          corr->CorrectPixelSigned(&p);
        else
          corr->CorrectPixel(&p);
        p.Store(out.address);
        out.Next();
      } while (iter.Next());
    }
    corr->Rewind();
  }
  iter.TakeArray(target.release());
  iter.RestartIter();
  return true;
}

bool ImageFileIter::ApplyCalibration(CorrIter *corr) { return ::ApplyCalibration(*this, corr); }
