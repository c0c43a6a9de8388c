// Running the correction of a loaded image through the row decoder: the frame is decoded row by
// row (Bayer interpolation, levels, colour factors, dark and flat) and written back in place.

#include "base/array/arry.h"
#include "image/calib/corr_iter.h"
#include "image/decode/load_context.h"
#include "image/decode/row_decoder.h"

bool ImageFileIter::RunCorrection(RowDecoder *decoder, CorrIter *corr) {
  Arry *image = GetArray();
  if (!image || !decoder || image->Rank() != 2)
    return false;
  RestartIter();
  if (end)
    return false;
  decoder->SetInputKind(*this);
  CorrIter *c = corr && corr->mode != 0 ? corr : nullptr;
  if (c)
    c->Rewind();
  Arr2DIter &frame = *this;
  decoder->Start(frame, c);
  const int32_t h = static_cast<int32_t>(cursor[1].count);
  Arr2DIter target;
  target.Init(image);
  // A row is written only after the decoder has read the row below it into its window.
  for (int32_t y = 0; y < h; ++y) {
    target.end = 0;
    target.Seek(0, y);
    decoder->DecodeRowSigned16(target);
    if (!decoder->NextRow(frame, c))
      break;
  }
  if (c)
    c->Rewind();
  RestartIter();
  return true;
}
