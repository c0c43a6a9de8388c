// The load context: construction, pixel sources and targets, the cursor over them, the crop
// frame from the bad-pixel data and the error report of the readers.

#include "image/decode/load_context.h"

#include "image/calib/bad_pixel_list.h"
#include "image/decode/image_list_hooks.h"

#include "base/array/arry.h"
#include "base/datafile/le_bytes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

// Holds the pixel source of an image being loaded and keeps a cursor over it, whatever the
// storage: bitmap, PNG rows, array, grey plane or video frame. Changing the source follows one
// path: release the old one, store the new one with its size and sample depth, then let
// RestartIter set the cursor from them. Decoders get memory to write into from PrepareTarget or
// PrepareGreyPlane, sized by the crop frame where margins apply. Failures end in the error text
// and severity. The grey-plane switch and the list hooks are shared by the whole process.
std::atomic<bool> greyPlanes{true};

// The margins stored in the bad-pixel and crop data (checked by the list's own parser: the
// data come with image-edit files); false when there are none.
bool ReadCropWord(const Arry *data, uint16_t margins[4]) {
  if (!data)
    return false;
  BadPixelList view;
  BadPixelList::Parse(view, data);
  const CropRecord crop = view.Crop();
  // The order is left, right, top, bottom; ComputeCropRect relies on it when it hands the bottom
  // margin over before the top one.
  margins[0] = static_cast<uint16_t>(crop.left);
  margins[1] = static_cast<uint16_t>(crop.right);
  margins[2] = static_cast<uint16_t>(crop.top);
  margins[3] = static_cast<uint16_t>(crop.bottom);
  return !crop.IsZero();
}

ImageListHooks g_listHooks;

} // namespace

// The set is copied, so the caller's structure need not outlive the call, and a later call
// replaces it whole.
void SetImageListHooks(const ImageListHooks &hooks) { g_listHooks = hooks; }
const ImageListHooks &ImageListHooksInUse() { return g_listHooks; }

// UseArray refuses a null image or one of rank 0; the context then simply has no source.
ImageFileIter::ImageFileIter(Arry *image) {
  UseArray(image);
  format = 0;
}

// The list's options are read once, here. If they change later, SetListOptions has to be called
// again.
ImageFileIter::ImageFileIter(const DecodeSettings *settings, ImageList *list) {
  CopyDecodingBlock(decoding, settings);
  bayerCode = settings ? settings->BayerCodeForReaders() : -1;
  imageList = list;
  if (list) {
    const ImageListHooks &hooks = ImageListHooksInUse();
    assert(hooks.options);
    uint8_t flip = 0, compatibility = 0;
    hooks.options(*list, flip, compatibility);
    SetListOptions(flip, compatibility);
  }
}

ImageFileIter::~ImageFileIter() { ReleaseSource(); }

// ---- the file kept open --------------------------------------------------------

FileStamp FileStamp::Of(const char *name) {
  struct stat st {};
  // A file that cannot be looked at gets the all-zero stamp, which KeepsOpenFile takes as no
  // match.
  if (!name || stat(name, &st) != 0)
    return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size),
          int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void ImageFileIter::KeepOpenFile(const char *name, const FileStamp &stamp) {
  openFileName.Assign(name ? name : "");
  openFileStamp = stamp;
}

// The cheap name comparison comes first, the file system is asked last. An all-zero stamp is
// refused beforehand, since two failed lookups would otherwise compare equal and pass for the same
// file.
bool ImageFileIter::KeepsOpenFile(const char *name) const {
  const char *open = openFileName.text ? openFileName.text : "";
  if (!name || std::strcmp(open, name) != 0 || openFileStamp == FileStamp{})
    return false;
  return FileStamp::Of(name) == openFileStamp;
}

// ---- sources ------------------------------------------------------------------

void ImageFileIter::Attach(Arry *image) {
  UseArray(image);
  format = 0;
}

bool ImageFileIter::TakeArray(Arry *image) {
  if (!image)
    return false;
  // An array already owned must not go through the release, which would delete it. A new one is
  // held by take meanwhile, so it has an owner throughout.
  if (image != ownedArray.get()) {
    std::unique_ptr<Arry> take(image);
    ReleaseSource();
    ownedArray = std::move(take);
  }
  array = image;
  source = SrcOwnedArray;
  sixteenBit = 1;
  RestartIter();
  return true;
}

bool ImageFileIter::UseArray(Arry *image) {
  // A refused image leaves the previous source in place.
  if (!image || image->Rank() == 0)
    return false;
  if (image == ownedArray.get()) {
    RestartIter(); // already ours: it stays owned
    return true;
  }
  ReleaseSource();
  array = image;
  source = SrcBorrowedArray;
  sixteenBit = 1;
  RestartIter();
  return true;
}

bool ImageFileIter::TakeDib(std::unique_ptr<Dib> bitmap) {
  if (!bitmap)
    return false;
  ReleaseSource();
  dib = std::move(bitmap);
  source = SrcDib;
  sixteenBit = 0;
  RestartIter();
  return true;
}

// Frees what the current source kind owns; a borrowed array is merely forgotten. The jpeg, fits
// and mlv readers are not touched, so they outlive a change of source.
void ImageFileIter::ReleaseSource() {
  switch (source) {
  case SrcDib:
    dib.reset();
    break;
  case SrcPngRows:
    png.reset();
    break;
  case SrcOwnedArray:
    ownedArray.reset();
    break;
  case SrcGreyPlane:
    // The grey plane shares ownedArray with the array source, so its size has to go with it.
    ownedArray.reset();
    planeWidth = planeHeight = 0;
    break;
  case SrcVideoFrame:
    // The frame lies in the decoder's memory, so the pointer is dropped first, then the decoder,
    // then the stream.
    aviFrame = nullptr;
    aviDecoder.reset();
    aviStream.reset();
    break;
  default:
    break;
  }
  array = nullptr;
  source = SrcNone;
  // The old cursor could still point into the memory just freed.
  static_cast<Arr2DIter &>(*this) = Arr2DIter();
}

std::unique_ptr<Dib> ImageFileIter::NewDib(int32_t w, int32_t h) {
  std::unique_ptr<Dib> bitmap = CreateDib24(w, h);
  if (!bitmap)
    SetOutOfMemory();
  return bitmap;
}

Arry *ImageFileIter::NewImageArray(int32_t w, int32_t h, bool rowMajor) {
  try {
    DimSpec spec;
    spec.count = 2;
    // Sizes below 1 are raised to 1. For w = 4, h = 3 with rowMajor the array is built as 3 x 4
    // and its dimension records are then exchanged: dimension 0 has length 4 and steps one
    // element, dimension 1 has length 3 and steps four.
    spec.lengths[0] = static_cast<uint32_t>(std::max(rowMajor ? h : w, 1));
    spec.lengths[1] = static_cast<uint32_t>(std::max(rowMajor ? w : h, 1));
    auto *a = new Arry(ArrDouble, spec);
    // Height x width with the two records exchanged: a width x height view whose rows lie
    // contiguous in the block.
    if (rowMajor)
      std::swap(a->Dims()[0], a->Dims()[1]);
    return a;
  } catch (...) {
    // Sizes beyond what an array can hold end here as well.
    SetOutOfMemory();
    return nullptr;
  }
}

uint16_t *ImageFileIter::PrepareGreyPlane(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0)
    return nullptr;
  int32_t pw = 0, ph = 0;
  // A plane of the same size is handed out again with its old samples still in it.
  if (GreyPlane(pw, ph) && pw == w && ph == h)
    return GreyPlane(pw, ph);
  // The samples in a block of the array store (doubles as storage), which keeps freed frames'
  // blocks for the next one.
  std::unique_ptr<Arry> block;
  try {
    // Four 16-bit samples fit in one double, rounded up: 5 x 3 = 15 samples take 4 doubles, with
    // room for one to spare.
    const uint64_t n = (uint64_t(w) * uint64_t(h) + 3) / 4;
    // The array takes a 32-bit count; throwing here reuses the out-of-memory path below.
    if (n > 0xFFFFFFFFull)
      throw std::bad_alloc();
    block = std::make_unique<Arry>(ArrDouble, static_cast<uint32_t>(n));
  } catch (...) {
    SetOutOfMemory();
    return nullptr;
  }
  // Released only now that the new block exists, so a failed allocation leaves the previous source
  // usable.
  ReleaseSource();
  ownedArray = std::move(block);
  planeWidth = w;
  planeHeight = h;
  source = SrcGreyPlane;
  sixteenBit = 1;
  RestartIter();
  return reinterpret_cast<uint16_t *>(ownedArray->Data());
}

// When the answer is null, w and h are left as the caller had them.
uint16_t *ImageFileIter::GreyPlane(int32_t &w, int32_t &h) const {
  if (source != SrcGreyPlane || !ownedArray)
    return nullptr;
  w = planeWidth;
  h = planeHeight;
  return reinterpret_cast<uint16_t *>(ownedArray->Data());
}

// Relaxed order is enough because the flag stands alone and publishes no other data.
void ImageFileIter::UseGreyPlanes(bool on) { greyPlanes.store(on, std::memory_order_relaxed); }

bool ImageFileIter::GreyPlanes() { return greyPlanes.load(std::memory_order_relaxed); }

// Makes an array or a 24-bit bitmap of the wanted size the current source, keeping the present one
// if it already fits. A kept target still holds its old pixels unless clear is set.
bool ImageFileIter::PrepareTarget(int32_t w, int32_t h, bool array16, Arr2DIter *target, bool clear,
                                  bool anyLayout) {
  const PixelSource kind = array16 ? SrcOwnedArray : SrcDib;
  const bool rowMajor = anyLayout && rowMajorPixels;
  bool reuse = false;
  if (source == kind) {
    // The layout has to match as well as the size: a smaller stride in dimension 0 means
    // contiguous rows, which is what rowMajor asks for.
    if (array16)
      reuse = array && array->Rank() == 2 && array->DimSize(0) == static_cast<uint32_t>(w) &&
              array->DimSize(1) == static_cast<uint32_t>(h) &&
              (array->Dim(0).stride < array->Dim(1).stride) == rowMajor;
    else
      reuse = dib && dib->width == w && dib->height == h && dib->bitCount == 24;
  }
  if (!reuse) {
    if (array16) {
      Arry *fresh = NewImageArray(w, h, rowMajor);
      // Unlike in PrepareGreyPlane, the old source goes even when the allocation failed, so false
      // leaves the context without one.
      ReleaseSource();
      if (!fresh)
        return false;
      ownedArray.reset(fresh);
      array = fresh;
    } else {
      std::unique_ptr<Dib> fresh = NewDib(w, h);
      ReleaseSource();
      if (!fresh)
        return false;
      dib = std::move(fresh);
    }
    source = kind;
  }
  sixteenBit = array16 ? 1 : 0;
  if (clear) {
    if (array16)
      array->Apply(3, const_cast<double *>(&dRGB16Fill));
    else
      std::fill(dib->bits.begin(), dib->bits.end(), 0);
  }
  RestartIter();
  // The caller's iterator is separate from the context's own cursor; writing through it does not
  // move the cursor.
  if (target) {
    if (array16) {
      target->Init(array);
    } else {
      Dib *slot = nullptr;
      AttachDib(*target, slot, dib.get());
    }
  }
  return true;
}

// SetCropFrame has to come first, since the size is taken from crop.
bool ImageFileIter::PrepareCroppedTarget(bool array16, Arr2DIter *target, bool clear) {
  return PrepareTarget(crop.Width(), crop.Height(), array16, target, clear);
}

// The rectangle must arrive with its full size and row order set; it comes back narrowed to the
// crop.
bool ImageFileIter::PrepareTargetRect(croppedI &rect, bool array16, Arr2DIter *target, bool clear) {
  ComputeCropRect(rect, 1);
  return PrepareTarget(rect.Width(), rect.Height(), array16, target, clear);
}

// ---- crop ---------------------------------------------------------------------

int32_t ImageFileIter::ComputeCropRect(croppedI &rect, int32_t minimum) {
  // Starting from the full size keeps margins of an earlier call from adding up.
  rect.SetFull(rect.fullWidth, rect.fullHeight, rect.topDown);
  cropLeft = cropRight = cropTop = cropBottom = 0;
  uint16_t m[4];
  if (!ReadCropWord(badPixelData, m))
    return 0;
  // At least one column and row stays, whatever the margins say.
  rect.SetMargins(m[0], m[1], m[3], m[2], std::max(minimum, 1));
  // Read back from the rectangle because the limits may have cut the margins. With 100 columns,
  // first 10 and end 95, the margins are 10 and 5.
  cropLeft = rect.firstColumn;
  cropRight = rect.fullWidth - rect.endColumn;
  // Rows count in storage order. With 80 rows, first 4 and end 78, the margins are 4 and 2: top 4
  // and bottom 2 if stored top-down, the reverse if bottom-up.
  const int32_t first = rect.firstRow, last = rect.fullHeight - rect.endRow;
  cropTop = rect.topDown ? first : last;
  cropBottom = rect.topDown ? last : first;
  // An odd start shifts a Bayer pattern by one, which the caller has to allow for. First column 3
  // and first row 5 give 3; column 3 and row 2 give 1.
  return (rect.firstColumn & 1) | (rect.firstRow & 1) << 1;
}

bool ImageFileIter::SetCropFrame(int32_t w, int32_t h, bool topDown) {
  crop.SetFull(w, h, topDown);
  uint16_t m[4];
  // Asked here separately because ComputeCropRect answers 0 both without margins and for margins
  // with an even start.
  if (!ReadCropWord(badPixelData, m)) {
    cropLeft = cropRight = cropTop = cropBottom = 0;
    return false;
  }
  ComputeCropRect(crop, 1);
  return true;
}

// ---- cursor -------------------------------------------------------------------

void ImageFileIter::SourceSize(int32_t &w, int32_t &h) const {
  w = h = 0;
  switch (source) {
  case SrcDib:
    if (dib) {
      w = dib->width;
      h = dib->height;
    }
    break;
  case SrcPngRows:
    w = width;
    h = height;
    break;
  case SrcGreyPlane:
    w = planeWidth;
    h = planeHeight;
    break;
  case SrcOwnedArray:
  case SrcBorrowedArray:
    if (array && array->Rank() >= 1) {
      w = static_cast<int32_t>(array->DimSize(0));
      // A one-dimensional array counts as a single row.
      h = array->Rank() >= 2 ? static_cast<int32_t>(array->DimSize(1)) : 1;
    }
    break;
  case SrcVideoFrame:
    if (aviFrame) {
      w = static_cast<int32_t>(GetU32(aviFrame + 4));
      h = static_cast<int32_t>(GetU32(aviFrame + 8));
    }
    break;
  default:
    break;
  }
  // A negative size, as a bitmap header may carry, becomes 0, and a video frame then gets no
  // cursor.
  w = std::max(w, 0);
  h = std::max(h, 0);
}

// Sets the cursor back to the first pixel. It is blanked first, so a source that is missing or
// empty leaves it blank. The source's holder and size must be set before the call.
void ImageFileIter::RestartIter() {
  Arr2DIter &cursorPart = *this;
  cursorPart = Arr2DIter();
  int32_t w, h;
  SourceSize(w, h);
  switch (source) {
  case SrcDib: {
    Dib *slot = nullptr;
    AttachDib(cursorPart, slot, dib.get());
    break;
  }
  case SrcPngRows: {
    if (!png || w == 0 || h == 0)
      break;
    // 8-bit RGB gives 3 bytes, 16-bit RGB with alpha gives 8.
    const int64_t pixelBytes = (hasAlpha ? 4 : 3) * (sixteenBit ? 2 : 1);
    // Rows are not evenly spaced: the row step stays 0 and each row change fetches the row.
    const unsigned char *bottom = png->Row(h - 1);
    // Cursor row 0 is the picture's bottom row, while PngRowReader counts from the top.
    if (InitRaw(const_cast<char *>(reinterpret_cast<const char *>(bottom)),
                static_cast<uint32_t>(w), static_cast<uint32_t>(h), pixelBytes, 0))
      FetchRow(h);
    break;
  }
  case SrcOwnedArray:
  case SrcBorrowedArray:
    Init(array);
    break;
  case SrcGreyPlane:
    if (ownedArray && w > 0 && h > 0)
      InitRaw(ownedArray->Data(), static_cast<uint32_t>(w), static_cast<uint32_t>(h), 2,
              2 * int64_t{w});
    break;
  case SrcVideoFrame:
    // The pixels start behind the 40-byte header. Bitmap rows are padded to 4 bytes, so 5 pixels
    // take 16 bytes, not 15.
    if (aviFrame && w > 0 && h > 0)
      InitRaw(const_cast<char *>(reinterpret_cast<const char *>(aviFrame + 40)),
              static_cast<uint32_t>(w), static_cast<uint32_t>(h), 3, Dib::RowBytes(w, 24));
    break;
  default:
    break;
  }
}

// The argument is the number of rows from the current one to the end of the walk. With 10 rows,
// cursor row 0 passes 10 and gets Row(9); cursor row 9 passes 1 and gets Row(0).
void ImageFileIter::FetchRow(int32_t remaining) {
  if (source != SrcPngRows || !png)
    return;
  const unsigned char *row = png->Row(remaining - 1);
  // A missing row ends the walk instead of leaving the address in the previous row.
  if (!row) {
    address = nullptr;
    end = 1;
    return;
  }
  // The column is kept, so a row change in the middle of a line lands on the same x.
  address = const_cast<char *>(reinterpret_cast<const char *>(row)) +
            int64_t{cursor[0].index} * cursor[0].step;
}

char *ImageFileIter::SeekPixel(int32_t x, int32_t y) {
  char *p = nullptr;
  if (source == SrcPngRows) {
    // The unsigned casts make negative coordinates fail the same test as those that are too large.
    const bool inside = static_cast<uint32_t>(x) < cursor[0].count &&
                        static_cast<uint32_t>(y) < cursor[1].count && png;
    if (inside) {
      cursor[0].index = x;
      cursor[1].index = y;
      // Cleared before the fetch, because FetchRow sets it again when the row is missing.
      end = 0;
      FetchRow(static_cast<int32_t>(cursor[1].count) - y);
      p = address;
    }
  } else if (source != SrcNone) {
    p = Seek(x, y);
  }
  if (!p)
    end = 1;
  return p;
}

// Takes the address anew from the current row and column indices; sources other than PNG rows are
// left alone.
void ImageFileIter::ReloadRow() {
  if (source == SrcPngRows)
    FetchRow(static_cast<int32_t>(cursor[1].count) - cursor[1].index);
}

// ---- errors -------------------------------------------------------------------

void ImageFileIter::SetError(const char *text) {
  // Replaces whatever message was there, so an error overrides an earlier warning; null clears
  // both text and severity.
  if (text) {
    error.Assign(text);
    severity = -1;
  } else {
    error.Free();
    severity = 0;
  }
}

void ImageFileIter::SetOutOfMemory() { SetError(kOutOfMemoryText); }

void ImageFileIter::SetMessageOnce(int severityCode, const char *text) {
  // The first message wins. An empty text does not count as one, so a later message can still take
  // its place.
  if (HasMessage() || !text)
    return;
  error.Assign(text);
  severity = static_cast<int16_t>(severityCode);
}
