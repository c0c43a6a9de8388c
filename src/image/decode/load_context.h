#pragma once
// The image-load context: every image the program reads passes through one ImageFileIter. It is
// the description of the file (ImageFileInfo), the holder of the readers open on it and a
// cursor (Arr2DIter) over the pixels as they come out of it. Readers fill it and report into
// its error text (they never throw); consumers take a finished dRGB16 array or walk the cursor.

#include "base/array/arr_iter.h"
#include "base/text/new_str.h"
#include "image/decode/decode_settings.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/image_iters.h"

#include <cstdint>
#include <memory>
#include <optional>

class Arry;
class CorrIter;
class ImageList;
class RowDecoder;
class RawDarkSet;

// Format word: the low byte names the format, the bits above are flags.
enum : int32_t {
  ImgFmtPng = 1,
  ImgFmtFits = 2,
  ImgFmtJpeg = 3,
  ImgFmtAvi = 4,
  ImgFmtBmp = 5,
  ImgFmtTiff = 6,
  ImgFmtXdfField = 7,
  ImgFmtCameraFrame = 18,
  ImgFmtTextImage = 19,
  ImgFmtAndor = 20,
  ImgFmtMlv = 21,
  ImgFmtSampleDecoded = 0x40, // decoded by DecodeSampleBuffer
  ImgFmtRawDarkSubtracted = 0x80,
  ImgFmtPatternWithData = 0x100, // a Bayer pattern came with the data
  ImgFmtSingleChannel = 0x200,
  ImgFmtMonochrome = 0x400,
  ImgFmtRowsTopDown = 0x800, // a FITS file stored the picture's top row first (turned on reading)
};

// What the cursor of a load context walks.
enum PixelSource : int32_t {
  SrcNone = 0,
  SrcDib = 1,           // a bitmap owned by the context
  SrcPngRows = 2,       // rows of a PngRowReader, reached one row at a time
  SrcOwnedArray = 3,    // a dRGB16 array owned by the context
  SrcBorrowedArray = 4, // a dRGB16 array of the caller
  SrcJpegLines = 5,     // reserved: JPEG images are converted while they are read
  SrcVideoFrame = 6,    // a decoded video frame held by the video decoder
  SrcGreyPlane = 7,     // one 16-bit sample per pixel, rows contiguous, owned by the context
};

// A reader kept open on a file by the load context and released with it.
class OpenImageReader {
public:
  virtual ~OpenImageReader() = default;
};

// The decoded rows of a PNG picture, addressed from the top; each row holds width pixels of 3
// or 4 samples of 1 or 2 bytes (16-bit samples little-endian). Null for a row outside.
class PngRowReader : public OpenImageReader {
public:
  virtual const unsigned char *Row(int32_t fromTop) const = 0;
};

// The description of an image file.
struct ImageFileInfo {
  NewStr note;
  int32_t format = 0;
  DecodingBlock decoding; // copy of the settings' reader block
  int32_t width = 0;      // size in the file, before any crop
  int32_t height = 0;
  int32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
  uint8_t sixteenBit = 0;
  uint8_t hasAlpha = 0;
  int16_t signedOffset = 0; // the offset found when asked to determine it (raw options bit 1)
  uint32_t loadStatus = 0;  // bit 0: negative values were clipped
  int32_t bitsPerSample = 8;
  int32_t channels = 3;
  int32_t mosaicCode = -1;      // + 0x100 once demosaiced, binned or decoded from a mosaic
  double temperature = -274.0;  // -274 and below: unknown
  float gain[4] = {1, 1, 1, 1}; // raw level map per mosaic colour index
  float offset[4] = {0, 0, 0, 0};

  // (sample - offset[c]) x gain[c], limited to 0..65535; c is the mosaic colour index 0..3.
  uint16_t MapRawLevel(uint16_t sample, int colour) const {
    const float v = (sample - offset[colour & 3]) * gain[colour & 3];
    return !(v > 0.0f) ? 0 : v >= 65535.0f ? 65535 : static_cast<uint16_t>(v);
  }
};

// What tells a file apart from one put in its place under the same name, or from itself written
// again: device, inode, size and modification time (ns). All zero when it cannot be looked at.
struct FileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified = 0;
  static FileStamp Of(const char *name);
  bool operator==(const FileStamp &) const = default;
};

class ImageFileIter : public ImageFileInfo, public Arr2DIter {
public:
  NewStr *description = nullptr; // readers append to it; owned by the caller
  NewStr error;
  int16_t severity = 0; // -1 error, 0 warning or none
  // The warning of a frame whose road frees the message once the frame is read (a stack's).
  NewStr keptWarning;
  std::unique_ptr<Dib> dib;
  std::unique_ptr<Arry> ownedArray; // also the block of a grey plane
  Arry *array = nullptr;            // current array of sources 3 and 4
  RawDarkSet *rawDarks = nullptr;
  const Arry *badPixelData = nullptr;
  int32_t badPixelPattern = -1;
  int32_t bayerCode = -1;
  PixelSource source = SrcNone;
  std::unique_ptr<OpenImageReader> jpeg;
  std::unique_ptr<OpenImageReader> fits;
  std::unique_ptr<OpenImageReader> mlv;
  std::unique_ptr<PngRowReader> png;
  ImageList *imageList = nullptr;
  uint8_t fitsFlip = 0;
  uint8_t rawCompatibility = 1;
  // Asks the decoders that can for a fresh array laid out row by row (x fastest): the stack's
  // sampled adding reads rows, and the array's own layout would have to be copied first. A plain
  // grey frame then comes as a grey plane (SrcGreyPlane) where UseGreyPlanes allows it: a
  // quarter of the bytes, and one channel to correct and sample instead of three equal ones.
  uint8_t rowMajorPixels = 0;
  // The frame is a flat or a master flat: floating-point values are read at the flat's own scale,
  // its bulk at a quarter of white (float_scale.h): only a flat's shape matters.
  uint8_t flatFrame = 0;
  // A scale for float values that the road decided (the list's, the master's): float values are
  // multiplied by it; unset = the frame's own values decide (float_scale.h).
  std::optional<double> floatFactor;
  // What the last read of a float frame multiplied its values by (0 = no float frame read).
  double floatFactorTaken = 0;
  std::unique_ptr<OpenImageReader> aviStream;
  std::unique_ptr<OpenImageReader> aviDecoder;
  const unsigned char *aviFrame = nullptr; // 40-byte header, then 24-bit rows; the decoder's
  int32_t aviFrameCount = 0;
  NewStr openFileName; // the file a reader keeps open (FITS, MLV, AVI), and its stamp
  FileStamp openFileStamp;
  croppedI crop;                           // the crop frame; full size 0 = none set
  int32_t planeWidth = 0, planeHeight = 0; // of a grey plane

  // Over an existing image, without settings; the image stays the caller's.
  explicit ImageFileIter(Arry *image);
  // Empty; with settings the decoding block and the Bayer code are taken from them.
  ImageFileIter(const DecodeSettings *settings, ImageList *list);
  virtual ~ImageFileIter();
  ImageFileIter(const ImageFileIter &) = delete;
  ImageFileIter &operator=(const ImageFileIter &) = delete;

  // The image list's reading options (its FITS flip and raw compatibility bytes).
  void SetListOptions(uint8_t flip, uint8_t compatibility) {
    fitsFlip = flip;
    rawCompatibility = compatibility;
  }

  // ---- the file kept open ----
  // Remembers name as the file kept open, with the stamp taken before it was opened: a file
  // replaced in between then differs from it, and is opened once more.
  void KeepOpenFile(const char *name, const FileStamp &stamp);
  // Whether the file kept open is name and still the one that was opened.
  bool KeepsOpenFile(const char *name) const;

  // ---- sources ----
  void Attach(Arry *image);
  bool TakeArray(Arry *image); // owned from now on (heap array)
  bool UseArray(Arry *image);
  bool TakeDib(std::unique_ptr<Dib> bitmap);
  void ReleaseSource();
  // anyLayout: the caller writes through the target's steps, so rowMajorPixels may apply.
  bool PrepareTarget(int32_t w, int32_t h, bool array16, Arr2DIter *target, bool clear,
                     bool anyLayout = false);
  bool PrepareCroppedTarget(bool array16, Arr2DIter *target, bool clear);
  bool PrepareTargetRect(croppedI &rect, bool array16, Arr2DIter *target, bool clear);
  std::unique_ptr<Dib> NewDib(int32_t w, int32_t h);
  // rowMajor: rows contiguous (the view's dimension 0 steps one element), else columns.
  Arry *NewImageArray(int32_t w, int32_t h, bool rowMajor = false);
  // A fresh grey plane of w x h samples as the source (row y at y * w, row 0 the picture's first
  // row, as the cursor walks it); its samples are left for the caller to write. Null when out of
  // memory (error set).
  uint16_t *PrepareGreyPlane(int32_t w, int32_t h);
  // The grey plane's sample (0, 0) and size; null unless the source is a grey plane.
  uint16_t *GreyPlane(int32_t &w, int32_t &h) const;
  // Whether decoders may hand out grey planes (process-wide; tests turn them off to compare the
  // grey plane with three equal channels).
  static void UseGreyPlanes(bool on);
  static bool GreyPlanes();

  // ---- bad pixels and crop ----
  void SetBadPixelData(const Arry *data, int32_t pattern) {
    badPixelData = data;
    badPixelPattern = pattern;
  }
  // The rectangle from the crop margins of the bad-pixel data for its full size and row order,
  // keeping at least minimum columns and rows; the effective margins are stored. Answers bit 0
  // first column odd, bit 1 first row odd; without margins the rectangle is full and 0.
  int32_t ComputeCropRect(croppedI &rect, int32_t minimum);
  // The crop frame over the full size; true when margins apply.
  bool SetCropFrame(int32_t w, int32_t h, bool topDown);

  // ---- cursor ----
  void RestartIter();
  bool Next() {
    if (source != SrcPngRows)
      return Arr2DIter::Next();
    const int32_t row = cursor[1].index;
    if (!Arr2DIter::Next())
      return false;
    if (cursor[1].index != row)
      FetchRow(static_cast<int32_t>(cursor[1].count) - cursor[1].index);
    return true;
  }
  void FetchRow(int32_t remaining);
  char *SeekPixel(int32_t x, int32_t y);
  bool IsRandomAccess() const { return source != SrcPngRows; }
  void ReloadRow();
  // Size of what the cursor walks (0 without a source).
  void SourceSize(int32_t &w, int32_t &h) const;

  // ---- pixels (load_context_pixels.cpp) ----
  // The pixels as a dRGB16 array; a grey plane becomes one (rows contiguous) first.
  Arry *GetArray();
  bool ConvertToArray(Arry *out);
  bool IterateArray(Arr2DIter *target);
  bool FillFourthWord(uint16_t value);
  // Red, green and blue of every pixel times gain / 256, saturating at 65535 (the samples of a
  // grey plane alike).
  bool ScaleValues(int32_t gain);
  std::unique_ptr<Dib> MakePreviewDib(const Arry *dark, double gain);

  // ---- calibration while reading (calibrate_on_read.cpp, run_correction.cpp) ----
  // Streams the image through corr into an owned dRGB16 array (see ::ApplyCalibration).
  bool ApplyCalibration(CorrIter *corr);
  // Decodes the loaded image as an array through the row decoder with corr, each decoded row
  // written back in place (signed form when corr keeps signs). False without an array.
  bool RunCorrection(RowDecoder *decoder, CorrIter *corr);

  // ---- errors ----
  void SetError(const char *text);
  void SetOutOfMemory();
  void SetMessageOnce(int severityCode, const char *text);
  void SetWarningOnce(const char *text) { SetMessageOnce(0, text); }
  bool HasMessage() const { return error.text && *error.text; }
};

// The current source pixel converted to a dRGB16 (8-bit values in the high byte).
void SourcePixel16(const ImageFileIter &iter, dRGB16 *out);
void SourcePixelInts(const ImageFileIter &iter, int32_t out[3]);
int32_t SourceChannel16(const ImageFileIter &iter, int channel);
// Channel c (0 red) of the current bitmap pixel as a 16-bit value.
int32_t DibPixelChannel(const Arr2DIter &iter, const Dib &dib, int channel);

inline constexpr const char *kOutOfMemoryText = "Nicht ausreichend Speicher verfügbar!";
