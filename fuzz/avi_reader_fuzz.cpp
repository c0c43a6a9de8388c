// AVI files of any content: the video stream opened, key frames listed and frames decoded.
#include "image/video/mjpeg_decompressor.h"
#include "platform/avi_decompress.h"
#include "platform/avi_file.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InstallMjpegDecompressor();
  if (size == 0)
    return 0;
  // The cast drops const only to suit fmemopen's signature; mode "rb" opens the buffer for reading
  // only.
  std::FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f)
    return 0;
  auto stream = platform::AviStream::OpenFromStdio(f, platform::kStreamTypeVideo);
  if (!stream)
    return 0;
  // Searching on from key + 1 keeps a key frame from being found again: one at 0 moves the next
  // search to 1. At most 16 searches run.
  for (int32_t pos = 0, k = 0; k < 16; ++k) {
    const int32_t key = stream->FindNextKeyFrame(pos);
    if (key < 0)
      break;
    pos = key + 1;
  }
  auto decoder = platform::AviFrameDecoder::Open(*stream, nullptr);
  // Four frames at most, to bound the decoding time per input.
  if (decoder)
    for (int32_t n = 0; n < stream->Length() && n < 4; ++n)
      decoder->GetFrame(n);
  return 0;
}
