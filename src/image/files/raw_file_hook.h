#pragma once
// The camera raw reader joins the image file dispatch through this hook, so that the dispatch
// does not depend on the raw decoding code. Until a reader is registered, raw files are refused
// with a clear message.

#include <cstdint>

class ImageFileIter;

struct RawFileReaderHooks {
  // Reads the description (infoOnly) or the pixels of frame `frame`; fd is an open handle of
  // the file or -1. True on success; failures set the context's error text.
  bool (*read)(const char *name, int fd, int frame, bool array16, ImageFileIter *it,
               bool infoOnly) = nullptr;
  // Number of frames the raw probe finds in the file (0 when it is no raw file).
  int32_t (*countFrames)(const char *name) = nullptr;
};

// Installs the raw reader (null members: raw files unsupported); returns the previous hooks.
RawFileReaderHooks SetRawFileReaderHooks(const RawFileReaderHooks &hooks);
const RawFileReaderHooks &GetRawFileReaderHooks();
