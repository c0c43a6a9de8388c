// libjpeg errors jump back to the set-jump point of WriteJpegCore through the program's error
// manager; the compressor and the file belong to the caller, which cleans up on every path.

#include "image/files/image_file_texts.h"
#include "image/files/image_writers.h"
#include "image/files/jpeg_error.h"
#include "image/pixels/image_iters.h"

#include <algorithm>
#include <cstdio>

namespace {

struct JpegWriteState {
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  FILE *file = nullptr;
  ImageIter *iter = nullptr;
  Arr2DIter *cursor = nullptr;
  int quality = 85;
  // Tells WriteJpeg whether there is a compressor to destroy.
  bool created = false;
};

// One picture row (from the top) as R, G, B bytes.
void FillScanline(JpegWriteState &s, int32_t fromTop, JSAMPLE *line) {
  Arr2DIter &c = *s.cursor;
  const int32_t w = static_cast<int32_t>(c.cursor[0].count);
  const int32_t h = static_cast<int32_t>(c.cursor[1].count);
  // JPEG rows run from the top, stored rows from the bottom: with h = 600, fromTop 0 seeks row
  // 599.
  const char *p = c.Seek(0, h - 1 - fromTop);
  // The line then keeps its former bytes, and the caller still writes it.
  if (!p)
    return;
  const int64_t step = c.cursor[0].step;
  if (dynamic_cast<dRGB16ImageIter *>(s.iter)) {
    for (int32_t x = 0; x < w; ++x, p += step, line += 3) {
      line[0] = High8(dRGB16Word(p, 0));
      line[1] = High8(dRGB16Word(p, 1));
      line[2] = High8(dRGB16Word(p, 2));
    }
  } else if (dynamic_cast<Dib24ImageIter *>(s.iter)) {
    for (int32_t x = 0; x < w; ++x, p += step, line += 3) {
      // Bitmap pixels lie as B, G, R, so the outer bytes change places.
      line[0] = static_cast<JSAMPLE>(p[2]);
      line[1] = static_cast<JSAMPLE>(p[1]);
      line[2] = static_cast<JSAMPLE>(p[0]);
    }
  } else {
    for (int32_t x = 0; x < w; ++x, p += step, line += 3)
      for (int ch = 0; ch < 3; ++ch)
        line[ch] = s.iter->Value8(p, ch);
  }
}

int WriteJpegCore(JpegWriteState &s) {
  // Must come before the first library call, since creating the compressor can already fail and
  // jump here.
  if (setjmp(s.err.jump))
    return -1;
  jpeg_create_compress(&s.cinfo);
  s.created = true;
  jpeg_stdio_dest(&s.cinfo, s.file);
  s.cinfo.image_width = s.cursor->cursor[0].count;
  s.cinfo.image_height = s.cursor->cursor[1].count;
  s.cinfo.input_components = 3;
  s.cinfo.in_color_space = JCS_RGB;
  // Derives its settings from in_color_space, so that has to be set first.
  jpeg_set_defaults(&s.cinfo);
  // A quality of 130 becomes 100; TRUE limits the quantization tables to the 8-bit values baseline
  // JPEG allows.
  jpeg_set_quality(&s.cinfo, std::clamp(s.quality, 0, 100), TRUE);
  // Image pool memory goes with the compressor, so an error jump does not leak the row.
  JSAMPARRAY line = (*s.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.cinfo),
                                                 JPOOL_IMAGE, s.cinfo.image_width * 3, 1);
  jpeg_start_compress(&s.cinfo, TRUE);
  while (s.cinfo.next_scanline < s.cinfo.image_height) {
    FillScanline(s, static_cast<int32_t>(s.cinfo.next_scanline), line[0]);
    // Advances next_scanline, which ends the loop.
    jpeg_write_scanlines(&s.cinfo, line, 1);
  }
  jpeg_finish_compress(&s.cinfo);
  return 0;
}

} // namespace

const char *WriteJpeg(const char *name, ImageIter &iter, int quality) {
  // A cast across to the other base of the same object: the cursor moves iter itself.
  auto *cursor = dynamic_cast<Arr2DIter *>(&iter);
  if (!cursor || cursor->cursor[0].count == 0 || cursor->cursor[1].count == 0)
    return kImgTextWriteError;
  JpegWriteState s;
  s.iter = &iter;
  s.cursor = cursor;
  s.quality = quality;
  s.file = std::fopen(name, "wb");
  if (!s.file)
    return kImgTextWriteError;
  // Set before the compressor is created, which reports its own errors through this manager.
  s.cinfo.err = InitJpegErrorManager(s.err);
  const int core = WriteJpegCore(s);
  if (s.created)
    jpeg_destroy_compress(&s.cinfo);
  // Closing flushes the last buffered bytes, so a full disk may show only here. It precedes the
  // check of core so that the file is closed after an error too.
  const bool closed = std::fclose(s.file) == 0;
  if (core != 0)
    return kImgTextJpegCannotWrite;
  return closed ? nullptr : kImgTextWriteError;
}
