// The dispatch's calls into the FITS, TIFF and MLV code. Until the video reader is part of the
// build, video files are refused with a clear message.

#include "image/files/image_file_links.h"

#include "image/decode/load_context.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_writer.h"
#include "image/files/image_file_texts.h"
#include "image/files/tiff_reader.h"
#include "image/files/tiff_writer.h"
#include "image/video/mlv_reader.h"

#include <cstring>
#include <memory>

namespace {

// The FITS reader open on name: the context's when it is open on that file, else a new one.
// Null with the message set when the file cannot be opened or has no such frame.
FitsReader *OpenFits(ImageFileIter &it, const char *name, int frame) {
  auto *open = dynamic_cast<FitsReader *>(it.fits.get());
  const char *openName = it.openFileName.text ? it.openFileName.text : "";
  if (open && open->file && std::strcmp(openName, name ? name : "") == 0)
    return open;
  it.fits.reset();
  it.openFileName.Free();
  auto reader = std::make_unique<FitsReader>();
  const int32_t frames = reader->Open(name);
  if (frames < 0) {
    it.SetError(kImgTextFitsCannotOpen);
    return nullptr;
  }
  if (frame < 0 || frame >= frames) {
    it.SetError(kImgTextFitsNoImage);
    return nullptr;
  }
  it.openFileName.Assign(name ? name : "");
  it.fits = std::move(reader);
  return static_cast<FitsReader *>(it.fits.get());
}

} // namespace

bool FitsReadInfo(ImageFileIter &it, const char *name, int frame) {
  it.format = ImgFmtFits;
  FitsReader *reader = OpenFits(it, name, frame);
  if (!reader)
    return false;
  return reader->ReadHeaderSize(frame, it);
}

int FitsLoad(ImageFileIter &it, const char *name, int frame, bool array16) {
  it.format = ImgFmtFits;
  FitsReader *reader = OpenFits(it, name, frame);
  if (!reader)
    return -1;
  const bool decoded = reader->ReadFrame(frame, array16, it);
  if (reader->status != 0 || it.source == SrcNone)
    return -1;
  it.RestartIter();
  return decoded ? 1 : 0;
}

int FitsCountImages(const char *name) { return CountFitsFrames(name); }

bool TiffProbe(const char *name) { return IsReadableTiff(name); }
int TiffRead(const char *name, int fd, bool array16, ImageFileIter &it, bool infoOnly) {
  return ReadTiffImage(name, fd, array16, &it, infoOnly);
}

bool AviReadInfo(ImageFileIter &it, const char *, int, bool) {
  it.SetError(kImgTextFormatNotSupported);
  return false;
}
bool AviLoad(ImageFileIter &it, const char *, int, bool, bool) {
  it.SetError(kImgTextFormatNotSupported);
  return false;
}
int AviCountFrames(const char *, std::vector<int32_t> *) { return 0; }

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
                           const char *text) {
  return WriteFitsRGB16(name, image, alpha, colourMode, text);
}
const char *WriteTiffWorkImage(const char *name, const HiResBuffer &image, bool bits32, bool alpha,
                               const char *text) {
  return WriteTiffHiRes(name, image, bits32, alpha, text);
}
const char *WriteFitsWorkImage(const char *name, const HiResBuffer &image, bool bits32, bool alpha,
                               const char *text) {
  return WriteFitsHiRes(name, image, bits32, alpha, text);
}
