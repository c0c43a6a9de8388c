#pragma once
// A text file that identifies the kind of an arbitrary file before it is imported.

#include "base/datafile/ascii_file.h"

#include <cstdint>

class UnknownFile : public AsciiFile {
public:
  UnknownFile() = default;
  ~UnknownFile() override = default;

  // Attaches the open handle, detects the kind, rewinds and gives the handle up again without
  // closing it: the caller keeps and closes it.
  const UnknownFile &Identify(int fd, const char *name);
  // Kind 0 when attaching failed; else the kind from the first 128 bytes and the extension,
  // with the details below.
  void Detect(const char *name);

  int16_t kind = 0;
  int32_t detail = 0; // xdf: the content stamp (offset 4); kinds 4 and 5: the word at 0
  uint16_t word0 = 0; // Asyst: the words at offsets 0 and 6
  uint16_t word6 = 0;
  const char *attachError = nullptr;
};
