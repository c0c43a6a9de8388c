#pragma once
// The bad-pixel and crop data an image-file iterator carries while it reads a frame: the list
// array (only referred to; it must outlive the read), the Bayer code for the interpolation and
// the margins the crop actually removed. The iterator keeps one of these and forwards its
// list-related operations here.
//
// Rect is the iterator's crop rectangle: fullWidth, fullHeight, topDown, firstColumn, endColumn,
// firstRow, endRow (rows in stored order) and SetFull(width, height, topDown) and
// SetMargins(left, right, bottom, top, minimum), which keeps at least minimum pixels per axis.

#include "image/calib/bad_pixel_fix.h"
#include "image/calib/bad_pixel_list.h"

#include <algorithm>
#include <cstdint>

struct ImageBadPixels {
  const Arry *list = nullptr;
  int32_t bayerCode = -1; // bit 4: the settings' pattern overrides the file's
  CropRecord applied;     // margins the crop removed

  void SetBadPixels(const Arry *array, int32_t code) {
    list = array;
    bayerCode = code;
  }

  BadPixelList View() const {
    BadPixelList view;
    BadPixelList::Parse(view, list);
    return view;
  }

  // Rectangle reset to the whole frame, margins from a non-zero crop word; the effective margins
  // are stored. Returns bit 0 = left margin odd, bit 1 = top margin odd (the Bayer shift).
  template <class Rect> int ApplyCropFromList(Rect &rect, int32_t minimumSize) {
    rect.SetFull(rect.fullWidth, rect.fullHeight, rect.topDown != 0);
    applied = CropRecord{};
    const BadPixelList view = View();
    if (view.cropWord != 0) {
      const CropRecord c = view.Crop();
      rect.SetMargins(c.left, c.right, c.bottom, c.top, std::max<int32_t>(minimumSize, 1));
      applied.left = rect.firstColumn;
      applied.right = rect.fullWidth - rect.endColumn;
      const int32_t first = rect.firstRow;
      const int32_t last = rect.fullHeight - rect.endRow;
      applied.top = rect.topDown ? first : last;
      applied.bottom = rect.topDown ? last : first;
    }
    return (applied.left & 1) | (applied.top & 1) << 1;
  }

  // Crop frame := the whole frame. With a crop and no entries the crop is applied at once (true);
  // with entries it waits until the interpolation, which needs the whole frame, is done.
  template <class Rect> bool SetRowCrop(Rect &rect, int32_t width, int32_t height, bool topDown) {
    rect.SetFull(width, height, topDown);
    const BadPixelList view = View();
    if (view.cropWord == 0 || view.count != 0)
      return false;
    ApplyCropFromList(rect, 1);
    return true;
  }

  // A row reader's Bayer code shifted by the crop (minimum size: the binning factor).
  template <class Rect> int32_t RowCropBayerCode(int32_t readerCode, Rect &rect, int32_t binning) {
    return readerCode ^ ApplyCropFromList(rect, std::max<int32_t>(binning, 1));
  }

  // The Bayer code of the bottom row of a bottom-up frame after the crop.
  int32_t CroppedBayerCode(int32_t heightParity) const {
    int32_t code = bayerCode;
    if (applied.left & 1)
      code ^= 1;
    if ((applied.bottom & 1) == (heightParity & 1))
      code ^= 2;
    return code;
  }

  bool BayerCodeFlag() const { return bayerCode >= 0 && (bayerCode & 0x10) != 0; }

  // Width (axis 0) or height (1) of a frame of frameSize after the list's crop, divided by the
  // binning factor; the margins are stored.
  int32_t CroppedSize(int axis, int32_t frameSize, int32_t binning) {
    const CropRecord c = View().Crop();
    applied = c;
    const int32_t cut = axis == 0 ? c.left + c.right : c.top + c.bottom;
    return std::max<int32_t>(frameSize - cut, 0) / std::max<int32_t>(binning, 1);
  }

  template <class RowReader> bool InterpolateRawRows(RowReader &reader, bool mono) {
    BadPixelList view = View();
    if (view.count < 1)
      return false;
    return view.InterpolateRows(reader, mono);
  }

  bool InterpolateLoadedImage(const Arry *image) {
    BadPixelList view = View();
    if (view.count < 1 || image == nullptr)
      return false;
    return view.InterpolateImage(*image, bayerCode < 0 ? -1 : (bayerCode & 3));
  }
};
