// The image list as one xdf record (entry type 38): the file-list record with the list's
// settings in the owner part of its header, and the conversion of entry headers written by
// earlier versions with fewer bytes.

#include "stack/imagelist/image_list_record.h"

#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/image_list_bytes.h"

#include <cstring>

using namespace image_list_bytes;

namespace {

constexpr double kRadPerDeg = 0.017453292519943295;

// Takes 24 bytes: two axes of 12, each with start, count and step.
void StoreSubField(unsigned char *p, const SubField &s) {
  for (int a = 0; a < 2; ++a) {
    PutI32(p + 12 * a, s.axis[a].start);
    PutU32(p + 12 * a + 4, s.axis[a].count);
    PutI32(p + 12 * a + 8, s.axis[a].step);
  }
}

void LoadSubField(const unsigned char *p, SubField &s) {
  for (int a = 0; a < 2; ++a) {
    s.axis[a].start = GetI32(p + 12 * a);
    s.axis[a].count = GetU32(p + 12 * a + 4);
    s.axis[a].step = GetI32(p + 12 * a + 8);
  }
}

// Turns whole units into 1/256 units, so 2 becomes 512. The result is cut to 16 bits, so an input
// above 255 loses its high bits.
uint16_t Shift8(uint16_t v) { return static_cast<uint16_t>(v << 8); }

} // namespace

// Writes every optional block and sets the bits that say so. The fixed offsets must agree with the
// places ApplyImageListHeader reaches when it steps over the blocks one by one: 48, 72, 88, 96,
// 104 and 112.
void StoreImageListHeader(const ImageList &list, unsigned char *header) {
  list.InitHeader(header);
  StoreSubField(header + 12, list.subFields[0]);
  PutI32(header + 36, list.master);
  // rawSizeCompat is stored inverted, so a record whose flags lack the bit loads with it switched
  // on.
  uint32_t flags = ListRecordAllBlocks | (list.active ? ListRecordActive : 0u) |
                   (list.fitsFlip ? ListRecordFitsFlip : 0u) |
                   (list.rawSizeCompat ? 0u : ListRecordNoRawCompat);
  PutU32(header + 40, flags);
  PutU16(header + 44, list.Dark_Intensity_Limit);
  PutU16(header + 46, list.Dark_Difference_Limit);
  StoreSubField(header + 48, list.subFields[1]);
  PutU16(header + 72, list.StackOptions);
  PutU16(header + 74, static_cast<uint16_t>(list.StackScaling));
  // The mix limits are 16-bit fields but take four bytes each in the record; the reader narrows
  // them again.
  PutU32(header + 76, list.MixLimitLow);
  PutU32(header + 80, list.MixLimitHigh);
  // MixWeight is a double in memory and is stored with float precision.
  PutF32(header + 84, static_cast<float>(list.MixWeight));
  PutF32(header + 88, list.SelectLimit);
  PutU16(header + 92, list.ZeroOffset);
  PutU16(header + 94, list.clipKappa);
  PutF32(header + 96, list.NormalGain);
  PutI32(header + 100, list.spareIndex);
  PutU32(header + 104, list.RangeFirst);
  PutU32(header + 108, list.RangeLast);
  PutU16(header + 112, static_cast<uint16_t>(list.clipUpper));
  PutU16(header + 114, list.VarianceClipLow);
}

void ApplyImageListHeader(ImageList &list, const unsigned char *header) {
  LoadSubField(header + 12, list.subFields[0]);
  list.master = GetI32(header + 36);
  const uint32_t flags = GetU32(header + 40);
  list.active = flags & ListRecordActive ? 1 : 0;
  list.fitsFlip = flags & ListRecordFitsFlip ? 1 : 0;
  list.rawSizeCompat = flags & ListRecordNoRawCompat ? 0 : 1;
  list.Dark_Intensity_Limit = GetU16(header + 44);
  list.Dark_Difference_Limit = GetU16(header + 46);
  // The blocks sit one after the other, each only when its bit is set.
  const unsigned char *p = header + 48;
  if (flags & ListRecordSubField1) {
    LoadSubField(p, list.subFields[1]);
    p += 24;
  } else {
    list.subFields[1].Reset();
  }
  if (flags & ListRecordStacking) {
    list.StackOptions = GetU16(p);
    list.StackScaling = GetI16(p + 2);
    list.MixLimitLow = static_cast<uint16_t>(GetU32(p + 4));
    list.MixLimitHigh = static_cast<uint16_t>(GetU32(p + 8));
    list.MixWeight = GetF32(p + 12);
    p += 16;
    // This block exists only behind a stacking block, so its bit is tested inside that branch.
    if (flags & ListRecordLimits) {
      list.SelectLimit = GetF32(p);
      list.ZeroOffset = GetU16(p + 4);
      // Kappa uses the last two bytes of the block. The block is 8 bytes long with or without it,
      // so p advances equally.
      if (flags & ListRecordKappa)
        list.clipKappa = GetU16(p + 6);
      p += 8;
    }
  }
  if (flags & ListRecordGain) {
    list.NormalGain = GetF32(p);
    list.spareIndex = GetI32(p + 4);
    p += 8;
  } else {
    list.NormalGain = 1.0f;
    list.spareIndex = -1;
  }
  if (flags & ListRecordRange) {
    list.RangeFirst = GetU32(p);
    list.RangeLast = GetU32(p + 4);
    p += 8;
  } else {
    // First greater than last is the empty range, the same as the defaults of a new list.
    list.RangeFirst = 1;
    list.RangeLast = 0;
  }
  if (flags & ListRecordClip) {
    list.clipUpper = GetI16(p);
    list.VarianceClipLow = GetU16(p + 2);
    // A record with clip values but no kappa of its own uses the upper clip value for both.
    if (!(flags & ListRecordKappa))
      list.clipKappa = static_cast<uint16_t>(list.clipUpper);
  } else {
    // Older records kept these in whole units.
    list.ZeroOffset = Shift8(list.ZeroOffset);
    list.Dark_Difference_Limit = Shift8(list.Dark_Difference_Limit);
    list.clipUpper = 1000;
    list.VarianceClipLow = 10000;
    list.clipKappa = 300;
  }
  // These three limits have their own unit bit, independent of the clip block. Without it they are
  // in whole units and are scaled by 256.
  if (!(flags & ListRecordFineUnits)) {
    list.Dark_Intensity_Limit = Shift8(list.Dark_Intensity_Limit);
    list.MixLimitLow = Shift8(list.MixLimitLow);
    list.MixLimitHigh = Shift8(list.MixLimitHigh);
  }
}

const char *ImageList::Save(xdfile &file, uint16_t aux) const {
  unsigned char header[kFileListHeaderSize];
  StoreImageListHeader(*this, header);
  return WriteXdf(file, header, XDF_IMAGE_FILE_LIST, aux);
}

// Appends the record's entries to the list. Settings are taken over only if the list was empty and
// the read succeeded, which a null text signals.
const char *ImageList::Load(xdfile &file, int32_t n, uint16_t *version) {
  const int before = Size();
  unsigned char header[kFileListHeaderSize];
  const char *text = ReadXdf(file, header, XDF_IMAGE_FILE_LIST, n, version);
  if (before > 0) {
    // Continues the numbering behind the entries already present: with 5 of them, a loaded origin
    // of 2 becomes 7. This runs before the result is looked at, so entries added by a read that
    // then failed are renumbered too.
    for (int i = before; i < Size(); ++i)
      Entry(i)->origin += before;
    return text;
  }
  // A record that could not be read whole leaves the settings alone.
  if (!text)
    ApplyImageListHeader(*this, header);
  return text;
}

const char *ImageList::Replace(xdfile &file, int32_t n, uint16_t *version) {
  // Emptying the list first is what makes Load adopt the settings of the record.
  Clear();
  return Load(file, n, version);
}

// The difference is how many bytes the old header falls short of 280, and it alone identifies the
// layout: 20 means 260 bytes. Old values are collected in e before p is overwritten, so p must
// have room for the full 280 bytes. Fields the old layout lacks keep the defaults of a new entry.
bool ImageList::ConvertOldHeader(unsigned char *p, uint32_t difference) {
  ImageListEntry e;
  ImageAlignment &a = e.alignment;
  switch (difference) {
  case 16:
    // The current layout without the frame index record.
    std::memset(p + 264, 0, 16);
    return true;
  case 20: {
    // The alignment part was 196 bytes here, 4 fewer than now. The zeroed buffer supplies the
    // rest, and the fields behind it sit 4 bytes lower than in LoadHeader.
    unsigned char alignment[ImageAlignment::kRecordSize] = {};
    std::memcpy(alignment, p, 196);
    a.Load(alignment);
    e.flags = GetU16(p + 196);
    e.mismatch = GetU16(p + 198);
    e.origin = GetI32(p + 200);
    e.frame = GetI32(p + 204);
    e.width = GetU16(p + 208);
    e.height = GetU16(p + 210);
    e.subCount = GetI32(p + 212);
    e.starCount = GetI32(p + 216);
    e.meanFwhm = GetF64(p + 220);
    e.meanEccentricity = GetF64(p + 228);
    e.meanAngle = GetF64(p + 236);
    e.deformation = GetF64(p + 244);
    e.drift = GetF64(p + 252);
    PolyTransform &t = a.transform;
    if (t.order == 0 || t.order == 1) {
      // Linear coefficients were packed x then y.
      for (int k = 0; k < 3; ++k) {
        // Elements 3 to 5 of cx hold the y coefficients; they move to cy and their old places are
        // cleared.
        t.cy[k] = t.cx[3 + k];
        t.cx[3 + k] = 0;
      }
    }
    break;
  }
  case 236:
  case 244: {
    // The 44-byte form carries preamp and format; the 36-byte form goes straight from aspect to
    // the flags, so q starts 8 bytes earlier.
    const bool withFormat = difference == 236;
    a.dx = GetF32(p);
    a.dy = GetF32(p + 4);
    a.angle = GetF32(p + 8);
    a.scale = GetF32(p + 12);
    a.aspect = GetF32(p + 16);
    const unsigned char *q = p + 20;
    if (withFormat) {
      a.preamp = GetF32(p + 20);
      a.format = GetI32(p + 24);
      q = p + 28;
    }
    e.flags = GetU16(q);
    e.mismatch = GetU16(q + 2);
    e.origin = GetI32(q + 4);
    e.frame = GetI32(q + 8);
    e.width = GetU16(q + 12);
    e.height = GetU16(q + 14);
    // This layout stores no transform, so it is built from the shift, angle, scale and aspect just
    // read, which must be set before.
    a.BuildTransform();
    break;
  }
  case 248:
  case 252: {
    const bool withScale = difference == 248;
    a.dx = static_cast<float>(GetI32(p));
    a.dy = static_cast<float>(GetI32(p + 4));
    // The angle is an integer in 1/256 degree: 11520 stands for 45 degrees.
    a.SetAngle(GetI32(p + 8) / 256.0 * kRadPerDeg);
    const unsigned char *q = p + 12;
    if (withScale) {
      // The scale is fixed point with 24 fractional bits, so 8388608 means 0.5. The 28-byte form
      // has no scale, and its flags follow the angle directly.
      a.SetScale(GetI32(p + 12) * (1.0 / 16777216.0));
      q = p + 16;
    }
    e.flags = GetU16(q);
    e.mismatch = GetU16(q + 2);
    e.origin = GetI32(q + 4);
    e.frame = GetI32(q + 8);
    e.width = GetU16(q + 12);
    e.height = GetU16(q + 14);
    a.BuildTransform();
    break;
  }
  case 262:
  case 266:
    // The shifts are 16-bit values in 1/8 pixel, and the factor 32 brings them to 1/256 pixel: 8
    // becomes 256, one pixel. The angle is in 1/128 degree.
    a.dx = static_cast<float>(GetI16(p) * 32);
    a.dy = static_cast<float>(GetI16(p + 2) * 32);
    a.SetAngle(GetI16(p + 4) / 128.0 * kRadPerDeg);
    e.flags = GetU16(p + 6);
    e.mismatch = GetU16(p + 8);
    e.origin = GetI32(p + 10);
    // The 14-byte form ends after origin and has no frame number to read.
    e.frame = difference == 262 ? GetI32(p + 14) : 0;
    a.BuildTransform();
    break;
  default:
    // An unknown length is refused with the bytes left as they were.
    return false;
  }
  e.StoreHeader(p);
  return true;
}
