/*
 * Applies dark subtraction and flat normalisation to dRGB16 images in place, writing one grey
 * result per pixel. The setters attach cursors to the masters and note whether each is usable, so
 * they must run before SetMode or UpdateMode, which reduce the requested kinds to the usable ones.
 * CorrectImage then walks the image and the masters in step. CorrIterCopy works on masters it has
 * copied, so a job keeps its data when the window's change.
 */
#include "stack/calib/corr_iter.h"

#include "image/decode/load_context.h"
#include "image/pixels/raw_frame.h"

#include <cstring>

namespace {

bool Present(const Arry *a) { return a && a->Rank() != 0 && a->Data() != nullptr; }

// The dark cursor over a 2-D dRGB16 image or a raw frame block; false when the array is
// neither.
bool AttachDark(Arr2DIter &cursor, int32_t &channels, const Arry &array) {
  if (array.Rank() == 2 && array.ElementSize() == 8) {
    channels = 3;
    return cursor.Init(&array) != nullptr;
  }
  int32_t w, h;
  uint16_t *samples;
  if (array.Rank() == 1 && array.Length() > 4 && RawFrameArray::Parse(array, w, h, samples)) {
    channels = 1;
    return cursor.InitRaw(reinterpret_cast<char *>(samples), static_cast<uint32_t>(w),
                          static_cast<uint32_t>(h), 2, 2 * static_cast<int64_t>(w)) != nullptr;
  }
  cursor = Arr2DIter();
  return false;
}

// Compares sizes, not positions: windows of equal size at different offsets match.
bool SameCounts(const Arr2DIter &a, const Arr2DIter &b) {
  return a.cursor[0].count == b.cursor[0].count && a.cursor[1].count == b.cursor[1].count;
}

// The grey correction loop for one mode, hoisted out of the pixel walk.
template <int Mode, bool Signed, bool ColumnsFirst>
void CorrectGrey(CorrIter &corr, Arr2DIter &image) {
  const int32_t p = corr.meanPedestal;
  const float *table = corr.flatTable;
  do {
    // The loop is for grey data, so word 0 stands for the whole pixel. The flat is looked up
    // through word 3, which PrepareFlatForBayer fills with the value of the site's own colour.
    const int32_t v = dRGB16Word(image.address, 0);
    const int32_t d = (Mode & CorrDark) ? dRGB16Word(corr.darkCursor.address, 0) : 0;
    const float f = (Mode & CorrFlat) ? table[dRGB16Word(corr.flatCursor.address, 3)] : 1.0f;
    dRGB16 out;
    if constexpr (Signed) {
      const int32_t r = LimitSigned16(CorrectGreySigned(Mode, v, d, f, p));
      // A negative result is stored in two's complement, with the sign bits set in the fourth
      // word: -5 becomes 65531.
      const auto word = static_cast<uint16_t>(r);
      out = dRGB16::Make(word, word, word,
                         static_cast<uint16_t>(dRGB16PlainTag | (r < 0 ? dRGB16SignBits : 0)));
    } else {
      out = dRGB16::Grey(CorrectValue16(Mode, v, d, f, p));
    }
    out.Store(image.address);
    if constexpr ((Mode & CorrDark) != 0)
      Step(corr.darkCursor, ColumnsFirst);
    if constexpr ((Mode & CorrFlat) != 0)
      Step(corr.flatCursor, ColumnsFirst);
  } while (Step(image, ColumnsFirst));
}

template <int Mode, bool Signed> void CorrectGreyWalk(CorrIter &corr, Arr2DIter &image) {
  // Every cursor walks the same (x, y) order; the image's memory order decides which.
  if (ColumnsFirstIsFaster(image))
    CorrectGrey<Mode, Signed, true>(corr, image);
  else
    CorrectGrey<Mode, Signed, false>(corr, image);
}

} // namespace

// The result tells whether an array was given, not whether it can be used; that is kept in
// darkReady, which UpdateMode checks later. Null leaves the earlier cursor in place.
bool CorrIter::SetDark(const Arry *array, const ArryRange *range) {
  if (!array)
    return false;
  darkReady = AttachDark(darkCursor, darkChannels, *array);
  if (darkReady && range)
    darkCursor.Restrict(range);
  return true;
}

bool CorrIter::SetFlat(const Arry *array, const ArryRange *range) {
  if (!array)
    return false;
  // Raw frame blocks are refused here, since the factor is looked up with a fourth word that their
  // 2-byte samples lack.
  flatReady = array->Rank() == 2 && array->ElementSize() == 8 && flatCursor.Init(array) != nullptr;
  if (flatReady && range)
    flatCursor.Restrict(range);
  return true;
}

void CorrIter::SetFlatTable(const float *table) { flatTable = table; }

int CorrIter::SetMode(int newMode) {
  const int previous = mode;
  if (newMode < 0) {
    mode = 0;
    darkOn = flatOn = 0;
    return previous;
  }
  darkOn = (newMode & 1) && darkReady;
  flatOn = (newMode & 2) && flatReady && flatTable;
  // Bits above the lowest two pass through unchanged, while those two show what is usable: a
  // request of 3 without a flat table gives 1 if the dark is ready.
  mode = static_cast<uint8_t>(newMode & ~3) | static_cast<uint8_t>(2 * flatOn + darkOn);
  return previous;
}

// Switches are cleared here but not set, so a kind dropped once must be requested again after its
// master becomes usable.
bool CorrIter::UpdateMode() {
  // A kind whose cursor never found a usable master cannot be applied.
  if (darkOn && !darkReady)
    darkOn = 0;
  if (flatOn && (!flatReady || !flatTable))
    flatOn = 0;
  mode = static_cast<uint8_t>(2 * flatOn + darkOn);
  if (!darkOn)
    keepSign = 0;
  return mode != 0;
}

bool CorrIter::FitsCursor(const Arr2DIter &cursor) const {
  if (darkOn)
    return SameCounts(darkCursor, cursor);
  if (flatOn)
    return SameCounts(flatCursor, cursor);
  return true;
}

bool CorrIter::SeekTo(int32_t x, int32_t y) {
  if (darkOn && !darkCursor.Seek(x, y))
    return false;
  if (flatOn && !flatCursor.Seek(x, y))
    return false;
  return true;
}

bool CorrIter::CorrectImage(Arry &image, const ArryRange *range) {
  if (mode < CorrDark || mode > CorrDarkFlat)
    return false;
  Arr2DIter it;
  if (image.Rank() != 2 || image.ElementSize() != 8 || !it.Init(&image))
    return false;
  if (range)
    it.Restrict(range);
  // Both masters must cover the walked pixels exactly: the cursors do not check while stepping.
  if (((mode & CorrDark) && !SameCounts(darkCursor, it)) ||
      ((mode & CorrFlat) && !SameCounts(flatCursor, it)))
    return false;
  // Signs shift the case by 4, so a dark with signs runs case 5. Choosing here keeps the tests of
  // mode and sign out of the pixel loop.
  switch (mode + (keepSign ? 4 : 0)) {
  case 1:
    CorrectGreyWalk<1, false>(*this, it);
    break;
  case 2:
    CorrectGreyWalk<2, false>(*this, it);
    break;
  case 3:
    CorrectGreyWalk<3, false>(*this, it);
    break;
  case 5:
    CorrectGreyWalk<1, true>(*this, it);
    break;
  case 6:
    CorrectGreyWalk<2, true>(*this, it);
    break;
  case 7:
    CorrectGreyWalk<3, true>(*this, it);
    break;
  default:
    break;
  }
  // The cursors that walked have left the last pixel; rewinding lets the next image start at the
  // first.
  if (mode & CorrDark)
    darkCursor.Rewind();
  if (mode & CorrFlat)
    flatCursor.Rewind();
  return true;
}

// ---- owning copy ----------------------------------------------------------------

bool CorrIterCopy::SetDark(const Arry *array, const ArryRange *range) {
  if (!Present(array))
    return false;
  Arry &copy = darkRecord.dark.image;
  // Passing the object's own copy merely attaches the cursor again. Otherwise the range is cut
  // while copying, so the cursor needs no restriction; a raw block is one-dimensional and is
  // copied whole.
  if (&copy != array) {
    if (!CopyCut(copy, array, array->Rank() == 2 ? range : nullptr))
      return false;
  }
  darkReady = AttachDark(darkCursor, darkChannels, copy);
  return true;
}

bool CorrIterCopy::SetFlat(const Arry *array, const ArryRange *range) {
  if (!Present(array))
    return false;
  if (&flatCopy != array && !CopyCut(flatCopy, array, range))
    return false;
  flatReady =
      flatCopy.Rank() == 2 && flatCopy.ElementSize() == 8 && flatCursor.Init(&flatCopy) != nullptr;
  return true;
}

void CorrIterCopy::SetFlatTable(const float *table) {
  if (!table) {
    flatTable = nullptr;
    return;
  }
  if (table == ownTable.get())
    return;
  // FlatNormTable refills its buffer in place, so a job needs a table of its own. The new block is
  // filled before the old one is released, so a failed allocation leaves the previous table
  // usable.
  std::unique_ptr<float[]> fresh(new float[kFlatTableSize]);
  std::memcpy(fresh.get(), table, sizeof(float) * kFlatTableSize);
  ownTable = std::move(fresh);
  flatTable = ownTable.get();
}

void CorrIterCopy::PrepareFileIter(ImageFileIter &fileIter) {
  // The file iterator receives a pointer to this object's record, so the object must outlive the
  // reading.
  fileIter.rawDarks = darkRecord.HasDark() ? &darkRecord : nullptr;
  fileIter.SetBadPixelData(Present(&badPixelCopy) ? &badPixelCopy : nullptr, bayerCode);
}

// ---- copies cut to a range --------------------------------------------------------

bool CopyCut(Arry &target, const Arry *source, const ArryRange *range) {
  if (!Present(source))
    return false;
  if (range) {
    Arry view;
    view.Assign(*source, Arry::CopyShare);
    view.SubRangeAll(range);
    target.Assign(view, 0);
  } else {
    target.Assign(*source, 0);
  }
  return true;
}

bool CopyCutPacked(Arry &target, const Arry *source, const ArryRange *range) {
  if (!Present(source) || source->Rank() != 2 || source->ElementSize() != 8)
    return false;
  Arr2DIter it;
  if (!it.Init(source))
    return false;
  if (range)
    it.Restrict(range);
  const int32_t w = static_cast<int32_t>(it.cursor[0].count);
  const int32_t h = static_cast<int32_t>(it.cursor[1].count);
  if (w <= 0 || h <= 0)
    return false;
  Arry out;
  RawFrameArray::Create(out, w, h);
  int32_t ow, oh;
  uint16_t *dst;
  RawFrameArray::Parse(out, ow, oh, dst);
  // Keeps word 0 of each 8-byte pixel, a quarter of the size. Samples are written in sequence, so
  // the walk must go row by row, whatever order suits the image's memory.
  do
    std::memcpy(dst++, it.address, 2);
  while (it.Next());
  target = std::move(out);
  return true;
}
