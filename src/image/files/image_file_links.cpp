// The dispatch's calls into the FITS, TIFF, MLV and video code.

#include "image/files/image_file_links.h"

#include "base/datafile/le_bytes.h"
#include "image/decode/load_context.h"
#include "image/decode/mosaic_decode.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_writer.h"
#include "image/files/format_libraries.h"
#include "image/files/image_file_texts.h"
#include "image/files/reader_support.h"
#include "image/files/tiff_reader.h"
#include "image/files/tiff_writer.h"
#include "image/video/avi_frames.h"
#include "image/video/mlv_reader.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Lets go of the FITS reader the context keeps open.
void DropFits(ImageFileIter &it) {
  it.fits.reset();
  it.openFileName.Free();
}

// The FITS reader open on name: the context's when it is open on that file, else a new one on
// fd (a descriptor of name that is taken over; -1: name is opened). Null with the message set
// when the file cannot be opened or has no such frame.
FitsReader *OpenFits(ImageFileIter &it, const char *name, int frame, int fd) {
  auto *open = dynamic_cast<FitsReader *>(it.fits.get());
  if (open && open->file && it.KeepsOpenFile(name)) {
    if (fd >= 0)
      close(fd);
    return open;
  }
  DropFits(it);
  const FileStamp stamp = FileStamp::Of(name);
  auto reader = std::make_unique<FitsReader>();
  const int32_t frames = reader->Open(name, fd);
  uint64_t need = 0, room = 0;
  if (frames < 0 && reader->bytes.RefusedForMemory(need, room)) {
    LoadHasRoom(need, room, it);
    return nullptr;
  }
  if (frames < 0) {
    it.SetError(Cfitsio() ? kImgTextFitsCannotOpen : CfitsioMissingText());
    return nullptr;
  }
  if (frame < 0 || frame >= frames) {
    it.SetError(kImgTextFitsNoImage);
    return nullptr;
  }
  it.KeepOpenFile(name, stamp);
  it.fits = std::move(reader);
  return static_cast<FitsReader *>(it.fits.get());
}

} // namespace

bool FitsReadInfo(ImageFileIter &it, const char *name, int frame, int fd) {
  it.format = ImgFmtFits;
  FitsReader *reader = OpenFits(it, name, frame, fd);
  if (!reader || !reader->ReadHeaderSize(frame, it))
    return false;
  // A frame the load refuses is not described as fine. The checks may have left the library
  // part of the frame's tiles; the next use opens the file afresh.
  if (!reader->SizeIsPlausible(it) || !reader->StreamsAreSound()) {
    if (!it.HasMessage())
      it.SetError(kFitsReadError);
    DropFits(it);
    return false;
  }
  return true;
}

int FitsLoad(ImageFileIter &it, const char *name, int frame, bool array16, int fd) {
  it.format = ImgFmtFits;
  FitsReader *reader = OpenFits(it, name, frame, fd);
  if (!reader)
    return -1;
  const bool decoded = reader->ReadFrame(frame, array16, it);
  if (reader->status != 0 || it.source == SrcNone)
    return -1;
  // Rows stored from the top were turned while they were read; a FITS file written of the
  // picture stores them the same way and says so.
  if (reader->FirstRowIsTop(it.fitsFlip != 0))
    it.format |= ImgFmtRowsTopDown;
  it.RestartIter();
  return decoded ? 1 : 0;
}

int FitsCountImages(const char *name, int fd) { return CountFitsFrames(name, fd); }

bool TiffProbe(const char *name) { return IsReadableTiff(name); }
int TiffRead(const char *name, int fd, bool array16, ImageFileIter &it, bool infoOnly) {
  return ReadTiffImage(name, fd, array16, &it, infoOnly);
}

bool AviReadInfo(ImageFileIter &it, const char *name, int, bool) { return ReadVideoInfo(it, name); }

// Single-channel streams come out of the decompressor as grey 24-bit rows: their red bytes
// become 16-bit samples for the mosaic decoder, rows as stored (bottom-up).
bool AviLoad(ImageFileIter &it, const char *name, int frame, bool array16, bool) {
  if (!LoadVideoFrame(it, name, frame))
    return false;
  if (it.channels >= 3)
    return true;
  const unsigned char *bitmap = it.aviFrame;
  if (!bitmap) {
    it.SetError(kImgTextCannotOpen);
    return false;
  }
  const int32_t w = static_cast<int32_t>(GetU32(bitmap + 4));
  const int32_t h = std::abs(static_cast<int32_t>(GetU32(bitmap + 8)));
  if (w <= 0 || h <= 0) {
    it.SetError(kImgTextCannotOpen);
    return false;
  }
  const size_t rowBytes = (size_t(w) * 3 + 3) & ~size_t{3};
  const unsigned char *rows = bitmap + GetU32(bitmap);
  std::vector<uint16_t> samples(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    const unsigned char *row = rows + size_t(y) * rowBytes;
    uint16_t *out = samples.data() + size_t(y) * w;
    for (int32_t x = 0; x < w; ++x)
      out[x] = static_cast<uint16_t>(row[3 * x + 2] << 8);
  }
  it.ReleaseSource();
  DecodeSampleBuffer(&it, samples.data(), w, h, false, false, -1, 0, array16);
  return it.source != SrcNone;
}

int AviCountFrames(const char *name, std::vector<int32_t> *list) {
  return CountAviFrames(name, list);
}

bool MlvReadInfo(ImageFileIter &it, const char *name, int frame, bool) {
  return ReadMlvInfo(it, name, frame);
}
bool MlvLoad(ImageFileIter &it, const char *name, int frame, bool array16, bool) {
  return LoadMlvFrame(it, name, frame, array16);
}
int MlvCountFrames(const char *name, std::vector<int32_t> *list) {
  return CountMlvFrames(name, list);
}

const char *WriteTiffImage(const char *name, const Arry &image, bool sixteenBit, bool alpha,
                           bool mono, const char *text) {
  return WriteTiffRGB16(name, image, sixteenBit, alpha, mono, text);
}
const char *WriteFitsImage(const char *name, const Arry &image, bool alpha, int colourMode,
                           const char *text, bool rowsTopDown) {
  FitsWriteOptions o = CurrentFitsWriteOptions();
  o.rowsTopDown = rowsTopDown;
  return WriteFitsRGB16(name, image, alpha, colourMode, text, &o);
}
const char *WriteTiffWorkImage(const char *name, const HiResBuffer &image, bool bits32, bool alpha,
                               const char *text) {
  return WriteTiffHiRes(name, image, bits32, alpha, text);
}
const char *WriteFitsWorkImage(const char *name, const HiResBuffer &image, bool bits32, bool alpha,
                               const char *text, bool rowsTopDown) {
  FitsWriteOptions o = CurrentFitsWriteOptions();
  o.rowsTopDown = rowsTopDown;
  return WriteFitsHiRes(name, image, bits32, alpha, text, &o);
}
