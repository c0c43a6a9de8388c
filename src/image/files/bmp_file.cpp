#include "image/files/bmp_file.h"

#include "base/datafile/le_bytes.h"
#include "image/decode/mosaic_decode.h"
#include "image/files/image_file_texts.h"
#include "image/files/reader_support.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint16_t kBmpSignature = 19778; // "BM"

// Compression codes of the info header.
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

struct BmpHeader {
  uint32_t offBits = 0;
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0; // negative: rows stored from the top
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
  uint32_t masks[3] = {}; // red, green, blue bit fields
};

struct FileCloser {
  void operator()(FILE *f) const {
    if (f)
      std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The file header and the size fields of the info header; infoOnly leaves the bit fields.
bool ReadHeader(FILE *f, BmpHeader &h, bool infoOnly) {
  unsigned char b[14 + 40 + 12];
  if (std::fread(b, 1, 18, f) != 18 || GetU16(b) != kBmpSignature)
    return false;
  h.offBits = GetU32(b + 10);
  h.headerSize = GetU32(b + 14);
  if (h.headerSize == 12) {
    if (std::fread(b + 18, 1, 8, f) != 8)
      return false;
    h.width = GetU16(b + 18);
    h.height = GetU16(b + 20);
    h.bitCount = GetU16(b + 24);
    return true;
  }
  // The later info headers begin with the 40-byte one: the description takes them as the
  // reading does, so every bitmap that loads can be described.
  const bool known = h.headerSize == 40 || h.headerSize == 52 || h.headerSize == 56 ||
                     h.headerSize == 108 || h.headerSize == 124;
  if (!known || std::fread(b + 18, 1, 36, f) != 36)
    return false;
  h.width = static_cast<int32_t>(GetU32(b + 18));
  h.height = static_cast<int32_t>(GetU32(b + 22));
  h.bitCount = GetU16(b + 28);
  h.compression = GetU32(b + 30);
  h.coloursUsed = GetU32(b + 46);
  // Bit fields follow the 40-byte header, and open the later headers: in both cases the next
  // 12 bytes.
  if (!infoOnly && (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields)) {
    if (std::fread(b + 54, 1, 12, f) != 12)
      return false;
    for (int k = 0; k < 3; ++k)
      h.masks[k] = GetU32(b + 54 + 4 * k);
  }
  return true;
}

bool KnownDepth(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

void DescribeLoaded(ImageFileIter &it, uint16_t bits) {
  it.channels = bits == 1 ? 1 : bits == 8 ? 1 : 3;
  it.bitsPerSample = bits == 1 ? 1 : bits == 4 ? 4 : bits == 8 ? 8 : bits == 16 ? 5 : 8;
}

// One bit field of a 16- or 32-bit pixel.
struct BitField {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;
  uint8_t scaled[256] = {}; // fields of up to 8 bits: value -> 8 bits

  // Narrower fields repeat their bits down to 8 (5 bits: abcde -> abcdeabc), wider ones keep
  // their top 8 bits.
  uint8_t Of(uint32_t pixel) const {
    const uint32_t v = (pixel & mask) >> shift;
    return width <= 8 ? scaled[v] : static_cast<uint8_t>(v >> (width - 8));
  }
};

// The fields of the masks (bits beyond the pixel are not part of it); false when a mask is not
// one run of bits or masks share bits.
bool MakeFields(const uint32_t (&masks)[3], uint16_t bits, BitField (&fields)[3]) {
  const uint32_t used = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  const uint32_t r = masks[0] & used, g = masks[1] & used, b = masks[2] & used;
  if ((r & g) | (g & b) | (r & b))
    return false;
  for (int k = 0; k < 3; ++k) {
    BitField &f = fields[k];
    f.mask = masks[k] & used;
    if (f.mask == 0)
      continue; // a channel without bits stays 0
    f.shift = std::countr_zero(f.mask);
    const uint32_t run = f.mask >> f.shift;
    if ((run & (run + 1)) != 0)
      return false;
    f.width = std::popcount(run);
    if (f.width > 8)
      continue;
    for (uint32_t v = 0; v <= run; ++v) {
      uint32_t out = 0;
      for (int at = 8 - f.width; at > -f.width; at -= f.width)
        out |= at >= 0 ? v << at : v >> -at;
      f.scaled[v] = static_cast<uint8_t>(out);
    }
  }
  return true;
}

// Whether the fields are the layout a bitmap of that depth has without them (no bits at all
// are that layout too).
bool StandardFields(const BitField (&f)[3], uint16_t bits) {
  const uint32_t r = f[0].mask, g = f[1].mask, b = f[2].mask;
  if ((r | g | b) == 0)
    return true;
  return bits == 16 ? r == 0x7C00 && g == 0x03E0 && b == 0x001F
                    : r == 0xFF0000 && g == 0xFF00 && b == 0xFF;
}

// A 16- or 32-bit bitmap of other bit fields as a 24-bit one, each field scaled to 8 bits.
std::unique_ptr<Dib> FieldsToDib24(const Dib &in, const BitField (&fields)[3]) {
  auto out = std::make_unique<Dib>();
  out->width = in.width;
  out->height = in.height;
  out->bitCount = 24;
  out->bits.resize(static_cast<size_t>(out->RowBytes() * in.height));
  const int bytes = in.bitCount / 8;
  for (int32_t y = 0; y < in.height; ++y) {
    const uint8_t *p = in.Row(y);
    uint8_t *q = out->Row(y);
    for (int32_t x = 0; x < in.width; ++x, p += bytes, q += 3) {
      const uint32_t pixel = bytes == 2 ? GetU16(p) : GetU32(p);
      q[0] = fields[2].Of(pixel); // stored B, G, R
      q[1] = fields[1].Of(pixel);
      q[2] = fields[0].Of(pixel);
    }
  }
  return out;
}

// Sets pixel x of a row of 4- or 8-bit indices.
void PutIndex(uint8_t *row, int64_t x, uint16_t bits, uint8_t index) {
  if (bits == 8) {
    row[x] = index;
    return;
  }
  uint8_t &b = row[x / 2];
  b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (index & 0x0F))
              : static_cast<uint8_t>((b & 0x0F) | index << 4);
}

// Decodes RLE8 (bits 8) or RLE4 (bits 4) codes into the rows of dib in stored order, or, with
// no bitmap, only walks them. Pixels no code writes keep index 0; covered counts those written.
// A run that reaches past its row is cut at the row end: writers code a row as a run of its
// width rounded up. False for a code cut off, a run below the picture's last row, or an
// absolute run or move past its row or the picture.
bool DecodeRle(const std::vector<uint8_t> &data, int32_t width, int32_t height, uint16_t bits,
               Dib *dib, uint64_t &covered) {
  covered = 0;
  const size_t n = data.size();
  int64_t x = 0, y = 0;
  size_t i = 0;
  while (i + 2 <= n) {
    const uint8_t count = data[i], code = data[i + 1];
    i += 2;
    if (count > 0) { // a run of one index (RLE4: two alternating)
      if (y >= height)
        return false;
      const int64_t kept = std::min<int64_t>(count, width - x);
      if (dib) {
        uint8_t *row = dib->Row(static_cast<int32_t>(y));
        for (int k = 0; k < kept; ++k)
          PutIndex(row, x + k, bits, bits == 8 ? code : (k & 1) ? code & 0x0F : code >> 4);
      }
      x += kept;
      covered += static_cast<uint64_t>(kept);
    } else if (code == 0) { // end of line
      x = 0;
      ++y;
    } else if (code == 1) { // end of bitmap
      return true;
    } else if (code == 2) { // move right and up
      if (i + 2 > n || x + data[i] > width || y + data[i + 1] > height)
        return false;
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else { // code indices as they are, padded to a word
      const size_t bytes = bits == 8 ? code : (code + 1u) / 2;
      if (i + bytes > n || y >= height || x + code > width)
        return false;
      if (dib) {
        uint8_t *row = dib->Row(static_cast<int32_t>(y));
        for (int k = 0; k < code; ++k) {
          const uint8_t b = data[i + (bits == 8 ? k : k / 2)];
          PutIndex(row, x + k, bits, bits == 8 ? b : (k & 1) ? b & 0x0F : b >> 4);
        }
      }
      x += code;
      covered += code;
      i += bytes + (bytes & 1);
    }
  }
  return true; // the codes end without an end of bitmap: the rest keeps index 0
}

// What reading a bitmap takes from its file before anything is allocated for the picture.
// Whatever refuses a bitmap is decided here, so that a description never passes a bitmap the
// reading refuses.
struct DibPlan {
  BmpHeader h;
  bool rle = false;
  bool fields = false;
  BitField layout[3];
  int32_t height = 0; // rows, however they are stored
  int64_t rowBytes = 0;
  std::vector<uint32_t> colours; // the table of 1- to 8-bit bitmaps, filled with 0
  std::vector<uint8_t> codes;    // run-length codes
};

bool PlanDib(FILE *f, DibPlan &p) {
  BmpHeader &h = p.h;
  if (!ReadHeader(f, h, false) || !KnownDepth(h.bitCount) || h.width <= 0 || h.height == 0 ||
      h.height == INT32_MIN)
    return false;
  p.rle = (h.compression == kBiRle8 && h.bitCount == 8) ||
          (h.compression == kBiRle4 && h.bitCount == 4);
  p.fields = (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) &&
             (h.bitCount == 16 || h.bitCount == 32);
  if (h.compression != kBiRgb && !p.rle && !p.fields)
    return false;
  if (p.fields && !MakeFields(h.masks, h.bitCount, p.layout))
    return false;
  const int64_t length = StreamLength(f);
  p.height = h.height < 0 ? -h.height : h.height;
  p.rowBytes = Dib::RowBytes(h.width, h.bitCount);
  if (length < 0 || h.offBits > length)
    return false;
  const int64_t dataBytes = length - int64_t{h.offBits};
  // Every pixel must be in the file before anything is allocated for it.
  if (!p.rle && p.rowBytes > dataBytes / p.height)
    return false;
  if (h.bitCount <= 8) {
    const uint32_t maxColours = 1u << h.bitCount;
    const uint32_t n = h.coloursUsed && h.coloursUsed < maxColours ? h.coloursUsed : maxColours;
    const int entryBytes = h.headerSize == 12 ? 3 : 4;
    const long tableAt = 14 + static_cast<long>(h.headerSize);
    std::vector<unsigned char> table(size_t(n) * entryBytes);
    if (std::fseek(f, tableAt, SEEK_SET) != 0 ||
        std::fread(table.data(), 1, table.size(), f) != table.size())
      return false;
    p.colours.assign(maxColours, 0);
    for (uint32_t i = 0; i < n; ++i) {
      const unsigned char *e = table.data() + size_t(i) * entryBytes;
      p.colours[i] = e[0] | e[1] << 8 | e[2] << 16;
    }
  }
  if (p.rle) {
    p.codes.resize(static_cast<size_t>(dataBytes));
    if (std::fseek(f, static_cast<long>(h.offBits), SEEK_SET) != 0 ||
        std::fread(p.codes.data(), 1, p.codes.size(), f) != p.codes.size())
      return false;
    // A few codes can declare a huge picture: beyond what the data may make us allocate up
    // front (the bitmap and the picture's 8-byte pixels), the codes must write every pixel.
    uint64_t covered = 0;
    const uint64_t pixels = uint64_t(h.width) * uint64_t(p.height);
    const uint64_t decoded = pixels > (uint64_t{1} << 59) ? UINT64_MAX : pixels * 9;
    if (!DecodeRle(p.codes, h.width, p.height, h.bitCount, nullptr, covered) ||
        (!AllocateUpFront(decoded, p.codes.size()) && covered < pixels))
      return false;
  }
  return true;
}

} // namespace

bool ReadDibFile(const char *name, std::unique_ptr<Dib> &out) {
  out.reset();
  FilePtr f(OpenImageStream(name, -1));
  DibPlan p;
  if (!f || !PlanDib(f.get(), p))
    return false;
  const BmpHeader &h = p.h;
  const int32_t height = p.height;
  auto dib = std::make_unique<Dib>();
  dib->width = h.width;
  dib->height = height;
  dib->bitCount = h.bitCount;
  dib->colours = std::move(p.colours);
  dib->bits.resize(static_cast<size_t>(p.rowBytes * height)); // index 0 where no code writes
  if (p.rle) {
    uint64_t covered = 0;
    if (!DecodeRle(p.codes, h.width, height, h.bitCount, dib.get(), covered))
      return false;
  } else {
    if (std::fseek(f.get(), static_cast<long>(h.offBits), SEEK_SET) != 0 ||
        std::fread(dib->bits.data(), 1, dib->bits.size(), f.get()) != dib->bits.size())
      return false;
    if (p.fields && !StandardFields(p.layout, h.bitCount))
      dib = FieldsToDib24(*dib, p.layout);
  }
  const int64_t storedRowBytes = dib->RowBytes();
  if (h.height < 0) // rows stored from the top
    for (int32_t y = 0; y < height / 2; ++y)
      std::swap_ranges(dib->Row(y), dib->Row(y) + storedRowBytes, dib->Row(height - 1 - y));
  out = std::move(dib);
  return true;
}

const char *WriteDibFile(const char *name, const Dib &dib) {
  const int64_t rowBytes = dib.RowBytes();
  const uint32_t tableBytes = static_cast<uint32_t>(dib.colours.size() * 4);
  const uint32_t offBits = 14 + 40 + tableBytes;
  const uint64_t imageBytes = static_cast<uint64_t>(rowBytes) * dib.height;
  if (dib.width <= 0 || dib.height <= 0 || dib.bits.size() < imageBytes ||
      offBits + imageBytes > 0xFFFFFFFFu)
    return kImgTextWriteError;
  unsigned char head[54] = {};
  PutU16(head, kBmpSignature);
  PutU32(head + 2, static_cast<uint32_t>(offBits + imageBytes));
  PutU32(head + 10, offBits);
  PutU32(head + 14, 40);
  PutU32(head + 18, static_cast<uint32_t>(dib.width));
  PutU32(head + 22, static_cast<uint32_t>(dib.height));
  PutU16(head + 26, 1);
  PutU16(head + 28, dib.bitCount);
  PutU32(head + 34, static_cast<uint32_t>(imageBytes));
  PutU32(head + 38, 2835); // 72 dpi
  PutU32(head + 42, 2835);
  PutU32(head + 46, static_cast<uint32_t>(dib.colours.size()));
  FILE *f = std::fopen(name, "wb");
  if (!f)
    return kImgTextWriteError;
  bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
  for (uint32_t c : dib.colours) {
    unsigned char e[4];
    PutU32(e, c & 0xFFFFFF);
    ok = ok && std::fwrite(e, 1, 4, f) == 4;
  }
  ok = ok && std::fwrite(dib.bits.data(), 1, imageBytes, f) == imageBytes;
  ok = std::fclose(f) == 0 && ok;
  return ok ? nullptr : kImgTextWriteError;
}

bool ReadBmpInfo(ImageFileIter &it, const char *name) {
  FilePtr f(OpenImageStream(name, -1));
  BmpHeader h;
  // Sizes that cannot be read are refused here as well: INT32_MIN has no positive height.
  if (!f || !ReadHeader(f.get(), h, true) || h.width <= 0 || h.height == 0 || h.height == INT32_MIN)
    return false; // the dispatch's opening error stays
  // A bitmap the reading refuses is refused here as well, with the reading's text.
  DibPlan plan;
  std::rewind(f.get());
  if (!PlanDib(f.get(), plan)) {
    it.SetError(kImgTextRawFailed);
    return false;
  }
  it.SetError(nullptr);
  it.width = h.width;
  it.height = h.height < 0 ? -h.height : h.height;
  const uint16_t bits = h.bitCount;
  it.channels = bits == 1 ? 1 : 3;
  it.bitsPerSample = bits == 1 ? 1 : bits == 4 ? -4 : bits == 8 ? -8 : bits == 16 ? 5 : 8;
  it.format = ImgFmtBmp;
  return true;
}

ReaderResult LoadBmp(ImageFileIter &it, const char *name, bool array16) {
  it.format = ImgFmtBmp;
  std::unique_ptr<Dib> dib;
  try {
    if (!ReadDibFile(name, dib)) {
      it.SetError(kImgTextRawFailed);
      return ReaderFailed;
    }
    it.SetError(nullptr);
    DescribeLoaded(it, dib->bitCount);
    it.width = dib->width;
    it.height = dib->height;
    if (dib->bitCount != 8) {
      it.TakeDib(std::move(dib));
      return ReaderPostProcess;
    }
    // Palette indices as samples for the mosaic decoder, rows as stored (bottom-up).
    const int32_t w = dib->width, h = dib->height;
    std::vector<uint16_t> samples(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t *row = dib->Row(y);
      uint16_t *out = samples.data() + size_t(y) * w;
      for (int32_t x = 0; x < w; ++x)
        out[x] = Widen8(row[x]);
    }
    dib.reset();
    it.ReleaseSource();
    DecodeSampleBuffer(&it, samples.data(), w, h, false, false, -1, 0, array16);
    return it.source != SrcNone ? ReaderDone : ReaderFailed;
  } catch (const std::bad_alloc &) {
    it.SetError(kImgTextRawFailed);
    return ReaderFailed;
  } catch (const std::length_error &) {
    it.SetError(kImgTextRawFailed);
    return ReaderFailed;
  }
}
