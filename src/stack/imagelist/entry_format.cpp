#include "stack/imagelist/entry_format.h"

#include "image/decode/load_context.h"
#include "image/pixels/bayer_code.h"

namespace {

constexpr int32_t kFormatCameraRaw = 17; // the camera-raw reader's format code

} // namespace

int32_t EntryFormatOfLoad(const ImageFileIter &it, int32_t frame) {
  const int32_t kind = it.format & 0x1F;
  if (kind != kFormatCameraRaw && kind != ImgFmtMlv)
    return 0;
  const int32_t code = it.mosaicCode;
  if (code < 0 || code > 3)
    return EntryFormatRaw; // developed while it was read, or no pattern known
  // The code of row 0: camera raw readers report the top row's.
  const int32_t pattern = (frame & 1) ? code : PictureBayerCode(code, it.height);
  return EntryFormatRaw | EntryFormatMosaic | (pattern << EntryFormatPatternShift) |
         EntryFormatCorrected;
}
