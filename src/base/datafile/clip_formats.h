#pragma once
// The program's 21 private clipboard formats, one per kind of object that can be copied, named
// "Brelix-Achse" to "Brelix-Bitmapansicht" (names other programs of the family share). Each
// kind has a plural for messages, the xdf entry type of its main object and a content mask:
// bit k is set for each kind k whose paste an object of this kind can serve. The kind number
// is also the priority: the first kind present on the clipboard wins.

#include "platform/clipboard.h"

#include <cstdint>

enum ObjectKind : int {
  CLIP_AXIS = 0,
  CLIP_CURVE = 1,
  CLIP_DIAGRAM = 2,
  CLIP_PLOT = 3,
  CLIP_LEGEND = 4,
  CLIP_AXIS_TEXT = 5,
  CLIP_CURVE_TEXT = 6,
  CLIP_TITLE = 7,
  CLIP_SUBTITLE = 8,
  CLIP_COLOR_REF = 9,
  CLIP_POLYNOMIAL = 10,
  CLIP_DATASET = 11,
  CLIP_DATASET_OBJECT = 12,
  CLIP_ARRAY = 13,
  CLIP_CURVE_FIT = 14,
  CLIP_OPTICS_EVAL = 15,
  CLIP_DATA_VIEW = 16,
  CLIP_FILE_LIST = 17,
  CLIP_IMAGE_LIST = 18,
  CLIP_COLOR_SETTINGS = 19,
  CLIP_BITMAP_VIEW = 20,
};

inline constexpr int kClipKinds = 21;

// What EntryTypeClipKind answers for types that have no kind of their own.
inline constexpr int kClipAsText = -2;    // texts: copied as plain text
inline constexpr int kClipNotCopied = -1; // not copyable

// The registered format name of a kind; null outside 0..20.
const char *ClipFormatRegName(int kind);
// Registers every format whose number is still 0 (once at program start).
void RegisterClipFormats();
// The registered number of a kind, registering it on first use; 0 outside 0..20.
platform::ClipFormat GetClipFormat(int kind);
// The first kind whose format is on the clipboard, in kind order; -1 when none is.
int FindClipFormat();

// The plural used in messages ("Arrays"); "???" outside 0..20.
const char *ClipFormatName(int kind);
// Kinds 4 to 8, whose blocks carry a text part.
bool IsTextClipFormat(int kind);
// Bit k of the kind's content mask (false outside the table).
bool ClipFormatHasFlag(int kind, int k);
// The content mask of a kind; 0 outside 0..20.
uint32_t ClipContentMask(int kind);
// The xdf entry type of the kind's main object; 0 for none and outside 0..20.
uint16_t ClipKindEntryType(int kind);
// The kind that copies an entry of that type; kClipAsText or kClipNotCopied.
int EntryTypeClipKind(uint32_t type);
