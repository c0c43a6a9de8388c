#pragma once
// The state record of an image edit (entry type 40): 336 little-endian bytes that say which
// objects of the edit follow it and carry the view values, the third sub-field, the master
// descriptions, weights and flags and the manual-alignment settings as an opaque block.

#include <cstdint>

class xdfile;

struct EditStateRecord {
  static constexpr uint32_t kSize = 336;
  static constexpr uint32_t kAlignOffset = 212;
  static constexpr uint32_t kAlignSize = 44;
  static constexpr uint32_t kTextSize = 80;
  // Aux words of the edit's arrays.
  static constexpr uint16_t kAuxArray = 11201;
  static constexpr uint16_t kAuxRegions = 11202;
  static constexpr uint16_t kAuxTemplate = 11203;

  // The writer's start values: zeros, the size, every object field absent (-1). The data-set
  // number starts at -1 too, so that a short record names no data set.
  uint16_t size = kSize;
  int16_t localImage = -1;
  int16_t dark = -1;
  int16_t list = -1;
  int16_t settings = -1;
  int16_t flat = -1;
  int16_t description = -1;
  int16_t names = -1;
  int16_t badPixels = -1;
  int16_t regions = -1;
  uint16_t zoom = 0;
  uint16_t viewFlags = 0;
  int32_t dataSet = -1;
  unsigned char subField3[24] = {}; // SubField record: x start, width, step, then y
  char flatText[kTextSize] = {};
  char darkText[kTextSize] = {};
  unsigned char align[kAlignSize] = {};
  uint32_t darkWeight = 0;
  uint32_t flatWeight = 0;
  uint16_t packedFlags = 0;
  uint8_t currentSubField = 0; // current sub-field + 2: 1 none, 2..4 sub-field 1..3
  uint8_t one = 0;
  uint32_t biasWeight = 0;
  uint32_t darkFlags = 0;
  uint32_t flatFlags = 0;
  uint32_t biasFlags = 0;
  uint16_t distortion = 0;

  void Write(unsigned char out[kSize]) const;
  // Takes the first `stored` bytes (at most kSize); fields beyond keep their values.
  void Read(const unsigned char *bytes, uint32_t stored);
};

// The packed flags word at 264 from the dark and flat flags, and back (bits 0-5 of each).
uint16_t PackMasterFlags(uint32_t dark, uint32_t flat);
void UnpackMasterFlags(uint16_t packed, uint32_t &dark, uint32_t &flat);

// Brings manual-alignment settings stored with the older layout up to date (in place).
void UpgradeAlignBlock(unsigned char block[EditStateRecord::kAlignSize]);

// The manual-alignment settings a window starts with: the size word 44, all else 0.
void DefaultAlignBlock(unsigned char block[EditStateRecord::kAlignSize]);

// Finds the edit record number n (n < 0: the next one from the current entry), makes it the
// current entry and reads it; `stored` receives the size the record gives itself. An error text
// or null.
const char *ReadEditRecord(xdfile &file, int32_t n, EditStateRecord &record, uint32_t &stored);
