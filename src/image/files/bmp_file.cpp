#include "image/files/bmp_file.h"

#include "base/datafile/le_bytes.h"
#include "image/decode/mosaic_decode.h"
#include "image/files/image_file_texts.h"
#include "image/files/reader_support.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint16_t kBmpSignature = 19778; // "BM"

struct BmpHeader {
  uint32_t offBits = 0;
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0; // negative: rows stored from the top
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
};

struct FileCloser {
  void operator()(FILE *f) const {
    if (f)
      std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The file header and the size fields of the info header; accept lists the header sizes taken.
bool ReadHeader(FILE *f, BmpHeader &h, bool infoOnly) {
  unsigned char b[14 + 40];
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
  // The later info headers begin with the 40-byte one; reading takes them, the description
  // only the two classic sizes.
  const bool known =
      h.headerSize == 40 || (!infoOnly && (h.headerSize == 52 || h.headerSize == 56 ||
                                           h.headerSize == 108 || h.headerSize == 124));
  if (!known || std::fread(b + 18, 1, 36, f) != 36)
    return false;
  h.width = static_cast<int32_t>(GetU32(b + 18));
  h.height = static_cast<int32_t>(GetU32(b + 22));
  h.bitCount = GetU16(b + 28);
  h.compression = GetU32(b + 30);
  h.coloursUsed = GetU32(b + 46);
  return true;
}

bool KnownDepth(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

void DescribeLoaded(ImageFileIter &it, uint16_t bits) {
  it.channels = bits == 1 ? 1 : bits == 8 ? 1 : 3;
  it.bitsPerSample = bits == 1 ? 1 : bits == 4 ? 4 : bits == 8 ? 8 : bits == 16 ? 5 : 8;
}

} // namespace

bool ReadDibFile(const char *name, std::unique_ptr<Dib> &out) {
  out.reset();
  FilePtr f(OpenImageStream(name, -1));
  if (!f)
    return false;
  BmpHeader h;
  if (!ReadHeader(f.get(), h, false) || !KnownDepth(h.bitCount) || h.width <= 0 || h.height == 0 ||
      h.height == INT32_MIN)
    return false;
  // Bit fields are taken as the standard layouts of their depth.
  if (h.compression != 0 && !(h.compression == 3 && (h.bitCount == 16 || h.bitCount == 32)))
    return false;
  const int64_t length = StreamLength(f.get());
  const bool topDown = h.height < 0;
  const int32_t height = topDown ? -h.height : h.height;
  const int64_t rowBytes = Dib::RowBytes(h.width, h.bitCount);
  // Every pixel must be in the file before anything is allocated for it.
  if (length < 0 || h.offBits > length || rowBytes > (length - int64_t{h.offBits}) / height)
    return false;
  auto dib = std::make_unique<Dib>();
  dib->width = h.width;
  dib->height = height;
  dib->bitCount = h.bitCount;
  if (h.bitCount <= 8) {
    const uint32_t maxColours = 1u << h.bitCount;
    const uint32_t n = h.coloursUsed && h.coloursUsed < maxColours ? h.coloursUsed : maxColours;
    const int entryBytes = h.headerSize == 12 ? 3 : 4;
    const long tableAt = 14 + static_cast<long>(h.headerSize);
    std::vector<unsigned char> table(size_t(n) * entryBytes);
    if (std::fseek(f.get(), tableAt, SEEK_SET) != 0 ||
        std::fread(table.data(), 1, table.size(), f.get()) != table.size())
      return false;
    dib->colours.resize(maxColours, 0);
    for (uint32_t i = 0; i < n; ++i) {
      const unsigned char *e = table.data() + size_t(i) * entryBytes;
      dib->colours[i] = e[0] | e[1] << 8 | e[2] << 16;
    }
  }
  dib->bits.resize(static_cast<size_t>(rowBytes * height));
  if (std::fseek(f.get(), static_cast<long>(h.offBits), SEEK_SET) != 0 ||
      std::fread(dib->bits.data(), 1, dib->bits.size(), f.get()) != dib->bits.size())
    return false;
  if (topDown)
    for (int32_t y = 0; y < height / 2; ++y)
      std::swap_ranges(dib->Row(y), dib->Row(y) + rowBytes, dib->Row(height - 1 - y));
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
