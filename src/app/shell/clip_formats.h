#pragma once
// The program's 21 private clipboard formats, one per kind of object that can be copied, named
// "Brelix-Achse" to "Brelix-Bitmapansicht" (names other programs of the family share).

#include "platform/clipboard.h"

inline constexpr int kClipKinds = 21;

// The registered format name of a kind; null outside 0..20.
const char *ClipFormatRegName(int kind);
// Registers every format whose number is still 0 (once at program start).
void RegisterClipFormats();
// The registered number of a kind, registering it on first use; 0 outside 0..20.
platform::ClipFormat GetClipFormat(int kind);
