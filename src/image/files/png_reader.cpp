// libpng reports errors by a long jump back to the set-jump point. Every function that sets one
// keeps only plain data in its own frame; what must survive the jump lives in the reader object
// owned by the caller.

#include "image/files/png_reader.h"

#include "image/decode/mosaic_decode.h"
#include "image/files/image_file_texts.h"
#include "image/pixels/drgb16.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include <unistd.h>
#include <zlib.h>

namespace {

constexpr const char *kPngLibraryVersion = PNG_LIBPNG_VER_STRING;

// Library warnings (rows left unread below a crop, unknown chunks) are not printed.
void SilentWarning(png_structp, png_const_charp) {}
// Errors return through the jump buffer without a printed message.
void SilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Creates the read and info structures; false with the context's error set.
bool CreateStructs(ImageFileIter &it, PngFileRowReader &r) {
  r.png = png_create_read_struct(kPngLibraryVersion, nullptr, SilentError, SilentWarning);
  if (!r.png) {
    it.SetError(kImgTextPngNoReadStruct);
    return false;
  }
  r.info = png_create_info_struct(r.png);
  if (!r.info) {
    it.SetError(kImgTextPngNoInfoStruct);
    return false;
  }
  // No ancillary chunk but transparency is used. Skipped unread, none can make the library
  // allocate what it declares: its chunk size limit only warns, and text, palette suggestion
  // and calibration chunks are allocated (and cleared) at their declared size before the file
  // is found to end. Skipping them also leaves no compressed text to inflate.
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  return true;
}

// The description after png_read_info: channels -1 palette, 1 grey, 3 colour.
void Describe(ImageFileIter &it, png_structp png, png_infop info) {
  it.width = static_cast<int32_t>(png_get_image_width(png, info));
  it.height = static_cast<int32_t>(png_get_image_height(png, info));
  const int type = png_get_color_type(png, info);
  it.channels = type == PNG_COLOR_TYPE_PALETTE ? -1 : (type & PNG_COLOR_MASK_COLOR) ? 3 : 1;
  it.bitsPerSample = png_get_bit_depth(png, info);
  it.format = ImgFmtPng;
}

// Calls visit(offset, bytes) for the data of every IDAT chunk after the file's position, as far
// as they lie in the file, until it answers false; false when the file cannot be walked. Chunk
// headers are read by offset, so the stream keeps its position and buffer.
template <class Visit> bool ForEachImageDataChunk(FILE *f, Visit &&visit) {
  const long start = std::ftell(f);
  const int64_t length = StreamLength(f);
  if (start < 0 || length < 0)
    return false;
  const int fd = fileno(f);
  unsigned char head[8];
  for (int64_t at = int64_t{start} + 8; at + 8 <= length;) {
    if (pread(fd, head, 8, static_cast<off_t>(at)) != 8)
      break;
    const uint32_t n =
        uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
    if (n > 0x7FFFFFFFu)
      break;
    at += 8;
    if (std::memcmp(head + 4, "IDAT", 4) == 0 && !visit(at, std::min<int64_t>(n, length - at)))
      break;
    if (std::memcmp(head + 4, "IEND", 4) == 0)
      break;
    at += int64_t{n} + 4;
  }
  return true;
}

// Bytes of compressed image data after the file's position; UINT64_MAX when the file cannot be
// walked.
uint64_t ImageDataBytes(FILE *f) {
  uint64_t idat = 0;
  const bool walked = ForEachImageDataChunk(f, [&](int64_t, int64_t bytes) {
    idat += static_cast<uint64_t>(bytes);
    return true;
  });
  return walked ? idat : UINT64_MAX;
}

// Whether the image data after the file's position inflate to at least `need` bytes: the check
// for rows stored in one pass, without the library's unfiltering of every row. Lenient where
// the library is strict (chunk CRCs, the stream's check sum), so a file the library reads always
// passes; a damaged one that passes fails in the library's read.
bool ImageDataInflate(FILE *f, uint64_t need) {
  // Raw deflate after the stream's two-byte header: no check sum is computed.
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK)
    return false;
  int header = 2;
  const int fd = fileno(f);
  std::vector<unsigned char> in(1 << 16), out(1 << 16);
  uint64_t produced = 0;
  ForEachImageDataChunk(f, [&](int64_t from, int64_t left) {
    while (produced < need && left > 0) {
      const ssize_t got =
          pread(fd, in.data(), static_cast<size_t>(std::min<int64_t>(left, int64_t(in.size()))),
                static_cast<off_t>(from));
      if (got <= 0)
        return false;
      from += got;
      left -= got;
      const int skip = static_cast<int>(std::min<ssize_t>(header, got));
      header -= skip;
      z.next_in = in.data() + skip;
      z.avail_in = static_cast<uInt>(got - skip);
      while (z.avail_in > 0 && produced < need) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        produced += out.size() - z.avail_out;
        if (rc != Z_OK)
          return false; // the end of the stream or damaged data
      }
    }
    return produced < need;
  });
  inflateEnd(&z);
  return produced >= need;
}

// Decodes every row once into one row buffer, so that a picture the data really fill is known
// before anything is allocated for it. Nonzero when the data do not make the picture.
int VerifyRowsCore(PngFileRowReader &r) {
  if (setjmp(png_jmpbuf(r.png)))
    return -2;
  png_init_io(r.png, r.file);
  png_set_sig_bytes(r.png, 0);
  png_read_info(r.png, r.info);
  const int passes = png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  const uint32_t h = png_get_image_height(r.png, r.info);
  r.block.resize(png_get_rowbytes(r.png, r.info));
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < h; ++y)
      png_read_row(r.png, r.block.data(), nullptr);
  r.block.clear();
  r.block.shrink_to_fit();
  return 0;
}

// Back to the start of the file with fresh library structures.
bool RestartPng(ImageFileIter &it, PngFileRowReader &r, long start) {
  png_destroy_read_struct(&r.png, &r.info, nullptr);
  r.png = nullptr;
  r.info = nullptr;
  return std::fseek(r.file, start, SEEK_SET) == 0 && CreateStructs(it, r);
}

constexpr int kVerifyFirst = 1; // LoadCore: the rows must be decoded once before allocating

// Reading state shared between the set-jump function and its caller.
struct LoadState {
  ImageFileIter *it = nullptr;
  PngFileRowReader *r = nullptr;
  bool array16 = true;
  uint64_t dataBytes = 0;  // compressed image data in the file
  bool verified = false;   // the data are known to fill the picture
  bool checksOnly = false; // LoadCore ends after the checks: nothing allocated, no row read
  int channels = 0;
  int depth = 0;
  bool alpha = false;
  bool interlaced = false;
  uint64_t filteredBytes = 0; // the rows with their filter bytes, as stored
  int result = ReaderFailed;
  TopDownRowWriter writer;
  LargeVector<uint16_t> samples; // single-channel rows for the mosaic decoder
};

// Converts the used part of one 8- or 16-bit colour row.
[[gnu::noinline]] void ConvertColourRow(LoadState &s, const unsigned char *row) {
  ImageFileIter &it = *s.it;
  const int spp = s.alpha ? 4 : 3;
  const int bytes = s.depth > 8 ? 2 : 1;
  const unsigned char *p = row + static_cast<size_t>(it.crop.firstColumn) * spp * bytes;
  const int32_t w = s.writer.Width();
  if (s.array16) {
    uint64_t *out = s.writer.NextArrayRow();
    if (!out)
      return;
    if (bytes == 2) {
      for (int32_t x = 0; x < w; ++x, p += spp * 2) {
        uint16_t v[4];
        std::memcpy(v, p, 6);
        v[3] = s.alpha ? static_cast<uint16_t>(p[6] | p[7] << 8) : dRGB16PlainTag;
        std::memcpy(out + x, v, 8);
      }
    } else {
      for (int32_t x = 0; x < w; ++x, p += spp) {
        const uint16_t v[4] = {Widen8(p[0]), Widen8(p[1]), Widen8(p[2]),
                               s.alpha ? uint16_t{p[3]} : dRGB16PlainTag};
        std::memcpy(out + x, v, 8);
      }
    }
  } else {
    uint8_t *out = s.writer.NextDibRow();
    if (!out)
      return;
    const int hi = bytes == 2 ? 1 : 0; // little-endian words: the high byte second
    for (int32_t x = 0; x < w; ++x, p += spp * bytes, out += 3) {
      out[0] = p[2 * bytes + hi];
      out[1] = p[bytes + hi];
      out[2] = p[hi];
    }
  }
}

// One decoded grey row as 16-bit samples: 8-bit (or packed) samples widened, 16-bit ones as
// they are.
void GreySamplesOfRow(const unsigned char *row, bool widen, size_t width, uint16_t *out) {
  if (widen)
    for (size_t x = 0; x < width; ++x)
      out[x] = Widen8(row[x]);
  else
    std::memcpy(out, row, width * 2);
}

int LoadCore(LoadState &s) {
  ImageFileIter &it = *s.it;
  PngFileRowReader &r = *s.r;
  if (setjmp(png_jmpbuf(r.png)))
    return -2;
  png_init_io(r.png, r.file);
  png_set_sig_bytes(r.png, 0);
  png_read_info(r.png, r.info);
  Describe(it, r.png, r.info);
  const uint64_t storedRowBytes = png_get_rowbytes(r.png, r.info);
  const int type = png_get_color_type(r.png, r.info);
  s.channels = it.channels;
  s.interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
  if (s.channels < 3) {
    it.hasAlpha = 0;
    if (type & PNG_COLOR_MASK_ALPHA)
      png_set_strip_alpha(r.png);
  } else {
    const bool trns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    if (trns)
      png_set_tRNS_to_alpha(r.png);
    s.alpha = trns || (type & PNG_COLOR_MASK_ALPHA);
    it.hasAlpha = s.alpha ? 1 : 0;
  }
  if (png_get_bit_depth(r.png, r.info) < 8)
    png_set_packing(r.png);
  if (png_get_bit_depth(r.png, r.info) == 16)
    png_set_swap(r.png);
  if (s.interlaced)
    png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  s.depth = png_get_bit_depth(r.png, r.info);

  r.width = static_cast<int32_t>(png_get_image_width(r.png, r.info));
  r.height = static_cast<int32_t>(png_get_image_height(r.png, r.info));
  if (r.width <= 0 || r.height <= 0) {
    it.SetError(kImgTextNoImageOrDamaged);
    return -1;
  }
  const size_t rowBytes = png_get_rowbytes(r.png, r.info);
  const bool widen = s.channels < 3 && s.depth <= 8;
  const size_t rowRoom = widen ? rowBytes * 2 : rowBytes;
  r.oneRow = (s.channels >= 3 && !s.interlaced) ? 1 : 0;
  // Grey rows in file order are decoded straight into the samples, one row after the other.
  const bool greyRows = s.channels < 3 && !s.interlaced;
  // The filtered rows (a filter byte each) must be what the compressed data can inflate to;
  // chunks of other kinds do not count.
  const uint64_t pixels = uint64_t(r.width) * uint64_t(r.height);
  if (s.dataBytes != UINT64_MAX &&
      !DeflateCanProduce((storedRowBytes + 1) * uint64_t(r.height), s.dataBytes)) {
    it.SetError(kImgTextNoImageOrDamaged);
    return -1;
  }
  // What the rows, the samples and the target (8 bytes a pixel) will need.
  const uint64_t rowsBytes = r.oneRow   ? rowBytes
                             : greyRows ? (widen ? rowBytes : 0)
                                        : uint64_t(rowRoom) * uint64_t(r.height);
  const uint64_t decoded = rowsBytes + (s.channels < 3 ? pixels * 2 : 0) + pixels * 8;
  s.filteredBytes = (storedRowBytes + 1) * uint64_t(r.height);
  if (!s.verified && s.dataBytes != UINT64_MAX && !AllocateUpFront(decoded, s.dataBytes))
    return kVerifyFirst;
  if (s.checksOnly)
    return 0;
  it.sixteenBit = s.depth > 8 ? 1 : 0;
  it.format = ImgFmtPng;
  it.bitsPerSample = s.depth;

  if (greyRows) {
    // 16-bit rows are the samples themselves (swapped to little-endian by the library).
    const bool direct = !widen && rowBytes == size_t(r.width) * 2;
    if (!direct)
      r.block.resize(rowBytes);
    const size_t w = size_t(r.width);
    s.samples.resize(pixels);
    for (int32_t y = 0; y < r.height; ++y) {
      uint16_t *out = s.samples.data() + size_t(y) * w;
      if (direct) {
        png_read_row(r.png, reinterpret_cast<png_bytep>(out), nullptr);
        continue;
      }
      png_read_row(r.png, r.block.data(), nullptr);
      GreySamplesOfRow(r.block.data(), widen, w, out);
    }
    png_read_end(r.png, nullptr);
    r.block.clear();
    r.block.shrink_to_fit();
    s.result = ReaderDone;
    return 0;
  }

  if (r.oneRow) {
    r.block.resize(rowBytes);
    it.SetCropFrame(r.width, r.height, true);
    Arr2DIter target;
    if (!it.PrepareCroppedTarget(s.array16, &target, false))
      return -1;
    s.writer.Begin(target, s.array16);
    s.result = ReaderPostProcess; // from here on a partly filled target is the source
    const int32_t first = it.crop.firstRow, end = it.crop.endRow;
    for (int32_t y = 0; y < end; ++y) {
      png_read_row(r.png, r.block.data(), nullptr);
      if (y >= first)
        ConvertColourRow(s, r.block.data());
    }
    s.writer.Finish();
    it.RestartIter();
    r.block.clear();
    r.block.shrink_to_fit();
    png_read_end(r.png, nullptr);
    return 0;
  }

  r.block.resize(rowRoom * r.height);
  r.rows.resize(r.height);
  for (int32_t y = 0; y < r.height; ++y)
    r.rows[y] = r.block.data() + rowRoom * y;
  png_read_image(r.png, r.rows.data());
  png_read_end(r.png, nullptr);
  if (s.channels >= 3) {
    s.result = ReaderPostProcess;
    return 0;
  }
  // One sample per pixel: widen to 16-bit words for the mosaic decoder.
  s.samples.resize(pixels);
  for (int32_t y = 0; y < r.height; ++y)
    GreySamplesOfRow(r.rows[y], widen, size_t(r.width), s.samples.data() + size_t(y) * r.width);
  s.result = ReaderDone;
  return 0;
}

} // namespace

PngFileRowReader::~PngFileRowReader() { DestroyLibraryState(); }

void PngFileRowReader::DestroyLibraryState() {
  if (png)
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  png = nullptr;
  info = nullptr;
  if (file)
    std::fclose(file);
  file = nullptr;
}

// LoadCore from the file's position, the data of a highly compressed picture decoded once first
// (rows of one pass only inflated); 0 when it succeeded.
int CheckedLoadCore(ImageFileIter &it, PngFileRowReader &r, LoadState &s) {
  const long start = std::ftell(r.file);
  s.dataBytes = ImageDataBytes(r.file);
  int core = RunReaderStep(it, [&] { return LoadCore(s); });
  if (core == kVerifyFirst) {
    if (s.interlaced)
      core = RestartPng(it, r, start) ? RunReaderStep(it, [&] { return VerifyRowsCore(r); }) : -1;
    else
      core = std::fseek(r.file, start, SEEK_SET) == 0 && ImageDataInflate(r.file, s.filteredBytes)
                 ? 0
                 : -2;
    if (core == 0 && RestartPng(it, r, start)) {
      s.verified = true;
      core = RunReaderStep(it, [&] { return LoadCore(s); });
    } else if (core == 0) {
      core = -1;
    }
  }
  if (core == -2)
    it.SetError(kImgTextPngCannotRead);
  return core;
}

bool ReadPngInfo(ImageFileIter &it, const char *name, int fd) {
  PngFileRowReader r;
  r.file = OpenImageStream(name, fd);
  if (!r.file)
    return false;
  it.SetError(nullptr);
  if (!CreateStructs(it, r))
    return false;
  // The load's checks: a picture the load refuses is not described as fine.
  LoadState s;
  s.it = &it;
  s.r = &r;
  s.checksOnly = true;
  if (CheckedLoadCore(it, r, s) != 0) {
    if (!it.HasMessage())
      it.SetError(kImgTextPngCannotRead);
    return false;
  }
  return true;
}

ReaderResult LoadPng(ImageFileIter &it, const char *name, int fd, bool array16) {
  std::unique_ptr<PngFileRowReader> r;
  try {
    r = std::make_unique<PngFileRowReader>();
  } catch (const std::bad_alloc &) {
    it.SetOutOfMemory();
    return ReaderFailed;
  }
  r->file = OpenImageStream(name, fd);
  if (!r->file)
    return ReaderFailed;
  it.SetError(nullptr);
  if (!CreateStructs(it, *r))
    return ReaderFailed;
  LoadState s;
  s.it = &it;
  s.r = r.get();
  s.array16 = array16;
  const int core = CheckedLoadCore(it, *r, s);
  r->DestroyLibraryState(); // the file is closed in every case
  if (core != 0) {
    if (s.result == ReaderPostProcess && it.source != SrcNone) {
      // A failure while rows were converted leaves the partly filled target.
      s.writer.Finish();
      it.RestartIter();
      return ReaderPostProcess;
    }
    if (it.source == SrcOwnedArray || it.source == SrcDib)
      it.ReleaseSource();
    return ReaderFailed;
  }
  if (r->oneRow)
    return ReaderPostProcess;
  if (s.result == ReaderPostProcess) {
    it.ReleaseSource();
    it.png = std::move(r);
    it.source = SrcPngRows;
    it.RestartIter();
    return ReaderPostProcess;
  }
  const int32_t w = r->width, h = r->height;
  r.reset();
  it.ReleaseSource();
  if (!DecodeSampleBuffer(&it, s.samples.data(), w, h, true, true, -1, 0, array16))
    return it.source != SrcNone ? ReaderDone : ReaderFailed;
  return ReaderDone;
}
