#include "image/decode/calibrate_on_read.h"

#include "base/array/arry.h"
#include "image/decode/load_context.h"
#include "stack/calib/corr_iter.h"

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

// In place, the order is free: memory order, with the masters' cursors in step.
void CorrectArray(Arry &image, CorrIter &corr) {
  Arr2DIter it;
  if (!it.Init(&image))
    return;
  const uint8_t saved = corr.columnsFirst;
  corr.columnsFirst = ColumnsFirstIsFaster(it) ? 1 : 0;
  if (corr.CorrectView(it, true, corr.columnsFirst != 0)) {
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
