// Until the FITS, TIFF, video and MLV readers are part of the build, their files are refused
// with a clear message.

#include "image/files/image_file_links.h"

#include "image/decode/load_context.h"
#include "image/files/image_file_texts.h"

bool FitsReadInfo(ImageFileIter &it, const char *, int) {
  it.SetError(kImgTextFormatNotSupported);
  return false;
}
int FitsLoad(ImageFileIter &it, const char *, int, bool) {
  it.SetError(kImgTextFormatNotSupported);
  return -1;
}
int FitsCountImages(const char *) { return 0; }

bool TiffProbe(const char *) { return true; }
int TiffRead(const char *, int, bool, ImageFileIter &it, bool) {
  it.SetError(kImgTextFormatNotSupported);
  return -1;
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

bool MlvReadInfo(ImageFileIter &it, const char *, int, bool) {
  it.SetError(kImgTextFormatNotSupported);
  return false;
}
bool MlvLoad(ImageFileIter &it, const char *, int, bool, bool) {
  it.SetError(kImgTextFormatNotSupported);
  return false;
}
int MlvCountFrames(const char *, std::vector<int32_t> *) { return 0; }

const char *WriteTiffImage(const char *, const Arry &, bool, bool, bool, const char *) {
  return kImgTextFormatNotSupported;
}
const char *WriteFitsImage(const char *, const Arry &, bool, int, const char *) {
  return kImgTextFormatNotSupported;
}
const char *WriteTiffWorkImage(const char *, const HiResBuffer &, bool, bool, const char *) {
  return kImgTextFormatNotSupported;
}
const char *WriteFitsWorkImage(const char *, const HiResBuffer &, bool, bool, const char *) {
  return kImgTextFormatNotSupported;
}
