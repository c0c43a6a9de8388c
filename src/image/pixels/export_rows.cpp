/*
 * Converts an attached image into packed output rows, handed out one per NextRow call. Configure
 * and Attach both restart the walk and drop the buffer, so they belong before the first row.
 * NextRow advances the counter, maps it to a source row and returns a pointer into the shared
 * buffer, which holds good only until the next call. A dRGB16 image whose rows lie one element
 * apart is converted 32 rows at a time and served from that band; other sources go row by row.
 */
#include "image/pixels/export_rows.h"

#include <algorithm>
#include <cstring>

void ExportRow::Configure(int32_t bytesPerChannel, bool alpha, bool mono, bool reverseRows) {
  // An unsupported width falls back to 2, and the source's limit is applied after that: a request
  // for 4 stays 4 for HiRes but becomes 2 for dRGB16.
  int32_t bytes = bytesPerChannel == 1 || bytesPerChannel == 4 ? bytesPerChannel : 2;
  if (bytes > widest)
    bytes = widest;
  flags = static_cast<uint32_t>(bytes) | (reverseRows ? ExportReverseRows : 0u) |
          (alpha ? ExportAlpha : 0u) | (mono ? ExportMono : 0u);
  channels = (mono ? 1 : 3) + (alpha ? 1 : 0);
  Restart();
}

uint8_t *ExportRow::Buffer(int32_t rows) {
  const int64_t need = RowBytes() * rows + 3;
  // An exact size match is required, so switching between one row and a band reallocates and loses
  // the converted rows.
  if (!buffer || bufferSize != need) {
    buffer.reset(new uint8_t[static_cast<size_t>(need)]);
    bufferSize = need;
  }
  return buffer.get();
}

// --- dRGB16 ---------------------------------------------------------------

void dRGB16ExportIter::Attach(const Arry *image) {
  attached = image && image->Rank() == 2 && image->Data() && image->ElementSize() == 8 &&
             Init(image) != nullptr;
  // A failed attach resets the base iterator, so no address into an earlier image survives.
  if (!attached)
    static_cast<Arr2DIter &>(*this) = Arr2DIter();
  Restart();
}

namespace {

// One pixel in the configured form; answers the next output position.
inline uint8_t *WritePixel(uint8_t *out, const uint16_t *w, int32_t bytes, bool mono, bool alpha) {
  const int last = mono ? 0 : 2;
  // With mono and alpha the loop runs over c = 0 and 1: red, then word 3, because c is past last.
  for (int c = 0; c <= last + (alpha ? 1 : 0); ++c) {
    const uint16_t v = c <= last ? w[c] : w[3];
    if (bytes == 1) {
      *out++ = High8(v);
    } else {
      std::memcpy(out, &v, 2);
      out += 2;
    }
  }
  return out;
}

void Row(const char *src, int64_t xStep, int32_t width, uint8_t *out, uint32_t flags) {
  // The reverse bit is masked out of the test, as the caller has already chosen the source row.
  if ((flags & (ExportBytesMask | ExportAlpha | ExportMono)) == 2) {
    // The common case of the writers: three 16-bit words, no flags per pixel.
    for (int32_t x = 0; x < width; ++x, src += xStep, out += 6)
      std::memcpy(out, src, 6);
    return;
  }
  const int32_t bytes = static_cast<int32_t>(flags & ExportBytesMask);
  const bool mono = flags & ExportMono, alpha = flags & ExportAlpha;
  for (int32_t x = 0; x < width; ++x, src += xStep) {
    uint16_t w[4];
    std::memcpy(w, src, 8);
    out = WritePixel(out, w, bytes, mono, alpha);
  }
}

constexpr int32_t kBandRows = 32;
// Columns ahead whose band part is fetched early: each lies on its own page.
constexpr int32_t kAhead = 16;

// A band of rows that lie one element apart: each column's part of the band
// is read as one run and spread over the band's output rows.
void Band(const char *src, int64_t xStep, int32_t width, int32_t rows, uint8_t *out,
          int64_t rowBytes, uint32_t flags) {
  // Room for one column's part of a band, so rows must not exceed kBandRows.
  uint16_t w[kBandRows * 4];
  if ((flags & (ExportBytesMask | ExportAlpha | ExportMono)) == 2) {
    for (int32_t x = 0; x < width; ++x, src += xStep) {
      // The last kAhead columns fetch nothing ahead, which keeps the address inside the image.
      // Eight rows of 8 bytes fill one 64-byte cache line.
      if (x + kAhead < width)
        for (int32_t k = 0; k < rows; k += 8)
          __builtin_prefetch(src + kAhead * xStep + 8 * k);
      std::memcpy(w, src, static_cast<size_t>(rows) * 8);
      uint8_t *o = out + 6 * x;
      for (int32_t k = 0; k < rows; ++k, o += rowBytes)
        std::memcpy(o, w + 4 * k, 6);
    }
    return;
  }
  const int32_t bytes = static_cast<int32_t>(flags & ExportBytesMask);
  const bool mono = flags & ExportMono, alpha = flags & ExportAlpha;
  const int64_t pixelBytes = rowBytes / std::max(width, 1);
  for (int32_t x = 0; x < width; ++x, src += xStep) {
    if (x + kAhead < width)
      for (int32_t k = 0; k < rows; k += 8)
        __builtin_prefetch(src + kAhead * xStep + 8 * k);
    std::memcpy(w, src, static_cast<size_t>(rows) * 8);
    uint8_t *o = out + pixelBytes * x;
    for (int32_t k = 0; k < rows; ++k, o += rowBytes)
      WritePixel(o, w + 4 * k, bytes, mono, alpha);
  }
}

} // namespace

const uint8_t *dRGB16ExportIter::NextRow() {
  const int32_t h = Height();
  if (++rowCounter >= h || !attached) {
    // The counter is pinned to the height, so further calls keep answering null.
    rowCounter = h;
    return nullptr;
  }
  const bool reverse = (flags & ExportReverseRows) != 0;
  const int32_t source = reverse ? h - 1 - rowCounter : rowCounter;
  if (cursor[1].step == 8 && cursor[0].step > 64) {
    if (bandRows == 0 || source < bandFirst || source >= bandFirst + bandRows) {
      // In reverse order the band ends at the wanted row: with height 100, source 99 gives rows 68
      // to 99, which then serve 32 calls downwards.
      const int32_t first = reverse ? std::max(0, source - (kBandRows - 1)) : source;
      const int32_t rows = std::min(kBandRows, h - first);
      uint8_t *band = Buffer(kBandRows);
      Seek(0, first);
      Band(address, cursor[0].step, Width(), rows, band, RowBytes(), flags);
      bandFirst = first;
      bandRows = rows;
    }
    return buffer.get() + (source - bandFirst) * RowBytes();
  }
  uint8_t *out = Buffer();
  Seek(0, source);
  Row(address, cursor[0].step, Width(), out, flags);
  return out;
}

// --- HiRes ----------------------------------------------------------------

void HiResExportIter::Attach(const HiResBuffer &image) {
  attached = HiResIter::Attach(image) != nullptr;
  Restart();
}

const uint8_t *HiResExportIter::NextRow() {
  const int32_t h = Height();
  if (++rowCounter >= h || !attached) {
    rowCounter = h;
    return nullptr;
  }
  uint8_t *out = Buffer();
  const int32_t source = (flags & ExportReverseRows) ? h - 1 - rowCounter : rowCounter;
  Seek(0, source);
  const int32_t w = Width();
  const int bytes = BytesPerChannel();
  const int last = (flags & ExportMono) ? 0 : 2;
  const bool alpha = (flags & ExportAlpha) != 0;
  const char *src = address;
  const int64_t xStep = cursor[0].step;
  for (int32_t x = 0; x < w; ++x, src += xStep) {
    HiResPixel p;
    std::memcpy(&p, src, sizeof p);
    for (int c = 0; c <= last + (alpha ? 1 : 0); ++c) {
      const int32_t v = c <= last ? p[c] : p.w;
      if (bytes == 1) {
        *out++ = HiResTo8(v);
      } else if (bytes == 2) {
        // Sums are clamped, not scaled: 70000 and -1 both give 65535.
        const uint16_t n = HiResTo16(v);
        std::memcpy(out, &n, 2);
        out += 2;
      } else {
        std::memcpy(out, &v, 4);
        out += 4;
      }
    }
  }
  // out has moved past the row by now, so the start comes from the buffer.
  return buffer.get();
}
