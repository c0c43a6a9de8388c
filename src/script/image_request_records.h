#pragma once
// Records that command-file requests carry to an image window in their second argument field,
// where a code needs more than one number.

#include <cstdint>

// SETDATA with an array, a number or nothing (code 1034).
struct SetDataRecord {
  int32_t flags = 0;
  const char *text = nullptr; // null: no text
};

// Flags of SETDATA and GETDATA.
enum : uint32_t {
  ImgDataMasterMask = 0x7,   // SETDATA: 0 image, 1 dark, 2 flat; GETDATA: the source
  ImgDataStored = 0x4,       // GETDATA: the stored pixel words, not the rendered values
  ImgDataDemosaic = 0x8,     // GETDATA: demosaic a mosaic result
  ImgDataWhole = 0x10,       // GETDATA: not limited to the current sub-field
  ImgDataShare = 0x20,       // GETDATA: share the image's data where possible
  ImgDataRedraw = 0x80,      // SETDATA: only redraw
  ImgDataKeepRender = 0x100, // drop the pending re-render
  ImgDataKeepCorr = 0x200,   // SETDATA: keep dark and flat; GETDATA: divide a selection by 256
  ImgDataSubField = 0x400,   // SETDATA: into the current sub-field
  ImgDataNoDelete = 0x800,   // SETDATA: no array deletes nothing
  ImgDataNumber = 0x10000,   // SETDATA: the first field points to a number
};

// SETRANGE (code 1045): the first field's record; the second field holds four doubles (x,
// width, y, height) or, for n = -2, a region array.
struct RangeRecord {
  uint32_t window = 0;
  int32_t n = 0;
  uint32_t given = 0; // bit 0 mode, bits 1-4 x, width, y, height
  int32_t mode = 0;
};
