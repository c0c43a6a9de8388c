// The image file dispatch: kind detection, the common start of both operations, one reader per
// kind, and the bad-pixel interpolation and crop that follow the readers that do not do them
// themselves.

#include "image/files/image_file_read.h"

#include "base/array/arry.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/file_kind.h"
#include "base/datafile/unknown_file.h"
#include "base/text/any_error.h"
#include "image/calib/bad_pixel_list.h"
#include "image/decode/load_context.h"
#include "image/files/bmp_file.h"
#include "image/files/camera_files.h"
#include "image/files/image_file_links.h"
#include "image/files/image_file_texts.h"
#include "image/files/jpeg_reader.h"
#include "image/files/png_reader.h"
#include "image/files/raw_file_hook.h"
#include "image/files/text_image.h"
#include "image/files/xdf_image.h"

#include <cstring>
#include <new>

#include <unistd.h>

namespace {

// Closes a descriptor the dispatch still holds.
void CloseHandle(int &fd) {
  // Values of 0 and below count as no descriptor, the same test that DetectImageFileKind makes
  // after opening.
  if (fd > 0)
    close(fd);
  // Resetting to -1 makes a second call harmless, so the callers can close once more at their end
  // without knowing which branch has already done it.
  fd = -1;
}

bool SameOpenFile(const ImageFileIter &it, const char *name) { return it.KeepsOpenFile(name); }

// Puts the description back to its defaults, 3 channels of 8 bits with gain 1 and offset 0, so
// that a field which the next reader does not set cannot keep the value of the previous file.
void ResetDescription(ImageFileIter &it) {
  it.hasAlpha = 0;
  it.channels = 3;
  it.bitsPerSample = 8;
  it.width = it.height = 0;
  it.cropLeft = it.cropRight = it.cropTop = it.cropBottom = 0;
  for (int i = 0; i < 4; ++i) {
    it.gain[i] = 1.0f;
    it.offset[i] = 0.0f;
  }
  it.temperature = -274.0;
}

// The raw reader through its hook; without one, raw files are refused clearly.
bool RawRead(ImageFileIter &it, const char *name, int &fd, int frame, bool array16, bool infoOnly) {
  const RawFileReaderHooks &hooks = GetRawFileReaderHooks();
  if (!hooks.read) {
    CloseHandle(fd);
    it.SetError(kImgTextRawNotSupported);
    return false;
  }
  // The caller's variable is cleared before the hook runs: should the hook throw, the CloseHandle
  // in the caller's error path finds -1 and does not close a descriptor that now belongs to the
  // hook.
  const int handle = fd;
  fd = -1; // taken over
  return hooks.read(name, handle, frame, array16, &it, infoOnly);
}

// The readers of PNG, JPEG, BMP and TIFF files take the first picture only (a TIFF's first
// page, an animated PNG's still image): a later number is refused, never answered with the
// first picture.
bool FirstPictureOnly(ImageFileIter &it, int frame) {
  // Frame 0 and negative numbers both mean the first picture; frame 1 is already refused.
  if (frame <= 0)
    return true;
  it.SetError(kImgTextOnlyOneImage);
  return false;
}

// Detects the kind and leaves the open descriptor in fd for the reader that follows. For kind 0 fd
// stays -1, so callers may return at once without closing anything.
int DetectKeepingHandle(const char *name, int &fd) {
  fd = -1;
  int handle = -1;
  const int kind = DetectImageFileKind(name, &handle);
  if (kind != 0)
    fd = handle;
  return kind;
}

// Fills the description from the reader of the kind. A reader that takes the descriptor over gets
// it through std::exchange, which leaves -1 behind; branches that work by name alone close it
// first. A refused frame number can leave it open, and ReadImageFileInfo closes it then.
bool ReadInfoByKind(ImageFileIter &it, const char *name, int frame, int kind, int &fd) {
  switch (kind) {
  // The xdf reader only borrows the descriptor, so it is closed here. If the reader throws, fd is
  // still set and the caller closes it.
  case FK_XDF: {
    const bool ok = ReadXdfImageInfo(it, name, fd, frame);
    CloseHandle(fd);
    return ok;
  }
  case FK_BMP:
    CloseHandle(fd);
    return FirstPictureOnly(it, frame) && ReadBmpInfo(it, name);
  case FK_PNG:
    return FirstPictureOnly(it, frame) && ReadPngInfo(it, name, std::exchange(fd, -1));
  case FK_JPEG:
    return FirstPictureOnly(it, frame) && ReadJpegInfo(it, name, std::exchange(fd, -1));
  case FK_AVI:
    CloseHandle(fd);
    return AviReadInfo(it, name, frame, false);
  case FK_FITS:
    return FitsReadInfo(it, name, frame, std::exchange(fd, -1));
  case FK_MLV:
    CloseHandle(fd);
    return MlvReadInfo(it, name, frame, false);
  case FK_ANDOR:
    // The "cannot open" text set at the start of ReadImageFileInfo is still standing here, so
    // success has to clear it; otherwise HasMessage would turn a good read into a failure.
    if (ReadAndorFile(name, std::exchange(fd, -1), frame, true, &it, true) != 0) {
      it.SetError(nullptr);
      it.format = ImgFmtAndor;
    }
    return !it.HasMessage();
  case FK_LOCKIN:
    if (ReadAsciiImage(name, std::exchange(fd, -1), frame, true, &it, true))
      it.format = ImgFmtTextImage;
    return !it.HasMessage();
  case FK_SENSOR_DUMP:
    if (ReadSensorDump(name, std::exchange(fd, -1), frame, true, &it, true)) {
      it.SetError(nullptr);
      it.format = ImgFmtCameraFrame;
    }
    return !it.HasMessage();
  case FK_TIFF:
    // TiffProbe and TiffRead open the file by name, so the detected descriptor is not needed. A
    // TIFF that the probe declines falls through to the raw reader, which then receives -1 as its
    // handle and has to work from the name.
    CloseHandle(fd);
    if (TiffProbe(name)) {
      it.format = ImgFmtTiff;
      if (!FirstPictureOnly(it, frame))
        return false;
      TiffRead(name, -1, true, it, true);
      return !it.HasMessage();
    }
    [[fallthrough]];
  default:
    // The result of the hook is not used: what counts for raw files is whether a message stands
    // afterwards.
    RawRead(it, name, fd, frame, true, true);
    return !it.HasMessage();
  }
}

// Runs the kind's reader; the result says whether post-processing follows.
ReaderResult LoadByKind(ImageFileIter &it, const char *name, int frame, bool array16, int kind,
                        int &fd) {
  // Branches that return leave the switch with a final result; a declined TIFF and the kinds
  // without a case of their own break out of it and reach the raw reader below.
  switch (kind) {
  case FK_AVI:
    CloseHandle(fd);
    return AviLoad(it, name, frame, array16, false) ? ReaderDone : ReaderFailed;
  case FK_TIFF:
    CloseHandle(fd);
    if (TiffProbe(name)) {
      it.format = ImgFmtTiff;
      if (!FirstPictureOnly(it, frame))
        return ReaderFailed;
      // The sign of r carries the outcome: negative is a failure, 0 leaves bad pixels and crop to
      // PostProcess, and a positive value means the reader has finished the picture. FitsLoad
      // below uses the same scheme.
      const int r = TiffRead(name, -1, array16, it, false);
      if (r >= 0)
        it.RestartIter();
      return r == 0 ? ReaderPostProcess : r > 0 ? ReaderDone : ReaderFailed;
    }
    break;
  case FK_FITS: {
    const int r = FitsLoad(it, name, frame, array16, std::exchange(fd, -1));
    return r < 0 ? ReaderFailed : r == 0 ? ReaderPostProcess : ReaderDone;
  }
  case FK_MLV:
    CloseHandle(fd);
    return MlvLoad(it, name, frame, array16, false) ? ReaderDone : ReaderFailed;
  case FK_PNG:
    if (!FirstPictureOnly(it, frame))
      return ReaderFailed;
    return LoadPng(it, name, std::exchange(fd, -1), array16);
  case FK_JPEG:
    if (!FirstPictureOnly(it, frame))
      return ReaderFailed;
    return LoadJpeg(it, name, std::exchange(fd, -1), array16);
  case FK_XDF: {
    const ReaderResult r = LoadXdfImage(it, name, fd, frame);
    CloseHandle(fd);
    return r;
  }
  case FK_BMP:
    CloseHandle(fd);
    if (!FirstPictureOnly(it, frame))
      return ReaderFailed;
    return LoadBmp(it, name, array16);
  case FK_LOCKIN:
    if (!ReadAsciiImage(name, std::exchange(fd, -1), frame, array16, &it, false))
      return ReaderFailed;
    // The format is set only after a successful read and marks the picture as monochrome besides
    // naming its origin, where ReadInfoByKind sets the origin alone.
    it.format = ImgFmtMonochrome | ImgFmtTextImage;
    return ReaderPostProcess;
  case FK_ANDOR:
    if (ReadAndorFile(name, std::exchange(fd, -1), frame, array16, &it, false) == 0)
      return ReaderFailed;
    it.format = ImgFmtMonochrome | ImgFmtAndor;
    return ReaderPostProcess;
  case FK_SENSOR_DUMP:
    if (!ReadSensorDump(name, std::exchange(fd, -1), frame, array16, &it, false))
      return ReaderFailed;
    it.format = ImgFmtMonochrome | ImgFmtCameraFrame;
    return ReaderPostProcess;
  default:
    break;
  }
  // Remembered before the call so that the text "not supported", which RawRead sets without a
  // hook, is not replaced by the general failure text below.
  const bool unsupported = !GetRawFileReaderHooks().read;
  // A hook that reports success without leaving a pixel source is treated as failed.
  if (RawRead(it, name, fd, frame, array16, false) && it.source != SrcNone) {
    it.RestartIter();
    return ReaderDone;
  }
  if (!unsupported)
    it.SetError(kImgTextRawFailed);
  return ReaderFailed;
}

// Bad pixels, then the crop of the bad-pixel data, then the crop text.
void PostProcess(ImageFileIter &it, bool croppedWhileReading) {
  int32_t w, h;
  // Example: a cursor of 90 columns with cropLeft 4 and cropRight 6 gives a width of 100. This
  // must come before the crop further down, which changes the size that SourceSize returns.
  it.SourceSize(w, h);
  // The size in the file: what the cursor walks plus what a crop while reading took away.
  it.width = w + it.cropLeft + it.cropRight;
  it.height = h + it.cropTop + it.cropBottom;
  bool interpolated = false;
  CropRecord crop;
  const bool hasCrop =
      it.badPixelData && GetListCropRecord(*it.badPixelData, crop) && !(crop == CropRecord{});
  if (it.badPixelData) {
    BadPixelList view;
    BadPixelList::Parse(view, it.badPixelData);
    if (!view.Empty())
      if (Arry *image = it.GetArray())
        interpolated =
            view.InterpolateImage(*image, it.badPixelPattern < 0 ? -1 : it.badPixelPattern);
  }
  // A picture cropped while it was read is never cropped a second time.
  if (hasCrop && !croppedWhileReading) {
    // The size is asked for again because the crop frame has to be laid within the picture as it
    // stands now, not within the full size in the file.
    it.SourceSize(w, h);
    it.SetCropFrame(w, h, false);
    Arry *image = it.GetArray();
    // Only array sources can be narrowed in this way. Dimension 0 is cut to the columns and
    // dimension 1 to the rows of the crop, and then the cursor is restarted, since it was set up
    // for the uncut extent.
    if (image && (it.source == SrcOwnedArray || it.source == SrcBorrowedArray)) {
      image->SubRangeDim(it.crop.firstColumn, it.crop.Width(), 1, 0);
      image->SubRangeDim(it.crop.firstRow, it.crop.Height(), 1, 1);
      it.RestartIter();
    }
  }
  (void)interpolated;
  // The crop text is added for a crop made while reading as well as for one made above. Cutting 4
  // and 6 columns from 100 x 80 gives "[90 x 80], Crop(4, 6, 0, 0) aus [100 x 80]".
  if (it.description &&
      (it.cropLeft != 0 || it.cropRight != 0 || it.cropTop != 0 || it.cropBottom != 0)) {
    it.SourceSize(w, h);
    it.description->AppendFormat(64, "[%d x %d]", w, h);
    it.description->AppendFormat(96, ", Crop(%d, %d, %d, %d)", it.cropLeft, it.cropRight,
                                 it.cropTop, it.cropBottom);
    it.description->AppendFormat(64, " aus [%d x %d]", it.width, it.height);
  }
}

} // namespace

int DetectImageFileKind(const char *name, int *fd) {
  int handle = -1;
  // OpenHandle returns nonzero on failure, so a null name, a failed open and an unusable handle
  // all end as kind 0, and fd is left untouched.
  if (!name || OpenHandle(name, false, handle) || handle <= 0)
    return 0;
  UnknownFile probe;
  const int kind = probe.Identify(handle, name).kind;
  if (fd)
    *fd = handle;
  else
    close(handle);
  return kind;
}

// Reads the description only. Kind FK_BINARY asks for detection, and then a film or FITS file that
// the context already holds open is used again instead of being opened anew; a caller that names
// another kind bypasses both.
bool ReadImageFileInfo(ImageFileIter &it, const char *name, int frame, int kind) {
  // The failure text is set first, so each early return leaves a message in place without setting
  // one itself.
  it.SetError(kImgTextCannotOpen);
  if (kind == FK_BINARY && SameOpenFile(it, name)) {
    if (it.mlv)
      return MlvReadInfo(it, name, frame, true);
    if (it.aviStream)
      return AviReadInfo(it, name, frame, true);
    if (it.fits) {
      // Only the FITS branch resets the description here; the MLV and AVI readers are called with
      // the existing one and are told by the last argument that the file is already open.
      ResetDescription(it);
      return FitsReadInfo(it, name, frame);
    }
  }
  ResetDescription(it);
  int fd = -1;
  if (kind == FK_BINARY) {
    kind = DetectKeepingHandle(name, fd);
    if (kind == 0)
      return false;
  }
  bool ok = false;
  try {
    ok = ReadInfoByKind(it, name, frame, kind, fd);
  } catch (...) {
    // Any exception is reported as lack of memory, whatever its type.
    it.SetOutOfMemory();
    ok = false;
  }
  CloseHandle(fd);
  return ok;
}

// Loads in three steps: get the source from the open file or from LoadByKind, post-process it if
// the reader asks for that, then judge by source and severity. The reader's result decides only
// about post-processing, not directly about the return value.
bool LoadImageFile(ImageFileIter &it, const char *name, int frame, bool array16, int kind) {
  it.SetError(kImgTextCannotOpen);
  // The crop is cleared before reading because a nonzero fullWidth afterwards is the sign that the
  // reader has cropped, which stops PostProcess from cropping again.
  it.crop = croppedI();
  it.loadStatus = 0;
  it.floatFactorTaken = 0;
  int fd = -1;
  ReaderResult result = ReaderFailed;
  try {
    if (kind == FK_BINARY && SameOpenFile(it, name) && (it.fits || it.mlv || it.aviStream)) {
      if (it.fits) {
        const int r = FitsLoad(it, name, frame, array16);
        result = r < 0 ? ReaderFailed : r == 0 ? ReaderPostProcess : ReaderDone;
      } else if (it.mlv) {
        result = MlvLoad(it, name, frame, array16, true) ? ReaderDone : ReaderFailed;
      } else {
        result = AviLoad(it, name, frame, array16, true) ? ReaderDone : ReaderFailed;
      }
    } else {
      ResetDescription(it);
      if (kind == FK_BINARY) {
        kind = DetectKeepingHandle(name, fd);
        if (kind == 0)
          return false;
      }
      // An AVI load is entered with the previous source still in the context; for the other kinds
      // it is released before the reader runs.
      if (kind != FK_AVI)
        it.ReleaseSource();
      result = LoadByKind(it, name, frame, array16, kind, fd);
    }
    // Closes what a reader did not take, for example after a refused frame number; otherwise fd is
    // already -1.
    CloseHandle(fd);
    if (it.source == SrcNone)
      return false;
    if (result == ReaderPostProcess)
      PostProcess(it, it.crop.fullWidth != 0);
  } catch (...) {
    // Nothing may escape a load: whatever a reader throws ends here.
    CloseHandle(fd);
    it.SetOutOfMemory();
    return false;
  }
  // An image a reader left beside an error is no loaded image.
  return it.source != SrcNone && it.severity >= 0;
}

// Counts by kind, with the sign telling the caller how to number the frames. Counters that return
// a plain number are negated, so 3 FITS images come back as -3, while the xdf and AVI results pass
// unchanged because they fill the list.
int CountFileImages(const char *name, int kind, std::vector<int32_t> *list) {
  int fd = -1;
  if (kind == FK_BINARY) {
    kind = DetectKeepingHandle(name, fd);
    if (kind == 0)
      return 0;
  }
  int result = 0;
  bool done = false;
  if (kind == FK_XDF) {
    result = ListXdfImageFields(name, fd, list);
    done = true;
  } else if (kind == FK_ANDOR) {
    result = -ReadAndorFile(name, std::exchange(fd, -1), 0, true, nullptr, false);
    // Marks a result as final, so that the descriptor is closed in one place before the function
    // returns or goes on to the film formats.
    done = true;
  } else if (kind == FK_FITS || (kind == FK_BINARY && IsFitsFileName(name))) {
    result = -FitsCountImages(name, std::exchange(fd, -1));
    // The FITS name test has to precede the next branch, which would otherwise send such a file to
    // the raw hook if its name is not that of an image file.
    done = true;
  } else if (kind == FK_BINARY && !IsImageFileName(name)) {
    const RawFileReaderHooks &hooks = GetRawFileReaderHooks();
    result = hooks.countFrames ? -hooks.countFrames(name) : 0;
    done = true;
  }
  CloseHandle(fd);
  if (done)
    return result;
  // The film counters open the file by name, so they run after the descriptor is closed.
  if (kind == FK_AVI)
    return AviCountFrames(name, list);
  if (kind == FK_MLV)
    return -MlvCountFrames(name, list);
  return 0;
}
