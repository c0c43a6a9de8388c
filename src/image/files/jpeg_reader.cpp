// libjpeg errors jump back to the set-jump points below through the program's error manager.
// The functions that set them keep only plain data in their frames; the decompressor, file and
// sample buffers belong to the caller.

#include "image/files/jpeg_reader.h"

#include "image/decode/mosaic_decode.h"
#include "image/files/exif_text.h"
#include "image/files/image_file_texts.h"
#include "image/pixels/drgb16.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct JpegLoadState {
  ImageFileIter *it = nullptr;
  JpegReader *r = nullptr;
  bool array16 = true;
  int64_t fileLength = 0;
  TopDownRowWriter writer;
  std::vector<uint16_t> samples;
  int result = ReaderFailed;
};

// The header, with the size bound checked: false without an image.
bool ReadHeader(ImageFileIter &it, JpegReader &r, int64_t fileLength) {
  jpeg_stdio_src(&r.cinfo, r.file);
  jpeg_read_header(&r.cinfo, TRUE);
  const uint64_t samples = uint64_t(r.cinfo.image_width) * r.cinfo.image_height *
                           uint64_t(std::max(r.cinfo.num_components, 1));
  if (r.cinfo.image_width == 0 || r.cinfo.image_height == 0 ||
      !DecodedSizeAllowed(samples, fileLength)) {
    it.SetError(kImgTextNoImageOrDamaged);
    return false;
  }
  // Progressive files keep all coefficients in memory: bound that as well.
  r.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(
      uint64_t(fileLength > 0 ? fileLength : 0) * 1100 + (64u << 20), uint64_t{1} << 40));
  return true;
}

int InfoCore(ImageFileIter &it, JpegReader &r, int64_t fileLength) {
  if (setjmp(r.err.jump))
    return -2;
  JpegReader::Create(&r);
  if (!ReadHeader(it, r, fileLength))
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
  if (!ReadHeader(it, r, s.fileLength))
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
  if (!platform::ReadJpegInfoFile(name, info))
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
  const int core = InfoCore(it, *r, StreamLength(r->file));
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
  s.fileLength = StreamLength(r->file);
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
