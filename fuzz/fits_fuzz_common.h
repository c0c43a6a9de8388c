#pragma once
// Shared body of the FITS reader fuzzers: a file is opened, its frames counted and the first few
// of them read in both result forms, with and without the row flip and the signed-sample option,
// in runs of values of the usual size or small ones, as the flags (the input's last byte) say.

#include "base/datafile/file_kind.h"
#include "image/decode/load_context.h"
#include "image/files/fits_reader.h"
#include "image/files/image_file_read.h"

#include <cstdint>
#include <string>

inline void FuzzFitsFile(const std::string &name, uint8_t flags) {
  // Small runs of values: tall tiles of small images are read in strips.
  FitsReader::valueRunBytes = (flags & 0x10) ? 1024 : LONGLONG{16} << 20;
  FitsReader reader;
  const int32_t frames = reader.Open(name.c_str());
  for (int32_t i = 0; i < frames && i < 4; ++i) {
    ImageFileIter it(nullptr, nullptr);
    NewStr description;
    it.description = &description;
    it.fitsFlip = flags & 1;
    it.decoding.rawOptions = flags & 0x03 ? (flags >> 1) & 3 : 0;
    it.decoding.levelGain = (flags & 8) ? 2.0 : 1.0;
    reader.ReadHeaderSize(i, it);
    reader.ReadFrame(i, (i + flags) & 1, it);
  }
  reader.Close();
  CountFitsFrames(name.c_str());
  // The image list's road: a frame described, then loaded through the reader the description
  // keeps open.
  ImageFileIter listed(nullptr, nullptr);
  ReadImageFileInfo(listed, name.c_str(), flags & 1, FK_BINARY);
  LoadImageFile(listed, name.c_str(), flags & 1, true, FK_BINARY);
}
