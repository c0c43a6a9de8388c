// Pixels of the load context: conversion of the current source into dRGB16 pixels and arrays,
// the fourth word, value scaling and the preview bitmap.

#include "image/decode/load_context.h"

#include "base/array/arry.h"
#include "image/pixels/pixel_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Reads the iterator's current pixel as a dRGB16 whatever the source stores, and builds the
// whole-image operations on that. SourcePixel16 is the common reader; ConvertToArray calls it for
// each step of the cursor, and GetArray passes the resulting array to TakeArray. The fourth-word
// and scaling operations then edit pixels in place, the scaling working directly on a grey plane
// if there is one. The preview reads single channels instead and reduces them to 8 bits. Walks
// over the source move its shared cursor, so they restart it before and after.
uint16_t Le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One pixel of a PNG row: 3 or 4 samples of 1 or 2 bytes.
dRGB16 PngPixel(const unsigned char *p, bool sixteen, bool alpha) {
  if (sixteen)
    return dRGB16::Make(Le16(p), Le16(p + 2), Le16(p + 4), alpha ? Le16(p + 6) : dRGB16PlainTag);
  // An 8-bit alpha enters the fourth word as its plain byte, 0 to 255, while the colours are
  // widened.
  return dRGB16::Make(Widen8(p[0]), Widen8(p[1]), Widen8(p[2]), alpha ? p[3] : dRGB16PlainTag);
}

// A pixel stored B, G, R (24-bit bitmaps and video frames).
dRGB16 BgrPixel(const unsigned char *p) {
  return dRGB16::Make(Widen8(p[2]), Widen8(p[1]), Widen8(p[0]));
}

dRGB16 ColourPixel(uint32_t c) { // 0x00BBGGRR
  return dRGB16::Make(Widen8(c & 0xFF), Widen8((c >> 8) & 0xFF), Widen8((c >> 16) & 0xFF));
}

} // namespace

// ---- single pixels ------------------------------------------------------------

void SourcePixel16(const ImageFileIter &iter, dRGB16 *out) {
  const auto *p = reinterpret_cast<const unsigned char *>(iter.address);
  if (!p) {
    *out = dRGB16();
    return;
  }
  switch (iter.source) {
  case SrcDib:
    *out = iter.dib->bitCount == 24 ? BgrPixel(p) : ColourPixel(DibPixelColor(iter, *iter.dib));
    break;
  case SrcPngRows:
    *out = PngPixel(p, iter.sixteenBit, iter.hasAlpha);
    break;
  case SrcOwnedArray:
  case SrcBorrowedArray:
    *out = dRGB16::Load(p);
    break;
  case SrcGreyPlane: {
    // Copying the two bytes avoids reading a uint16_t through a char address that may not be
    // aligned for it.
    uint16_t v;
    std::memcpy(&v, p, 2);
    *out = dRGB16::Grey(v);
    break;
  }
  case SrcVideoFrame:
    *out = BgrPixel(p);
    break;
  default:
    *out = dRGB16();
    break;
  }
}

void SourcePixelInts(const ImageFileIter &iter, int32_t out[3]) {
  dRGB16 p;
  SourcePixel16(iter, &p);
  for (int c = 0; c < 3; ++c)
    out[c] = p.w[c];
}

// The channel must be 0 to 2, red first. Values sit in the high byte without widening: a 24-bit
// sample of 255 gives 65280, and a full 5-bit field of a 16-bit pixel gives 31 << 8 = 7936.
int32_t DibPixelChannel(const Arr2DIter &iter, const Dib &dib, int channel) {
  const auto *p = reinterpret_cast<const unsigned char *>(iter.address);
  switch (dib.bitCount) {
  case 16: {
    const uint32_t v = Le16(p);
    const int shift = channel == 0 ? 10 : channel == 1 ? 5 : 0;
    return static_cast<int32_t>(((v >> shift) & 0x1F) << 8);
  }
  case 24:
  case 32:
    return p[2 - channel] << 8;
  default:
    return static_cast<int32_t>(((DibPixelColor(iter, dib) >> (8 * channel)) & 0xFF) << 8);
  }
}

int32_t SourceChannel16(const ImageFileIter &iter, int channel) {
  if (channel < 0 || channel > 3 || !iter.address)
    return 0;
  // Bitmap colours skip SourcePixel16, so a later shift right by 8 gives back the stored byte
  // exactly. Channel 3 has no place in DibPixelChannel and takes the general path.
  if (iter.source == SrcDib && channel < 3)
    return DibPixelChannel(iter, *iter.dib, channel);
  dRGB16 p;
  SourcePixel16(iter, &p);
  return p.w[channel];
}

// ---- arrays -------------------------------------------------------------------

Arry *ImageFileIter::GetArray() {
  // A borrowed array is returned itself, not a copy, so FillFourthWord and ScaleValues write into
  // the lender's pixels.
  if (source == SrcOwnedArray || source == SrcBorrowedArray)
    return array;
  if (source == SrcNone)
    return nullptr;
  int32_t w = 0, h = 0;
  if (const uint16_t *plane = GreyPlane(w, h)) {
    // Laid out as the plane is, so a sampled frame still reads rows.
    Arry *fresh = NewImageArray(w, h, true);
    if (!fresh)
      return nullptr;
    Arr2DIter t;
    t.Init(fresh);
    // Both steps are in bytes and come from the array, so the loop holds for either memory layout.
    const int64_t s0 = t.cursor[0].step, s1 = t.cursor[1].step;
    for (int32_t y = 0; y < h; ++y) {
      const uint16_t *row = plane + size_t(y) * w;
      char *out = t.address + y * s1;
      for (int32_t x = 0; x < w; ++x)
        dRGB16::Grey(row[x]).Store(out + x * s0);
    }
    TakeArray(fresh);
    return fresh;
  }
  Arry *fresh = nullptr;
  try {
    fresh = new Arry();
  } catch (...) {
    SetOutOfMemory();
    return nullptr;
  }
  if (!ConvertToArray(fresh)) {
    delete fresh;
    return nullptr;
  }
  TakeArray(fresh);
  return fresh;
}

// An owned array is swapped out and the source released; the other sources stay in place and are
// copied or converted.
bool ImageFileIter::ConvertToArray(Arry *out) {
  if (!out)
    return false;
  try {
    switch (source) {
    case SrcOwnedArray:
      out->Swap(*ownedArray);
      ReleaseSource();
      return true;
    case SrcBorrowedArray:
      out->Assign(*array, 0);
      return true;
    case SrcNone:
      return false;
    case SrcDib:
      if (dib->bitCount != 24) {
        if (const char *text = ImportBitmap(nullptr, *out, *dib, ImportHighBytes)) {
          SetError(text);
          return false;
        }
        return true;
      }
      break;
    default:
      break;
    }
    int32_t w, h;
    SourceSize(w, h);
    // An empty picture still yields a 1 x 1 array, and the conversion counts as successful.
    CreateRGB16Image(*out, static_cast<uint32_t>(std::max(w, 1)),
                     static_cast<uint32_t>(std::max(h, 1)));
    Arr2DIter target;
    target.Init(out);
    RestartIter();
    if (end || w == 0 || h == 0)
      return true;
    // One walk for every source: the cursor already yields the picture bottom-up.
    do {
      dRGB16 p;
      SourcePixel16(*this, &p);
      p.Store(target.address);
      // Target and source advance together, so both must have the same size and walking order.
      target.Next();
    } while (Next());
    RestartIter();
    return true;
  } catch (...) {
    SetOutOfMemory();
    return false;
  }
}

bool ImageFileIter::IterateArray(Arr2DIter *target) {
  Arry *a = GetArray();
  if (!a || !target)
    return false;
  return target->Init(a) != nullptr;
}

bool ImageFileIter::FillFourthWord(uint16_t value) {
  Arry *a = GetArray();
  if (!a)
    return false;
  Arr2DIter it;
  if (it.Init(a))
    do
      SetdRGB16Word(it.address, 3, value);
    while (it.Next());
  return true;
}

// The gain counts in 256ths: 1000 with a gain of 384 becomes 384000 >> 8 = 1500. Products are
// 64-bit, so they cannot overflow before being limited to 0..65535.
bool ImageFileIter::ScaleValues(int32_t gain) {
  const int64_t g = gain;
  const auto scaled = [g](int64_t v) -> uint16_t {
    v *= g;
    return v < 0 ? 0 : v < 0xFFFF00 ? static_cast<uint16_t>(v >> 8) : 65535;
  };
  int32_t w = 0, h = 0;
  if (uint16_t *plane = GreyPlane(w, h)) {
    const size_t n = size_t(w) * size_t(h);
    for (size_t i = 0; i < n; ++i)
      plane[i] = scaled(plane[i]);
    return true;
  }
  Arry *a = GetArray();
  if (!a)
    return false;
  Arr2DIter it;
  if (it.Init(a))
    do
      for (int c = 0; c < 3; ++c)
        SetdRGB16Word(it.address, c, scaled(dRGB16Word(it.address, c)));
    while (it.Next());
  return true;
}

std::unique_ptr<Dib> ImageFileIter::MakePreviewDib(const Arry *dark, double gain) {
  // 16-bit values are scaled by gain / 256, 8-bit ones by the gain itself.
  const double factor = std::clamp(gain, 0.0, 1e6) * (sixteenBit ? 256.0 : 65536.0);
  // With a gain of 1 this is 256 for 16-bit sources, taking 65535 to 255, and 65536 for 8-bit
  // ones, leaving 200 at 200. The clamp on the gain keeps a * v within 64 bits.
  const int64_t a = static_cast<int64_t>(factor);
  Arr2DIter darkIter;
  const bool withDark =
      dark && dark->Rank() == 2 && dark->ElementSize() == 8 && darkIter.Init(dark) != nullptr;
  const auto level = [&](int32_t v, int32_t x, int32_t y, int c) {
    // Limiting to 255 comes before the dark is taken off: a scaled 300 with a dark of 20 gives
    // 235, not 280. The dark itself is not scaled, and positions it does not cover are left
    // uncorrected.
    int64_t out = std::min<int64_t>((a * v) >> 16, 255);
    if (withDark && darkIter.Seek(x, y))
      out -= High8(dRGB16Word(darkIter.address, c));
    return static_cast<uint8_t>(std::clamp<int64_t>(out, 0, 255));
  };
  int32_t w, h;
  SourceSize(w, h);
  // A 24-bit bitmap is rewritten in place and given away, which leaves the iterator without its
  // source.
  if (source == SrcDib && dib->bitCount == 24) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t *row = dib->Row(y);
      for (int32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          row[3 * x + 2 - c] = level(row[3 * x + 2 - c], x, y, c);
    }
    // The bitmap is moved out first, so that ReleaseSource no longer holds it.
    std::unique_ptr<Dib> out = std::move(dib);
    ReleaseSource();
    return out;
  }
  std::unique_ptr<Dib> out = NewDib(w, h);
  if (!out || source == SrcNone)
    return out;
  RestartIter();
  if (end)
    return out;
  do {
    // The cursor's indices place the pixel, so the result does not depend on the order of the
    // walk.
    const int32_t x = cursor[0].index, y = cursor[1].index;
    uint8_t *pixel = out->Row(y) + 3 * x;
    for (int c = 0; c < 3; ++c) {
      int32_t v = SourceChannel16(*this, c);
      if (!sixteenBit)
        v >>= 8;
      pixel[2 - c] = level(v, x, y, c);
    }
  } while (Next());
  RestartIter();
  return out;
}
