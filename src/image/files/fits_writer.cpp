// FITS writers: 16-bit images (colour, grey, Bayer mosaic, optional alpha) and working images
// as 32-bit signed or 16-bit unsigned integers, with optional tile compression.

#include "image/files/fits_writer.h"

#include "base/array/arry.h"
#include "image/files/format_libraries.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/image_iters.h"
#include "image/pixels/plane_walk.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Appends the ASCII form of one code point.
void AppendAscii(std::string &line, uint32_t cp) {
  // The six umlauts and sharp s get two-letter spellings, so their text stays legible in ASCII;
  // other code points from 0x80 up end as '?', and control characters become a space.
  switch (cp) {
  case 0xE4:
    line += "ae";
    return;
  case 0xF6:
    line += "oe";
    return;
  case 0xFC:
    line += "ue";
    return;
  case 0xC4:
    line += "Ae";
    return;
  case 0xD6:
    line += "Oe";
    return;
  case 0xDC:
    line += "Ue";
    return;
  case 0xDF:
    line += "ss";
    return;
  default:
    break;
  }
  if (cp < 0x20 || cp == 0x7F)
    line += ' ';
  else if (cp < 0x80)
    line += static_cast<char>(cp);
  else
    line += '?';
}

// Decodes one UTF-8 character at s (n bytes left); a byte that starts no valid sequence counts
// as one character of its own (it becomes '?').
uint32_t NextCodePoint(const unsigned char *s, size_t n, size_t &used) {
  const unsigned char c = s[0];
  // Stays 1 on each early return, so after a broken sequence the caller moves on one byte and
  // looks at the next one by itself.
  used = 1;
  if (c < 0x80)
    return c;
  int more = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
  // A sequence cut off by the end of the text is refused here, before the loop could read past the
  // n bytes.
  if (more < 0 || static_cast<size_t>(more) >= n)
    return 0xFFFD;
  // The mask keeps the lead byte's payload: 0x1F for one following byte, 0x0F for two, 0x07 for
  // three. C3 A4 gives 3, then 3 << 6 | 0x24 = 0xE4, which AppendAscii writes as "ae".
  uint32_t cp = c & (0x3F >> more);
  for (int i = 1; i <= more; ++i) {
    if ((s[i] & 0xC0) != 0x80)
      return 0xFFFD;
    cp = cp << 6 | (s[i] & 0x3F);
  }
  used = static_cast<size_t>(more) + 1;
  return cp;
}

// 0, also the result for any unknown setting, makes CreateImage skip the compression call and
// write a plain image.
int CompressionType(int32_t setting) {
  switch (setting) {
  case 1:
    return GZIP_1;
  case 2:
    return GZIP_2;
  case 3:
    return RICE_1;
  case 4:
    return HCOMPRESS_1;
  default:
    return 0;
  }
}

// Creates the file and its primary image; null or the error text. On failure after the file
// was created it is closed again.
const char *CreateImage(fitsfile *&f, const char *name, int imageType, int32_t width,
                        int32_t height, int32_t layers, int compression) {
  int st = 0;
  f = nullptr;
  // Must come before any use of Fits(): without the library there is nothing to call.
  if (!Cfitsio())
    return CfitsioMissingText();
  if (!name || Fits().createDiskFile(&f, name, &st)) {
    f = nullptr;
    return kFitsCreateError;
  }
  if (compression) {
    Fits().setCompressionType(f, compression, &st);
    // CFITSIO calls return at once when handed an error status, so a refused compression type is
    // cleared here and does not stop the image from being created.
    st = 0;
  }
  long naxes[3] = {width, height, layers};
  // A single layer is declared as a two-dimensional image; the third entry of naxes is then not
  // read.
  if (Fits().createImg(f, imageType, layers == 1 ? 2 : 3, naxes, &st)) {
    int ignored = 0;
    Fits().closeFile(f, &ignored);
    f = nullptr;
    return kFitsWriteError;
  }
  return nullptr;
}

// CFITSIO holds written data in buffers, so a full disk may show only at the close; its status
// therefore decides whether the whole write succeeded.
const char *CloseImage(fitsfile *f) {
  int st = 0;
  Fits().closeFile(f, &st);
  return st ? kFitsWriteError : nullptr;
}

void KeyString(fitsfile *f, const char *key, const char *value, const char *comment) {
  int st = 0;
  Fits().writeKeyStr(f, key, value, comment, &st); // a failing keyword is ignored
}

} // namespace

// Both writers read these options when called with null; the reference is to the one shared
// object, so a change holds for later writes.
FitsWriteOptions &CurrentFitsWriteOptions() {
  static FitsWriteOptions options;
  return options;
}

// Each line of the text becomes a comment of its own. Empty lines are dropped, which also makes CR
// LF count as one break. False only means there was no text: a comment that fails to write is
// ignored.
bool WriteFitsComments(fitsfile *file, const char *text) {
  if (!text || !*text)
    return false;
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  const size_t n = std::strlen(text);
  std::string line;
  auto flush = [&] {
    if (!line.empty()) {
      int st = 0;
      Fits().writeComment(file, line.c_str(), &st);
      line.clear();
    }
  };
  // The loop header does not advance i: a line break moves it by one, a character by the bytes it
  // used, which is at least 1.
  for (size_t i = 0; i < n;) {
    if (s[i] == '\r' || s[i] == '\n') {
      flush();
      ++i;
      continue;
    }
    size_t used = 1;
    AppendAscii(line, NextCodePoint(s + i, n - i, used));
    i += used;
  }
  flush();
  return true;
}

const char *WriteFitsRGB16(const char *name, const Arry &image, bool alpha, int32_t mode,
                           const char *text, const FitsWriteOptions *options) {
  const FitsWriteOptions &o = options ? *options : CurrentFitsWriteOptions();
  dRGB16Iter pixels;
  if (image.Rank() != 2 || image.ElementSize() != 8 || !pixels.Init(&image))
    return kFitsWriteError;
  const int32_t w = pixels.Width(), h = pixels.Height();
  const int32_t layers = (mode == 0 ? 3 : 1) + (alpha ? 1 : 0);
  fitsfile *f = nullptr;
  if (const char *e =
          CreateImage(f, name, USHORT_IMG, w, h, layers, CompressionType(o.compression)))
    return e;

  const bool topFirst = o.flip || o.rowsTopDown;
  // With an even height the last row, now written first, has the other parity: of 4 rows, row 3
  // comes first, so the pattern starts on its second line and bit 1 of the code is toggled. With 5
  // rows, row 4 comes first and the pattern stays.
  const bool evenFlip = topFirst && !(h & 1);
  if (topFirst)
    KeyString(f, "ROWORDER", "TOP-DOWN", "Order of the rows in image array");
  if (mode == 0) {
    if (alpha)
      KeyString(f, "CTYPE4", "RGBA", "Color modell");
    else
      KeyString(f, "CTYPE3", "RGB", "Color modell");
  }
  if (mode & FitsModeBayer) {
    const int32_t c = (mode >> FitsModeCodeShift) & 3;
    // The pattern of the first row written, as readers and capture programs take it: an offset
    // key on top would move it a second time.
    KeyString(f, "BAYERPAT", BayerPatternName(evenFlip ? c ^ 2 : c), "Bayer color pattern");
  }
  WriteFitsComments(f, text);

  const int64_t count = static_cast<int64_t>(w) * h;
  std::vector<uint16_t> plane;
  try {
    // The file is already open here, so an allocation failure must be caught and the file closed
    // before returning.
    plane.resize(static_cast<size_t>(count));
  } catch (...) {
    CloseImage(f);
    return kFitsWriteError;
  }
  const PlaneGeometry g = PlaneGeometry::Of(pixels);
  for (int32_t i = 0; i < layers; ++i) {
    // Alpha is word 3 of a pixel whatever the layer count: a grey image with alpha has two layers,
    // taken from words 0 and 3.
    const int word = (alpha && i == layers - 1) ? 3 : i;
    uint16_t *d = plane.data();
    ForEachPlanePixel(g, topFirst, w,
                      [d, word](char *px, int64_t k) { d[k] = dRGB16Word(px, word); });
    int st = 0;
    // Elements count from 1 across all layers: at 100 x 50 pixels, layer 2 starts at element
    // 10001.
    if (Fits().writeImg(f, TUSHORT, 1 + i * count, count, plane.data(), &st)) {
      CloseImage(f);
      return kFitsWriteError;
    }
  }
  return CloseImage(f);
}

const char *WriteFitsHiRes(const char *name, const HiResBuffer &image, bool thirtyTwo, bool alpha,
                           const char *text, const FitsWriteOptions *options) {
  const FitsWriteOptions &o = options ? *options : CurrentFitsWriteOptions();
  // Checked before CreateImage, so an unusable image creates no file.
  if (!image.pixels || image.width <= 0 || image.height <= 0)
    return kFitsWriteError;
  const int32_t w = image.width, h = image.height;
  const int32_t colours = image.highestChannel == 0 ? 1 : 3;
  const int32_t layers = colours + (alpha ? 1 : 0);
  fitsfile *f = nullptr;
  if (const char *e = CreateImage(f, name, thirtyTwo ? LONG_IMG : USHORT_IMG, w, h, layers,
                                  thirtyTwo ? 0 : CompressionType(o.compression)))
    return e;

  const int64_t count = static_cast<int64_t>(w) * h;
  std::vector<int32_t> wide;
  std::vector<uint16_t> narrow;
  try {
    // Only the buffer of the chosen sample type gets room, one layer's worth, and it is refilled
    // for each layer.
    if (thirtyTwo)
      wide.resize(static_cast<size_t>(count));
    else
      narrow.resize(static_cast<size_t>(count));
  } catch (...) {
    CloseImage(f);
    return kFitsWriteError;
  }
  for (int32_t i = 0; i < layers; ++i) {
    const int channel = (alpha && i == layers - 1) ? 3 : i;
    for (int32_t k = 0; k < h; ++k) {
      // Turns the rows over while copying: with h = 4, output row 0 takes source row 3.
      const int32_t y = o.flip || o.rowsTopDown ? h - 1 - k : k;
      const HiResPixel *row = image.pixels + static_cast<int64_t>(y) * w;
      if (thirtyTwo) {
        int32_t *d = wide.data() + static_cast<int64_t>(k) * w;
        for (int32_t x = 0; x < w; ++x)
          d[x] = row[x][channel];
      } else {
        uint16_t *d = narrow.data() + static_cast<int64_t>(k) * w;
        for (int32_t x = 0; x < w; ++x)
          d[x] = HiResTo16(row[x][channel]);
      }
    }
    int st = 0;
    const bool failed =
        thirtyTwo ? Fits().writeImg(f, TINT, 1 + i * count, count, wide.data(), &st) != 0
                  : Fits().writeImg(f, TUSHORT, 1 + i * count, count, narrow.data(), &st) != 0;
    if (failed) {
      CloseImage(f);
      return kFitsWriteError;
    }
  }
  if (o.rowsTopDown)
    KeyString(f, "ROWORDER", "TOP-DOWN", "Order of the rows in image array");
  if (alpha)
    KeyString(f, "CTYPE4", "RGBA", "Color modell");
  KeyString(f, "CTYPE3", "RGB", "Color modell");
  WriteFitsComments(f, text);
  return CloseImage(f);
}
