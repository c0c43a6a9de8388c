// libpng errors jump back to the set-jump point of WritePngCore, whose frame holds only plain
// data; the export rows and the file belong to the caller.

#include "image/files/image_file_texts.h"
#include "image/files/image_writers.h"
#include "image/pixels/export_rows.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>

namespace {

// Warnings are dropped, so nothing is printed and writing goes on.
void SilentWarning(png_structp, png_const_charp) {}
// libpng requires an error handler not to return. The jump value 1 makes setjmp in WritePngCore
// come back non-zero, which becomes its -1.
void SilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct PngWriteState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE *file = nullptr;
  dRGB16ExportIter *rows = nullptr;
  int32_t width = 0, height = 0;
  int depth = 8;
  int colourType = 0;
};

int WritePngCore(PngWriteState &s) {
  // The jump point has to be set before the first call that can raise an error.
  if (setjmp(png_jmpbuf(s.png)))
    return -1;
  png_init_io(s.png, s.file);
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height),
               s.depth, s.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.png, s.info);
  if (s.depth == 16)
    png_set_swap(s.png); // the export rows hold little-endian words
  for (int32_t y = 0; y < s.height; ++y) {
    const uint8_t *row = s.rows->NextRow();
    // Raising the error here leaves through the same jump as libpng's own failures, so the caller
    // has one failure path to clean up after.
    if (!row)
      png_error(s.png, "row missing");
    png_write_row(s.png, const_cast<png_bytep>(row));
  }
  png_write_end(s.png, s.info);
  return 0;
}

} // namespace

const char *WritePng(const char *name, const Arry &image, bool sixteenBit, bool alpha, bool mono) {
  try {
    dRGB16ExportIter rows;
    rows.Configure(sixteenBit ? 2 : 1, alpha, mono, true);
    rows.Attach(&image);
    // An empty picture is refused before fopen, which would already have truncated an existing
    // file.
    if (rows.Width() <= 0 || rows.Height() <= 0)
      return kImgTextWriteError;
    PngWriteState s;
    s.rows = &rows;
    s.width = rows.Width();
    s.height = rows.Height();
    // Depth and colour type must agree with the Configure call above, because libpng derives the
    // bytes it reads per row from them. With 16 bits, alpha and no mono, a pixel takes 4 samples
    // of 2 bytes, so a 100 pixel row is 800 bytes.
    s.depth = sixteenBit ? 16 : 8;
    s.colourType = mono ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                        : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    s.file = std::fopen(name, "wb");
    if (!s.file)
      return kImgTextWriteError;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    s.info = s.png ? png_create_info_struct(s.png) : nullptr;
    if (!s.png || !s.info) {
      png_destroy_write_struct(s.png ? &s.png : nullptr, nullptr);
      std::fclose(s.file);
      return kImgTextPngNoStruct;
    }
    int core;
    // The inner try keeps an allocation failure from skipping the release of the libpng structures
    // and the file below.
    try {
      core = WritePngCore(s);
    } catch (const std::bad_alloc &) {
      core = -1;
    }
    png_destroy_write_struct(&s.png, &s.info);
    // fclose writes out what stdio still buffers, so a full disk may show only here; its result
    // counts as much as that of the core.
    const bool closed = std::fclose(s.file) == 0;
    return core == 0 && closed ? nullptr : kImgTextWriteError;
  } catch (const std::bad_alloc &) {
    return kImgTextNoMemory;
  }
}
