/*
 * Subtracts a dark and applies a flat to dRGB16 pixels in place, and makes the copies of the
 * masters that a job works from. A master is attached first, then SetMode or UpdateMode turns the
 * kinds whose cursors are ready into a mode; the correction functions refuse to work while that
 * mode is 0. CorrectImage handles grey data with cursors stepped together, CorrectView colour data
 * with plain pointers, and both pick one template instance up front so that mode and sign cost no
 * test per pixel. The loops watch the end of the image alone, so the masters' counts are compared
 * before a walk starts.
 */
#include "image/calib/corr_iter.h"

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
    // Samples lie 2 bytes apart and rows 2 * w bytes, so a frame 100 samples wide has a row step
    // of 200.
    return cursor.InitRaw(reinterpret_cast<char *>(samples), static_cast<uint32_t>(w),
                          static_cast<uint32_t>(h), 2, 2 * static_cast<int64_t>(w)) != nullptr;
  }
  // An empty cursor, so that nothing of an earlier dark stays attached after the refusal.
  cursor = Arr2DIter();
  return false;
}

bool SameCounts(const Arr2DIter &a, const Arr2DIter &b) {
  return a.cursor[0].count == b.cursor[0].count && a.cursor[1].count == b.cursor[1].count;
}

// The grey correction loop for one mode, hoisted out of the pixel walk.
template <int Mode, bool Signed, bool ColumnsFirst>
void CorrectGrey(CorrIter &corr, Arr2DIter &image) {
  const int32_t p = corr.meanPedestal;
  const float *table = corr.flatTable;
  // The body runs before any cursor is stepped, so all of them must already stand on their first
  // pixel.
  do {
    const int32_t v = dRGB16Word(image.address, 0);
    // Word 0 suits both kinds of dark: it is the whole 2-byte sample of a raw block or the first
    // word of a dRGB16 pixel.
    const int32_t d = (Mode & CorrDark) ? dRGB16Word(corr.darkCursor.address, 0) : 0;
    const float f = (Mode & CorrFlat) ? table[dRGB16Word(corr.flatCursor.address, 3)] : 1.0f;
    dRGB16 out;
    if constexpr (Signed) {
      // A signed result needs one bit more than a word has. With v 100 and d 130 in mode 1, r is
      // -30; the three words get 65506 and word 3 the sign bits that tell it from a positive
      // 65506.
      const int32_t r = LimitSigned16(CorrectGreySigned(Mode, v, d, f, p));
      const auto word = static_cast<uint16_t>(r);
      out = dRGB16::Make(word, word, word,
                         static_cast<uint16_t>(dRGB16PlainTag | (r < 0 ? dRGB16SignBits : 0)));
    } else {
      out = dRGB16::Grey(CorrectValue16(Mode, v, d, f, p));
    }
    out.Store(image.address);
    // The masters step before the image does in the loop condition. Their own end is not looked
    // at, which works because equal counts make all cursors finish together.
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

// A 2-D view as a base address and the steps of its two dimensions.
struct Plane {
  char *base = nullptr;
  int64_t step0 = 0, step1 = 0;
  explicit Plane(const Arr2DIter &it)
      : base(it.address), step0(it.cursor[0].step), step1(it.cursor[1].step) {}
  // Steps are in bytes: with step0 2 and step1 200, At(3, 2) lies 406 bytes past base.
  char *At(int64_t i0, int64_t i1) const { return base + i0 * step0 + i1 * step1; }
};

// CorrectColour takes the present address of a cursor as the origin of its view, which holds only
// while both indices are 0.
bool AtStart(const Arr2DIter &it) {
  return !it.end && it.cursor[0].index == 0 && it.cursor[1].index == 0;
}

// CorrectPixel (or CorrectPixelSigned) over a whole colour view for one mode, with the pointers
// stepped directly instead of three cursors per pixel. RgbDark: a dRGB16 dark (else a raw block,
// word 0). Every pixel is corrected alone, so the order does not change a bit.
template <int Mode, bool Signed, bool RgbDark>
void CorrectColour(const CorrIter &corr, const Arr2DIter &image, bool columnsFirst) {
  const Plane img(image), dark(corr.darkCursor), flat(corr.flatCursor);
  const float *table = corr.flatTable;
  const int32_t p[3] = {corr.pedestal[0], corr.pedestal[1], corr.pedestal[2]};
  const int inner = columnsFirst ? 1 : 0;
  const uint32_t nInner = image.cursor[inner].count, nOuter = image.cursor[1 - inner].count;
  for (uint32_t j = 0; j < nOuter; ++j) {
    // The outer index runs along the dimension that the inner loop does not step: with
    // columnsFirst, j = 5 starts at At(5, 0) and the pointers then advance by step1.
    const int64_t o0 = columnsFirst ? j : 0, o1 = columnsFirst ? 0 : j;
    char *q = img.At(o0, o1);
    const char *d = (Mode & CorrDark) ? dark.At(o0, o1) : nullptr;
    const char *f = (Mode & CorrFlat) ? flat.At(o0, o1) : nullptr;
    const int64_t qs = columnsFirst ? img.step1 : img.step0;
    const int64_t ds = columnsFirst ? dark.step1 : dark.step0;
    const int64_t fs = columnsFirst ? flat.step1 : flat.step0;
    for (uint32_t i = 0; i < nInner; ++i, q += qs) {
      // The words in a register: stores of single words read back whole stall the loop.
      uint64_t bits;
      std::memcpy(&bits, q, 8);
      // Word k sits at bits 16 * k and up, so word 3 is the top one. The signed form starts it
      // with the plain tag and adds sign bits per channel; the unsigned form carries the pixel's
      // own word 3 over unchanged.
      uint64_t out = Signed ? uint64_t{dRGB16PlainTag} << 48 : bits & (uint64_t{0xFFFF} << 48);
#pragma GCC unroll 3
      for (int k = 0; k < 3; ++k) {
        const int32_t v = static_cast<int32_t>((bits >> (16 * k)) & 0xFFFF);
        int32_t dv = 0;
        float fv = 1.0f;
        // A raw dark has one word per element, so its word 0 serves all three channels; reading
        // word k there would fetch the samples of neighbouring photosites.
        if constexpr ((Mode & CorrDark) != 0)
          dv = dRGB16Word(d, RgbDark ? k : 0);
        if constexpr ((Mode & CorrFlat) != 0)
          fv = table[dRGB16Word(f, k)];
        if constexpr (Signed) {
          const int32_t r = LimitSigned16(CorrectValueSigned(Mode, v, dv, fv, p[k]));
          out |= uint64_t{static_cast<uint16_t>(r)} << (16 * k);
          if (r < 0)
            out |= uint64_t{dRGB16SignBit(k)} << 48;
        } else {
          out |= uint64_t{CorrectValue16(Mode, v, dv, fv, p[k])} << (16 * k);
        }
      }
      std::memcpy(q, &out, 8);
      if constexpr ((Mode & CorrDark) != 0)
        d += ds;
      if constexpr ((Mode & CorrFlat) != 0)
        f += fs;
    }
  }
}

template <int Mode, bool Signed>
void CorrectColourOf(const CorrIter &corr, const Arr2DIter &image, bool columnsFirst) {
  if (corr.darkChannels == 3)
    CorrectColour<Mode, Signed, true>(corr, image, columnsFirst);
  else
    CorrectColour<Mode, Signed, false>(corr, image, columnsFirst);
}

} // namespace

bool CorrIter::CorrectView(const Arr2DIter &image, bool signedForm, bool columnsFirst) {
  const int m = mode;
  // Besides mode 0 this turns away values above 3, which SetMode can produce when it is given
  // higher bits.
  if (m < CorrDark || m > CorrDarkFlat || !AtStart(image))
    return false;
  if (((m & CorrDark) && !(AtStart(darkCursor) && SameCounts(darkCursor, image))) ||
      ((m & CorrFlat) && !(AtStart(flatCursor) && SameCounts(flatCursor, image))))
    return false;
  // The signed variants are numbered 4 higher, so dark plus flat with signs is 7. As m is 1 to 3
  // here, 7 is the one value left for the default branch.
  switch (m + (signedForm && keepSign ? 4 : 0)) {
  case 1:
    CorrectColourOf<1, false>(*this, image, columnsFirst);
    break;
  case 2:
    CorrectColourOf<2, false>(*this, image, columnsFirst);
    break;
  case 3:
    CorrectColourOf<3, false>(*this, image, columnsFirst);
    break;
  case 5:
    CorrectColourOf<1, true>(*this, image, columnsFirst);
    break;
  case 6:
    CorrectColourOf<2, true>(*this, image, columnsFirst);
    break;
  default:
    CorrectColourOf<3, true>(*this, image, columnsFirst);
    break;
  }
  return true;
}

bool CorrIter::SetDark(const Arry *array, const ArryRange *range) {
  // A null array changes nothing: a dark attached earlier stays in use.
  if (!array)
    return false;
  // The result of attaching goes to darkReady, not to the caller, who gets true even for an array
  // of the wrong kind. The cursor reads the array's own pixels, so the array must outlive its use
  // here.
  darkReady = AttachDark(darkCursor, darkChannels, *array);
  if (darkReady && range)
    darkCursor.Restrict(range);
  return true;
}

bool CorrIter::SetFlat(const Arry *array, const ArryRange *range) {
  if (!array)
    return false;
  // When the shape does not fit, Init is skipped and the cursor keeps its former state; flatReady
  // is then false, which makes SetMode and UpdateMode leave the flat off.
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
  // Bits above the lowest two are passed on within the byte: 5 with a ready dark gives mode 5, and
  // 2 without a flat table gives 0.
  mode = static_cast<uint8_t>(newMode & ~3) | static_cast<uint8_t>(2 * flatOn + darkOn);
  return previous;
}

// Works from darkOn and flatOn as the caller set them, and only ever turns them off. It has to run
// again after a master or the table changes, because the setters do not touch the mode.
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
  // With both kinds on, the dark alone is compared here; CorrectImage and CorrectView compare each
  // master themselves.
  if (darkOn)
    return SameCounts(darkCursor, cursor);
  if (flatOn)
    return SameCounts(flatCursor, cursor);
  return true;
}

bool CorrIter::SeekTo(int32_t x, int32_t y) {
  if (darkOn && !darkCursor.Seek(x, y))
    return false;
  // The dark has already moved when the flat refuses the position, so after false the two cursors
  // need a new seek or a rewind before further use.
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
  // Numbered as in CorrectView, but here keepSign alone selects the signed form.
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
  // The walk left the masters at their end; rewound, they are ready for the next image of the same
  // size.
  if (mode & CorrDark)
    darkCursor.Rewind();
  if (mode & CorrFlat)
    flatCursor.Rewind();
  return true;
}

// ---- owning copy ----------------------------------------------------------------

namespace {
// The whole of a master is shared, not copied: the window copies a master's block before it
// changes it in place (BitmapView::Master), so the job keeps the pixels it was given.
bool ShareOrCopyCut(Arry &target, const Arry *source, const ArryRange *range) {
  // Sharing is possible only for a whole array. A range, or a source that is itself a narrowed
  // view, needs a compact copy, and CopyCut also answers false for a missing or empty source.
  if (range || !Present(source) || source->CountSubranged() != 0)
    return CopyCut(target, source, range);
  target.Assign(*source, Arry::CopyShare);
  return true;
}
} // namespace

bool CorrIterCopy::SetDark(const Arry *array, const ArryRange *range) {
  if (!Present(array))
    return false;
  Arry &copy = darkRecord.dark.image;
  // Given its own image, the method only attaches the cursor again. A range is applied to 2-D
  // images alone, so a raw block is kept whole.
  if (&copy != array) {
    if (!ShareOrCopyCut(copy, array, array->Rank() == 2 ? range : nullptr))
      return false;
  }
  darkReady = AttachDark(darkCursor, darkChannels, copy);
  return true;
}

bool CorrIterCopy::SetFlat(const Arry *array, const ArryRange *range) {
  if (!Present(array))
    return false;
  if (&flatCopy != array && !ShareOrCopyCut(flatCopy, array, range))
    return false;
  // The copy is already cut to the range, so the cursor covers all of it and must not be
  // restricted a second time.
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
  // The new table is filled before the old one is released, so a failed allocation leaves the
  // current table in place. The source must hold kFlatTableSize entries.
  std::unique_ptr<float[]> fresh(new float[kFlatTableSize]);
  std::memcpy(fresh.get(), table, sizeof(float) * kFlatTableSize);
  ownTable = std::move(fresh);
  flatTable = ownTable.get();
}

void CorrIterCopy::PrepareFileIter(ImageFileIter &fileIter) {
  // The iterator gets pointers to members of this object, which must therefore outlive the reading
  // of the file.
  fileIter.rawDarks = darkRecord.HasDark() ? &darkRecord : nullptr;
  fileIter.SetBadPixelData(Present(&badPixelCopy) ? &badPixelCopy : nullptr, bayerCode);
}

// ---- copies cut to a range --------------------------------------------------------

bool CopyCut(Arry &target, const Arry *source, const ArryRange *range) {
  if (!Present(source))
    return false;
  if (range) {
    // Narrowing a sharing view leaves the range of the source itself alone; assigning from that
    // view then copies just the part it shows.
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
  // The copy loop reads an element before it tests for the end, so an empty cut has to leave here.
  if (w <= 0 || h <= 0)
    return false;
  Arry out;
  RawFrameArray::Create(out, w, h);
  int32_t ow, oh;
  uint16_t *dst;
  RawFrameArray::Parse(out, ow, oh, dst);
  // Next steps x first, which is the order of a raw block: for a cut 4 wide and 3 high, element
  // (1, 2) becomes sample 9 of 12.
  do
    std::memcpy(dst++, it.address, 2);
  while (it.Next());
  target = std::move(out);
  return true;
}
