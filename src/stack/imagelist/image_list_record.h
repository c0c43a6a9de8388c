#pragma once
// The list's part of its xdf record header (172 bytes): the settings at offsets 12..115, the
// optional blocks behind offset 48 announced by the flag word at offset 40.

#include <cstdint>

class ImageList;

// Bits of the flag word.
enum : uint32_t {
  ListRecordActive = 0x1,
  ListRecordSubField1 = 0x4,
  ListRecordStacking = 0x8,
  ListRecordLimits = 0x10, // read only together with ListRecordStacking
  ListRecordGain = 0x20,
  ListRecordRange = 0x40,
  ListRecordClip = 0x80,
  ListRecordFineUnits = 0x100, // intensity and mix limits in 1/256 units
  ListRecordKappa = 0x200,     // the limits block carries clipKappa
  ListRecordFitsFlip = 0x400,
  ListRecordNoRawCompat = 0x800,
  ListRecordAllBlocks = 0x3FC, // what the writer always sets
};

// Fills the whole 172-byte header of the list's record.
void StoreImageListHeader(const ImageList &list, unsigned char *header);
// Takes the settings of a record header into the list.
void ApplyImageListHeader(ImageList &list, const unsigned char *header);
