#pragma once
// The calibration companion of pixel loops that read frames: a dark cursor and a flat cursor
// that walk in step with the pixels, the flat table (one factor per 16-bit flat value) and the
// per-channel pedestals. The window prepares one per render or computation; jobs use the
// owning CorrIterCopy so they do not depend on the window while it stays usable.

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/calib/correction_rule.h"
#include "image/calib/temperature_scaling.h"
#include "image/pixels/drgb16.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

class ImageFileIter;

inline constexpr int32_t kFlatTableSize = 65536;

class CorrIter {
public:
  Arr2DIter flatCursor;
  Arr2DIter darkCursor;
  int32_t darkChannels = 3; // 3 over a dRGB16 image, 1 over a raw frame block
  uint8_t flatOn = 0;
  uint8_t darkOn = 0;
  uint8_t keepSign = 0; // results below zero are kept (with sign bits in dRGB16 pixels)
  uint8_t mode = CorrNone;
  const float *flatTable = nullptr; // 65536 factors, not owned
  int32_t pedestal[3] = {0, 0, 0};  // R, G, B black offset left in place by the flat
  int32_t meanPedestal = 0;         // the pedestal of grey data
  // The cursors step along dimension 1 first (see Arr2DIter::NextColumnFirst): loops whose
  // order is free walk images in memory order, where the rows of a picture are not contiguous.
  uint8_t columnsFirst = 0;

  CorrIter() = default;
  virtual ~CorrIter() = default;
  CorrIter(const CorrIter &) = delete;
  CorrIter &operator=(const CorrIter &) = delete;

  // Dark source: a 2-D dRGB16 image (3 channels) or a raw frame block of u16 samples (1
  // channel); other arrays leave the cursor unset. False for a null array.
  virtual bool SetDark(const Arry *array, const ArryRange *range);
  virtual bool SetFlat(const Arry *array, const ArryRange *range);
  virtual void SetFlatTable(const float *table);

  void Clear() { flatOn = darkOn = keepSign = mode = 0; }
  // Negative: everything off. Otherwise dark on := bit 0, flat on := bit 1. Returns the
  // previous mode. A kind without its cursor (or the flat without a table) stays off.
  int SetMode(int newMode);
  // mode := 2 flat on + dark on; keep sign only with the dark. True when a correction is on.
  bool UpdateMode();
  // The cursor of the dark (else of the flat) covers exactly the given cursor's counts.
  bool FitsCursor(const Arr2DIter &cursor) const;
  bool SeekTo(int32_t x, int32_t y);
  void Rewind() {
    if (darkOn)
      darkCursor.Rewind();
    if (flatOn)
      flatCursor.Rewind();
  }

  // ---- per pixel (the cursors advance by one element) ----
  // Unsigned correction of a 16-bit pixel in place.
  void CorrectPixel(dRGB16 *p) {
    const int m = mode;
    if (m < CorrDark || m > CorrDarkFlat)
      return;
    for (int k = 0; k < 3; ++k)
      p->w[k] = CorrectValue16(m, p->w[k], Dark(k), Factor(k), pedestal[k]);
    Advance();
  }
  // Three signed channel values.
  void CorrectSigned(int32_t v[3]) {
    const int m = mode;
    if (m < CorrDark || m > CorrDarkFlat)
      return;
    for (int k = 0; k < 3; ++k)
      v[k] = CorrectValueSigned(m, v[k], Dark(k), Factor(k), pedestal[k]);
    Advance();
  }
  // CorrectPixel without keep sign; with it, the result in signed form (word 3 becomes the
  // plain tag plus sign bits; alpha is replaced).
  void CorrectPixelSigned(dRGB16 *p) {
    if (!keepSign) {
      CorrectPixel(p);
      return;
    }
    if (mode < CorrDark || mode > CorrDarkFlat)
      return;
    int32_t v[3] = {p->w[0], p->w[1], p->w[2]};
    CorrectSigned(v);
    *p = dRGB16::MakeSigned(LimitSigned16(v[0]), LimitSigned16(v[1]), LimitSigned16(v[2]));
  }
  // One pixel of 32-bit values.
  void Apply(int32_t v[3]) {
    const int m = mode;
    if (m < CorrDark || m > CorrDarkFlat)
      return;
    for (int k = 0; k < 3; ++k)
      v[k] = CorrectValue32(m, v[k], Dark(k), Factor(k), pedestal[k], keepSign != 0);
    Advance();
  }

  // CorrectPixelSigned (signedForm) or CorrectPixel for every pixel of a colour view in place,
  // walked along dimension 1 first when columnsFirst. Only from the start of the view and of the
  // masters' cursors, which must cover it exactly; they are left where they are. False (nothing
  // done) when that does not hold or the mode is 0.
  bool CorrectView(const Arr2DIter &image, bool signedForm, bool columnsFirst);
  // Corrects a grey image (a mosaic kept as grey dRGB16 pixels) in place: word 0 is the value,
  // the flat's word 3 the flat value, the mean pedestal the pivot; the result goes to R, G and B.
  // The cursors are rewound afterwards. False when the mode is 0 or the masters do not cover
  // the image (or its range).
  bool CorrectImage(Arry &image, const ArryRange *range);

  // Inline accessors of the current dark and flat values.
  int32_t Dark(int k) const {
    return (mode & CorrDark) ? dRGB16Word(darkCursor.address, darkChannels == 3 ? k : 0) : 0;
  }
  float Factor(int k) const {
    return (mode & CorrFlat) ? flatTable[dRGB16Word(flatCursor.address, k)] : 1.0f;
  }
  // Grey (mosaic) data: the flat value is the flat pixel's fourth word.
  float GreyFactor() const {
    return (mode & CorrFlat) ? flatTable[dRGB16Word(flatCursor.address, 3)] : 1.0f;
  }
  void Advance() {
    if (mode & CorrDark)
      columnsFirst ? darkCursor.NextColumnFirst() : darkCursor.Next();
    if (mode & CorrFlat)
      columnsFirst ? flatCursor.NextColumnFirst() : flatCursor.Next();
  }

protected:
  bool darkReady = false; // the dark cursor was set on a usable source
  bool flatReady = false;
};

// Whether a walk over the cursor is in memory order when it steps dimension 1 first.
inline bool ColumnsFirstIsFaster(const Arr2DIter &it) {
  const int64_t s0 = it.cursor[0].step < 0 ? -it.cursor[0].step : it.cursor[0].step;
  const int64_t s1 = it.cursor[1].step < 0 ? -it.cursor[1].step : it.cursor[1].step;
  return it.cursor[1].count > 1 && s1 < s0;
}
inline bool Step(Arr2DIter &it, bool columnsFirst) {
  return columnsFirst ? it.NextColumnFirst() : it.Next();
}

// Cursors of their own over the masters of another correction iterator, for a loop on another
// thread (read only; no array changes hands, since arrays count their views without locks).
class CorrIterView : public CorrIter {
public:
  explicit CorrIterView(const CorrIter &c) {
    flatCursor = c.flatCursor;
    darkCursor = c.darkCursor;
    darkChannels = c.darkChannels;
    flatOn = c.flatOn;
    darkOn = c.darkOn;
    keepSign = c.keepSign;
    mode = c.mode;
    flatTable = c.flatTable;
    std::copy(std::begin(c.pedestal), std::end(c.pedestal), pedestal);
    meanPedestal = c.meanPedestal;
    columnsFirst = c.columnsFirst;
    Rewind();
  }
};

// A CorrIter that owns copies of its masters, the flat table and the bad-pixel data, so a job
// keeps working while the window changes its masters.
class CorrIterCopy : public CorrIter {
public:
  RawDarkSet darkRecord; // dark, its scaling and bias, as the window keeps them
  Arry flatCopy;
  Arry badPixelCopy;
  int32_t bayerCode = -1; // for the bad-pixel interpolation; -1 none
  std::unique_ptr<float[]> ownTable;

  bool SetDark(const Arry *array, const ArryRange *range) override;
  bool SetFlat(const Arry *array, const ArryRange *range) override;
  void SetFlatTable(const float *table) override;

  // Hands the raw-dark record (when it holds a dark or raw dark) and the bad-pixel copy to a
  // file iterator for corrections applied while a raw file is read.
  void PrepareFileIter(ImageFileIter &fileIter);
};

// target := compact copy of the source (restricted to the range when given). False for a null
// or empty source.
bool CopyCut(Arry &target, const Arry *source, const ArryRange *range);
// Word 0 of every element of a 2-D source (restricted to the range) packed into a raw frame
// block. False for a null or empty source.
bool CopyCutPacked(Arry &target, const Arry *source, const ArryRange *range);
