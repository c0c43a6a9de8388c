// libjpeg errors jump back to the set-jump points below through the program's error manager.
// The functions that set them keep only plain data in their frames; the decompressor, file and
// sample buffers belong to the caller.

#include "image/files/jpeg_reader.h"

#include "base/datafile/file_handles.h"
#include "image/decode/mosaic_decode.h"
#include "image/files/exif_text.h"
#include "image/files/image_file_texts.h"
#include "image/pixels/drgb16.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

struct JpegLoadState {
  ImageFileIter *it = nullptr;
  JpegReader *r = nullptr;
  bool array16 = true;
  uint64_t entropyBytes = 0;
  TopDownRowWriter writer;
  std::vector<uint16_t> samples;
  int result = ReaderFailed;
};

// Buffered bytes of a file for the marker scan.
class ByteScan {
public:
  explicit ByteScan(FILE *file) : f(file) {}
  int Get() {
    if (pos == end && !Fill())
      return -1;
    return buffer[pos++];
  }
  // Bytes before the next 0xFF, which is left unread; false at the end of the file.
  bool SkipToFF(uint64_t &counted) {
    for (;;) {
      if (pos == end && !Fill())
        return false;
      const void *ff = std::memchr(buffer + pos, 0xFF, end - pos);
      const size_t stop =
          ff ? static_cast<size_t>(static_cast<const unsigned char *>(ff) - buffer) : end;
      counted += stop - pos;
      pos = stop;
      if (ff)
        return true;
    }
  }
  bool Skip(uint64_t n) {
    const size_t here = static_cast<size_t>(std::min<uint64_t>(n, end - pos));
    pos += here;
    n -= here;
    if (n == 0)
      return true;
    pos = end = 0;
    return std::fseek(f, static_cast<long>(n), SEEK_CUR) == 0;
  }

private:
  bool Fill() {
    pos = 0;
    end = std::fread(buffer, 1, sizeof buffer, f);
    return end > 0;
  }
  FILE *f;
  unsigned char buffer[1 << 16];
  size_t pos = 0, end = 0;
};

// Bytes of entropy-coded data (the scans) in the JPEG stream at the file's position, which is
// restored. Tables, comments and application data do not count. UINT64_MAX when the file cannot
// be scanned.
uint64_t EntropyCodedBytes(FILE *f) {
  const long start = std::ftell(f);
  if (start < 0)
    return UINT64_MAX;
  auto scan = std::make_unique<ByteScan>(f);
  uint64_t entropy = 0;
  if (scan->Get() == 0xFF && scan->Get() == 0xD8) {
    int marker = -1; // a marker met at the end of a scan
    for (;;) {
      if (marker < 0) {
        int c;
        while ((c = scan->Get()) >= 0 && c != 0xFF) {
        }
        if (c < 0)
          break;
        do
          marker = scan->Get();
        while (marker == 0xFF);
      }
      const int m = marker;
      marker = -1;
      if (m < 0 || m == 0xD9)
        break;
      if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7))
        continue;
      const int hi = scan->Get(), lo = scan->Get();
      if (lo < 0 || (hi << 8 | lo) < 2 || !scan->Skip(static_cast<uint64_t>(hi << 8 | lo) - 2))
        break;
      if (m != 0xDA)
        continue;
      // The scan's data run to the next marker that is no stuffed zero and no restart.
      while (marker < 0 && scan->SkipToFF(entropy)) {
        scan->Get();
        int next;
        do
          next = scan->Get();
        while (next == 0xFF);
        if (next < 0)
          break;
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
          entropy += 2;
        else
          marker = next;
      }
      if (marker < 0)
        break;
    }
  }
  std::fseek(f, start, SEEK_SET);
  return entropy;
}

// Huffman coding spends at least one bit on every 8 x 8 block of the fullest component in some
// scan, so n bytes of scan data hold at most 512 n pixels. A header claiming more (a blank
// picture of filler behind a padded comment) is refused before anything is allocated.
bool JpegSizeHeld(uint64_t pixels, uint64_t entropyBytes) {
  constexpr uint64_t kPixelsPerByte = 512, kFloor = uint64_t{1} << 20;
  return pixels <= kFloor || entropyBytes == UINT64_MAX || pixels / kPixelsPerByte <= entropyBytes;
}

// The header, with the size bound checked: false without an image.
bool ReadHeader(ImageFileIter &it, JpegReader &r, uint64_t entropyBytes) {
  jpeg_stdio_src(&r.cinfo, r.file);
  jpeg_read_header(&r.cinfo, TRUE);
  const uint64_t pixels = uint64_t(r.cinfo.image_width) * r.cinfo.image_height;
  if (pixels == 0 || !JpegSizeHeld(pixels, entropyBytes)) {
    it.SetError(kImgTextNoImageOrDamaged);
    return false;
  }
  // Progressive files keep all coefficients (2 bytes each) in memory: bound that as well.
  const uint64_t coefficients = pixels * uint64_t(std::max(r.cinfo.num_components, 1));
  r.cinfo.mem->max_memory_to_use =
      static_cast<long>(std::min<uint64_t>(coefficients * 2 + (64u << 20), uint64_t{1} << 40));
  return true;
}

int InfoCore(ImageFileIter &it, JpegReader &r, uint64_t entropyBytes) {
  if (setjmp(r.err.jump))
    return -2;
  JpegReader::Create(&r);
  if (!ReadHeader(it, r, entropyBytes))
    return -1;
  it.width = static_cast<int32_t>(r.cinfo.image_width);
  it.height = static_cast<int32_t>(r.cinfo.image_height);
  return 0;
}

[[gnu::noinline]] void ConvertScanline(JpegLoadState &s, const JSAMPLE *line, int components) {
  const int32_t w = s.writer.Width();
  const JSAMPLE *p = line + static_cast<size_t>(s.it->crop.firstColumn) * components;
  const int c1 = components >= 3 ? 1 : 0, c2 = components >= 3 ? 2 : 0;
  // Three components are R, G, B; any other count shows its first component as grey.
  const bool grey = components != 3;
  if (s.array16) {
    uint64_t *out = s.writer.NextArrayRow();
    if (!out)
      return;
    for (int32_t x = 0; x < w; ++x, p += components) {
      const uint16_t v[4] = {Widen8(p[0]), Widen8(p[grey ? 0 : c1]), Widen8(p[grey ? 0 : c2]),
                             dRGB16PlainTag};
      std::memcpy(out + x, v, 8);
    }
  } else {
    uint8_t *out = s.writer.NextDibRow();
    if (!out)
      return;
    for (int32_t x = 0; x < w; ++x, p += components, out += 3) {
      out[0] = p[grey ? 0 : c2];
      out[1] = p[grey ? 0 : c1];
      out[2] = p[0];
    }
  }
}

int LoadCore(JpegLoadState &s) {
  ImageFileIter &it = *s.it;
  JpegReader &r = *s.r;
  if (setjmp(r.err.jump))
    return -2;
  JpegReader::Create(&r);
  if (!ReadHeader(it, r, s.entropyBytes))
    return -1;
  jpeg_start_decompress(&r.cinfo);
  const int components = r.cinfo.output_components;
  const int32_t w = static_cast<int32_t>(r.cinfo.output_width);
  const int32_t h = static_cast<int32_t>(r.cinfo.output_height);
  it.width = w;
  it.height = h;
  it.channels = components;
  it.bitsPerSample = 8;
  r.line = (*r.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&r.cinfo), JPOOL_IMAGE,
                                        r.cinfo.output_width * components, 1);
  if (components < 3) {
    s.samples.resize(size_t(w) * size_t(h));
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
      uint16_t *out = s.samples.data() + size_t(r.cinfo.output_scanline) * w;
      jpeg_read_scanlines(&r.cinfo, r.line, 1);
      const JSAMPLE *p = r.line[0];
      for (int32_t x = 0; x < w; ++x, p += components)
        out[x] = Widen8(*p);
    }
    jpeg_finish_decompress(&r.cinfo);
    s.result = ReaderDone;
    return 0;
  }
  it.SetCropFrame(w, h, true);
  Arr2DIter target;
  if (!it.PrepareCroppedTarget(s.array16, &target, false))
    return -1;
  s.writer.Begin(target, s.array16);
  s.result = ReaderPostProcess;
  const uint32_t first = static_cast<uint32_t>(it.crop.firstRow);
  const uint32_t end = static_cast<uint32_t>(it.crop.endRow);
  while (r.cinfo.output_scanline < end) {
    const bool used = r.cinfo.output_scanline >= first;
    jpeg_read_scanlines(&r.cinfo, r.line, 1);
    if (used)
      ConvertScanline(s, r.line[0], components);
  }
  s.writer.Finish();
  if (r.cinfo.output_scanline < r.cinfo.output_height)
    jpeg_abort_decompress(&r.cinfo); // rows below the crop are not needed
  else
    jpeg_finish_decompress(&r.cinfo);
  return 0;
}

// With a description, the information text of the file's Exif data replaces it.
void ApplyExifText(ImageFileIter &it, const char *name) {
  if (!it.description || !name)
    return;
  platform::ExifInfo info;
  int fd = -1;
  if (OpenHandle(name, false, fd))
    return;
  const bool read = platform::ReadJpegInfoHandle(fd, info);
  ::close(fd);
  if (!read)
    return;
  const bool exif =
      std::any_of(info.sections.begin(), info.sections.end(), [](const platform::JpegSection &s) {
        return s.marker == 0xE1 && s.size >= 4 && std::memcmp(s.data, "Exif", 4) == 0;
      });
  if (!exif)
    return;
  NewStr text;
  WriteExifText(info, text);
  it.description->Take(text);
}

} // namespace

JpegReader::~JpegReader() {
  if (created)
    jpeg_destroy_decompress(&cinfo);
  if (file)
    std::fclose(file);
}

void JpegReader::Create(JpegReader *reader) {
  reader->cinfo.err = InitJpegErrorManager(reader->err);
  jpeg_create_decompress(&reader->cinfo);
  reader->created = true;
}

void DeleteJpegReader(JpegReader **reader) {
  if (!reader)
    return;
  delete *reader;
  *reader = nullptr;
}

bool ReadJpegInfo(ImageFileIter &it, const char *name, int fd) {
  auto *r = new (std::nothrow) JpegReader;
  if (!r) {
    it.SetOutOfMemory();
    return false;
  }
  r->file = OpenImageStream(name, fd);
  if (!r->file) {
    DeleteJpegReader(&r);
    return false;
  }
  it.SetError(nullptr);
  // A picture its scans cannot fill, which the load refuses, is not described as fine.
  const int core = InfoCore(it, *r, EntropyCodedBytes(r->file));
  if (core == -2)
    it.SetError(kImgTextJpegCannotRead);
  DeleteJpegReader(&r);
  it.format = ImgFmtJpeg;
  if (core != 0)
    return false;
  it.channels = 3;
  it.bitsPerSample = 8;
  ApplyExifText(it, name);
  return true;
}

ReaderResult LoadJpeg(ImageFileIter &it, const char *name, int fd, bool array16) {
  auto *r = new (std::nothrow) JpegReader;
  if (!r) {
    it.SetOutOfMemory();
    return ReaderFailed;
  }
  r->file = OpenImageStream(name, fd);
  if (!r->file) {
    DeleteJpegReader(&r);
    return ReaderFailed;
  }
  it.SetError(nullptr);
  it.jpeg.reset();
  it.format = ImgFmtJpeg;
  JpegLoadState s;
  s.it = &it;
  s.r = r;
  s.array16 = array16;
  s.entropyBytes = EntropyCodedBytes(r->file);
  const int core = RunReaderStep(it, [&] { return LoadCore(s); });
  if (core == -2)
    it.SetError(kImgTextJpegCannotRead);
  // A damaged stream that the library could finish (with its own filler) is kept, with a
  // warning, so that the user sees what came through.
  const bool damaged = r->created && r->err.pub.num_warnings > 0;
  const int32_t w = it.width, h = it.height;
  DeleteJpegReader(&r);
  if (core != 0) {
    if (s.result == ReaderPostProcess)
      it.ReleaseSource();
    return ReaderFailed;
  }
  if (s.result == ReaderDone) {
    it.ReleaseSource();
    if (!DecodeSampleBuffer(&it, s.samples.data(), w, h, true, true, -1, 0, array16))
      return it.source != SrcNone ? ReaderDone : ReaderFailed;
  } else {
    it.RestartIter();
  }
  if (damaged)
    it.SetWarningOnce(kImgTextNoImageOrDamaged);
  ApplyExifText(it, name);
  return static_cast<ReaderResult>(s.result);
}
