/*
 * Lists, describes, loads and writes images kept as 2-D arrays of doubles in xdf data files. Each
 * reading function opens its own XtdDataFile from a caller's handle or a name, fetches what it
 * needs and closes it before judging the result, so nothing is shared between calls. Failures
 * reach the caller as an error text on the iterator or, from the writer, as the return value.
 */
#include "image/files/xdf_image.h"

#include "base/array/arry.h"
#include "base/array/arry_shape.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_texts.h"

#include <new>

namespace {

// Opens the container on the handle (kept open afterwards) or the name.
const char *OpenXdf(XtdDataFile &file, const char *name, int fd) {
  // Handle 0 is valid too; only a negative fd falls back to the name.
  return fd >= 0 ? file.Attach(fd, false) : file.Open(name, false);
}

void CloseXdf(XtdDataFile &file, int fd) {
  if (fd >= 0)
    file.Detach(); // the handle belongs to the caller
  else
    file.Close(false);
}

} // namespace

int ListXdfImageFields(const char *name, int fd, std::vector<int32_t> *list) {
  XtdDataFile file;
  // On a failed open the caller's list stays untouched.
  if (OpenXdf(file, name, fd))
    return 0;
  std::vector<int32_t> found;
  const uint32_t arrays = file.CountEntries(XDF_ARRAY);
  for (uint32_t n = 0; n < arrays; ++n) {
    // Only the head of each entry is read and the pixels are left alone; an entry that cannot be
    // sought or read is passed over without ending the scan.
    unsigned char head[14];
    if (file.SeekEntry(static_cast<int32_t>(n), XDF_ARRAY) || file.ReadCode(head, sizeof head))
      continue;
    const uint16_t tag = GetU16(head), rank = GetU16(head + 2), type = GetU16(head + 4);
    const uint16_t flags = GetU16(head + 6), dimSize = GetU16(head + 8);
    if (tag == kXdfArrayTag && type == ArrDouble && rank == 2 && dimSize != 0 &&
        !(flags & XdfArrShapeOnly))
      found.push_back(static_cast<int32_t>(n));
  }
  CloseXdf(file, fd);
  if (list) {
    // Fields at ordinals 1 and 4 give {2, 1, 4}; with no field the list is {0}.
    list->assign(1, static_cast<int32_t>(found.size()));
    list->insert(list->end(), found.begin(), found.end());
  }
  return static_cast<int>(found.size());
}

bool ReadXdfImageInfo(ImageFileIter &it, const char *name, int fd, int frame) {
  XtdDataFile file;
  if (const char *text = OpenXdf(file, name, fd)) {
    it.SetError(text);
    return false;
  }
  it.SetError(nullptr);
  ArryShape shape(0);
  int type = 0;
  const char *text = file.ReadArrayShape(frame, shape, type);
  // The aux word has to be fetched before the file is closed.
  const uint16_t aux = file.GetEntryAux(frame, XDF_ARRAY);
  CloseXdf(file, fd);
  // A read error and a wrong rank end in the same text here, unlike in LoadXdfImage.
  if (text || shape.Size() != 2) {
    it.SetError(kImgTextNot2D);
    return false;
  }
  it.format = ImgFmtXdfField;
  it.hasAlpha = aux == kXdfImageAlphaAux ? 1 : 0;
  it.width = static_cast<int32_t>(shape[0]);
  it.height = static_cast<int32_t>(shape[1]);
  it.channels = 3;
  it.bitsPerSample = 16;
  return true;
}

ReaderResult LoadXdfImage(ImageFileIter &it, const char *name, int fd, int frame) {
  XtdDataFile file;
  if (const char *text = OpenXdf(file, name, fd)) {
    it.SetError(text);
    return ReaderFailed;
  }
  it.SetError(nullptr);
  Arry *array = nullptr;
  // The array belongs to this function until TakeArray, so both failure branches below delete it;
  // deleting null does nothing.
  const char *text = file.ReadArray(frame, array, false, ArrDouble);
  const uint16_t aux = file.GetEntryAux(frame, XDF_ARRAY);
  CloseXdf(file, fd);
  if (text) {
    delete array;
    it.SetError(text);
    return ReaderFailed;
  }
  if (!array || array->Rank() != 2) {
    delete array;
    it.SetError(kImgTextCannotRead2D);
    return ReaderFailed;
  }
  it.TakeArray(array);
  it.format = ImgFmtXdfField;
  it.hasAlpha = aux == kXdfImageAlphaAux ? 1 : 0;
  it.channels = 3;
  it.bitsPerSample = 16;
  return ReaderPostProcess;
}

const char *WriteXdfImage(const char *name, const Arry &image, bool alpha, const char *text) {
  try {
    XtdDataFile file;
    if (const char *error = file.Create(name, 0, text ? text : ""))
      return error;
    const Arry *arrays[1] = {&image};
    const char *error = file.WriteDataSet(arrays, 1, false, text ? text : "",
                                          alpha ? kXdfImageAlphaAux : kXdfImageAux);
    // Close is told whether the write succeeded, and an error from the write takes precedence over
    // one from closing.
    const char *closing = file.Close(error == nullptr);
    return error ? error : closing;
  } catch (const std::bad_alloc &) {
    // A memory shortage becomes an error text like the other failures.
    return kImgTextSaveNoMemory;
  }
}
