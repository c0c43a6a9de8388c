#pragma once
// The iterators of image code. Image iterators are Arr2DIters (stepping
// inline, x first, row 0 at the bottom); ImageIter adds three virtual channel
// readers for the slow, format-neutral paths of the writers. Hot loops use
// the typed accessors, never the virtual ones.

#include "base/array/arr_iter.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/hires_pixel.h"

#include <cstdint>
#include <cstring>

// Reading one channel of a pixel in three widths.
class ImageIter {
public:
  virtual ~ImageIter() = default;
  virtual uint8_t Value8(const char *pixel, int channel) const = 0;
  virtual uint16_t Value16(const char *pixel, int channel) const = 0;
  virtual uint32_t Value32(const char *pixel, int channel) const = 0;
};

class dRGB16ImageIter : public ImageIter, public Arr2DIter {
public:
  uint8_t Value8(const char *pixel, int channel) const override {
    return High8(dRGB16Word(pixel, channel));
  }
  uint16_t Value16(const char *pixel, int channel) const override {
    return dRGB16Word(pixel, channel);
  }
  uint32_t Value32(const char *pixel, int channel) const override {
    return static_cast<uint32_t>(dRGB16Word(pixel, channel)) << 16;
  }
};

// Over a 24-bit bitmap, which stores B, G, R.
class Dib24ImageIter : public ImageIter, public Arr2DIter {
public:
  Dib *dib = nullptr;

  bool Attach(Dib *bitmap) { return AttachDib(*this, dib, bitmap); }
  uint8_t Value8(const char *pixel, int channel) const override {
    return static_cast<uint8_t>(pixel[2 - channel]);
  }
  uint16_t Value16(const char *pixel, int channel) const override {
    return static_cast<uint16_t>(Value8(pixel, channel) * 256u);
  }
  uint32_t Value32(const char *pixel, int channel) const override {
    return static_cast<uint32_t>(Value8(pixel, channel)) << 24;
  }
};

// An Arr2DIter that knows its element type.
template <class T> class Arry2DIter : public Arr2DIter {
public:
  T *Ptr() const { return reinterpret_cast<T *>(address); }
  T Value() const {
    T v;
    std::memcpy(&v, address, sizeof v);
    return v;
  }
  void SetValue(T v) const { std::memcpy(address, &v, sizeof v); }
};

// Over a dRGB16 image.
class dRGB16Iter : public Arry2DIter<double> {
public:
  dRGB16 Pixel() const { return dRGB16::Load(address); }
  void SetPixel(const dRGB16 &p) const { p.Store(address); }
  uint16_t Word(int w) const { return dRGB16Word(address, w); }
  void SetWord(int w, uint16_t v) const { SetdRGB16Word(address, w, v); }
  int32_t Width() const { return static_cast<int32_t>(cursor[0].count); }
  int32_t Height() const { return static_cast<int32_t>(cursor[1].count); }
};

// Over the HiRes buffer of a working image (16-byte elements).
class HiResIter : public Arr2DIter {
public:
  char *Attach(const HiResBuffer &buffer);
  HiResPixel &Pixel() const { return *reinterpret_cast<HiResPixel *>(address); }
  int32_t Width() const { return static_cast<int32_t>(cursor[0].count); }
  int32_t Height() const { return static_cast<int32_t>(cursor[1].count); }
};

// Base of the HiRes Bayer iterator: the Bayer parities of the walked data
// (255 = no mosaic) and the full-resolution pixel layer.
struct BayerIter {
  uint8_t xParity = 255;
  uint8_t yParity = 255;
  HiResBuffer layer;

  void SetCode(int32_t code);
};

// ---------------------------------------------------------------------------
// Raw mosaics.

// The visible rectangle of a raw source. Rows count in the source's stored
// order; a top-down source (first stored row = top of the picture) is walked
// from its last row to its first, so the walk is always bottom-up.
struct croppedI {
  int32_t firstColumn = 0;
  int32_t endColumn = 0; // exclusive
  int32_t endRow = 0;    // exclusive
  int32_t firstRow = 0;
  int32_t fullWidth = 0;
  int32_t fullHeight = 0;
  uint8_t topDown = 0;

  void SetFull(int32_t width, int32_t height, bool isTopDown);
  // Margins cut from each edge of the picture; with minimum > 0 at least
  // that many columns and rows stay.
  void SetMargins(int32_t left, int32_t right, int32_t bottom, int32_t top, int32_t minimum);
  int32_t Width() const { return endColumn > firstColumn ? endColumn - firstColumn : 0; }
  int32_t Height() const { return endRow > firstRow ? endRow - firstRow : 0; }
};

// Walks a raw mosaic in one of two layouts: four-word groups [R, G, B, G2]
// of which the site's colour holds the sample (this class), or one sample per
// photosite (CompactRawIter).
class RawIter : public croppedI {
public:
  uint16_t *firstSample = nullptr;
  uint16_t *rowPtr = nullptr;
  int32_t row = 0;
  int32_t column = 0;
  int32_t wordOffset[2] = {0, 0}; // even, odd column
  int32_t colour[2] = {0, 0};     // 0 red, 1 green, 2 blue
  int32_t bayerCode = BayerNone;
  int64_t rowStride = 0; // in samples

  RawIter() = default;
  virtual ~RawIter() = default;

  // Over width x height groups of four words; the rectangle is the whole
  // source.
  void Attach(uint16_t *samples, int32_t width, int32_t height, int32_t code, bool isTopDown);

  virtual uint16_t *Sample() const { return rowPtr + 4 * column + wordOffset[column & 1]; }

  // Word and colour of the even and odd columns of a row of the source.
  void SetRow(int32_t r);
  void SeekRow(int32_t r) {
    row = r;
    SetRow(r);
    rowPtr = firstSample + r * rowStride;
  }
  // The walk: every column of each row, from the last row for a top-down
  // source, else from the first. False when the rectangle is empty / at the
  // end.
  bool Start();
  bool Next() {
    if (++column < endColumn)
      return true;
    return NextRow();
  }
  bool NextRow();
  int32_t Colour() const { return colour[column & 1]; }

  // Samples per photosite in the source (4 or 1): lets hot loops step the
  // samples without the virtual Sample.
  int32_t SampleStep() const { return sampleStep; }

protected:
  int32_t sampleStep = 4;
};

class CompactRawIter : public RawIter {
public:
  CompactRawIter() { sampleStep = 1; }
  // One sample per photosite, rows rowPitch samples apart.
  void Attach(uint16_t *samples, int32_t width, int32_t height, int64_t rowPitch, int32_t code,
              bool isTopDown);
  uint16_t *Sample() const override { return rowPtr + column; }
};

// Converts the rectangle of a raw source into a grey dRGB16 image (s, s, s,
// tag) of the rectangle's size; image row k is the k-th walked row, so the
// picture stays bottom-up. False for an empty rectangle.
bool RawToRGB16(RawIter &source, Arry &image);

// Checked access to an element of a two-dimensional array: ArryError 7 when
// the array is not two-dimensional; index errors from Arry::ElementPtr.
char *CheckedElem2D(const Arry &array, int32_t column, int32_t row);
double CheckedValue2D(const Arry &array, int32_t column, int32_t row);
