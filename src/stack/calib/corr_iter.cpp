#include "stack/calib/corr_iter.h"

#include "base/array/arry.h"
#include "image/pixels/raw_frame.h"

int32_t CorrIter::SetMode(int32_t m) {
  const int32_t previous = mode;
  if (m < 0) {
    mode = 0;
    darkOn = flatOn = 0;
  } else {
    mode = static_cast<uint8_t>(m);
    darkOn = m & 1;
    flatOn = (m >> 1) & 1;
  }
  return previous;
}

bool CorrIter::UpdateMode() {
  mode = static_cast<uint8_t>(2 * flatOn + darkOn);
  if (!darkOn)
    keepSign = 0;
  return mode != 0;
}

bool CorrIter::SeekDim(int d, int32_t i) {
  bool ok = true;
  if (darkOn)
    ok = dark.SeekDim(d, i) && ok;
  if (flatOn)
    ok = flat.SeekDim(d, i) && ok;
  return ok;
}

bool CorrIter::SeekTo(int32_t x, int32_t y) {
  bool ok = true;
  if (darkOn)
    ok = dark.Seek(x, y) != nullptr && ok;
  if (flatOn)
    ok = flat.Seek(x, y) != nullptr && ok;
  return ok;
}

bool CorrIter::SetDark(const Arry *array, const ArryRange *range) {
  if (!array)
    return false;
  darkChannels = 0;
  if (array->Rank() == 2) {
    dark.Init(array);
    darkChannels = 3;
  } else {
    int32_t w = 0, h = 0;
    uint16_t *samples = nullptr;
    if (array->Rank() == 1 && RawFrameArray::Parse(*array, w, h, samples)) {
      dark.InitRaw(reinterpret_cast<char *>(samples), static_cast<uint32_t>(w),
                   static_cast<uint32_t>(h), 2, 2 * int64_t{w});
      darkChannels = 1;
    }
  }
  if (range && darkChannels)
    dark.Restrict(range);
  return true;
}

bool CorrIter::SetFlat(const Arry *array, const ArryRange *range) {
  if (!array)
    return false;
  if (range)
    flat.InitRange(array, range);
  else
    flat.Init(array);
  return true;
}
