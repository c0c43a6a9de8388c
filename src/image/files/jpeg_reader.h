#pragma once
// Reading JPEG files (libjpeg) into a load context. Colour images are converted scanline by
// scanline into a cropped target; one-component images go through the mosaic decoder.

#include "image/decode/load_context.h"
#include "image/files/jpeg_error.h"
#include "image/files/reader_support.h"

#include <cstdio>

// One reading of a JPEG file: the error manager, the decompressor, the file and the scanline.
class JpegReader : public OpenImageReader {
public:
  ~JpegReader() override;
  static void Create(JpegReader *reader); // creates the decompressor, sets the created flag

  JpegErrorManager err;
  jpeg_decompress_struct cinfo;
  FILE *file = nullptr;
  JSAMPARRAY line = nullptr; // from the library's image pool
  bool created = false;
};
void DeleteJpegReader(JpegReader **reader);

// Both take over fd (>= 0) or open name. ReadJpegInfo leaves no pixel source.
bool ReadJpegInfo(ImageFileIter &it, const char *name, int fd);
ReaderResult LoadJpeg(ImageFileIter &it, const char *name, int fd, bool array16);
