/*
 * Keeps one process-wide set of hooks; installing a set copies it in and returns the old one.
 */
#include "image/files/raw_file_hook.h"

namespace {
RawFileReaderHooks g_rawHooks;
}

RawFileReaderHooks SetRawFileReaderHooks(const RawFileReaderHooks &hooks) {
  const RawFileReaderHooks old = g_rawHooks;
  g_rawHooks = hooks;
  return old;
}

const RawFileReaderHooks &GetRawFileReaderHooks() { return g_rawHooks; }
